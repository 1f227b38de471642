#pragma once

#include <QString>
#include <QStringView>

class QMimeData;

// Pasted HTML comes from any program. Qt's reader takes time that grows with the square of the depth
// of nested elements, so HTML nested deeper than this limit is pasted as its text. Tables and lists
// never reach Qt's reader (FlatHtml): they cost what their text costs, and tables nested deeper than
// the note shows are pasted as the text of their cell.
namespace PasteGuard {

constexpr int MaxOpenElements = 200;

// How deeply the HTML nests its elements and its tables, counted as a browser closes them (an open
// <p>, <li>, <td> or <tr> ends at the next one), and how many list items it has. One pass; counting
// stops once the limit is passed.
struct Nesting
{
    int Elements = 0;
    int Tables = 0;
    int ListItems = 0; // in all
};
Nesting Measure(QStringView html);
// Whether html nests its elements deeper than MaxOpenElements.
bool tooDeep(const QString& html);

// The text of HTML as a reader sees it: tags dropped, blocks on lines of their own, character
// references decoded, scripts and style sheets left out. One pass, no recursion.
QString HtmlText(QStringView html);

// What pasting html too deep inserts: the plain text the source offers beside it, else the HTML's own
// text.
QString TextInstead(const QString& html, const QMimeData* source);

} // namespace PasteGuard
