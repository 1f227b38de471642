/*
 * Turns RTF table words into row and cell definitions and puts them on the document's paragraphs.
 * RowDefinitions keeps one pending definition per depth, which flag and value fill as words
 * arrive; a Word::CellX value closes the cell being described and appends it to its row.
 * TableCollector records each table paragraph with its depth and cell end, and remembers where the
 * open row of each depth started. When a row ends, it stamps that row onto the row's paragraphs.
 * Once no row is open (after a depth-0 paragraph, the end of the outermost row, or finish), write
 * merges each paragraph's row nesting into its block format and clears all pending state.
 */
#include "RtfTableWords.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace Rtf {
namespace {

constexpr int32_t MaxTwips = 31680 * 4; // beyond any page

int32_t twips(int32_t value)
{
    return std::clamp(value, -MaxTwips, MaxTwips);
}

QColor colorAt(const std::vector<QColor>& colors, int index)
{
    // An index outside the table, including the -1 of a colour never given, yields an invalid
    // QColor, which shaded replaces by a default and Word::CellX takes as no background.
    return index >= 0 && size_t(index) < colors.size() ? colors[size_t(index)] : QColor();
}

// Shading of n hundredths of a percent of fore over back.
QColor shaded(QColor back, QColor fore, int n)
{
    // A missing background counts as white, and a missing foreground as black.
    if (!back.isValid())
        back = Qt::white;
    if (!fore.isValid())
        fore = Qt::black;
    // n is clamped to 0..10000. For example, black over white at n = 2500 gives f = 0.25, so each
    // channel is 255 + (0 - 255) * 0.25 = 191.25, rounded to 191.
    const double f = std::clamp(n, 0, 10000) / 10000.0;
    const auto mix = [f](int b, int c) { return int(std::lround(b + (c - b) * f)); };
    return QColor(mix(back.red(), fore.red()), mix(back.green(), fore.green()),
                  mix(back.blue(), fore.blue()));
}

} // namespace

// Starts with one pending definition, and at never shrinks the vector, so rows() always holds at
// least the outermost depth.
RowDefinitions::RowDefinitions() : m_rows(1) {}

RowDefinitions::Pending& RowDefinitions::at(int depth)
{
    // Depths outside 1..MaxTableDepth are clamped, and the vector grows on demand: a word for
    // depth 3 when only depth 1 exists creates default definitions for depths 2 and 3.
    const size_t d = size_t(std::clamp(depth, 1, MaxTableDepth));
    if (m_rows.size() < d)
        m_rows.resize(d);
    return m_rows[d - 1];
}

TableRow RowDefinitions::row(int depth) const
{
    const size_t d = size_t(std::clamp(depth, 1, MaxTableDepth));
    // A depth that no word has reached reads as a default row, without growing the vector.
    if (m_rows.size() < d)
        return {};
    const Pending& p = m_rows[d - 1];
    TableRow row = p.row;
    // Only a unit of 0 turns a padding into -1; a unit of 3, or a unit never given (-1), keeps the
    // value read.
    for (int i = 0; i < 4; ++i)
        if (p.padUnit[i] == 0)
            row.padding[i] = -1; // a padding of no unit is none
    return row;
}

std::vector<TableRow> RowDefinitions::rows() const
{
    std::vector<TableRow> out;
    // One row per depth seen, outermost first, so that finish can index it by depth - 1.
    for (size_t d = 1; d <= m_rows.size(); ++d)
        out.push_back(row(int(d)));
    return out;
}

bool RowDefinitions::flag(Word word, int depth)
{
    switch (word) {
    case Word::RowDefaults: {
        Pending& p = at(depth);
        // Resetting drops the pending cells, borders and colours, and deselects the border so that
        // later style, width and colour words do not touch a stale one.
        p = Pending{};
        m_border = nullptr;
        return true;
    }
    case Word::RowAlignLeft:
    case Word::RowAlignCenter:
    case Word::RowAlignRight:
        at(depth).row.alignment = word == Word::RowAlignCenter  ? Qt::AlignHCenter
                                  : word == Word::RowAlignRight ? Qt::AlignRight
                                                                : Qt::AlignLeft;
        return true;
    case Word::RowHeader:
        at(depth).row.header = true;
        return true;
    case Word::RowBorderTop:
    case Word::RowBorderLeft:
    case Word::RowBorderBottom:
    case Word::RowBorderRight:
    case Word::RowBorderInsideH:
    case Word::RowBorderInsideV: {
        // In the order of TableRow::Edge.
        m_border = &at(depth).row.borders[int(word) - int(Word::RowBorderTop)];
        *m_border = TableBorder{};
        return true;
    }
    case Word::CellBorderTop:
    case Word::CellBorderLeft:
    case Word::CellBorderBottom:
    case Word::CellBorderRight:
        // Cell borders are indexed by the word's offset from CellBorderTop and go to the cell
        // still being described, not to the row.
        m_border = &at(depth).cell.borders[int(word) - int(Word::CellBorderTop)];
        *m_border = TableBorder{};
        return true;
    case Word::BorderSingle:
    case Word::BorderDouble:
    case Word::BorderDotted:
    case Word::BorderDashed:
    case Word::BorderThick:
    case Word::BorderNone:
        // Style words with no border selected are still reported as handled and are simply
        // dropped.
        if (m_border) {
            static constexpr TableBorder::Style styles[] = {TableBorder::Single, TableBorder::Double,
                                                            TableBorder::Dotted, TableBorder::Dashed,
                                                            TableBorder::Thick,  TableBorder::None};
            // The array follows the Word order from BorderSingle to BorderNone.
            m_border->style = styles[int(word) - int(Word::BorderSingle)];
        }
        return true;
    case Word::ParagraphBorder:
        m_border = nullptr;
        return true;
    case Word::CellTop:
    case Word::CellCenter:
    case Word::CellBottom:
        at(depth).cell.alignment = word == Word::CellCenter   ? CellAlignment::Center
                                   : word == Word::CellBottom ? CellAlignment::Bottom
                                                              : CellAlignment::Top;
        return true;
    case Word::CellMergeFirst:
        at(depth).cell.horizontal = CellMerge::First;
        return true;
    case Word::CellMerged:
        at(depth).cell.horizontal = CellMerge::Continued;
        return true;
    case Word::CellVMergeFirst:
        at(depth).cell.vertical = CellMerge::First;
        return true;
    case Word::CellVMerged:
        at(depth).cell.vertical = CellMerge::Continued;
        return true;
    default:
        return false;
    }
}

bool RowDefinitions::value(Word word, int32_t param, int depth, const std::vector<QColor>& colors)
{
    switch (word) {
    case Word::RowGap:
        // Gap, padding and width cannot go below zero, while left and height may be negative
        // within the twip range.
        at(depth).row.gap = std::clamp(param, 0, MaxTwips);
        return true;
    case Word::RowLeft:
        at(depth).row.left = twips(param);
        return true;
    case Word::RowHeight:
        at(depth).row.height = twips(param);
        return true;
    case Word::RowPadLeft:
    case Word::RowPadTop:
    case Word::RowPadRight:
    case Word::RowPadBottom:
        // Padding is indexed left, top, right, bottom, the order of these words, which differs
        // from the top, left, bottom, right order of the borders.
        at(depth).row.padding[int(word) - int(Word::RowPadLeft)] = std::clamp(param, 0, MaxTwips);
        return true;
    case Word::RowPadUnitLeft:
    case Word::RowPadUnitTop:
    case Word::RowPadUnitRight:
    case Word::RowPadUnitBottom:
        // Any unit but 3 is stored as 0, so an unknown unit makes row() report no padding.
        at(depth).padUnit[int(word) - int(Word::RowPadUnitLeft)] = param == 3 ? 3 : 0;
        return true;
    case Word::BorderWidth:
        if (m_border)
            m_border->width = int16_t(std::clamp(param, 0, 1440));
        return true;
    case Word::BorderColor:
        if (m_border)
            m_border->color = colorAt(colors, param);
        return true;
    case Word::CellBackColor:
        // Colour indexes stay raw until Word::CellX, because the shading needs back, fore and
        // percentage together, in whatever order they came.
        at(depth).back = param;
        return true;
    case Word::CellForeColor:
        at(depth).fore = param;
        return true;
    case Word::CellShading:
        at(depth).shading = param;
        return true;
    case Word::CellX: {
        Pending& p = at(depth);
        TableCell cell = p.cell;
        cell.bound = twips(param);
        const QColor back = colorAt(colors, p.back);
        // A positive shading mixes fore over back; otherwise a valid background is used as it is;
        // with neither, the cell keeps its default shading.
        if (p.shading > 0)
            cell.shading = shaded(back, colorAt(colors, p.fore), p.shading);
        else if (back.isValid())
            cell.shading = back;
        // A row keeps at most 64 cells; later bounds are read but dropped.
        if (p.row.cells.size() < 64)
            p.row.cells.push_back(cell);
        // The next cell starts from defaults, and border words that follow can no longer change
        // the cell just stored.
        p.cell = TableCell{};
        p.back = p.fore = p.shading = -1;
        m_border = nullptr;
        return true;
    }
    default:
        return false;
    }
}

void TableCollector::paragraph(QTextDocument& doc, int block, int depth, CellEnd end)
{
    depth = std::clamp(depth, 0, MaxTableDepth);
    // Rows deeper than this paragraph that are still open are closed as never ended, with empty
    // definitions.
    closeDeeper(size_t(depth), nullptr);
    // A paragraph outside tables is not recorded; no row can be open any more, so everything
    // pending is written.
    if (depth == 0) {
        write(doc);
        return;
    }
    // Each newly entered depth opens a row that starts at this paragraph. For example, a depth-2
    // paragraph with no row open opens rows at depths 1 and 2, both starting at its index.
    while (m_rowStarts.size() < size_t(depth))
        m_rowStarts.push_back(m_paragraphs.size());
    m_paragraphs.push_back({block, depth, end, {}, 0});
}

void TableCollector::endRow(QTextDocument& doc, int depth, const TableRow& row)
{
    const size_t d = size_t(std::clamp(depth, 1, MaxTableDepth));
    if (m_rowStarts.size() < d)
        return; // no row of that depth is open
    // Nested rows left open inside this one close as never ended before this row is stamped.
    closeDeeper(d, nullptr);
    close(d, row, true);
    // Paragraphs are written only once the outermost row has ended.
    if (m_rowStarts.empty())
        write(doc);
}

void TableCollector::finish(QTextDocument& doc, const std::vector<TableRow>& definitions)
{
    // Each row still open closes with the definition read for its depth, so a truncated table
    // keeps its cells and borders.
    closeDeeper(0, &definitions);
    write(doc);
}

void TableCollector::closeDeeper(size_t depth, const std::vector<TableRow>* definitions)
{
    while (m_rowStarts.size() > depth) {
        const size_t d = m_rowStarts.size();
        // Always closes the deepest open row, so each pass removes one start.
        close(d, definitions && definitions->size() >= d ? (*definitions)[d - 1] : TableRow{}, false);
    }
}

void TableCollector::close(size_t depth, const TableRow& row, bool ended)
{
    const size_t start = m_rowStarts[depth - 1];
    m_rowStarts.resize(depth - 1);
    const int d = int(depth);
    size_t last = m_paragraphs.size();
    bool cells = false;
    // Only paragraphs exactly at this depth show whether the row has cells and where it ends;
    // deeper ones belong to nested rows.
    for (size_t i = start; i < m_paragraphs.size(); ++i) {
        const Paragraph& p = m_paragraphs[i];
        if (p.depth == d) {
            last = i;
            cells |= p.end != NoCellEnd;
        }
    }
    if (last == m_paragraphs.size() || (!ended && !cells))
        return; // its paragraphs belong to the cell around (or to no table)
    // Every paragraph from the row's start at this depth or deeper gets the row and bit depth - 1,
    // which write reads as "this depth's row ended or was kept".
    for (size_t i = start; i < m_paragraphs.size(); ++i) {
        Paragraph& p = m_paragraphs[i];
        if (p.depth < d)
            continue;
        if (p.rows.size() < depth)
            p.rows.resize(depth);
        p.rows[depth - 1] = row;
        p.stamped |= 1u << (depth - 1);
    }
    // The row's last paragraph at its own depth is marked as ending the row, replacing its cell
    // end.
    m_paragraphs[last].end = RowEnds;
}

void TableCollector::write(QTextDocument& doc)
{
    for (Paragraph& p : m_paragraphs) {
        // A paragraph keeps as many depths as there are consecutive stamped bits from the
        // outermost. For example, depth 3 with stamped 0b011 becomes a depth-2 paragraph, content
        // of a depth-2 cell, with no cell end of its own.
        int depth = 0;
        while (depth < p.depth && (p.stamped & (1u << depth)))
            ++depth;
        // With no outermost row stamped, the paragraph stays an ordinary paragraph.
        if (depth == 0)
            continue;
        p.rows.resize(size_t(depth));
        QTextBlockFormat f;
        setTableNesting(f, p.rows);
        if (depth == p.depth && p.end != NoCellEnd)
            f.setProperty(CellEndProperty, int(p.end));
        // mergeBlockFormat keeps the block's other formatting and only adds the table properties.
        QTextCursor(doc.findBlockByNumber(p.block)).mergeBlockFormat(f);
    }
    // Nothing stays pending, so the next table's row starts index a fresh paragraph list.
    m_paragraphs.clear();
    m_rowStarts.clear();
}

} // namespace Rtf
