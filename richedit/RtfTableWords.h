#pragma once

#include "RichEditFormat.h"
#include "RtfControlWords.h"
#include "TableFormat.h"

#include <QColor>

#include <cstdint>
#include <vector>

class QTextDocument;

namespace Rtf {

// Tables nested deeper than this read as tables of this depth.
constexpr int MaxTableDepth = 16;

// The row definitions being read: \trowd and the row and cell words after it, one definition per
// depth (a nested row's comes in its \nesttableprops group). Like Word, a definition is no group
// state: it holds until the next \trowd of its depth.
class RowDefinitions
{
public:
    RowDefinitions();
    // Handles a table word of the text for the row of depth (1 outermost); returns whether it was one.
    bool flag(Word word, int depth);
    bool value(Word word, int32_t param, int depth, const std::vector<QColor>& colors);
    // A paragraph word: borders that follow are the paragraph's, no longer the cell's or row's.
    void paragraphWord() { m_border = nullptr; }
    TableRow row(int depth) const;
    std::vector<TableRow> rows() const;

private:
    struct Pending
    {
        TableRow row;
        int padUnit[4] = {-1, -1, -1, -1}; // \trpaddf*: 3 twips, 0 none, -1 not given
        TableCell cell;                    // the words before the next \cellx
        int back = -1, fore = -1, shading = -1;
    };
    Pending& at(int depth);

    std::vector<Pending> m_rows;
    TableBorder* m_border = nullptr; // what \brdrs, \brdrw and \brdrcf describe
};

// The paragraphs of a table waiting for their rows to end: a paragraph learns its rows when the rows
// end (a nested row before the row it stands in), and all its rows are put on it when the outermost
// row ends. A row that never ends is kept as a row when it has cells; else its paragraphs belong to
// the cell around it (or to no table).
class TableCollector
{
public:
    // A paragraph ended: its block number, depth (0 outside tables) and what it ends at that depth.
    void paragraph(QTextDocument& doc, int block, int depth, CellEnd end);
    // The row of depth ended with the paragraph last given.
    void endRow(QTextDocument& doc, int depth, const TableRow& row);
    // The depth of the paragraph last given.
    int lastDepth() const { return m_paragraphs.empty() ? 0 : m_paragraphs.back().depth; }
    // The document ends: rows still open end (with the definitions read for them) before its last
    // paragraph, which the caller does not give and which stays a paragraph of its own.
    void finish(QTextDocument& doc, const std::vector<TableRow>& definitions);

private:
    struct Paragraph
    {
        int block;
        int depth;
        CellEnd end;
        TableNesting rows;
        uint32_t stamped = 0; // depths (bit d-1) whose row has ended
    };
    // Ends the open rows deeper than depth that never ended, with definitions (none: empty ones).
    void closeDeeper(size_t depth, const std::vector<TableRow>* definitions);
    // Ends the open row of depth; one that never ended only when it has cells.
    void close(size_t depth, const TableRow& row, bool ended);
    void write(QTextDocument& doc);

    std::vector<Paragraph> m_paragraphs; // since the outermost open row started
    std::vector<size_t> m_rowStarts;     // where the open row of each depth started
};

} // namespace Rtf
