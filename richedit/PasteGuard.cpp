#include "PasteGuard.h"

#include <QMimeData>
#include <QTextDocumentFragment>

#include <algorithm>
#include <vector>

namespace PasteGuard {
namespace {

bool isVoid(QStringView name)
{
    static const char16_t* const voids[] = {u"area",  u"base",  u"br",       u"col",   u"embed",   u"hr",
                                            u"img",   u"input", u"link",     u"meta",  u"param",   u"source",
                                            u"track", u"wbr",   u"basefont", u"frame", u"isindex", u"keygen"};
    return std::any_of(std::begin(voids), std::end(voids), [&](const char16_t* v) { return name == v; });
}

// Elements that start a block: they end an open <p> and, as text, a line.
bool isBlock(QStringView name)
{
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
        qsizetype from = m_pos;
        while (m_pos < n) {
            const qsizetype open = m_html.indexOf(u'<', m_pos);
            if (open < 0 || open + 1 >= n)
                break;
            const QChar next = m_html[open + 1];
            if (next == u'!' || next == u'?') {
                text = m_html.sliced(from, open - from);
                const bool comment = m_html.sliced(open).startsWith(u"<!--");
                const qsizetype close =
                    comment ? m_html.indexOf(u"-->", open + 4) : m_html.indexOf(u'>', open);
                m_pos = close < 0 ? n : close + (comment ? 3 : 1);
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
            if (p == nameStart || !m_html[nameStart].isLetter()) {
                m_pos = open + 1; // a '<' that starts no tag is text
                continue;
            }
            tag.Name = m_html.sliced(nameStart, p - nameStart).toString().toLower();
            tag.Closing = closing;
            // Attributes up to the closing '>', quotes respected.
            QChar quote;
            qsizetype end = p;
            for (; end < n; ++end) {
                const QChar c = m_html[end];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
            }
            tag.SelfClosing = end < n && end > p && m_html[end - 1] == u'/';
            text = m_html.sliced(from, open - from);
            m_pos = end < n ? end + 1 : n;
            if (!closing && isRawText(tag.Name)) {
                // Skipped to its end tag.
                const QString endTag = QStringLiteral("</") + tag.Name;
                const qsizetype close = m_html.indexOf(endTag, m_pos, Qt::CaseInsensitive);
                const qsizetype gt = close < 0 ? -1 : m_html.indexOf(u'>', close);
                m_pos = gt < 0 ? n : gt + 1;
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
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X')
                              ? name.sliced(2).toUInt(&ok, 16)
                              : name.sliced(1).toUInt(&ok, 10);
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
            if (semicolon > i + 1 && semicolon - i <= 12) {
                appendEntity(text.sliced(i + 1, semicolon - i - 1), out);
                i = semicolon;
                continue;
            }
        }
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
    std::vector<QString> open; // never longer than the limit, so searching it is cheap
    int tables = 0;
    auto popTo = [&](size_t size) {
        while (open.size() > size) {
            if (open.back() == u"table")
                --tables;
            open.pop_back();
        }
    };
    auto nearest = [&](std::initializer_list<QStringView> names) -> qsizetype {
        for (qsizetype i = qsizetype(open.size()) - 1; i >= 0; --i) {
            for (QStringView name : names) {
                if (open[size_t(i)] == name)
                    return i;
            }
        }
        return -1;
    };
    // An open sibling (the previous <li> of a list) ends where the next one starts.
    auto closeSibling = [&](std::initializer_list<QStringView> scope,
                            std::initializer_list<QStringView> siblings) {
        const qsizetype at = nearest(scope);
        if (at >= 0 && std::any_of(siblings.begin(), siblings.end(),
                                   [&](QStringView s) { return open[size_t(at)] == s; }))
            popTo(size_t(at));
    };

    Scanner scanner(html);
    Tag tag;
    QStringView text;
    while (scanner.Next(tag, text)) {
        if (tag.Name.isEmpty())
            continue;
        if (tag.Closing) {
            const qsizetype at = nearest({QStringView(tag.Name)});
            if (at >= 0)
                popTo(size_t(at));
            continue;
        }
        if (tag.SelfClosing || isVoid(tag.Name))
            continue;
        const QString& name = tag.Name;
        if (name == u"li" && ++deepest.ListItems > MaxListItems)
            break;
        if (name == u"li")
            closeSibling({u"ul", u"ol", u"menu", u"dir", u"li"}, {u"li"});
        else if (name == u"dt" || name == u"dd")
            closeSibling({u"dl", u"dt", u"dd"}, {u"dt", u"dd"});
        else if (name == u"tr")
            closeSibling({u"table", u"tbody", u"thead", u"tfoot", u"tr"}, {u"tr"});
        else if (name == u"td" || name == u"th")
            closeSibling({u"table", u"tr", u"td", u"th"}, {u"td", u"th"});
        else if (name == u"tbody" || name == u"thead" || name == u"tfoot")
            closeSibling({u"table", u"tbody", u"thead", u"tfoot"}, {u"tbody", u"thead", u"tfoot"});
        else if (name == u"option")
            closeSibling({u"select", u"option"}, {u"option"});
        if (isBlock(name) && !open.empty() && open.back() == u"p")
            popTo(open.size() - 1);
        open.push_back(name);
        if (name == u"table")
            ++tables;
        deepest.Elements = std::max(deepest.Elements, int(open.size()));
        deepest.Tables = std::max(deepest.Tables, tables);
        if (deepest.Elements > MaxOpenElements || deepest.Tables > MaxNestedTables)
            break;
    }
    return deepest;
}

bool TooDeep(QStringView html)
{
    const Nesting nesting = Measure(html);
    return nesting.Elements > MaxOpenElements || nesting.Tables > MaxNestedTables ||
           nesting.ListItems > MaxListItems;
}

QString HtmlText(QStringView html)
{
    QString out;
    out.reserve(html.size() / 2);
    int preformatted = 0;
    bool inBody = true;
    Scanner scanner(html);
    Tag tag;
    QStringView text;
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
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    while (!out.isEmpty() && out.front() == u'\n')
        out.remove(0, 1);
    return out;
}

QTextDocumentFragment Fragment(const QString& html, const QTextDocument* provider, const QMimeData* source)
{
    if (!TooDeep(html))
        return QTextDocumentFragment::fromHtml(html, provider);
    const QString text = source && source->hasText() ? source->text() : HtmlText(html);
    return QTextDocumentFragment::fromPlainText(text);
}

} // namespace PasteGuard
