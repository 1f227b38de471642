#pragma once

#include "BlockHeights.h"

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QHash>
#include <QRectF>
#include <QTextLayout>

#include <vector>

class QTextBlock;
class QTextBlockFormat;
class QTextLine;
class QTextOption;

// The note's document layout: the paragraphs of the root frame, placed as Qt's own document layout
// places them (the same lines, margins and fixed-point steps, so a note looks the same to the pixel),
// but laid out one paragraph at a time. Heights live in BlockHeights; a change lays out only the
// paragraphs it touched, paragraphs are laid out when they are shown, and the rest follow in short
// idle slices, nearest the view first, with estimated heights until then. Positions are doubles: the
// only limit on a note's height is memory.
class NoteLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit NoteLayout(QTextDocument* document);
    ~NoteLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    int cursorWidth() const;
    void setCursorWidth(int width);

    // The view's rectangle while it paints (its width is the page without wrapping), and the top of
    // the part it shows: paragraphs above that change height in idle time are reported by
    // scrollShift, so that the view keeps showing the same text.
    void setViewport(const QRectF& viewport);
    void setViewTop(double y);

    // Whether every paragraph is laid out for the current width; layoutAll finishes at once.
    bool isComplete() const;
    void layoutAll();

    // The box of the outermost table row that block stands in (an invalid one outside tables), and
    // its last paragraph; printing keeps a row on one page.
    QRectF rowBoundingRect(const QTextBlock& block, QTextBlock* last) const;

signals:
    // Paragraphs above the view's top changed height by dy pixels while laid out in idle time.
    void scrollShift(double dy);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Geometry
    {
        double top = 0, bottom = 0; // margins, borders and padding of the root frame
        double left = 0, right = 0;
        double leftMargin = 0, rightMargin = 0;
        double pageWidth = 0;
        double contentsWidth = 0;
        double scale = 1; // paint device against 96 dpi
    };
    struct Measure
    {
        double height = 0; // of the lines, from the first line's top
        double width = 0;  // the widest line with its right margin, from the left edge of the lines
    };

    void updateGeometry();
    void relayoutAll(const Geometry& before, bool whole);
    void relayoutChanged(const QTextBlock& first, const QTextBlock& last, int oldSpan);
    double gapAbove(const QTextBlock& block) const;
    QTextOption textOption(const QTextBlockFormat& format, Qt::LayoutDirection direction) const;
    static void fitLine(QTextLine& line, double width, QTextOption* wordOrAnywhere, QTextLayout* layout);
    // The left and right edges of a table cell's text.
    struct CellBox
    {
        double left, right;
    };
    Measure layOut(const QTextBlock& block, QTextLayout* layout, const CellBox* cell = nullptr) const;
    // Lays block (number index) out in its own QTextLayout, if not done for the current width,
    // and places it; returns its change of height.
    double ensureLaidOut(const QTextBlock& block, int index) const;
    // The entry of block laid out in layout; own: layout is the block's own.
    BlockHeights::Entry measured(const QTextBlock& block, QTextLayout* layout, bool own) const;
    // Stores entry for the paragraph that had old; returns its change of height.
    double replaceMeasure(int index, const BlockHeights::Entry& old, const BlockHeights::Entry& entry) const;
    double blockTop(int index) const; // of its lines, the gap above excluded
    BlockHeights::Entry estimate() const;
    void restartIdle(int from);
    // Sets an entry, keeping count of the outdated ones.
    void setEntry(int index, const BlockHeights::Entry& entry) const;
    void replaceEntries(int first, int removed, int added, const BlockHeights::Entry& fill);
    // What a full relayout depends on besides the content; the same again needs none.
    QString layoutSignature() const;
    // Lays out paragraphs still estimated for up to budgetMs; returns false when none are left.
    // exact: laid out in full, widths included; else heights of simple paragraphs from their fonts.
    bool layoutSlice(int budgetMs, bool exact);
    bool unwrappedHeight(const QTextBlock& block, double* height) const;
    void reportSize() const;
    void drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                   const QRectF& clip, double frameWidth) const;
    // Qt shapes a paragraph's text anew for every draw and every caret position asked for; a long
    // paragraph (the caret's, the ones shown) keeps its shaped text instead, within a budget.
    void keepShaped(const QTextBlock& block, int index) const;
    void followShaped(int firstIndex, int oldSpan, int span);
    // The cells of rows drawn keep their shaped text, the ShapedRows rows laid out last.
    void keepRowShaped(int first) const;
    void followShapedRows(int firstIndex, int oldSpan, int span);
    static constexpr size_t ShapedRows = 256;
    // Draws of a long unwrapped line only what clip shows; false if the line needs a full draw.
    bool drawShownPart(QPainter* painter, const QTextBlock& block,
                       const QList<QTextLayout::FormatRange>& selections, const QRectF& clip) const;

    // Tables (NoteLayoutTables.cpp): a row of an outermost table is laid out whole, its cells side by
    // side and nested tables inside them; the height index keeps its height on its first paragraph and
    // 0 on the others, and the first paragraph keeps where the row put each paragraph (RowData).
    struct RowSpan
    {
        int first = -1, last = -1; // block numbers; first -1: no row
    };
    struct RowData;
    struct RowBuild;
    RowSpan rowOf(const QTextBlock& block, int index) const;
    // Lays the row out in its paragraphs' own layouts if not done for the current width, and stores
    // its height; returns its change of height.
    double ensureRowLaidOut(const RowSpan& row) const;
    // The row's height (with the gap above) and width; own: in the paragraphs' own layouts, placed.
    double layOutRow(const RowSpan& row, bool own, double* width) const;
    double layOutCellContent(RowBuild& build, size_t from, size_t to, int depth, double left, double right,
                             double y) const;
    double layOutTableRow(RowBuild& build, size_t from, size_t to, int depth, double left, double right,
                          double y) const;
    const RowData* rowData(const RowSpan& row) const;
    // Places the row's paragraphs' layouts for a row whose boxes start at top.
    void placeRow(const RowSpan& row, const RowData& data, double top) const;
    // Places the paragraphs of the row that block (number index) stands in; false outside tables.
    bool placeInRow(const QTextBlock& block, int index) const;
    void drawRow(QPainter* painter, const PaintContext& context, const RowSpan& row, const QRectF& clip,
                 double frameWidth) const;
    int hitRow(const RowSpan& row, const QPointF& point, Qt::HitTestAccuracy accuracy) const;
    // Marks the rows that the paragraphs first..last stand in as changed; returns the first paragraph.
    int touchRows(int first, int last);
    mutable std::vector<RowSpan> m_rowCache; // rows found since the last change

    Geometry m_geometry;
    mutable BlockHeights m_heights;
    quint32 m_generation = 1;
    int m_cursorWidth = 1;
    QRectF m_viewport;
    double m_viewTop = 0;
    int m_idleNext = 0;         // where the idle layout goes on
    mutable int m_outdated = 0; // paragraphs not measured for the current generation
    int m_idleIdleSteps = 0;    // paragraphs the idle layout passed since it last found work
    QString m_signature;
    struct FontMetrics
    {
        double ascent, descent, leading;
    };
    mutable QHash<int, FontMetrics> m_fontMetrics; // by character format index
    struct Shaped
    {
        int index;  // block number
        int length; // characters when last used
    };
    mutable std::vector<Shaped> m_shaped;  // least recently used first
    mutable std::vector<int> m_shapedRows; // first paragraphs of rows, least recently laid out first
    QBasicTimer m_idleTimer;
    mutable QSizeF m_reportedSize;
    mutable bool m_sizePending = false;
};
