/*
 * Scans pasted HTML in one pass over its tags and text, either to measure how deeply its elements,
 * tables and list items nest or to turn it into plain text. Scanner hands out each tag together
 * with the text before it, skipping comments, declarations and the content of raw-text elements.
 * Measure feeds opening and closing tags to an element stack and stops once the open depth passes
 * MaxOpenElements. HtmlText appends decoded text, collapsing whitespace outside pre and breaking
 * lines at block elements. TextInstead prefers the clipboard's own plain text over that
 * conversion.
 */
#include "PasteGuard.h"

#include "HtmlScan.h"

#include <QMimeData>

#include <algorithm>

namespace PasteGuard {
namespace {

// Elements that start a block: they end an open <p> and, as text, a line.
bool isBlock(QStringView name)
{
    // br stands among the blocks so that, as text, a line break ends a line like any block does.
    static const char16_t* const blocks[] = {
        u"address", u"article",  u"aside",  u"blockquote", u"center", u"dd", u"div",  u"dl",
        u"dt",      u"fieldset", u"figure", u"footer",     u"form",   u"h1", u"h2",   u"h3",
        u"h4",      u"h5",       u"h6",     u"header",     u"hr",     u"li", u"main", u"nav",
        u"ol",      u"p",        u"pre",    u"section",    u"table",  u"tr", u"ul",   u"br"};
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char16_t* b) { return name == b; });
}

// Content of these is no text.
bool isRawText(QStringView name)
{
    return name == u"script" || name == u"style" || name == u"title" || name == u"textarea" || name == u"xmp";
}

// An empty Name marks a run of text handed out with no tag behind it, as before a comment.
struct Tag
{
    QString Name; // lower case
    bool Closing = false;
    bool SelfClosing = false;
};

// Walks text and tags in order. Comments, declarations and processing instructions are skipped, quoted
// attribute values may hold '>', and the content of <script> and <style> is skipped whole.
class Scanner
{
public:
    explicit Scanner(QStringView html) : m_html(html) {}

    // The next tag; text before it in text. False at the end (text then holds the rest).
    bool Next(Tag& tag, QStringView& text)
    {
        const qsizetype n = m_html.size();
        // from marks where text not yet handed out begins; it moves past comments that follow
        // empty text, so the next text run starts after them.
        qsizetype from = m_pos;
        while (m_pos < n) {
            const qsizetype open = m_html.indexOf(u'<', m_pos);
            // A '<' that is the document's last character ends the scan, and it is returned as
            // part of the remaining text.
            if (open < 0 || open + 1 >= n)
                break;
            const QChar next = m_html[open + 1];
            if (next == u'!' || next == u'?') {
                text = m_html.sliced(from, open - from);
                m_pos = HtmlScan::declarationEnd(m_html, open);
                if (!text.isEmpty()) {
                    tag = Tag{};
                    return true;
                }
                from = m_pos;
                continue;
            }
            const bool closing = next == u'/';
            qsizetype p = open + (closing ? 2 : 1);
            const qsizetype nameStart = p;
            while (p < n && (m_html[p].isLetterOrNumber() || m_html[p] == u'-' || m_html[p] == u':'))
                ++p;
            // In "a < b" the space gives an empty name and in "<1x>" the name starts with a digit,
            // so both keep their '<' as text.
            if (p == nameStart || !m_html[nameStart].isLetter()) {
                m_pos = open + 1; // a '<' that starts no tag is text
                continue;
            }
            tag.Name = m_html.sliced(nameStart, p - nameStart).toString().toLower();
            tag.Closing = closing;
            const qsizetype end = HtmlScan::tagEnd(m_html, p);
            // With end at the closing '>', "<br/>" counts as self-closing, while "<br>" does not.
            tag.SelfClosing = end < n && end > p && m_html[end - 1] == u'/';
            text = m_html.sliced(from, open - from);
            m_pos = end < n ? end + 1 : n;
            // Marking a raw-text element as self-closing keeps Measure from pushing it on the
            // stack, since its end tag was skipped with its content.
            if (!closing && isRawText(tag.Name)) {
                m_pos = HtmlScan::rawTextEnd(m_html, tag.Name, m_pos); // skipped to its end tag
                tag.SelfClosing = true;
            }
            return true;
        }
        text = m_html.sliced(std::min(from, n));
        m_pos = n;
        return false;
    }

private:
    QStringView m_html;
    qsizetype m_pos = 0;
};

void appendEntity(QStringView name, QString& out)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "&#x41;" is read as hex and "&#65;" as decimal.
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X')
                              ? name.sliced(2).toUInt(&ok, 16)
                              : name.sliced(1).toUInt(&ok, 10);
        // Unparsable, zero, beyond-Unicode and surrogate codes each become U+FFFD.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += QChar(QChar::ReplacementCharacter);
            return;
        }
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
        return;
    }
    static const struct
    {
        const char16_t* Name;
        char16_t Code;
    } named[] = {{u"amp", u'&'},  {u"lt", u'<'},   {u"gt", u'>'},    {u"quot", u'"'},   {u"apos", u'\''},
                 {u"nbsp", 0xA0}, {u"auml", u'ä'}, {u"ouml", u'ö'},  {u"uuml", u'ü'},   {u"Auml", u'Ä'},
                 {u"Ouml", u'Ö'}, {u"Uuml", u'Ü'}, {u"szlig", u'ß'}, {u"euro", 0x20AC}, {u"shy", 0xAD}};
    for (const auto& entity : named) {
        if (name == entity.Name) {
            out += QChar(entity.Code);
            return;
        }
    }
    // An unknown name is kept as written, so "&copy;" passes through unchanged.
    out += u'&';
    out += name;
    out += u';';
}

void appendText(QStringView text, QString& out, bool preformatted)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&') {
            const qsizetype semicolon = text.indexOf(u';', i + 1);
            // Only a non-empty name closed by ';' within 12 characters counts as an entity; "&;"
            // or a lone '&' stays literal.
            if (semicolon > i + 1 && semicolon - i <= 12) {
                appendEntity(text.sliced(i + 1, semicolon - i - 1), out);
                i = semicolon;
                continue;
            }
        }
        // A run of whitespace becomes one space, and none is added at the start of out or after a
        // space or newline.
        if (!preformatted && c.isSpace()) {
            if (!out.isEmpty() && !out.back().isSpace())
                out += u' ';
            continue;
        }
        out += c;
    }
}

} // namespace

Nesting Measure(QStringView html)
{
    Nesting deepest;
    HtmlScan::ElementStack open;
    Scanner scanner(html);
    Tag tag;
    QStringView text;
    while (scanner.Next(tag, text)) {
        if (tag.Name.isEmpty())
            continue;
        if (tag.Closing) {
            open.close(tag.Name);
            continue;
        }
        if (tag.SelfClosing || HtmlScan::isVoidElement(tag.Name))
            continue;
        // ListItems counts every opening li, not the deepest nesting of them.
        if (tag.Name == u"li")
            ++deepest.ListItems;
        open.open(tag.Name, isBlock(tag.Name));
        deepest.Elements = open.deepestElements();
        deepest.Tables = open.deepestTables();
        // Stops early: once the depth passes the limit, the figures so far already settle tooDeep.
        if (deepest.Elements > MaxOpenElements)
            break;
    }
    return deepest;
}

bool tooDeep(const QString& html)
{
    return Measure(html).Elements > MaxOpenElements;
}

QString HtmlText(QStringView html)
{
    QString out;
    out.reserve(html.size() / 2);
    int preformatted = 0;
    // False between <head> and </head>, so text in the head is dropped.
    bool inBody = true;
    Scanner scanner(html);
    Tag tag;
    QStringView text;
    // Trims trailing spaces and adds at most one newline, so consecutive blocks leave no empty
    // lines.
    auto lineEnd = [&] {
        while (!out.isEmpty() && out.back() == u' ')
            out.chop(1);
        if (!out.isEmpty() && out.back() != u'\n')
            out += u'\n';
    };
    for (bool more = true; more;) {
        more = scanner.Next(tag, text);
        if (inBody)
            appendText(text, out, preformatted > 0);
        if (!more || tag.Name.isEmpty())
            continue;
        if (tag.Name == u"head")
            inBody = tag.Closing;
        else if (tag.Name == u"pre")
            preformatted = std::max(0, preformatted + (tag.Closing ? -1 : 1));
        else if (tag.Name == u"td" || tag.Name == u"th")
            out += tag.Closing ? QString() : QStringLiteral("\t");
        if (isBlock(tag.Name))
            lineEnd();
    }
    // Trailing whitespace and leading newlines are trimmed from the result.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    while (!out.isEmpty() && out.front() == u'\n')
        out.remove(0, 1);
    return out;
}

QString TextInstead(const QString& html, const QMimeData* source)
{
    // The HTML is converted only when source is null or carries no plain text.
    return source && source->hasText() ? source->text() : HtmlText(html);
}

} // namespace PasteGuard
