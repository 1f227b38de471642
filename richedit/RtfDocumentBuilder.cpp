/*
 * Builds the QTextDocument from what the RTF reader passes it. Text comes in as bytes in a code
 * page or as UTF-16 units, each piece with a CharState; it is gathered while the state stays the
 * same, then decoded and inserted through one cursor. Hidden text, footnotes and other kept RTF
 * are not shown: they are collected as RTF strings and attached through KeptRtfProperty to the
 * next shown character or to the paragraph end. Character states are turned into QTextCharFormats
 * once and cached by hash, and tablesChanged drops that cache. Paragraph ends set the block format
 * and hand each block to m_table, and Finish ends the last paragraph and the tables.
 */
#include "RtfDocumentBuilder.h"

#include "CodePage.h"
#include "RichEditFormat.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace Rtf {

// Hash for the format cache m_formats. It mixes the fields that charFormat turns into a format; of
// the associated states only the fonts are hashed, so states that differ in their other associated
// values share a hash and are told apart by operator==.
size_t qHash(const CharState& s, size_t seed)
{
    return ::qHashMulti(seed, s.font, s.fore, s.back, s.halfPoints, s.bold, s.italic, s.underline, s.strike,
                        s.vertical, s.offset, s.complex.font, s.eastAsian.font, s.hidden, s.listText,
                        s.field);
}

namespace {

// Which associated state a character takes; Latin text takes none.
enum class Script : uint8_t { Latin, Complex, EastAsian };

// The ranges of the two tests do not overlap, so their order does not matter: U+05D0 is Complex,
// U+AC00 is EastAsian and U+0041 is Latin.
Script scriptOf(char32_t c)
{
    return isComplexScript(c) ? Script::Complex : isEastAsian(c) ? Script::EastAsian : Script::Latin;
}

// Lays the associated state of the script over the main state. Each associated value that is set
// (a font or bold or italic of 0 or more, a size above 0) replaces the main value, and unset ones
// leave it. Example: main font 0 at 24 half points with complex font 3 at 28 gives a complex run
// font 3 at 28, with the main bold. Both associated states are cleared in the result, so runs that
// differ only there share one cached format; Latin therefore changes nothing but that.
CharState withScript(CharState s, Script script)
{
    const AssocState a = script == Script::Complex     ? s.complex
                         : script == Script::EastAsian ? s.eastAsian
                                                       : AssocState{};
    if (a.font >= 0)
        s.font = a.font;
    if (a.halfPoints > 0)
        s.halfPoints = a.halfPoints;
    if (a.bold >= 0)
        s.bold = a.bold;
    if (a.italic >= 0)
        s.italic = a.italic;
    s.complex = s.eastAsian = AssocState{};
    return s;
}

} // namespace

// m_baseHalfPoints is the default font's size in half points, rounded: a default of 11 pixels is 8
// points and gives 16. The cursor starts at the document's start.
DocumentBuilder::DocumentBuilder(QTextDocument& doc, const Tables& tables)
    : m_tables(tables), m_cursor(&doc), m_baseHalfPoints(int(std::lround(fontPoints(doc.defaultFont()) * 2)))
{
}

// Gathered text belongs to the old state, so it is written before the state changes. An equal
// state keeps gathering, so consecutive pieces in one state become one insert.
void DocumentBuilder::setFormat(const CharState& format)
{
    if (format == m_format)
        return;
    flushText();
    m_format = format;
}

// Bytes are held undecoded while the code page stays the same, so a multi-byte character split
// over two calls decodes whole. A pending high surrogate is settled first, since bytes cannot
// complete it.
void DocumentBuilder::AppendBytes(std::string_view bytes, int codePage, const CharState& format)
{
    setFormat(format);
    resolveSurrogate();
    // Bytes held under the previous code page are decoded before the switch; an empty buffer makes
    // decodeBytes return at once.
    if (codePage != m_bytesCodePage)
        decodeBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes);
}

// Adds one UTF-16 unit. Held bytes are decoded first so that text keeps its order. A high
// surrogate waits in m_highSurrogate for the next unit, and a low surrogate with no high one
// before it becomes U+FFFD.
void DocumentBuilder::AppendChar(char16_t ch, const CharState& format)
{
    setFormat(format);
    decodeBytes();
    // Example: U+D83D then U+DE00 appends both units as one pair; U+D83D then 'a' appends U+FFFD
    // and then 'a'.
    if (m_highSurrogate) {
        if (QChar::isLowSurrogate(ch)) {
            m_text.append(QChar(m_highSurrogate));
            m_text.append(QChar(ch));
            m_highSurrogate = 0;
            return;
        }
        resolveSurrogate();
    }
    if (QChar::isHighSurrogate(ch)) {
        m_highSurrogate = ch;
        return;
    }
    m_text.append(QChar(QChar::isLowSurrogate(ch) ? char16_t(0xFFFD) : ch));
}

// Text before the picture is written first so that it stays in front of the picture.
void DocumentBuilder::AppendPicture(const Picture& picture, const CharState& format)
{
    setFormat(format);
    flushText();
    // A hidden picture, or one in a footnote, is kept as its RTF. A shown one becomes a single
    // object replacement character carrying the picture's format.
    if (format.hidden || m_inFootnote) {
        (m_inFootnote ? m_footnote : m_kept).append(QString::fromLatin1(picture.toRtf()));
        return;
    }
    insertShown(QString(QChar::ObjectReplacementCharacter), pictureFormat(picture, charFormat(format)));
}

// A high surrogate that no low surrogate followed.
void DocumentBuilder::resolveSurrogate()
{
    // Runs wherever something other than a low surrogate comes next, so no unpaired high surrogate
    // reaches the document.
    if (m_highSurrogate) {
        m_text.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
}

// Bytes never wait behind a high surrogate: AppendChar decodes them first.
void DocumentBuilder::decodeBytes()
{
    if (m_bytes.empty())
        return;
    CodePage::Decode(m_bytesCodePage, m_bytes, m_text);
    m_bytes.clear();
}

void DocumentBuilder::flushText()
{
    // At most one of the two is pending, as AppendBytes and AppendChar each settle the other
    // first.
    decodeBytes();
    resolveSurrogate();
    if (m_text.isEmpty())
        return;
    // Hidden and footnote text is not inserted but turned into RTF. Hidden text is wrapped in a \v
    // group that keeps bold, italic and underline, so bold hidden text gives "{\v\b " + the
    // asciiRtf text + "}". Footnote text that is not hidden joins m_footnote as it is.
    if (m_format.hidden || m_inFootnote) {
        QString rtf = asciiRtf(m_text);
        if (m_format.hidden)
            rtf = QLatin1String("{\\v") + QLatin1String(m_format.bold ? "\\b" : "") +
                  QLatin1String(m_format.italic ? "\\i" : "") +
                  QLatin1String(m_format.underline ? "\\ul" : "") + QLatin1String(" ") + rtf +
                  QLatin1String("}");
        (m_inFootnote ? m_footnote : m_kept).append(rtf);
        m_text.clear();
        return;
    }
    // Records that this field has shown text.
    if (m_format.field)
        m_shownFields.insert(m_format.field);
    // Text is split only when it has an associated state, is in a symbol face or is a list mark;
    // any other text goes in as one run.
    const bool assoc = !(m_format.complex == AssocState{}) || !(m_format.eastAsian == AssocState{});
    // A negative font index means the table's default font.
    const auto font = m_tables.fonts.find(m_format.font < 0 ? m_tables.defaultFont : m_format.font);
    const QString face = font != m_tables.fonts.end() ? font->second.name : QString();
    const bool symbols = isSymbolFace(face);
    // A list mark in a text font may still name a Symbol character (U+F0B7, Word's bullet).
    const bool listSymbols = !symbols && m_format.listText;
    if (!assoc && !symbols && !listSymbols) {
        insertText(m_text, m_format, 0, 0);
        m_text.clear();
        return;
    }
    // Pieces of one script, and each symbol character on its own.
    const qsizetype size = m_text.size();
    qsizetype start = 0;
    Script script = Script::Latin;
    char16_t symbol = 0, shown = 0;
    // Walks code points, taking a surrogate pair as one, and cuts a piece where the script changes
    // and around every symbol character, so that each symbol is a run of its own with its own
    // SymbolCharProperty.
    for (qsizetype i = 0; i < size;) {
        const char16_t c = m_text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < size && m_text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, m_text[i + 1].unicode()) : c;
        const Script s = assoc ? scriptOf(code) : Script::Latin;
        char16_t sh = symbols ? symbolToUnicode(face, c)
                      : listSymbols && c >= 0xF020 && c <= 0xF0FF
                          ? symbolToUnicode(QStringLiteral("Symbol"), c)
                          : 0;
        // A character that maps to itself needs nothing kept and is shown as ordinary text, like
        // one that maps to 0.
        if (sh == c)
            sh = 0;
        const char16_t sym = sh ? c : 0;
        // i > start keeps the first character from cutting an empty piece. The trailing sym also
        // cuts before every symbol, and sym != symbol cuts after one, so two symbols never share a
        // run.
        if (i > start && (s != script || sym != symbol || sym)) {
            // symbol and shown still hold the values of the piece being ended here, as they are
            // updated only after the cut.
            insertText(m_text.mid(start, i - start), withScript(m_format, script), symbol, shown);
            start = i;
        }
        script = s;
        symbol = sym;
        shown = sh;
        i += pair ? 2 : 1;
    }
    // The last piece, which is never empty, as m_text was not.
    insertText(m_text.mid(start), withScript(m_format, script), symbol, shown);
    m_text.clear();
}

// A symbol character is shown by its Unicode equivalent and kept in the format.
void DocumentBuilder::insertText(const QString& text, const CharState& format, char16_t symbol,
                                 char16_t shown)
{
    // Clearing the associated states lets plain text share the cached format of its Latin state.
    if (!symbol) {
        insertShown(text, charFormat(withScript(format, Script::Latin)));
        return;
    }
    QTextCharFormat f = charFormat(format);
    // The symbol's code is kept so that the writer can write it back in place of shown; a symbol
    // piece is always one character.
    f.setProperty(SymbolCharProperty, int(symbol));
    insertShown(QString(QChar(shown)), f);
}

// What was kept since the last character shown goes on the first character of text.
void DocumentBuilder::insertShown(const QString& text, const QTextCharFormat& format)
{
    if (m_kept.isEmpty()) {
        m_cursor.insertText(text, format);
        return;
    }
    // The kept RTF goes on the first character only, which is two units when text starts with a
    // surrogate pair, so the pair is not split between formats. Example: with kept RTF pending,
    // "Hello" puts it on 'H', and "ello" takes the plain format.
    const qsizetype n = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    QTextCharFormat first = format;
    first.setProperty(KeptRtfProperty, m_kept);
    // A new id for each attachment, so that copies of this format in typed text write the RTF only
    // once.
    first.setProperty(KeptIdProperty, newKeptId());
    m_kept.clear();
    m_cursor.insertText(text.left(n), first);
    if (text.size() > n)
        m_cursor.insertText(text.mid(n), format);
}

// Cached formats hold font names, charsets and colours taken from the tables, so they are dropped.
// Text gathered so far is written first.
void DocumentBuilder::tablesChanged()
{
    flushText();
    m_formats.clear();
}

// Flushing first puts the kept RTF after the text that came before it. Inside a footnote it joins
// the footnote's RTF; otherwise it waits in m_kept for the next shown character or paragraph end.
void DocumentBuilder::Keep(const QString& rtf)
{
    flushText();
    (m_inFootnote ? m_footnote : m_kept).append(rtf);
}

// Text before the footnote is written in the old mode; from here on, flushText, Keep and
// AppendPicture write into m_footnote.
void DocumentBuilder::beginFootnote()
{
    flushText();
    m_inFootnote = true;
    m_footnote.clear();
}

// The footnote's RTF is wrapped in a \footnote group, with \ftnalt for an endnote, and joins
// m_kept, so it is attached like any other kept RTF.
void DocumentBuilder::endFootnote(bool endnote)
{
    flushText();
    m_inFootnote = false;
    m_kept.append(QLatin1String(endnote ? "{\\footnote\\ftnalt\\pard\\plain " : "{\\footnote\\pard\\plain "));
    m_kept.append(m_footnote);
    m_kept.append(QLatin1Char('}'));
    m_footnote.clear();
}

// Builds each format once and caches it by state. The returned reference points into the cache and
// is valid only until the next insert or clear, which is why callers copy it before building
// another.
const QTextCharFormat& DocumentBuilder::charFormat(const CharState& s)
{
    auto it = m_formats.find(s);
    if (it != m_formats.end())
        return *it;
    QTextCharFormat f;
    const auto font = m_tables.fonts.find(s.font < 0 ? m_tables.defaultFont : s.font);
    // Hidden text is no format of its own; list marks are marked as such.
    if (s.hidden || s.listText) {
        // Hidden and list-mark states are cached under their own state but take the plain state's
        // format; a shown list mark adds ListMarkProperty.
        CharState plain = s;
        plain.hidden = plain.listText = false;
        QTextCharFormat shown = charFormat(plain); // a copy: the insert may move the entries
        if (s.listText && !s.hidden)
            shown.setProperty(ListMarkProperty, true);
        return *m_formats.insert(s, shown);
    }
    // Family and charset come from the font table. A font index missing from the table leaves both
    // open, as do an empty name and a negative charset.
    if (font != m_tables.fonts.end()) {
        if (!font->second.name.isEmpty())
            f.setFontFamilies(QStringList{font->second.name});
        if (font->second.charset >= 0)
            f.setProperty(CharsetProperty, font->second.charset);
    }
    // Text of the document's own size takes the default font, which may be set in pixels.
    if (s.halfPoints != m_baseHalfPoints)
        f.setFontPointSize(s.halfPoints / 2.0);
    // With a base of 16 half points, \fs24 has just set 12 points and \fs16 set none. Weight,
    // italic, underline and strike-out are set either way, so a run never inherits them.
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    f.setVerticalAlignment(s.vertical > 0   ? QTextCharFormat::AlignSuperScript
                           : s.vertical < 0 ? QTextCharFormat::AlignSubScript
                                            : QTextCharFormat::AlignNormal);
    if (s.offset) {
        f.setProperty(OffsetProperty, int(s.offset));
        f.setBaselineOffset(100.0 * s.offset / std::max<int>(s.halfPoints, 1));
    }
    // An index outside the colour table, such as a negative one, gives an invalid colour, which
    // leaves the foreground or background unset, i.e. the automatic colour.
    const auto color = [this](int32_t index) {
        return index >= 0 && size_t(index) < m_tables.colors.size() ? m_tables.colors[index] : QColor();
    };
    if (const QColor fore = color(s.fore); fore.isValid())
        f.setForeground(fore);
    if (const QColor back = color(s.back); back.isValid())
        f.setBackground(back);
    // A state whose field is registered in m_fields puts that field list and link target on the
    // format.
    if (const auto field = m_fields.constFind(s.field); field != m_fields.constEnd())
        setFields(f, field->fields, field->href);
    return *m_formats.insert(s, f);
}

// The next block copies this block's format so that paragraph properties carry on, less the kept
// RTF, cell end and table mark, which belong to this paragraph only. Without this, a kept piece
// would be written twice and every following paragraph would end a cell.
void DocumentBuilder::EndParagraph(const ParaState& para, CellEnd end, int cellDepth)
{
    endBlock(para, end, cellDepth);
    // The new paragraph starts with this one's format, but not with what this one keeps.
    QTextBlockFormat next = m_cursor.blockFormat();
    next.clearProperty(KeptRtfProperty);
    next.clearProperty(KeptIdProperty);
    next.clearProperty(CellEndProperty);
    next.clearProperty(TableProperty);
    m_cursor.insertBlock(next);
}

// Flushes first so that gathered text counts. A block length of 1 is its paragraph separator
// alone, and RTF waiting in m_kept also makes the paragraph not empty.
bool DocumentBuilder::paragraphEmpty()
{
    flushText();
    return m_cursor.block().length() <= 1 && m_kept.isEmpty();
}

// EndParagraph copies the block format into the next block, so an unchanged ParaState needs no new
// format; the first call always sets one.
void DocumentBuilder::endBlock(const ParaState& para, CellEnd end, int cellDepth)
{
    flushText();
    if (!m_blockParaSet || !(para == m_blockPara)) {
        QTextBlockFormat b;
        b.setAlignment(para.alignment);
        // Twips to pixels: \li720 gives 48 pixels.
        b.setLeftMargin(para.leftIndent / TwipsPerPixel);
        b.setRightMargin(para.rightIndent / TwipsPerPixel);
        b.setTextIndent(para.firstIndent / TwipsPerPixel);
        if (!para.tabs.isEmpty())
            setTabStops(b, para.tabs);
        if (para.isListItem)
            b.setProperty(ListProperty, QVariant::fromValue(para.listItem));
        m_cursor.setBlockFormat(b);
        m_blockPara = para;
        m_blockParaSet = true;
    }
    // Kept RTF not yet placed on a character goes on the paragraph end, merged so that the format
    // set above stays.
    if (!m_kept.isEmpty()) {
        QTextBlockFormat extra;
        extra.setProperty(KeptRtfProperty, m_kept);
        extra.setProperty(KeptIdProperty, newKeptId());
        m_kept.clear();
        m_cursor.mergeBlockFormat(extra);
    }
    // A depth of -1 leaves the block out of the table builder; Finish then ends the tables.
    if (cellDepth < 0)
        return; // the document's last paragraph
    // A depth of 0 leaves it to the state. A paragraph in a table, and any cell end, is at least
    // at depth 1: \intbl at nesting 0 gives 1, a plain paragraph at nesting 0 gives 0.
    if (cellDepth == 0) {
        const int nesting = para.inTable ? std::max<int>(para.nesting, 1) : std::max<int>(para.nesting, 0);
        cellDepth = end != NoCellEnd ? std::max(nesting, 1) : nesting;
    }
    // Hands the block to m_table with its depth and cell end.
    m_table.paragraph(*m_cursor.document(), m_cursor.blockNumber(), cellDepth, end);
}

void DocumentBuilder::EndRow(int depth, const TableRow& row)
{
    m_table.endRow(*m_cursor.document(), depth, row);
}

void DocumentBuilder::Finish(const ParaState& para, const std::vector<TableRow>& rows)
{
    // The last paragraph is no cell: a row cut off by the document's end ends before it, so that a
    // save of the row reads back the same.
    endBlock(para, NoCellEnd, -1);
    // The tables are finished only after the last block's format and kept RTF are set.
    m_table.finish(*m_cursor.document(), rows);
}

} // namespace Rtf
