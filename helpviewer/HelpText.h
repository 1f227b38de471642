#pragma once

#include <QString>
#include <QStringView>

// Plain-text views of help pages for the viewer's search and for pages that are too deeply nested to
// hand to Qt's layout. All of it works in one pass over the text, without recursion.

// Character references ("&amp;", "&#252;", "&#xFC;", "&uuml;") replaced by their characters; unknown ones
// stay as written.
QString decodeEntities(QStringView text);

// The text of a page as a reader sees it: tags dropped, blocks ending in line breaks, white space
// collapsed, scripts, style sheets and the title left out.
QString htmlToPlainText(QStringView html);

// The page's <title>, with entities decoded and white space collapsed; empty when it has none.
QString htmlTitle(QStringView html);

// How deeply a page nests its elements and its tables, counted as a browser closes them (an open <li>,
// <td>, <tr> or <p> ends at the next one). Measuring stops as soon as one of the limits is passed.
struct HtmlNesting
{
    int Elements = 0;
    int Tables = 0;
    // Table cells met before measuring stopped.
    qsizetype Cells = 0;
};
HtmlNesting measureNesting(QStringView html, int elementLimit, int tableLimit);

// Text prepared for searching: lower case; with digraphs, German umlauts become two letters
// ("ä" → "ae") and without, their base letters ("ä" → "a"); "ß" becomes "ss" and other accents are dropped.
QString foldForSearch(QStringView text, bool digraphs);
