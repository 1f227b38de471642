#include "RtfDocumentBuilder.h"

#include "CodePage.h"
#include "RichEditFormat.h"

#include <QTextBlockFormat>
#include <QTextDocument>

namespace Rtf {

size_t qHash(const CharState& s, size_t seed)
{
    return ::qHashMulti(seed, s.font, s.fore, s.back, s.halfPoints, s.bold, s.italic, s.underline, s.strike,
                        s.vertical);
}

DocumentBuilder::DocumentBuilder(QTextDocument& doc, const Tables& tables) : m_tables(tables), m_cursor(&doc)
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
    m_cursor.insertText(m_text, charFormat(m_format));
    m_text.clear();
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
    f.setFontPointSize(s.halfPoints / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    f.setVerticalAlignment(s.vertical > 0   ? QTextCharFormat::AlignSuperScript
                           : s.vertical < 0 ? QTextCharFormat::AlignSubScript
                                            : QTextCharFormat::AlignNormal);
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
