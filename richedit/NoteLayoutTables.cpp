// Tables in the note's layout: a row of an outermost table is laid out as a whole, its cells side by
// side at the widths its definition gives, each cell's paragraphs one below the other and nested rows
// inside them by the same rules.
#include "NoteLayout.h"
#include "RichEditFormat.h"
#include "TableFormat.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

double fixed(double value)
{
    return std::trunc(value * 64) / 64;
}

struct BlockTable
{
    int depth = 0;
    int end = NoCellEnd;
};

BlockTable tableOf(const QTextBlock& block)
{
    if (!block.isValid())
        return {};
    const QTextBlockFormat format = block.blockFormat();
    return {tableDepth(format), cellEndOf(format)};
}

// The stronger of two borders that meet on one edge: the wider one, a visible one before none.
const TableBorder& stronger(const TableBorder& a, const TableBorder& b)
{
    if (a.style == TableBorder::None)
        return b;
    if (b.style == TableBorder::None)
        return a;
    return b.width > a.width ? b : a;
}

} // namespace

struct NoteLayout::RowData : QTextBlockUserData
{
    struct Place
    {
        double x = 0, y = 0;                // the paragraph's layout, y from the row's top
        double cellLeft = 0, cellRight = 0; // its cell's box, for hit tests
        double top = 0, bottom = 0;         // the space the paragraph answers for in its cell
    };
    struct Box
    {
        QRectF rect;          // y from the row's top
        TableBorder edges[4]; // top, left, bottom, right
        QColor shading;
    };
    quint32 generation = 0;
    double left = 0, right = 0; // the geometry it was laid out for
    double gap = 0;             // above the row
    double height = 0;          // of the row's boxes
    double width = 0;
    std::vector<Place> places; // per paragraph of the row
    std::vector<Box> boxes;
};

struct NoteLayout::RowBuild
{
    std::vector<QTextBlock> blocks;
    std::vector<BlockTable> tables;
    std::vector<NoteLayout::RowData::Place> places;
    std::vector<NoteLayout::RowData::Box> boxes;
    bool own = false;
    double right = 0; // the rightmost edge of a box or line
};

NoteLayout::RowSpan NoteLayout::rowOf(const QTextBlock& block, int index) const
{
    for (const RowSpan& r : m_rowCache)
        if (index >= r.first && index <= r.last)
            return r;
    const BlockTable table = tableOf(block);
    if (table.depth == 0)
        return {};
    RowSpan row{index, index};
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        const BlockTable t = tableOf(b);
        if (t.depth == 0 || (t.depth == 1 && t.end == RowEnds))
            break;
        --row.first;
    }
    BlockTable t = table;
    for (QTextBlock b = block; b.isValid() && !(t.depth == 1 && t.end == RowEnds);) {
        b = b.next();
        t = tableOf(b);
        if (t.depth == 0)
            break;
        ++row.last;
    }
    if (m_rowCache.size() >= 16)
        m_rowCache.erase(m_rowCache.begin());
    m_rowCache.push_back(row);
    return row;
}

const NoteLayout::RowData* NoteLayout::rowData(const RowSpan& row) const
{
    const QTextBlock first = document()->findBlockByNumber(row.first);
    return dynamic_cast<const RowData*>(first.userData());
}

// The paragraphs of a cell at depth from..to: paragraphs of this depth one below the other, deeper
// ones as the rows of nested tables. Returns the height of the content.
double NoteLayout::layOutCellContent(RowBuild& build, size_t from, size_t to, int depth, double left,
                                     double right, double y) const
{
    const double top = y;
    const double scale = paintDevice() ? m_geometry.scale : 1;
    const QTextBlock* previous = nullptr;
    for (size_t i = from; i < to;) {
        if (build.tables[i].depth > depth) {
            // A nested row: up to its end at the next depth, or to where the nesting stops.
            size_t j = i;
            while (j < to && build.tables[j].depth > depth) {
                const bool ends = build.tables[j].depth == depth + 1 && build.tables[j].end == RowEnds;
                ++j;
                if (ends)
                    break;
            }
            y += layOutTableRow(build, i, j, depth + 1, left, right, y);
            previous = nullptr;
            i = j;
            continue;
        }
        const QTextBlock& block = build.blocks[i];
        const QTextBlockFormat format = block.blockFormat();
        double gap = format.topMargin();
        if (previous)
            gap = std::max(gap, previous->blockFormat().bottomMargin());
        gap = fixed(gap * scale);
        RowData::Place& place = build.places[i];
        place.x = left;
        place.y = y + gap;
        place.top = y;
        place.cellLeft = left;
        place.cellRight = right;
        double height = 0;
        if (block.isVisible()) {
            const CellBox box{left, right};
            Measure measure;
            if (build.own) {
                block.layout()->setCacheEnabled(true); // see keepRowShaped
                measure = layOut(block, block.layout(), &box);
            } else {
                QTextLayout layout(block);
                measure = layOut(block, &layout, &box);
            }
            height = measure.height;
            build.right = std::max(build.right, left + measure.width);
        }
        y += gap + height;
        place.bottom = y;
        previous = &block;
        ++i;
    }
    return y - top;
}

// A row of depth from..to whose definition's left edge counts from left; returns its height.
double NoteLayout::layOutTableRow(RowBuild& build, size_t from, size_t to, int depth, double left,
                                  double right, double y) const
{
    const double scale = paintDevice() ? m_geometry.scale : 1;
    const auto px = [scale](double twips) { return fixed(twips / TwipsPerPixel * scale); };
    const TableNesting rows = tableNesting(build.blocks[from].blockFormat());
    const TableRow def = rows.size() >= size_t(depth) ? rows[size_t(depth - 1)] : TableRow{};

    // The cells: each ends with a paragraph of this depth that ends a cell; the last runs to the end.
    std::vector<std::pair<size_t, size_t>> cells;
    for (size_t i = from, start = from; i < to; ++i) {
        if ((build.tables[i].depth == depth && build.tables[i].end != NoCellEnd) || i + 1 == to) {
            cells.push_back({start, i + 1});
            start = i + 1;
        }
    }
    // Their edges in twips, a cell beyond the definition as wide as the one before.
    std::vector<std::pair<int, int>> edges;
    int x = def.left, width = 1440;
    for (size_t c = 0; c < cells.size(); ++c) {
        int bound = x + width;
        if (c < def.cells.size() && def.cells[c].bound > x) {
            bound = def.cells[c].bound;
            width = bound - x;
        }
        edges.push_back({x, bound});
        x = bound;
    }
    double shift = 0;
    if (!edges.empty() && (def.alignment & (Qt::AlignHCenter | Qt::AlignRight))) {
        const double room = right - left - px(edges.back().second - def.left);
        shift = std::max(0.0, (def.alignment & Qt::AlignRight) ? room : room / 2) - px(def.left);
    }
    const double padLeft = px(def.padding[0] >= 0 ? def.padding[0] : def.gap);
    const double padRight = px(def.padding[2] >= 0 ? def.padding[2] : def.gap);
    const double padTop = px(std::max(def.padding[1], 0));
    const double padBottom = px(std::max(def.padding[3], 0));

    // A cell that \clmgf starts spans the \clmrg cells after it.
    std::vector<double> heights(cells.size(), 0);
    std::vector<std::pair<double, double>> spans(cells.size());
    std::vector<std::pair<size_t, size_t>> nestedBoxes(cells.size()); // the boxes of nested rows
    for (size_t c = 0; c < cells.size(); ++c) {
        size_t lastMerged = c;
        if (c < def.cells.size() && def.cells[c].horizontal == CellMerge::First)
            while (lastMerged + 1 < cells.size() && lastMerged + 1 < def.cells.size() &&
                   def.cells[lastMerged + 1].horizontal == CellMerge::Continued)
                ++lastMerged;
        spans[c] = {left + shift + px(edges[c].first), left + shift + px(edges[lastMerged].second)};
        const double textLeft = spans[c].first + padLeft;
        const double textRight = std::max(textLeft + 1, spans[c].second - padRight);
        nestedBoxes[c].first = build.boxes.size();
        heights[c] =
            padTop + padBottom +
            layOutCellContent(build, cells[c].first, cells[c].second, depth, textLeft, textRight, y + padTop);
        nestedBoxes[c].second = build.boxes.size();
    }
    double height = heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
    if (def.height > 0)
        height = std::max(height, px(def.height));
    else if (def.height < 0)
        height = px(-def.height);

    // The next row of this table, for the vertical merges that go on into it.
    const QTextBlock after = build.blocks[to - 1].next();
    const TableNesting next =
        tableOf(after).depth >= depth ? tableNesting(after.blockFormat()) : TableNesting{};
    const TableRow* below = next.size() >= size_t(depth) ? &next[size_t(depth - 1)] : nullptr;

    const size_t boxStart = build.boxes.size();
    for (size_t c = 0; c < cells.size(); ++c) {
        const TableCell cell = c < def.cells.size() ? def.cells[c] : TableCell{};
        const bool continued = cell.horizontal == CellMerge::Continued && c > 0;
        // Cells aligned at the middle or bottom move down by the room they leave.
        const double room = height - heights[c];
        const double down = cell.alignment == CellAlignment::Center   ? fixed(room / 2)
                            : cell.alignment == CellAlignment::Bottom ? room
                                                                      : 0;
        if (down > 0) {
            for (size_t i = cells[c].first; i < cells[c].second; ++i) {
                build.places[i].y += down;
                build.places[i].top += down;
                build.places[i].bottom += down;
            }
            for (size_t b = nestedBoxes[c].first; b < nestedBoxes[c].second; ++b)
                build.boxes[b].rect.translate(0, down);
        }
        if (continued)
            continue;
        RowData::Box box;
        box.rect = QRectF(spans[c].first, y, spans[c].second - spans[c].first, height);
        const bool lastCell = c + 1 == cells.size() ||
                              (cell.horizontal == CellMerge::First && spans[c].second >= spans.back().second);
        box.edges[0] =
            cell.borders[0].style != TableBorder::None ? cell.borders[0] : def.borders[TableRow::Top];
        box.edges[1] = cell.borders[1].style != TableBorder::None ? cell.borders[1]
                       : c == 0                                   ? def.borders[TableRow::Left]
                                                                  : def.borders[TableRow::InsideVertical];
        box.edges[2] =
            cell.borders[2].style != TableBorder::None ? cell.borders[2] : def.borders[TableRow::Bottom];
        box.edges[3] = cell.borders[3].style != TableBorder::None ? cell.borders[3]
                       : lastCell                                 ? def.borders[TableRow::Right]
                                                                  : def.borders[TableRow::InsideVertical];
        // A cell merged with the one below draws no edge between them.
        if (cell.vertical == CellMerge::Continued)
            box.edges[0] = TableBorder{};
        if (cell.vertical != CellMerge::None && below && c < below->cells.size() &&
            below->cells[c].vertical == CellMerge::Continued)
            box.edges[2] = TableBorder{};
        box.shading = cell.shading;
        build.boxes.push_back(box);
        build.right = std::max(build.right, spans[c].second);
    }
    // Shared edges between neighbours are drawn once, the stronger border of the two.
    for (size_t b = boxStart; b + 1 < build.boxes.size(); ++b) {
        RowData::Box& l = build.boxes[b];
        RowData::Box& r = build.boxes[b + 1];
        if (std::abs(l.rect.right() - r.rect.left()) < 0.5 && l.rect.top() == r.rect.top()) {
            r.edges[1] = stronger(l.edges[3], r.edges[1]);
            l.edges[3] = TableBorder{};
        }
    }
    return height;
}

double NoteLayout::layOutRow(const RowSpan& row, bool own, double* width) const
{
    RowBuild build;
    build.own = own;
    QTextBlock b = document()->findBlockByNumber(row.first);
    for (int i = row.first; i <= row.last && b.isValid(); ++i, b = b.next()) {
        build.blocks.push_back(b);
        build.tables.push_back(tableOf(b));
    }
    if (build.blocks.empty())
        return 0;
    build.places.resize(build.blocks.size());
    const Geometry& g = m_geometry;
    const QTextBlock before = build.blocks.front().previous();
    double gap = 0;
    if (before.isValid() && tableOf(before).depth == 0)
        gap = fixed(before.blockFormat().bottomMargin() * (paintDevice() ? g.scale : 1));
    // Paragraphs at depth 0 cannot stand in a row; all of them start at depth 1.
    for (BlockTable& t : build.tables)
        t.depth = std::max(t.depth, 1);
    const double height = layOutTableRow(build, 0, build.blocks.size(), 1, g.left, g.right, 0);
    *width = std::max(0.0, build.right - g.left);
    if (own) {
        keepRowShaped(row.first);
        auto* data = new RowData;
        data->generation = m_generation;
        data->left = g.left;
        data->right = g.right;
        data->gap = gap;
        data->height = height;
        data->width = *width;
        data->places = std::move(build.places);
        data->boxes = std::move(build.boxes);
        build.blocks.front().setUserData(data);
    }
    return gap + height;
}

double NoteLayout::ensureRowLaidOut(const RowSpan& row) const
{
    const BlockHeights::Entry old = m_heights.at(row.first);
    const RowData* data = rowData(row);
    if (old.generation == m_generation && old.own && data && data->generation == m_generation &&
        data->left == m_geometry.left && data->right == m_geometry.right &&
        int(data->places.size()) == row.last - row.first + 1) {
        bool laidOut = true;
        QTextBlock b = document()->findBlockByNumber(row.first);
        for (int i = row.first; i <= row.last && b.isValid(); ++i, b = b.next())
            laidOut &= !b.isVisible() || b.layout()->lineCount() > 0;
        if (laidOut)
            return 0;
    }
    double width = 0;
    const double height = layOutRow(row, true, &width);
    double delta = replaceMeasure(row.first, old, {height, float(width), m_generation, 1});
    for (int i = row.first + 1; i <= row.last; ++i)
        delta += replaceMeasure(i, m_heights.at(i), {0, 0, m_generation, 1});
    return delta;
}

void NoteLayout::placeRow(const RowSpan& row, const RowData& data, double top) const
{
    QTextBlock b = document()->findBlockByNumber(row.first);
    for (size_t k = 0; k < data.places.size() && b.isValid(); ++k, b = b.next())
        b.layout()->setPosition(QPointF(data.places[k].x, top + data.places[k].y));
}

QRectF NoteLayout::rowBoundingRect(const QTextBlock& block, QTextBlock* last) const
{
    const RowSpan row = block.isValid() ? rowOf(block, block.blockNumber()) : RowSpan{};
    if (row.first < 0)
        return {};
    ensureRowLaidOut(row);
    const RowData* data = rowData(row);
    if (!data)
        return {};
    *last = document()->findBlockByNumber(row.last);
    const double top = blockTop(row.first) + data->gap;
    double left = m_geometry.left, right = m_geometry.left;
    for (const RowData::Box& box : data->boxes) {
        left = std::min(left, box.rect.left());
        right = std::max(right, box.rect.right());
    }
    return QRectF(left, top, right - left, data->height);
}

bool NoteLayout::placeInRow(const QTextBlock& block, int index) const
{
    if (tableDepth(block.blockFormat()) == 0)
        return false;
    const RowSpan row = rowOf(block, index);
    const RowData* data = row.first >= 0 ? rowData(row) : nullptr;
    if (!data)
        return false;
    placeRow(row, *data, blockTop(row.first) + data->gap);
    return true;
}

void NoteLayout::drawRow(QPainter* painter, const PaintContext& context, const RowSpan& row,
                         const QRectF& clip, double frameWidth) const
{
    ensureRowLaidOut(row);
    const RowData* data = rowData(row);
    if (!data)
        return;
    const double top = blockTop(row.first) + data->gap;
    placeRow(row, *data, top);
    for (const RowData::Box& box : data->boxes)
        if (box.shading.isValid())
            painter->fillRect(box.rect.translated(0, top), box.shading);
    QTextBlock b = document()->findBlockByNumber(row.first);
    for (int i = row.first; i <= row.last && b.isValid(); ++i, b = b.next())
        drawBlock(painter, context, b, clip, frameWidth);

    // Borders go out one pen at a time, all its lines in one call: a screen of a big table holds
    // hundreds of edges, and a pen set and a line drawn for each made painting a table cost three
    // times painting its text. Edges outside the clip are left out.
    struct Stroke
    {
        QPen pen;
        QList<QLineF> lines;
    };
    std::vector<Stroke> strokes;
    const auto add = [&strokes](const QPen& pen, const QLineF& line) {
        for (Stroke& s : strokes) {
            if (s.pen == pen) {
                s.lines.append(line);
                return;
            }
        }
        strokes.push_back({pen, {line}});
    };
    const double scale = paintDevice() ? m_geometry.scale : 1;
    const double reach = 8 * scale; // beyond the widest border's half
    for (const RowData::Box& box : data->boxes) {
        const QRectF r = box.rect.translated(0, top);
        if (context.clip.isValid() && !r.adjusted(-reach, -reach, reach, reach).intersects(context.clip))
            continue;
        const QLineF lines[4] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topLeft(), r.bottomLeft()),
                                 QLineF(r.bottomLeft(), r.bottomRight()),
                                 QLineF(r.topRight(), r.bottomRight())};
        for (int e = 0; e < 4; ++e) {
            const TableBorder& border = box.edges[e];
            if (border.style == TableBorder::None)
                continue;
            double w = std::max(1.0, std::round(border.width / TwipsPerPixel * scale));
            if (border.style == TableBorder::Thick)
                w *= 2;
            QPen pen(border.color.isValid() ? border.color : context.palette.color(QPalette::Text));
            pen.setCapStyle(Qt::SquareCap);
            if (border.style == TableBorder::Dotted)
                pen.setStyle(Qt::DotLine);
            else if (border.style == TableBorder::Dashed)
                pen.setStyle(Qt::DashLine);
            if (border.style == TableBorder::Double) {
                // Two thin lines on either side of the edge.
                const double apart = std::max(1.0, std::round(w / 3));
                pen.setWidthF(apart);
                const QPointF normal = (e % 2 == 0) ? QPointF(0, apart) : QPointF(apart, 0);
                add(pen, lines[e].translated(-normal));
                add(pen, lines[e].translated(normal));
                continue;
            }
            pen.setWidthF(w);
            pen.setCosmetic(w == 1); // the same pixels, drawn without Qt's stroker
            add(pen, lines[e]);
        }
    }
    if (strokes.empty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const Stroke& s : strokes) {
        painter->setPen(s.pen);
        painter->drawLines(s.lines);
    }
    painter->restore();
}

// The paragraph whose cell holds point (or is nearest to it), and the position in it.
int NoteLayout::hitRow(const RowSpan& row, const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    ensureRowLaidOut(row);
    const RowData* data = rowData(row);
    if (!data || data->places.empty())
        return -1;
    const double top = blockTop(row.first) + data->gap;
    placeRow(row, *data, top);
    size_t best = 0;
    double bestX = 1e300, bestY = 1e300;
    for (size_t k = 0; k < data->places.size(); ++k) {
        const RowData::Place& p = data->places[k];
        const double dx =
            point.x() < p.cellLeft ? p.cellLeft - point.x() : std::max(0.0, point.x() - p.cellRight);
        const double y = point.y() - top;
        const double dy = y < p.top ? p.top - y : std::max(0.0, y - p.bottom);
        if (dx < bestX || (dx == bestX && dy < bestY)) {
            best = k;
            bestX = dx;
            bestY = dy;
        }
    }
    const QTextBlock block = document()->findBlockByNumber(row.first + int(best));
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || layout->lineCount() == 0)
        return block.isValid() ? block.position() : -1;
    const QPointF at = point - layout->position();
    QTextLine line = layout->lineAt(0);
    for (int i = 0; i < layout->lineCount(); ++i) {
        line = layout->lineAt(i);
        if (at.y() < line.y() + line.height())
            break;
    }
    const QRectF rect = line.naturalTextRect();
    const bool exact = bestX == 0 && bestY == 0 && rect.contains(at);
    if (accuracy == Qt::ExactHit && !exact)
        return -1;
    return block.position() + line.xToCursor(at.x(), accuracy == Qt::ExactHit
                                                         ? QTextLine::CursorOnCharacter
                                                         : QTextLine::CursorBetweenCharacters);
}

int NoteLayout::touchRows(int first, int last)
{
    m_rowCache.clear();
    const QTextDocument* doc = document();
    int from = first;
    for (const int index : {first, last}) {
        const QTextBlock block = doc->findBlockByNumber(index);
        const RowSpan row = rowOf(block, index);
        if (row.first < 0)
            continue;
        from = std::min(from, row.first);
        for (int i = row.first; i <= row.last && i < m_heights.count(); ++i) {
            BlockHeights::Entry entry = m_heights.at(i);
            entry.generation = 0;
            setEntry(i, entry);
        }
    }
    return from;
}

// The cells of a row keep their shaped text while the row is among the ShapedRows laid out last: Qt
// shapes a paragraph's text anew at every draw otherwise, and a screen of a table shows three times
// the paragraphs of a screen of text (a key in a big table cost 3 to 5 times a key in
// QPlainTextEdit, now about 2). The rows dropped free their shaped text and their lines, which are
// laid out again when next shown.
void NoteLayout::keepRowShaped(int first) const
{
    std::erase(m_shapedRows, first);
    m_shapedRows.push_back(first);
    if (m_shapedRows.size() <= ShapedRows)
        return;
    const int oldest = m_shapedRows.front();
    m_shapedRows.erase(m_shapedRows.begin());
    QTextBlock b = document()->findBlockByNumber(oldest);
    if (!b.isValid() || tableDepth(b.blockFormat()) == 0)
        return;
    const RowSpan row = rowOf(b, oldest);
    for (int i = row.first; i <= row.last && b.isValid(); ++i, b = b.next()) {
        QTextLayout* layout = b.layout();
        if (!layout->cacheEnabled())
            continue;
        layout->setCacheEnabled(false);
        layout->beginLayout();
        layout->endLayout();
    }
}

// Keeps the first paragraphs of the rows that keep their shaped text after oldSpan paragraphs from
// firstIndex on became span.
void NoteLayout::followShapedRows(int firstIndex, int oldSpan, int span)
{
    for (int& first : m_shapedRows)
        if (first >= firstIndex + oldSpan)
            first += span - oldSpan;
}
