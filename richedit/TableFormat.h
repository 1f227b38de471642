#pragma once

#include <QColor>
#include <QMetaType>
#include <QTextFormat>

#include <cstdint>
#include <vector>

class QTextBlockFormat;

// Tables are no Qt tables. Every paragraph of a cell is a paragraph of the root frame, in reading
// order (row by row, cell by cell); the note's layout places the paragraphs of a row side by side.
// Each paragraph of a table carries the rows it stands in (TableProperty: the outermost table's row
// first, so a paragraph of a table nested in a cell carries two), and a cell's last paragraph says
// that it ends its cell, or its cell and row, at its own depth (CellEndProperty).

struct TableBorder
{
    enum Style : uint8_t { None, Single, Double, Dotted, Dashed, Thick };
    Style style = None;
    int16_t width = 0; // twips (\brdrw); 0: the thinnest line
    QColor color;      // invalid: automatic
    bool operator==(const TableBorder&) const = default;
};

enum class CellMerge : uint8_t { None, First, Continued };
enum class CellAlignment : uint8_t { Top, Center, Bottom };

struct TableCell
{
    int32_t bound = 0;      // \cellx: the cell's right edge in twips, from the left margin
    TableBorder borders[4]; // top, left, bottom, right (\clbrdrt, \clbrdrl, \clbrdrb, \clbrdrr)
    QColor shading;         // \clcbpat (with \clshdng); invalid: none
    CellAlignment alignment = CellAlignment::Top;
    CellMerge horizontal = CellMerge::None; // \clmgf, \clmrg
    CellMerge vertical = CellMerge::None;   // \clvmgf, \clvmrg
    bool operator==(const TableCell&) const = default;
};

struct TableRow
{
    enum Edge : uint8_t { Top, Left, Bottom, Right, InsideHorizontal, InsideVertical };
    int32_t gap = 0;  // \trgaph: half the space between two cells' text, twips
    int32_t left = 0; // \trleft: the first cell's left edge, twips from the left margin
    Qt::Alignment alignment = Qt::AlignLeft; // \trql, \trqc, \trqr
    int32_t height = 0; // \trrh: at least this when positive, exactly -height when negative, twips
    int32_t padding[4] = {-1, -1, -1, -1}; // \trpaddl, \trpaddt, \trpaddr, \trpaddb; -1: not given
    TableBorder borders[6];                // \trbrdrt, l, b, r, h, v by Edge
    bool header = false;                   // \trhdr
    std::vector<TableCell> cells;
    bool operator==(const TableRow&) const = default;
};

// The rows a paragraph stands in, the outermost first; empty outside tables.
using TableNesting = std::vector<TableRow>;
Q_DECLARE_METATYPE(TableNesting)

constexpr int TableProperty = QTextFormat::UserProperty + 0x120; // TableNesting

// A paragraph's rows: empty outside tables.
TableNesting tableNesting(const QTextFormat& format);
// How many tables deep a paragraph stands: 0 outside tables.
int tableDepth(const QTextFormat& format);
// Sets the rows (removes the property when rows is empty).
void setTableNesting(QTextFormat& format, const TableNesting& rows);
// What the paragraph ends at its own depth: nothing, its cell, or its cell and row (CellEnd).
int cellEndOf(const QTextFormat& format);

// The text of a row definition, for test output and rtfdump: "left=-108 gap=108 | 1000 b=tlbr | 2500".
QString describeTableRow(const TableRow& row);
