#include "RtfWriter.h"

#include "CodePage.h"
#include "FieldFormat.h"
#include "ListFormat.h"
#include "Picture.h"
#include "RichEditFormat.h"
#include "TabStops.h"
#include "TableFormat.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <array>
#include <optional>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Rtf {
namespace {

struct Font
{
    QString name;
    int charset; // -1: none
};

// How the text of a run is spelt.
enum class Spelling : uint8_t {
    Ansi,    // Windows-1252 bytes, \uN beyond
    Unicode, // \uN for everything beyond ASCII, the Windows-1252 byte as fallback: the default
             // character set, whose bytes peers read in a code page of their own
    Symbol,  // a symbol character set: U+F0xx as its byte
    Foreign, // another character set: \uN beyond ASCII
};

// What the writer emits for a run; compared to skip repeating an unchanged format.
struct RunFormat
{
    int font = 0;
    int halfPoints = 24;
    int fore = 0; // colour table index; 0 automatic
    int back = 0; // 0 none
    bool bold = false, italic = false, underline = false, strike = false;
    int vertical = 0;
    int offset = 0;         // half points, raised when positive
    bool eastAsian = false; // the run holds double-byte text, whose font peers take from \dbch\af
    Spelling spelling = Spelling::Ansi;
    bool operator==(const RunFormat&) const = default;
};

class Writer
{
public:
    explicit Writer(const QTextDocument& doc) : m_doc(doc), m_defaultFont(doc.defaultFont())
    {
        m_defaultFamily = m_defaultFont.family().left(MaxFaceNameLength);
        fontIndex(m_defaultFamily, -1); // \deff0
        m_colors.push_back(QRgb(0));    // index 0: automatic
    }

    QByteArray Run();

private:
    void block(const QTextBlock& block, int depth);
    void blockEnd(const QTextBlock& block, bool last, int depth);
    void rowStart(const QTextBlock& first);
    void rowEnd(const QTextBlock& last, int depth);
    void rowDefinition(const TableRow& row, int cells);
    void border(const char* edge, const TableBorder& border);
    void kept(const QTextFormat& f);
    void fields(const QTextCharFormat& f);
    void closeFields(size_t keep);
    bool symbolField(QTextBlock::iterator it, const QTextCharFormat& f, const QString& text);
    void tabs(const QTextBlockFormat& format);
    void listItem(const QTextBlockFormat& format);
    QByteArray listTables();
    RunFormat runFormat(const QTextCharFormat& f);
    void startRun(const RunFormat& f);
    void text(const QString& text, Spelling spelling);
    const char16_t* plainRun(const char16_t* p, const char16_t* end);
    bool symbolWord(char16_t c);
    void character(char16_t c, Spelling spelling);
    int fontIndex(const QString& name, int charset);
    int colorIndex(const QColor& color);
    void header(QByteArray& out);

    void word(const char* w) { m_body.append(w); }
    void number(int64_t n)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, n);
        m_body.append(buf, r.ptr - buf);
    }
    void hexByte(int b)
    {
        static const char digits[] = "0123456789abcdef";
        const char buf[4] = {'\\', '\'', digits[(b >> 4) & 15], digits[b & 15]};
        m_body.append(buf, 4);
    }

    const QTextDocument& m_doc;
    QFont m_defaultFont;
    QString m_defaultFamily;
    QByteArray m_body;
    std::vector<Font> m_fonts;
    QHash<QPair<QString, int>, int> m_fontIndex;
    std::vector<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    RunFormat m_run;
    bool m_runStarted = false;
    bool m_unicode = false;
    QSet<int> m_keptWritten;  // ids of the kept pieces already written
    bool m_inRow = false;     // an outermost table row is being written
    std::vector<int> m_cells; // per depth: the cells of the open row written so far
    // The fields whose results are being written, outermost first, with the run format in force
    // where each opened (closing its group brings it back).
    struct OpenField
    {
        Field field;
        RunFormat run;
        bool runStarted;
    };
    std::vector<OpenField> m_fields;
    // The lists of the items written, in their order: the number they are written with (\ls) by
    // their own, and the formats and indents of their levels as their first items have them.
    struct WrittenLevel
    {
        ListLevel format;
        int64_t leftIndent = 0, firstIndent = 0; // twips
    };
    struct WrittenList
    {
        std::array<std::optional<WrittenLevel>, 9> levels;
    };
    QHash<int32_t, int> m_listNumbers;
    int m_legacyNumber = 0; // of the run of legacy items going on
    ListLevel m_legacyFormat;
    std::vector<WrittenList> m_lists;
};

int depthOf(const QTextBlock& b)
{
    return b.isValid() ? tableDepth(b.blockFormat()) : 0;
}

int cellEnd(const QTextBlock& b)
{
    return b.blockFormat().intProperty(CellEndProperty);
}

// Whether a kept piece of RTF is one whole group sequence, so that it cannot unbalance the document.
bool balanced(const QString& rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char16_t c = rtf[i].unicode();
        if (c >= 0x80 || c == 0)
            return false;
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

int Writer::fontIndex(const QString& name, int charset)
{
    const auto key = qMakePair(name, charset);
    auto it = m_fontIndex.find(key);
    if (it != m_fontIndex.end())
        return *it;
    m_fonts.push_back({name, charset});
    return *m_fontIndex.insert(key, int(m_fonts.size() - 1));
}

int Writer::colorIndex(const QColor& color)
{
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    auto it = m_colorIndex.find(rgb);
    if (it != m_colorIndex.end())
        return *it;
    m_colors.push_back(rgb);
    return *m_colorIndex.insert(rgb, int(m_colors.size() - 1));
}

RunFormat Writer::runFormat(const QTextCharFormat& f)
{
    RunFormat r;
    QString family = m_defaultFamily;
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
        if (!families.isEmpty())
            family = families.first().left(MaxFaceNameLength);
    } else if (f.hasProperty(QTextFormat::FontFamily)) {
        family = f.property(QTextFormat::FontFamily).toString().left(MaxFaceNameLength);
    }
    const int charset = f.hasProperty(CharsetProperty) ? f.intProperty(CharsetProperty) : -1;
    r.font = fontIndex(family, charset);
    const int codePage = CodePage::fromCharset(charset);
    // A symbol face named without its character set reads its bytes as symbols (see the reader), so
    // only its symbol characters may go out as bytes.
    r.spelling = charset < 0 && isSymbolFace(family)         ? Spelling::Symbol
                 : charset < 0 || codePage == CodePage::Ansi ? Spelling::Ansi
                 : codePage == 0                             ? Spelling::Unicode
                 : codePage == CodePage::Symbol              ? Spelling::Symbol
                                                             : Spelling::Foreign;
    r.halfPoints = int(std::lround(formatPoints(f, m_defaultFont) * 2));
    r.offset = f.intProperty(OffsetProperty);
    r.bold = f.fontWeight() >= QFont::DemiBold;
    r.italic = f.fontItalic();
    r.underline = f.fontUnderline();
    r.strike = f.fontStrikeOut();
    r.vertical = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                 : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? -1
                                                                            : 0;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        r.fore = colorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        r.back = colorIndex(f.background().color());
    return r;
}

void Writer::startRun(const RunFormat& f)
{
    if (m_runStarted && f == m_run)
        return;
    const RunFormat previous = m_run;
    const bool closing = m_runStarted;
    m_run = f;
    m_runStarted = true;
    word("\\plain");
    // Peers keep a raised or lowered position across \plain: it is closed explicitly.
    if (closing && previous.vertical && !f.vertical)
        word("\\nosupersub");
    if (closing && previous.offset && !f.offset)
        word("\\up0");
    word("\\f");
    number(f.font);
    if (f.eastAsian) {
        word("\\dbch\\af");
        number(f.font);
    }
    word("\\fs");
    number(f.halfPoints);
    if (f.bold)
        word("\\b");
    if (f.italic)
        word("\\i");
    if (f.underline)
        word("\\ul");
    if (f.strike)
        word("\\strike");
    if (f.vertical > 0)
        word("\\super");
    if (f.vertical < 0)
        word("\\sub");
    if (f.offset) {
        word(f.offset > 0 ? "\\up" : "\\dn");
        number(std::abs(f.offset));
    }
    if (f.fore) {
        word("\\cf");
        number(f.fore);
    }
    if (f.back) {
        // \highlight for Word and RichEdit, \chcbpat for LibreOffice, which reads only that one.
        word("\\highlight");
        number(f.back);
        word("\\chcbpat");
        number(f.back);
    }
    m_body.append(' ');
}

void Writer::text(const QString& text, Spelling spelling)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = p + text.size();
    while (p < end) {
        if (const char16_t* after = plainRun(p, end); after > p) {
            p = after;
            continue;
        }
        const char16_t c = *p++;
        if (!symbolWord(c))
            character(c, spelling);
    }
}

// Plain ASCII from p on goes out in one piece; returns its end.
const char16_t* Writer::plainRun(const char16_t* p, const char16_t* end)
{
    const char16_t* run = p;
    while (p < end && *p >= 0x20 && *p < 0x7F && *p != '\\' && *p != '{' && *p != '}')
        ++p;
    if (p > run) {
        const qsizetype start = m_body.size();
        m_body.resize(start + (p - run));
        char* dst = m_body.data() + start;
        for (const char16_t* q = run; q < p; ++q)
            *dst++ = char(*q);
    }
    return p;
}

// Characters written as a control word or symbol of their own. Returns whether c is one.
bool Writer::symbolWord(char16_t c)
{
    switch (c) {
    case '\\':
        word("\\\\");
        return true;
    case '{':
        word("\\{");
        return true;
    case '}':
        word("\\}");
        return true;
    case '\t':
        word("\\tab ");
        return true;
    case 0x2028:
        word("\\line ");
        return true;
    case 0x00A0:
        word("\\~");
        return true;
    case 0x00AD:
        word("\\-");
        return true;
    case 0x2011:
        word("\\_");
        return true;
    default:
        return false;
    }
}

// Any other character: a byte of the code page the spelling names, or \uN with a fallback.
void Writer::character(char16_t c, Spelling spelling)
{
    if (c < 0x80) {
        hexByte(c);
        return;
    }
    if (spelling == Spelling::Symbol && c >= 0xF080 && c <= 0xF0FF) {
        hexByte(c - 0xF000);
        return;
    }
    const int b = spelling == Spelling::Ansi || spelling == Spelling::Unicode ? CodePage::ansiByte(c) : -1;
    if (b >= 0 && spelling == Spelling::Ansi) {
        hexByte(b);
        return;
    }
    // "\uN ?": a space ends the number, so that no reader takes the fallback for part of it.
    m_unicode = true;
    word("\\u");
    number(int16_t(c));
    m_body.append(' ');
    if (b >= 0)
        hexByte(b);
    else
        m_body.append('?');
}

// A piece of hidden text or a footnote, once, however many characters or paragraphs carry it.
void Writer::kept(const QTextFormat& f)
{
    if (!f.hasProperty(KeptRtfProperty))
        return;
    const int id = f.intProperty(KeptIdProperty);
    if (id && m_keptWritten.contains(id))
        return;
    const QString rtf = f.stringProperty(KeptRtfProperty);
    if (!balanced(rtf))
        return;
    m_keptWritten.insert(id);
    m_unicode = true;
    // The piece says which of these it has; it must not take them from the run it stands in.
    const bool reset = m_runStarted && (m_run.bold || m_run.italic || m_run.underline);
    if (reset)
        m_body.append(QByteArray("{") + (m_run.bold ? "\\b0" : "") + (m_run.italic ? "\\i0" : "") +
                      (m_run.underline ? "\\ulnone" : "") + " ");
    m_body.append(rtf.toLatin1());
    if (reset)
        m_body.append('}');
}

// Tab stops as word processors write them: kind, leader, position.
void Writer::tabs(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::TabPositions) && !format.hasProperty(TabBarsProperty))
        return;
    static const char* const kinds[] = {"", "\\tqr", "\\tqc", "\\tqdec", ""};
    static const char* const leaders[] = {"", "\\tldot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq"};
    for (const TabStop& stop : tabStops(format)) {
        word(kinds[stop.kind]);
        word(leaders[stop.leader]);
        word(stop.kind == TabStop::Bar ? "\\tb" : "\\tx");
        number(stop.position);
    }
}

// The list a paragraph is an item of, by the number it is written with, and its level.
void Writer::listItem(const QTextBlockFormat& format)
{
    const ListItem item = format.property(ListProperty).value<ListItem>();
    int listNumber = 0;
    if (item.list == 0) {
        // Legacy items number from their own numbering, counted over consecutive paragraphs: each
        // run of them with one numbering is a list of its own.
        if (!m_legacyNumber || !(item.format == m_legacyFormat)) {
            m_lists.emplace_back();
            m_legacyNumber = int(m_lists.size());
            m_legacyFormat = item.format;
        }
        listNumber = m_legacyNumber;
    } else {
        auto known = m_listNumbers.find(item.list);
        if (known == m_listNumbers.end()) {
            m_lists.emplace_back();
            known = m_listNumbers.insert(item.list, int(m_lists.size()));
        }
        listNumber = *known;
    }
    const int level = std::clamp(item.level, 0, 8);
    std::optional<WrittenLevel>& written = m_lists[size_t(listNumber - 1)].levels[size_t(level)];
    if (!written)
        written = WrittenLevel{item.format, std::llround(format.leftMargin() * TwipsPerPixel),
                               std::llround(format.textIndent() * TwipsPerPixel)};
    word("\\ls");
    number(listNumber);
    word("\\ilvl");
    number(level);
}

// The fields of a run: those it shares with the run before stay open, the others close, and its own
// open, each with its instruction once. A link without a field (pasted from HTML) is written as one.
// A kept piece of RTF on the run's first character goes before the fields it opens.
void Writer::fields(const QTextCharFormat& f)
{
    QList<Field> wanted = fieldsOf(f);
    if (wanted.isEmpty() && f.isAnchor() && !f.anchorHref().isEmpty())
        wanted.append({0, {}, hyperlinkInstruction(f.anchorHref())});
    size_t same = 0;
    while (same < m_fields.size() && same < size_t(wanted.size()) &&
           m_fields[same].field == wanted[qsizetype(same)])
        ++same;
    closeFields(same);
    if (same == size_t(wanted.size()))
        return;
    kept(f);
    for (qsizetype i = qsizetype(same); i < wanted.size(); ++i) {
        const Field& field = wanted[i];
        if (!balanced(field.flags) || !balanced(field.instruction))
            break;
        m_fields.push_back({field, m_run, m_runStarted});
        word("{\\field");
        m_body.append(field.flags.toLatin1());
        word("{\\*\\fldinst ");
        m_body.append(field.instruction.toLatin1());
        word("}{\\fldrslt ");
        m_unicode = true; // an instruction may spell characters as \uN
    }
}

// A SYMBOL field whose whole result is the character its instruction names is written with an empty
// result, in the character's format, as word processors write it: LibreOffice shows the character of
// the instruction besides any result.
bool Writer::symbolField(QTextBlock::iterator it, const QTextCharFormat& f, const QString& text)
{
    const QList<Field> own = fieldsOf(f);
    if (own.isEmpty() || text.size() != 1 ||
        (!m_fields.empty() && m_fields.size() >= size_t(own.size()) &&
         m_fields[own.size() - 1].field == own.last()))
        return false; // not the start of a field's result
    if (++it; !it.atEnd() && fieldsOf(it.fragment().charFormat()).contains(own.last()))
        return false; // the result goes on
    const FieldSymbol symbol = fieldSymbol(parseFieldInstruction(instructionText(own.last().instruction)));
    if (!symbol.shown || symbol.shown != text[0].unicode() ||
        f.intProperty(SymbolCharProperty) != symbol.symbol)
        return false;
    startRun(runFormat(f)); // the character's face and size, for readers that ignore \f and \s
    fields(f);
    return true;
}

void Writer::closeFields(size_t keep)
{
    while (m_fields.size() > keep) {
        word("}}");
        m_run = m_fields.back().run;
        m_runStarted = m_fields.back().runStarted;
        m_fields.pop_back();
    }
}

// An outermost row's definition before its cells: as many cells as the row has.
void Writer::rowStart(const QTextBlock& first)
{
    int cells = 0;
    for (QTextBlock b = first; depthOf(b) >= 1; b = b.next()) {
        if (depthOf(b) != 1)
            continue;
        const int end = cellEnd(b);
        if (end != NoCellEnd || depthOf(b.next()) < 1)
            ++cells;
        if (end == RowEnds)
            break;
    }
    const TableNesting rows = tableNesting(first.blockFormat());
    rowDefinition(rows.empty() ? TableRow{} : rows.front(), cells);
    m_body.append("\r\n");
}

// The fields the next character belongs to, from paragraph b on: empty paragraphs inside a field's
// result (a table of contents) stay in it.
QList<Field> firstFields(QTextBlock b)
{
    while (b.isValid() && b.length() <= 1 && depthOf(b) == 0)
        b = b.next();
    const auto it = b.begin();
    return b.isValid() && !it.atEnd() ? fieldsOf(it.fragment().charFormat()) : QList<Field>();
}

void Writer::border(const char* edge, const TableBorder& b)
{
    static const char* const styles[] = {"\\brdrnone", "\\brdrs",    "\\brdrdb",
                                         "\\brdrdot",  "\\brdrdash", "\\brdrth"};
    if (b.style == TableBorder::None)
        return;
    word(edge);
    word(styles[b.style]);
    if (b.width) {
        word("\\brdrw");
        number(b.width);
    }
    if (b.color.isValid()) {
        word("\\brdrcf");
        number(colorIndex(b.color));
    }
}

// \trowd and the row's words, and the cells' words with their right boundaries; a cell more than the
// definition has is as wide as the one before.
void Writer::rowDefinition(const TableRow& row, int cells)
{
    const auto value = [this](const char* w, int64_t n) {
        word(w);
        number(n);
    };
    word("\\trowd");
    if (row.gap)
        value("\\trgaph", row.gap);
    if (row.left)
        value("\\trleft", row.left);
    if (row.alignment & Qt::AlignHCenter)
        word("\\trqc");
    else if (row.alignment & Qt::AlignRight)
        word("\\trqr");
    if (row.height)
        value("\\trrh", row.height);
    if (row.header)
        word("\\trhdr");
    static const char* const pads[][2] = {{"\\trpaddl", "\\trpaddfl3"},
                                          {"\\trpaddt", "\\trpaddft3"},
                                          {"\\trpaddr", "\\trpaddfr3"},
                                          {"\\trpaddb", "\\trpaddfb3"}};
    for (int i = 0; i < 4; ++i) {
        if (row.padding[i] >= 0) {
            value(pads[i][0], row.padding[i]);
            word(pads[i][1]);
        }
    }
    static const char* const rowEdges[] = {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb",
                                           "\\trbrdrr", "\\trbrdrh", "\\trbrdrv"};
    for (int i = 0; i < 6; ++i)
        border(rowEdges[i], row.borders[i]);
    static const char* const cellEdges[] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
    int x = 0, width = 1440;
    for (int i = 0; i < cells; ++i) {
        TableCell cell;
        if (size_t(i) < row.cells.size()) {
            cell = row.cells[size_t(i)];
            width = cell.bound - x;
            x = cell.bound;
        } else {
            x += std::max(width, 1);
        }
        if (cell.vertical != CellMerge::None)
            word(cell.vertical == CellMerge::First ? "\\clvmgf" : "\\clvmrg");
        if (cell.horizontal != CellMerge::None)
            word(cell.horizontal == CellMerge::First ? "\\clmgf" : "\\clmrg");
        if (cell.alignment != CellAlignment::Top)
            word(cell.alignment == CellAlignment::Center ? "\\clvertalc" : "\\clvertalb");
        for (int e = 0; e < 4; ++e)
            border(cellEdges[e], cell.borders[e]);
        if (cell.shading.isValid())
            value("\\clcbpat", colorIndex(cell.shading));
        value("\\cellx", x);
    }
}

// The end of a row at depth: \row after an outermost row's last cell, a nested row's definition and
// \nestrow after a nested one's.
void Writer::rowEnd(const QTextBlock& last, int depth)
{
    if (depth == 1) {
        word("\\cell\\row\r\n");
        m_inRow = false;
        return;
    }
    word("\\nestcell{\\*\\nesttableprops");
    const TableNesting rows = tableNesting(last.blockFormat());
    const int cells = m_cells.size() >= size_t(depth) ? m_cells[size_t(depth - 1)] + 1 : 1;
    rowDefinition(rows.size() >= size_t(depth) ? rows[size_t(depth - 1)] : TableRow{}, cells);
    word("\\nestrow}{\\nonesttables\\par}\r\n");
}

void Writer::blockEnd(const QTextBlock& b, bool last, int depth)
{
    kept(b.blockFormat());
    // A field that goes on in the next paragraph keeps this paragraph's end in its result.
    const QList<Field> nextFields = firstFields(b.next());
    size_t same = 0;
    while (same < m_fields.size() && same < size_t(nextFields.size()) &&
           m_fields[same].field == nextFields[qsizetype(same)])
        ++same;
    closeFields(same);
    // Peers keep a raised or lowered position to the paragraph's end and beyond: it is closed here.
    if (m_run.vertical) {
        word("\\nosupersub");
        m_run.vertical = 0;
    }
    if (m_run.offset) {
        word("\\up0");
        m_run.offset = 0;
    }
    if (depth == 0) {
        if (!last)
            word("\\par\r\n");
        return;
    }
    closeFields(0); // a field ends with its cell
    if (m_cells.size() < size_t(depth))
        m_cells.resize(size_t(depth), 0);
    const int end = cellEnd(b);
    const int next = depthOf(b.next());
    const bool rowGoesOn = end != RowEnds && next >= depth;
    if (end == NoCellEnd && rowGoesOn) {
        word("\\par\r\n");
    } else if (rowGoesOn) {
        word(depth == 1 ? "\\cell\r\n" : "\\nestcell\r\n");
        ++m_cells[size_t(depth - 1)];
    } else {
        rowEnd(b, depth);
        m_cells[size_t(depth - 1)] = 0;
    }
    // Rows around that end here too: their cells end with a paragraph of their own depth.
    for (int d = depth - 1; d > next && d >= 1; --d) {
        word("\\pard\\intbl");
        if (d > 1) {
            word("\\itap");
            number(d);
        }
        m_body.append(' ');
        rowEnd(b, d);
        m_cells[size_t(d - 1)] = 0;
    }
}

void Writer::block(const QTextBlock& b, int depth)
{
    const QTextBlockFormat bf = b.blockFormat();
    word(depth > 0 ? "\\pard\\intbl" : "\\pard");
    if (depth > 1) {
        word("\\itap");
        number(depth);
    }
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        word("\\qr");
    else if (a & Qt::AlignHCenter)
        word("\\qc");
    else if (a & Qt::AlignJustify)
        word("\\qj");
    const auto indent = [this](const char* w, qreal pixels) {
        const int64_t twips = std::llround(pixels * TwipsPerPixel);
        if (twips) {
            word(w);
            number(twips);
        }
    };
    indent("\\li", bf.leftMargin());
    indent("\\ri", bf.rightMargin());
    indent("\\fi", bf.textIndent());
    tabs(bf);
    // A paragraph is written as an item while it starts with its mark: one made with Enter after an
    // item, or whose mark was deleted, shows none, and a peer must not number it.
    const bool isItem = bf.hasProperty(ListProperty) && !b.begin().atEnd() &&
                        b.begin().fragment().charFormat().boolProperty(ListMarkProperty);
    if (!isItem || bf.property(ListProperty).value<ListItem>().list != 0)
        m_legacyNumber = 0;
    if (isItem)
        listItem(bf);
    m_body.append(' ');
    // The mark of a list item goes into \listtext: readers that number the list themselves skip it.
    bool inMark = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat cf = frag.charFormat();
        const bool mark =
            isItem && cf.boolProperty(ListMarkProperty) && (inMark || frag.position() == b.position());
        if (mark != inMark) {
            m_body.append(mark ? "{\\listtext" : "}");
            m_runStarted = false;
            inMark = mark;
        }
        QString t = frag.text();
        if (const Picture picture = pictureOf(cf); !picture.isNull()) {
            fields(cf);
            startRun(runFormat(cf));
            kept(cf);
            for (QChar c : t)
                if (c == QChar::ObjectReplacementCharacter)
                    m_body.append(picture.toRtf());
            continue;
        }
        if (cf.isImageFormat())
            t.remove(QChar::ObjectReplacementCharacter); // an image object of nothing; a typed U+FFFC is text
        RunFormat f = runFormat(cf);
        if (symbolField(it, cf, t))
            continue;
        fields(cf);
        // A symbol shown by its Unicode equivalent goes back as the character that was read.
        if (const int symbol = cf.intProperty(SymbolCharProperty)) {
            const char16_t shown = symbolToUnicode(m_fonts[size_t(f.font)].name, char16_t(symbol));
            if (shown)
                t.replace(QChar(shown), QChar(char16_t(symbol)));
        }
        // East Asian text goes in runs of its own, decided by the text alone so that a document
        // read back is written the same; white space stays with the run before it.
        qsizetype start = 0;
        bool eastAsian = false;
        for (qsizetype i = 0; i <= t.size(); ++i) {
            bool ea = eastAsian;
            if (i < t.size()) {
                const char16_t c = t[i].unicode();
                if (QChar::isLowSurrogate(c) || QChar::isSpace(c))
                    continue;
                ea = isEastAsian(c) || (c >= 0xD840 && c < 0xD8C0); // U+20000..U+3FFFF
            }
            if (i == t.size() || (ea != eastAsian && i > start)) {
                f.eastAsian = eastAsian;
                startRun(f);
                if (start == 0)
                    kept(cf);
                text(t.mid(start, i - start), f.spelling);
                start = i;
            }
            eastAsian = ea;
        }
    }
    if (inMark) {
        m_body.append('}');
        m_runStarted = false;
    }
}

// The list table and list override table of the lists written: each list with all nine levels,
// the ones no item used made like the nearest used one.
QByteArray Writer::listTables()
{
    if (m_lists.empty())
        return {};
    const auto nfc = [](ListLevel::Kind kind) {
        switch (kind) {
        case ListLevel::Decimal:
            return 0;
        case ListLevel::UpperRoman:
            return 1;
        case ListLevel::LowerRoman:
            return 2;
        case ListLevel::UpperLetter:
            return 3;
        case ListLevel::LowerLetter:
            return 4;
        case ListLevel::Bullet:
            return 23;
        case ListLevel::NoMark:
            break;
        }
        return 255;
    };
    QByteArray out("{\\*\\listtable");
    for (size_t n = 0; n < m_lists.size(); ++n) {
        const WrittenList& list = m_lists[n];
        const int id = int(n) + 1;
        out.append("\r\n{\\list\\listtemplateid").append(QByteArray::number(id));
        const WrittenLevel* nearest = nullptr;
        for (const auto& level : list.levels)
            if (level && !nearest)
                nearest = &*level;
        for (size_t k = 0; k < list.levels.size(); ++k) {
            if (list.levels[k])
                nearest = &*list.levels[k];
            WrittenLevel level = list.levels[k] ? *list.levels[k] : *nearest;
            if (!list.levels[k]) {
                level.leftIndent = 720 * (int64_t(k) + 1);
                level.firstIndent = -360;
                level.format.text.clear();
            }
            const ListLevel& f = level.format;
            // The level's text: its length, then the characters, numbers standing as their level.
            QString text;
            if (f.kind == ListLevel::Bullet)
                text = f.bullet.isEmpty() ? QStringLiteral("\u2022") : f.bullet;
            else if (f.kind != ListLevel::NoMark)
                text = f.text.isEmpty() ? f.before + QChar(char16_t(k)) + f.after : f.text;
            QByteArray chars, numbers;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                if (c < 9 && f.kind != ListLevel::Bullet) {
                    chars.append(QStringLiteral("\\'%1").arg(int(c), 2, 16, QLatin1Char('0')).toLatin1());
                    numbers.append(
                        QStringLiteral("\\'%1").arg(int(i) + 1, 2, 16, QLatin1Char('0')).toLatin1());
                } else if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}' && c != ';') {
                    chars.append(char(c));
                } else {
                    chars.append("\\u").append(QByteArray::number(int(int16_t(c)))).append(" ?");
                    m_unicode = true;
                }
            }
            out.append("\r\n{\\listlevel\\levelnfc").append(QByteArray::number(nfc(f.kind)));
            out.append("\\levelnfcn").append(QByteArray::number(nfc(f.kind)));
            out.append("\\leveljc0\\leveljcn0\\levelfollow")
                .append(QByteArray::number(f.follow == ListLevel::Space     ? 1
                                           : f.follow == ListLevel::Nothing ? 2
                                                                            : 0));
            out.append("\\levelstartat").append(QByteArray::number(f.start));
            out.append("{\\leveltext\\'")
                .append(QByteArray::number(int(text.size()), 16).rightJustified(2, '0'));
            out.append(chars).append(";}{\\levelnumbers").append(numbers).append(";}");
            if (!f.font.isEmpty())
                out.append("\\f").append(QByteArray::number(fontIndex(f.font.left(MaxFaceNameLength), -1)));
            out.append("\\fi").append(QByteArray::number(qlonglong(level.firstIndent)));
            out.append("\\li").append(QByteArray::number(qlonglong(level.leftIndent)));
            out.append("\\lin").append(QByteArray::number(qlonglong(level.leftIndent))).append('}');
        }
        out.append("\\listid").append(QByteArray::number(id)).append('}');
    }
    out.append("}\r\n{\\*\\listoverridetable");
    for (size_t n = 0; n < m_lists.size(); ++n) {
        const QByteArray id = QByteArray::number(qulonglong(n) + 1);
        out.append("{\\listoverride\\listid")
            .append(id)
            .append("\\listoverridecount0\\ls")
            .append(id)
            .append('}');
    }
    out.append("}\r\n");
    return out;
}

void Writer::header(QByteArray& out)
{
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0");
    if (m_unicode)
        out.append("\\uc1");
    out.append("{\\fonttbl");
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const Font& font = m_fonts[i];
        out.append("{\\f").append(QByteArray::number(qulonglong(i))).append("\\fnil");
        if (font.charset >= 0)
            out.append("\\fcharset").append(QByteArray::number(font.charset));
        out.append(' ');
        QString name = font.name;
        name.remove(QLatin1Char(';'));
        int cp = CodePage::fromCharset(font.charset);
        std::string bytes = CodePage::Encode(cp ? cp : CodePage::Ansi, name);
        if (bytes.empty())
            bytes = name.toLatin1().toStdString(); // no better spelling of the name exists
        for (unsigned char c : bytes) {
            if (c == '\\' || c == '{' || c == '}' || c < 0x20 || c >= 0x80) {
                static const char digits[] = "0123456789abcdef";
                out.append("\\'").append(digits[c >> 4]).append(digits[c & 15]);
            } else {
                out.append(char(c));
            }
        }
        out.append(";}");
    }
    out.append("}\r\n{\\colortbl;");
    for (size_t i = 1; i < m_colors.size(); ++i) {
        out.append("\\red").append(QByteArray::number(qRed(m_colors[i])));
        out.append("\\green").append(QByteArray::number(qGreen(m_colors[i])));
        out.append("\\blue").append(QByteArray::number(qBlue(m_colors[i])));
        out.append(';');
    }
    out.append("}\r\n\\deftab");
    out.append(QByteArray::number(
        qlonglong(std::llround(m_doc.defaultTextOption().tabStopDistance() * TwipsPerPixel))));
    out.append("\r\n");
}

QByteArray Writer::Run()
{
    m_body.reserve(m_doc.characterCount() + m_doc.characterCount() / 4 + 256);
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        const int depth = depthOf(b);
        if (!m_inRow && depth > 0) {
            closeFields(0);
            rowStart(b);
            m_inRow = true;
        }
        block(b, depth);
        blockEnd(b, !b.next().isValid(), depth);
    }
    closeFields(0);
    const QByteArray lists = listTables(); // before the header: it adds the marks' fonts
    QByteArray out;
    out.reserve(m_body.size() + lists.size() + 1024);
    header(out);
    out.append(lists);
    out.append(m_body);
    out.append("}\r\n");
    return out;
}

} // namespace

QByteArray Write(const QTextDocument& doc)
{
    return Writer(doc).Run();
}

QByteArray writeFragment(const QTextDocumentFragment& fragment, const QFont& defaultFont,
                         const QTextBlockFormat& firstBlock)
{
    QTextDocument copy;
    copy.setDefaultFont(defaultFont);
    QTextCursor(&copy).insertFragment(fragment);
    // The fragment's first paragraph took the empty document's format; it has its own.
    QTextCursor(&copy).setBlockFormat(firstBlock);
    return Writer(copy).Run();
}

} // namespace Rtf
