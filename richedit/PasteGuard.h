#pragma once

#include <QString>
#include <QStringView>

class QMimeData;
class QTextDocument;
class QTextDocumentFragment;

// Pasted HTML comes from any program. Qt's reader and layout take time that doubles with every table
// nested in a table, and grows with the square of the depth of nested elements, so HTML nested
// deeper than these limits is pasted as its text.
namespace PasteGuard {

constexpr int MaxOpenElements = 200;
constexpr int MaxNestedTables = 8;
// Qt numbers list items with a search through their list, so a list costs the square of its length
// (5,000 items: 3.6 s; 20,000: 100 s).
constexpr int MaxListItems = 1000;

// How deeply the HTML nests its elements and its tables, counted as a browser closes them (an open
// <p>, <li>, <td> or <tr> ends at the next one), and how many list items it has. One pass; counting
// stops once a limit is passed.
struct Nesting
{
    int Elements = 0;
    int Tables = 0;
    int ListItems = 0; // in all
};
Nesting Measure(QStringView html);
// Whether html passes a limit, by Measure or by the tables Qt's reader would nest (it makes a table
// of its own of each row that lacks its start tag).
bool tooDeep(const QString& html);

// The text of HTML as a reader sees it: tags dropped, blocks on lines of their own, character
// references decoded, scripts and style sheets left out. One pass, no recursion.
QString HtmlText(QStringView html);

// The fragment that pasting html inserts: Qt's reading of it (resources from provider), or, when it
// is too deep, the plain text the source offers beside it, else the HTML's own text.
QTextDocumentFragment Fragment(const QString& html, const QTextDocument* provider, const QMimeData* source);

} // namespace PasteGuard
