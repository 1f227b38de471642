#pragma once

#include "FieldFormat.h"
#include "ListFormat.h"
#include "Picture.h"
#include "RichEditFormat.h"
#include "RtfTableWords.h"
#include "TabStops.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace Rtf {

struct FontEntry
{
    QString name;
    int charset = -1; // -1: none given
    int codePage = 0; // \cpg; 0: from the character set
};

// Font and colour tables and document defaults, filled by the reader, used by the builder.
struct Tables
{
    std::unordered_map<int32_t, FontEntry> fonts;
    std::vector<QColor> colors; // an invalid colour is the automatic colour
    int32_t defaultFont = 0;
    int ansiCodePage = 1252;
};

// Formats of right-to-left or of double-byte characters alone (\af, \afs, \ab, \ai after \rtlch or
// \dbch); what is not given comes from the run.
struct AssocState
{
    int32_t font = -1;
    int16_t halfPoints = 0;
    int8_t bold = -1;
    int8_t italic = -1;
    bool operator==(const AssocState&) const = default;
};

// Character properties of a group; font -1 is the default font.
struct CharState
{
    int32_t font = -1;
    int32_t fore = -1;
    int32_t back = -1;
    int16_t halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int8_t vertical = 0;   // 1 superscript, -1 subscript
    int16_t offset = 0;    // half points, raised when positive
    AssocState complex;    // right-to-left and other complex scripts
    AssocState eastAsian;  // double-byte scripts
    bool hidden = false;   // \v: kept, not shown
    bool listText = false; // the list mark of a paragraph (\listtext, \pntext)
    int32_t field = 0;     // the innermost field whose result this is (DocumentBuilder::defineField)
    bool operator==(const CharState&) const = default;
};

struct ParaState
{
    int32_t leftIndent = 0; // twips
    int32_t rightIndent = 0;
    int32_t firstIndent = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool inTable = false;     // \intbl
    int8_t nesting = 0;       // \itap: how many tables deep (0 with \intbl: 1)
    int8_t list = 0;          // legacy \pn numbering: ListKind
    QList<TabStop> tabs;      // \tx, \tb with their kinds and leaders
    int32_t listOverride = 0; // \ls: the list of a list item; 0: none
    int8_t listLevel = 0;     // \ilvl
    bool isListItem = false;  // the paragraph is an item of listItem (set when it ends)
    ListItem listItem;
    bool operator==(const ParaState&) const = default;
};

enum ListKind : int8_t { NoList = 0, BulletList = 1, NumberedList = 2 };

size_t qHash(const CharState& s, size_t seed = 0);

// Appends runs and paragraphs to a document. Bytes are kept until the code page or the format
// changes, so that a multi-byte character split over \'hh escapes and plain bytes decodes whole.
// Hidden text and footnotes are collected as RTF and put on the next character shown, or on the
// paragraph when none follows in it (KeptRtfProperty). Table cells end paragraphs of their own;
// a row's paragraphs get its definition when the row ends (TableCollector).
class DocumentBuilder
{
public:
    DocumentBuilder(QTextDocument& doc, const Tables& tables);

    void AppendBytes(std::string_view bytes, int codePage, const CharState& format);
    void AppendChar(char16_t ch, const CharState& format);
    // A picture shown in the text; in hidden text or a footnote it is kept as its RTF.
    void AppendPicture(const Picture& picture, const CharState& format);
    // The font or colour table is about to change (a table in the middle of the text): the text so
    // far takes the formats of the tables as they were.
    void tablesChanged();
    // A piece of RTF to keep where the text now stands (inside a footnote: in the footnote).
    void Keep(const QString& rtf);
    // Fields: the result of field id carries fields (outermost first) and the link href, from here
    // until endField; whether any of its characters is shown; a symbol that an empty SYMBOL result
    // stands for.
    void defineField(int id, const QList<Field>& fields, const QString& href);
    void endField(int id);
    bool fieldShown(int id);
    void appendSymbol(const FieldSymbol& symbol, const CharState& format);
    void beginFootnote();
    void endFootnote(bool endnote);
    bool inFootnote() const { return m_inFootnote; }
    // Ends the paragraph; one that ends a cell ends it at cellDepth (\cell: 1, \nestcell: deeper).
    void EndParagraph(const ParaState& para, CellEnd end = NoCellEnd, int cellDepth = 0);
    // Whether the paragraph being read holds text yet.
    bool paragraphEmpty();
    // The row of depth ends with the paragraph last ended.
    void EndRow(int depth, const TableRow& row);
    // The depth of the paragraph last ended.
    int lastDepth() const { return m_table.lastDepth(); }
    void Finish(const ParaState& para, const std::vector<TableRow>& rows);

private:
    void setFormat(const CharState& format);
    void decodeBytes();
    void resolveSurrogate();
    void flushText();
    void insertText(const QString& text, const CharState& format, char16_t symbol, char16_t shown);
    void insertShown(const QString& text, const QTextCharFormat& format);
    const QTextCharFormat& charFormat(const CharState& format);
    void endBlock(const ParaState& para, CellEnd end, int cellDepth);

    const Tables& m_tables;
    QTextCursor m_cursor;
    std::string m_bytes;
    int m_bytesCodePage = 0;
    QString m_text;
    CharState m_format;
    char16_t m_highSurrogate = 0;
    ParaState m_blockPara;
    bool m_blockParaSet = false;
    QHash<CharState, QTextCharFormat> m_formats;
    int m_baseHalfPoints; // the size of the document's default font
    QString m_kept;       // RTF waiting for the next character shown
    QString m_footnote;   // the footnote being read, as RTF
    bool m_inFootnote = false;
    struct FieldDefinition
    {
        QList<Field> fields;
        QString href;
    };
    QHash<int, FieldDefinition> m_fields;
    QSet<int> m_shownFields;
    TableCollector m_table;
};

} // namespace Rtf
