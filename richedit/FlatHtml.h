#pragma once

#include "ListFormat.h"
#include "RichEditFormat.h"
#include "TableFormat.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <vector>

// Pasted HTML without its tables and lists, for Qt's reader. Qt builds its own tables cell by cell at
// a cost that grows with the table (200,000 cells: minutes) and numbers list items by searching their
// list (quadratic); flat text it reads in proportion to its size. So one pass over the HTML takes the
// table, row, cell and list tags out and leaves markers in the text (private-use characters Qt keeps
// as text): where a cell starts and ends, where a list item starts, where a paragraph ends. What the
// tags said (cell widths, spans, list numbers) is collected beside. PastedParagraphs turns the markers
// into the note's own table and list paragraphs.
namespace FlatHtml {

// Tables nested deeper than this are pasted as the text of their cell: rows as paragraphs, cells
// separated by tabs.
constexpr int MaxTableDepth = 4;

// The markers. Those of cells and items carry their index in decimal digits, ended by MarkEnd.
constexpr char16_t MarkEnd = 0xE000;
constexpr char16_t CellStart = 0xE001; // + cell index
constexpr char16_t CellStop = 0xE002;  // + cell index
constexpr char16_t ItemStart = 0xE003; // + item index: the next paragraph is this list item
constexpr char16_t Break = 0xE004;     // the paragraph ends here
constexpr char16_t Tab = 0xE005;       // a tab (between the cells of a table pasted as text)
constexpr bool isMarker(char16_t c)
{
    return c >= MarkEnd && c <= Tab;
}

struct Cell
{
    int row = -1;            // index in Result::rows
    CellEnd end = CellEnds;  // RowEnds for the last cell of its row
    Qt::Alignment alignment; // of its paragraphs where they give none; 0: none
};

struct Item
{
    ListItem item;
    QString mark; // "•", "3.", "c."
};

struct Result
{
    QString html;
    std::vector<Cell> cells;
    std::vector<QVariant> rows; // a TableNesting for each row: the rows it stands in, then its own
    std::vector<Item> items;
};

// html without tables and lists (only what stands between <!--StartFragment--> and <!--EndFragment-->
// where it marks them). Widths the HTML does not give share availableTwips (the text width) equally;
// pasted lists are numbered from firstList on.
Result flatten(QStringView html, int availableTwips, int firstList);

// A list level's mark for number, as word processors number: "1.", "iv.", "ab.".
QString listMark(const ListLevel& level, int number);

} // namespace FlatHtml
