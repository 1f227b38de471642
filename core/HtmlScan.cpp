/*
 * Helpers for scanning HTML by hand: finding where comments, declarations, tags and raw-text
 * elements end, recognising void elements, and tracking open elements with the end tags a browser
 * implies. ElementStack keeps a vector of open names. Its open method first closes an implied
 * sibling through closeSibling and nearest, then closes an innermost <p> for block elements, and
 * records the deepest nesting and table depth. Every closing, explicit or implied, pops through
 * popTo, which keeps the table count in step. parsedTableDepth instead lets QTextDocument parse
 * the page and walks its frame tree with an explicit stack to count nested tables.
 */
#include "HtmlScan.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace HtmlScan {

qsizetype declarationEnd(QStringView html, qsizetype open)
{
    // A comment ends only at "-->" searched from after "<!--", so "<!-->" is not taken as its own
    // end; anything else ends at the first '>'.
    const bool comment = html.sliced(open).startsWith(u"<!--");
    const qsizetype close = comment ? html.indexOf(u"-->", open + 4) : html.indexOf(u'>', open);
    // An unterminated construct returns the text's size, so a caller's scan simply stops there.
    return close < 0 ? html.size() : close + (comment ? 3 : 1);
}

qsizetype tagEnd(QStringView html, qsizetype from)
{
    QChar quote;
    qsizetype pos = from;
    for (; pos < html.size(); ++pos) {
        const QChar c = html[pos];
        // Inside a quoted value only the matching quote counts, so title="a>b" is passed over
        // rather than ending the tag.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            break;
        }
    }
    return pos;
}

qsizetype rawTextEnd(QStringView html, QStringView name, qsizetype from)
{
    const QString endTag = QStringLiteral("</") + name.toString();
    const qsizetype close = html.indexOf(endTag, from, Qt::CaseInsensitive);
    // The '>' is sought after the "</name" match, so "</script >" ends after its '>'.
    const qsizetype gt = close < 0 ? -1 : html.indexOf(u'>', close);
    return gt < 0 ? html.size() : gt + 1;
}

bool isVoidElement(QStringView name)
{
    static const char16_t* const voids[] = {u"area",  u"base",  u"br",       u"col",   u"embed",   u"hr",
                                            u"img",   u"input", u"link",     u"meta",  u"param",   u"source",
                                            u"track", u"wbr",   u"basefont", u"frame", u"isindex", u"keygen"};
    return std::any_of(std::begin(voids), std::end(voids), [&](const char16_t* v) { return name == v; });
}

void ElementStack::open(const QString& name, bool block)
{
    // For li the nearest open ul, ol, menu, dir or li is found; only if that is an li is it closed
    // with all inside it, so an item in a nested list leaves the outer li open.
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
    // A block element closes a <p> only when that p is the innermost open element.
    if (block && !m_open.empty() && m_open.back() == u"p")
        popTo(m_open.size() - 1);
    m_open.push_back(name);
    if (name == u"table")
        ++m_tables;
    // Depth is the stack size after the push, so <div><p> gives 2.
    m_deepestElements = std::max(m_deepestElements, int(m_open.size()));
    m_deepestTables = std::max(m_deepestTables, m_tables);
}

void ElementStack::close(QStringView name)
{
    const qsizetype at = nearest({name});
    if (at >= 0)
        popTo(size_t(at));
}

// The innermost open element named in names; -1 when there is none.
qsizetype ElementStack::nearest(std::initializer_list<QStringView> names) const
{
    for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
        for (QStringView name : names) {
            if (m_open[size_t(i)] == name)
                return i;
        }
    }
    return -1;
}

// An open sibling (the previous <li> of a list) ends where the next one starts, unless an element of
// scope around it is nearer.
void ElementStack::closeSibling(std::initializer_list<QStringView> scope,
                                std::initializer_list<QStringView> siblings)
{
    const qsizetype at = nearest(scope);
    if (at >= 0 && std::any_of(siblings.begin(), siblings.end(),
                               [&](QStringView s) { return m_open[size_t(at)] == s; }))
        popTo(size_t(at));
}

void ElementStack::popTo(size_t size)
{
    // Each popped table lowers m_tables, so the count always matches the tables on the stack.
    while (m_open.size() > size) {
        if (m_open.back() == u"table")
            --m_tables;
        m_open.pop_back();
    }
}

namespace {

// A document that loads nothing: pictures and style sheets do not change how tables nest, and a
// plain document would look for them in the file system.
class ScratchDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return QString(); }
};

bool hasCells(const QString& html)
{
    // A cheap prefilter: "<t" followed by d or h in any case counts, so "<thead" passes too; a
    // false yes only costs a parse, while a false no would return 0 unread.
    for (qsizetype at = html.indexOf(u'<'); at >= 0 && at + 2 < html.size(); at = html.indexOf(u'<', at + 1)) {
        if (html[at + 1].toLower() == u't' && (html[at + 2].toLower() == u'd' || html[at + 2].toLower() == u'h'))
            return true;
    }
    return false;
}

} // namespace

int parsedTableDepth(const QString& html, int limit)
{
    if (!hasCells(html))
        return 0;
    ScratchDocument document;
    document.setHtml(html);
    int deepest = 0;
    std::vector<std::pair<QTextFrame*, int>> todo{{document.rootFrame(), 0}};
    // Stops once a depth past limit has been seen; the result is at most limit + 1, e.g. limit 3
    // and tables five deep gives 4.
    while (!todo.empty() && deepest <= limit) {
        const auto [frame, depth] = todo.back();
        todo.pop_back();
        for (QTextFrame* child : frame->childFrames()) {
            // Only table frames add a level; other child frames pass their parent's depth on
            // unchanged.
            const int childDepth = depth + (qobject_cast<QTextTable*>(child) ? 1 : 0);
            deepest = std::max(deepest, childDepth);
            todo.emplace_back(child, childDepth);
        }
    }
    return std::min(deepest, limit + 1);
}

} // namespace HtmlScan
