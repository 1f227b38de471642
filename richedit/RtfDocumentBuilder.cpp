#include "RtfDocumentBuilder.h"

#include "CodePage.h"
#include "RichEditFormat.h"

#include <QTextBlockFormat>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace Rtf {

size_t qHash(const CharState& s, size_t seed)
{
    return ::qHashMulti(seed, s.font, s.fore, s.back, s.halfPoints, s.bold, s.italic, s.underline, s.strike,
                        s.vertical, s.offset, s.complex.font, s.eastAsian.font);
}

namespace {

enum class Script : uint8_t { Latin, Complex, EastAsian };

Script scriptOf(char32_t c)
{
    return IsComplexScript(c) ? Script::Complex : IsEastAsian(c) ? Script::EastAsian : Script::Latin;
}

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

DocumentBuilder::DocumentBuilder(QTextDocument& doc, const Tables& tables)
    : m_tables(tables), m_cursor(&doc), m_baseHalfPoints(int(std::lround(FontPoints(doc.defaultFont()) * 2)))
{
}

void DocumentBuilder::setFormat(const CharState& format)
{
    if (format == m_format)
        return;
    flushText();
    m_format = format;
}

void DocumentBuilder::AppendBytes(std::string_view bytes, int codePage, const CharState& format)
{
    setFormat(format);
    resolveSurrogate();
    if (codePage != m_bytesCodePage)
        decodeBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes);
}

void DocumentBuilder::AppendChar(char16_t ch, const CharState& format)
{
    setFormat(format);
    decodeBytes();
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

// A high surrogate that no low surrogate followed.
void DocumentBuilder::resolveSurrogate()
{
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
    decodeBytes();
    resolveSurrogate();
    // U+FFFC marks embedded objects in a document; RTF objects are not kept, so neither is the mark.
    m_text.remove(QChar::ObjectReplacementCharacter);
    if (m_text.isEmpty())
        return;
    const bool assoc = !(m_format.complex == AssocState{}) || !(m_format.eastAsian == AssocState{});
    const auto font = m_tables.fonts.find(m_format.font < 0 ? m_tables.defaultFont : m_format.font);
    const QString face = font != m_tables.fonts.end() ? font->second.name : QString();
    const bool symbols = IsSymbolFace(face);
    if (!assoc && !symbols) {
        insertText(m_text, m_format, 0, face);
        m_text.clear();
        return;
    }
    // Pieces of one script, and each symbol character on its own.
    const qsizetype size = m_text.size();
    qsizetype start = 0;
    Script script = Script::Latin;
    char16_t symbol = 0;
    for (qsizetype i = 0; i < size;) {
        const char16_t c = m_text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < size && m_text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, m_text[i + 1].unicode()) : c;
        const Script s = assoc ? scriptOf(code) : Script::Latin;
        const char16_t sym = symbols && SymbolToUnicode(face, c) ? c : 0;
        if (i > start && (s != script || sym != symbol || sym)) {
            insertText(m_text.mid(start, i - start), withScript(m_format, script), symbol, face);
            start = i;
        }
        script = s;
        symbol = sym;
        i += pair ? 2 : 1;
    }
    insertText(m_text.mid(start), withScript(m_format, script), symbol, face);
    m_text.clear();
}

// A symbol character is shown by its Unicode equivalent and kept in the format.
void DocumentBuilder::insertText(const QString& text, const CharState& format, char16_t symbol,
                                 const QString& face)
{
    if (!symbol) {
        m_cursor.insertText(text, charFormat(withScript(format, Script::Latin)));
        return;
    }
    QTextCharFormat f = charFormat(format);
    f.setProperty(SymbolCharProperty, int(symbol));
    m_cursor.insertText(QString(QChar(SymbolToUnicode(face, symbol))), f);
}

const QTextCharFormat& DocumentBuilder::charFormat(const CharState& s)
{
    auto it = m_formats.find(s);
    if (it != m_formats.end())
        return *it;
    QTextCharFormat f;
    const auto font = m_tables.fonts.find(s.font < 0 ? m_tables.defaultFont : s.font);
    if (font != m_tables.fonts.end()) {
        if (!font->second.name.isEmpty())
            f.setFontFamilies(QStringList{font->second.name});
        if (font->second.charset >= 0)
            f.setProperty(CharsetProperty, font->second.charset);
    }
    // Text of the document's own size takes the default font, which may be set in pixels.
    if (s.halfPoints != m_baseHalfPoints)
        f.setFontPointSize(s.halfPoints / 2.0);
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
    const auto color = [this](int32_t index) {
        return index >= 0 && size_t(index) < m_tables.colors.size() ? m_tables.colors[index] : QColor();
    };
    if (const QColor fore = color(s.fore); fore.isValid())
        f.setForeground(fore);
    if (const QColor back = color(s.back); back.isValid())
        f.setBackground(back);
    return *m_formats.insert(s, f);
}

void DocumentBuilder::EndParagraph(const ParaState& para)
{
    Finish(para);
    m_cursor.insertBlock(m_cursor.blockFormat()); // the new block starts with this one's format
}

void DocumentBuilder::Finish(const ParaState& para)
{
    flushText();
    if (!m_blockParaSet || !(para == m_blockPara)) {
        QTextBlockFormat b;
        b.setAlignment(para.alignment);
        b.setLeftMargin(para.leftIndent / TwipsPerPixel);
        b.setRightMargin(para.rightIndent / TwipsPerPixel);
        b.setTextIndent(para.firstIndent / TwipsPerPixel);
        m_cursor.setBlockFormat(b);
        m_blockPara = para;
        m_blockParaSet = true;
    }
}

} // namespace Rtf
