#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <vector>

// What the help reader and the paste guard share of reading HTML by hand: where markup ends, which
// elements are void, and how deeply elements nest as a browser closes them. Each looks at the text
// once, without recursion.
namespace HtmlScan {

// The end of the comment ("<!--" to "-->"), declaration or processing instruction ("<!", "<?") that
// starts at open: the position after it, or the text's size when it does not end.
qsizetype declarationEnd(QStringView html, qsizetype open);

// The '>' that ends a tag whose attributes start at from, quoted attribute values skipped; the
// text's size when there is none.
qsizetype tagEnd(QStringView html, qsizetype from);

// The position after the end tag ("</name", any case, up to its '>') of an element whose content is
// no markup (a script, a style sheet), searched from from; the text's size when there is none.
qsizetype rawTextEnd(QStringView html, QStringView name, qsizetype from);

// Elements without content or end tag (<br>, <img>).
bool isVoidElement(QStringView name);

// The elements open at a point of a page, counted as a browser closes them: an open <li>, <dt>, <dd>,
// <tr>, <td>, <th>, table section or <option> ends where its next sibling starts, an open <p> where
// a block starts. The stack never grows much past its caller's limit, so its searches are short.
class ElementStack
{
public:
    // A start tag of an element that is not void; block: the element ends an open <p>.
    void open(const QString& name, bool block);
    // An end tag: closes the innermost open element of that name and all inside it; nothing when
    // none is open.
    void close(QStringView name);
    // The most elements, and the most tables, open at once so far.
    int deepestElements() const { return m_deepestElements; }
    int deepestTables() const { return m_deepestTables; }

private:
    qsizetype nearest(std::initializer_list<QStringView> names) const;
    void closeSibling(std::initializer_list<QStringView> scope, std::initializer_list<QStringView> siblings);
    void popTo(size_t size);

    std::vector<QString> m_open;
    int m_tables = 0;
    int m_deepestElements = 0;
    int m_deepestTables = 0;
};

// How deeply the tables of a page nest in the document Qt's HTML reader builds of it, counted up to
// limit + 1. Qt opens a table of its own where a cell comes without its row (each row after a closed
// one becomes a table inside the last cell), so the tags alone do not tell; and Qt's layout costs
// double for each level. Reading the page costs little; only pages with cells are read.
int parsedTableDepth(const QString& html, int limit);

} // namespace HtmlScan
