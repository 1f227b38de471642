#include "NoteLayout.h"
#include "TableFormat.h"

#include "PictureHandler.h"

#include "TabStops.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Qt's document layout keeps lengths in 1/64 pixel, cutting what is finer; frame margins it rounds
// to whole pixels.
double Fixed(double value)
{
    return std::trunc(value * 64) / 64;
}
double roundedFixed(double value)
{
    return std::floor(Fixed(value) + 0.5);
}

Qt::Alignment VisualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// Paragraphs longer than this keep their shaped text while used, the most recently used ones up to
// ShapedBudget characters in all (Qt's shaped text takes some 30 bytes a character).
constexpr int LongParagraph = 10'000;
constexpr int ShapedBudget = 2'000'000;

// A Latin or common character: drawn from its run's own font, shaped without looking far, on the
// line it starts (no line break, no picture).
bool plainCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x250 || !(c.isSurrogate() || u == 0x2028 || u == 0x2029 || u == 0xFFFC ||
                          c.script() > QChar::Script_Latin);
}

// A run on the line's baseline that is no picture.
bool plainRun(const QTextCharFormat& format)
{
    return !format.isImageFormat() && format.verticalAlignment() == QTextCharFormat::AlignNormal &&
           !format.hasProperty(QTextFormat::TextBaselineOffset);
}

// Room below and above the invalid rectangle Qt's own layout uses for "everything".
constexpr double Everything = 1e9;

} // namespace

NoteLayout::NoteLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document)
{
    PictureHandler::registerWith(this);
}

NoteLayout::~NoteLayout() = default;

int NoteLayout::cursorWidth() const
{
    return m_cursorWidth;
}

void NoteLayout::setCursorWidth(int width)
{
    m_cursorWidth = width;
}

void NoteLayout::setViewport(const QRectF& viewport)
{
    m_viewport = viewport;
}

void NoteLayout::setViewTop(double y)
{
    m_viewTop = y;
}

void NoteLayout::updateGeometry()
{
    const QTextDocument* doc = document();
    const QTextFrameFormat format = doc->rootFrame()->frameFormat();
    const QPaintDevice* device = paintDevice();
    Geometry g;
    g.scale = device ? device->logicalDpiY() / 96.0 : 1;
    const auto toDevice = [&](double value) { return roundedFixed(device ? value * g.scale : value); };
    const double border = toDevice(format.border());
    const double padding = toDevice(format.padding());
    g.leftMargin = toDevice(format.leftMargin());
    g.rightMargin = toDevice(format.rightMargin());
    g.top = toDevice(format.topMargin()) + border + padding;
    g.bottom = toDevice(format.bottomMargin()) + border + padding;
    g.pageWidth = Fixed(std::max(0.0, doc->pageSize().width()));
    g.contentsWidth = g.pageWidth - 2 * (border + padding) - g.leftMargin - g.rightMargin;
    g.left = g.leftMargin + border + padding;
    g.right = g.left + g.contentsWidth;
    m_geometry = g;
}

// The space above a paragraph: the larger of its top margin and the bottom margin of the one before.
double NoteLayout::gapAbove(const QTextBlock& block) const
{
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return 0;
    double margin = std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    if (margin > 0 && paintDevice())
        margin *= m_geometry.scale;
    return Fixed(margin);
}

// One paragraph, line by line, as Qt's document layout lays out a paragraph of the root frame.
// The document's text option as a paragraph of format in direction is laid out with.
QTextOption NoteLayout::textOption(const QTextBlockFormat& format, Qt::LayoutDirection direction) const
{
    const QTextDocument* doc = document();
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(VisualAlignment(direction, alignment));
    if (format.nonBreakableLines() || doc->pageSize().width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

// Gives line its width. A line whose text is still wider (a word longer than the line) is set as
// Qt's own layout sets it: with wrapping anywhere while its width is set, when wordOrAnywhere (the
// option in use, wrapping at word boundaries or anywhere) is given.
void NoteLayout::fitLine(QTextLine& line, double width, QTextOption* wordOrAnywhere, QTextLayout* layout)
{
    line.setLineWidth(width);
    if (Fixed(line.naturalTextWidth()) > width) {
        line.setLineWidth(width);
        if (Fixed(line.naturalTextWidth()) > width) {
            if (wordOrAnywhere) {
                wordOrAnywhere->setWrapMode(QTextOption::WrapAnywhere);
                layout->setTextOption(*wordOrAnywhere);
            }
            line.setLineWidth(std::max(line.naturalTextWidth(), width));
            if (wordOrAnywhere) {
                wordOrAnywhere->setWrapMode(QTextOption::WordWrap);
                layout->setTextOption(*wordOrAnywhere);
            }
        }
    }
}

NoteLayout::Measure NoteLayout::layOut(const QTextBlock& block, QTextLayout* layout,
                                       const CellBox* cell) const
{
    const QTextDocument* doc = document();
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    Geometry g = m_geometry;
    if (cell) {
        g.left = cell->left;
        g.right = cell->right;
    }

    double extraMargin = 0;
    if (doc->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = Fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    double indent = 0;
    if (format.indent() != 0)
        indent = Fixed(format.indent() * (paintDevice() ? g.scale : 1) * doc->indentWidth());
    const bool ltr = direction != Qt::RightToLeft;
    const double totalLeft = Fixed(format.leftMargin()) + (ltr ? indent : extraMargin);
    const double totalRight = Fixed(format.rightMargin()) + (ltr ? extraMargin : indent);

    QTextOption option = textOption(format, direction);
    if (cell && !format.nonBreakableLines())
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // cells wrap at their width
    // Qt counts tab positions from the start of the line; documents count them from the margin.
    const double firstLineStart = totalLeft + Fixed(format.textIndent());
    if (ltr && (firstLineStart != 0 || format.hasProperty(QTextFormat::TabPositions))) {
        const QString text = block.text();
        if (text.contains(u'\t'))
            option.setTabs(layoutTabs(format, text, firstLineStart / (paintDevice() ? g.scale : 1),
                                      doc->defaultTextOption().tabStopDistance()));
    }
    layout->setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const double l = g.left + totalLeft;
    const double r = g.right - totalRight;
    const double scaling = paintDevice() && paintDevice()->logicalDpiY() != 96 ? g.scale : 1;
    double y = 0;
    double bottom = 0;
    double width = 0;
    bool firstLine = true;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        double left = l;
        double right = r;
        if (firstLine) {
            const double textIndent = Fixed(format.textIndent());
            if (ltr)
                left += textIndent;
            else
                right -= textIndent;
            firstLine = false;
        }
        fitLine(line, right - left, wordOrAnywhere ? &option : nullptr, layout);

        // Line heights as Qt's layout takes them from the paragraph's line height setting.
        const double height = line.height();
        const double raw = std::ceil(line.ascent() + line.descent() + line.leading());
        const double lineHeight = Fixed(format.lineHeight(raw, scaling));
        const double lineBottom = Fixed(format.lineHeight(height, scaling));
        double adjustment = 0;
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
            adjustment = Fixed(line.ascent() + std::max(line.leading(), 0.0)) - Fixed(lineHeight * 4 / 5);
        else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
            adjustment = Fixed(height) - lineHeight;

        line.setPosition(QPointF(left - g.left, y - adjustment));
        bottom = y + lineBottom;
        y += lineHeight;
        width = std::max(width, Fixed(line.x() + line.naturalTextWidth()) + totalRight);
    }
    layout->endLayout();
    return {std::max(y, bottom), width};
}

// Without wrapping, a paragraph of Latin text in fonts without raised or lowered runs is one line as
// tall as its tallest font makes it: Qt takes a line's ascent, descent and leading from the fonts of
// its runs, and for Latin and common characters that is each font's own first face. Anything else
// (other scripts, which may come from other faces, pictures, line breaks, line-height settings, an
// empty paragraph, a printer) is laid out.
bool NoteLayout::unwrappedHeight(const QTextBlock& block, double* height) const
{
    const QTextOption::WrapMode wrap = document()->defaultTextOption().wrapMode();
    if ((wrap != QTextOption::NoWrap && wrap != QTextOption::ManualWrap) || paintDevice() ||
        block.blockFormat().lineHeightType() != QTextBlockFormat::SingleHeight)
        return false;
    double ascent = 0, descent = 0, leading = 0;
    bool any = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString text = fragment.text();
        if (!std::all_of(text.begin(), text.end(), plainCharacter))
            return false;
        auto metrics = m_fontMetrics.constFind(fragment.charFormatIndex());
        if (metrics == m_fontMetrics.cend()) {
            const QTextCharFormat format = fragment.charFormat();
            if (!plainRun(format))
                return false;
            const QFontMetricsF font(format.font());
            metrics = m_fontMetrics.insert(fragment.charFormatIndex(),
                                           {font.ascent(), font.descent(), font.leading()});
        }
        ascent = std::max(ascent, metrics->ascent);
        descent = std::max(descent, metrics->descent);
        leading = std::max(leading, metrics->leading);
        any = true;
    }
    if (!any)
        return false;
    const double lineHeight = Fixed(std::ceil(ascent + descent + leading));
    *height = std::max(lineHeight, Fixed(ascent + descent + std::max(leading, 0.0)));
    return true;
}

BlockHeights::Entry NoteLayout::estimate() const
{
    const QFontMetricsF metrics(document()->defaultFont());
    return {std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()), 0, 0};
}

double NoteLayout::ensureLaidOut(const QTextBlock& block, int index) const
{
    if (tableDepth(block.blockFormat()) > 0) {
        const RowSpan row = rowOf(block, index);
        if (row.first >= 0)
            return ensureRowLaidOut(row);
    }
    QTextLayout* layout = block.layout();
    if (block.length() > LongParagraph)
        keepShaped(block, index);
    else if (layout->cacheEnabled())
        layout->setCacheEnabled(false); // shortened: its next layout frees the shaped text
    const BlockHeights::Entry old = m_heights.at(index);
    if (old.generation == m_generation && old.own && layout->lineCount() > 0)
        return 0;
    return replaceMeasure(index, old, measured(block, layout, true));
}

void NoteLayout::keepShaped(const QTextBlock& block, int index) const
{
    const auto it =
        std::find_if(m_shaped.begin(), m_shaped.end(), [index](const Shaped& s) { return s.index == index; });
    if (it != m_shaped.end())
        m_shaped.erase(it);
    block.layout()->setCacheEnabled(true);
    m_shaped.push_back({index, block.length()});

    qint64 total = 0;
    for (const Shaped& s : m_shaped)
        total += s.length;
    while (m_shaped.size() > 1 && total > ShapedBudget) {
        const Shaped oldest = m_shaped.front();
        m_shaped.erase(m_shaped.begin());
        total -= oldest.length;
        const QTextBlock old = document()->findBlockByNumber(oldest.index);
        if (!old.isValid())
            continue;
        // A layout without cache frees its shaped text at the end of a layout; the lines go too,
        // and are laid out again when next needed.
        QTextLayout* layout = old.layout();
        layout->setCacheEnabled(false);
        layout->beginLayout();
        layout->endLayout();
    }
}

// Keeps the block numbers of shaped paragraphs after oldSpan paragraphs from firstIndex on became span.
void NoteLayout::followShaped(int firstIndex, int oldSpan, int span)
{
    bool lost = false;
    for (Shaped& s : m_shaped) {
        if (s.index >= firstIndex + oldSpan)
            s.index += span - oldSpan;
        else if (s.index >= firstIndex)
            lost = true;
    }
    if (!lost)
        return;
    // A changed paragraph keeps its layout in the first or the last of the paragraphs it became,
    // unless it was removed; a layout with cache left untracked would keep its text for good.
    const QTextDocument* doc = document();
    std::erase_if(m_shaped, [&](const Shaped& s) {
        if (s.index < firstIndex || s.index >= firstIndex + oldSpan)
            return false;
        const QTextBlock b = doc->findBlockByNumber(s.index);
        return s.index >= firstIndex + span || !b.isValid() || !b.layout()->cacheEnabled();
    });
    for (const int i : {firstIndex, firstIndex + span - 1}) {
        const QTextBlock b = doc->findBlockByNumber(i);
        const bool known =
            std::any_of(m_shaped.begin(), m_shaped.end(), [i](const Shaped& s) { return s.index == i; });
        if (b.isValid() && !known && b.layout()->cacheEnabled())
            m_shaped.push_back({i, b.length()});
    }
}

BlockHeights::Entry NoteLayout::measured(const QTextBlock& block, QTextLayout* layout, bool own) const
{
    BlockHeights::Entry entry{0, 0, m_generation, own ? 1u : 0u};
    if (block.isVisible()) {
        const Measure measure = layOut(block, layout);
        entry.height = gapAbove(block) + measure.height;
        entry.width = float(measure.width);
    }
    return entry;
}

double NoteLayout::replaceMeasure(int index, const BlockHeights::Entry& old,
                                  const BlockHeights::Entry& entry) const
{
    setEntry(index, entry);
    if (entry.height != old.height || entry.width > old.width)
        m_sizePending = true;
    return entry.height - old.height;
}

double NoteLayout::blockTop(int index) const
{
    return m_geometry.top + m_heights.top(index);
}

void NoteLayout::setEntry(int index, const BlockHeights::Entry& entry) const
{
    const bool wasOutdated = m_heights.at(index).generation != m_generation;
    m_heights.set(index, entry);
    m_outdated += int(entry.generation != m_generation) - int(wasOutdated);
}

void NoteLayout::replaceEntries(int first, int removed, int added, const BlockHeights::Entry& fill)
{
    m_outdated -= m_heights.countOutdated(first, removed, m_generation);
    m_heights.replace(first, removed, added, fill);
    if (fill.generation != m_generation)
        m_outdated += added;
}

QString NoteLayout::layoutSignature() const
{
    const QTextDocument* doc = document();
    const QTextOption option = doc->defaultTextOption();
    const QPaintDevice* device = paintDevice();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(doc->defaultFont().toString())
        .arg(int(option.wrapMode()))
        .arg(int(option.alignment()))
        .arg(int(option.flags()))
        .arg(option.tabStopDistance())
        .arg(int(option.textDirection()))
        .arg(doc->indentWidth())
        .arg(device ? device->logicalDpiY() : 0)
        .arg(doc->useDesignMetrics());
}

void NoteLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    m_rowCache.clear();
    const int blocks = doc->blockCount();
    const bool whole = from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount();
    const Geometry before = m_geometry;
    updateGeometry();

    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    QTextBlock last = doc->findBlock(std::max(from, from + charsAdded - 1));
    if (!last.isValid())
        last = doc->lastBlock();
    const int firstIndex = first.blockNumber();
    const int span = last.blockNumber() - firstIndex + 1;
    const int oldSpan = span - (blocks - m_heights.count());
    followShaped(firstIndex, std::max(oldSpan, 0), span);
    followShapedRows(firstIndex, std::max(oldSpan, 0), span);

    if (whole || oldSpan < 0 || firstIndex + oldSpan > m_heights.count())
        relayoutAll(before, whole);
    else
        relayoutChanged(first, last, oldSpan);
}

// A change that the known heights cannot follow paragraph by paragraph: a whole new content, page
// width or margins.
void NoteLayout::relayoutAll(const Geometry& before, bool whole)
{
    QTextDocument* doc = document();
    const int blocks = doc->blockCount();
    // The same page again (Qt sets it at every relayout of the view) changes nothing.
    const QString signature = layoutSignature();
    const bool sameContent = m_heights.count() == blocks && signature == m_signature;
    const bool same = sameContent && std::memcmp(&before, &m_geometry, sizeof before) == 0;
    if (signature != m_signature)
        m_fontMetrics.clear(); // formats resolve against the default font
    m_signature = signature;
    if (same && whole) {
        emit update(QRectF(0, 0, Everything, Everything));
        return;
    }
    // Lines that do not wrap keep their heights and widths on a new page width (a width counts
    // from the line's start, whatever its alignment); only the lines themselves are placed anew.
    const QTextOption::WrapMode wrap = doc->defaultTextOption().wrapMode();
    if (whole && sameContent && (wrap == QTextOption::NoWrap || wrap == QTextOption::ManualWrap) &&
        before.top == m_geometry.top && before.bottom == m_geometry.bottom &&
        before.left == m_geometry.left && before.leftMargin == m_geometry.leftMargin &&
        before.rightMargin == m_geometry.rightMargin && before.scale == m_geometry.scale) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            b.clearLayout();
        reportSize();
        emit update(QRectF(0, 0, Everything, Everything));
        return;
    }
    // New width or margins, or a whole new content: the known heights stay as estimates.
    ++m_generation;
    if (m_heights.count() != blocks) {
        m_heights.clear();
        m_heights.replace(0, 0, blocks, estimate());
    }
    m_outdated = blocks;
    restartIdle(m_heights.indexAt(m_viewTop - m_geometry.top));
    // A short note is laid out at once: it shows no estimate at all.
    if (doc->characterCount() < 20'000)
        layoutSlice(1000, true);
    reportSize();
    emit update(QRectF(0, 0, Everything, Everything));
}

// The paragraphs first to last that replace oldSpan paragraphs.
void NoteLayout::relayoutChanged(const QTextBlock& first, const QTextBlock& last, int oldSpan)
{
    const int firstIndex = first.blockNumber();
    const int span = last.blockNumber() - firstIndex + 1;
    const double oldHeight = m_heights.top(firstIndex + oldSpan) - m_heights.top(firstIndex);
    if (oldSpan == span) {
        for (int i = firstIndex; i < firstIndex + span; ++i) {
            BlockHeights::Entry entry = m_heights.at(i);
            entry.generation = 0;
            setEntry(i, entry);
        }
    } else {
        replaceEntries(firstIndex, oldSpan, span, estimate());
    }
    // The paragraph after the change may now have another gap above it.
    if (last.next().isValid()) {
        BlockHeights::Entry entry = m_heights.at(firstIndex + span);
        entry.generation = 0;
        setEntry(firstIndex + span, entry);
    }
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        b.clearLayout();
        if (b == last)
            break;
    }
    // A change in a table row lays the whole row out again, and paints from its top.
    const int rowStart = touchRows(firstIndex, firstIndex + span - 1);
    const bool inRow = rowStart < firstIndex || m_heights.at(firstIndex).height == 0;

    // A small change is laid out at once, so that only what moved is painted again.
    const double top = blockTop(rowStart);
    double height = Everything;
    if (span <= 64) {
        int i = firstIndex;
        for (QTextBlock b = first; b.isValid() && i <= firstIndex + span; b = b.next(), ++i)
            ensureLaidOut(b, i);
        const int after = std::min(firstIndex + span + 1, m_heights.count());
        if (!inRow && m_heights.top(firstIndex + span) - m_heights.top(firstIndex) == oldHeight)
            height = m_heights.top(after) - m_heights.top(firstIndex);
    }
    if (m_outdated > 0)
        restartIdle(firstIndex);
    reportSize();
    emit update(QRectF(0, top, Everything, height));
}

void NoteLayout::restartIdle(int from)
{
    m_idleNext = std::clamp(from, 0, std::max(0, m_heights.count() - 1));
    m_idleIdleSteps = 0;
    if (!m_idleTimer.isActive())
        m_idleTimer.start(0, this);
}

bool NoteLayout::isComplete() const
{
    return m_outdated == 0;
}

void NoteLayout::layoutAll()
{
    while (layoutSlice(1000, true)) {
    }
}

void NoteLayout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_idleTimer.timerId()) {
        QAbstractTextDocumentLayout::timerEvent(event);
        return;
    }
    if (!layoutSlice(5, false))
        m_idleTimer.stop();
}

bool NoteLayout::layoutSlice(int budgetMs, bool exact)
{
    QElapsedTimer clock;
    clock.start();
    const QTextDocument* doc = document();
    const int anchor = m_heights.indexAt(m_viewTop - m_geometry.top);
    const double anchorTop = m_heights.top(anchor);
    double shift = 0;
    int i = m_idleNext;
    QTextBlock block = doc->findBlockByNumber(i);
    for (int steps = 1; m_outdated > 0; ++steps) {
        if (!block.isValid() || i >= m_heights.count()) {
            i = 0;
            block = doc->begin();
        }
        const BlockHeights::Entry old = m_heights.at(i);
        // A whole round without an outdated paragraph: the count was wrong, there is nothing to do.
        if (++m_idleIdleSteps > m_heights.count()) {
            m_outdated = 0;
            break;
        }
        if (old.generation != m_generation && tableDepth(block.blockFormat()) > 0) {
            // A table row is measured whole: its height on its first paragraph, 0 on the others.
            m_idleIdleSteps = 0;
            const RowSpan row = rowOf(block, i);
            double width = 0;
            const double height = layOutRow(row, false, &width);
            double delta =
                replaceMeasure(row.first, m_heights.at(row.first), {height, float(width), m_generation});
            for (int k = row.first + 1; k <= row.last; ++k)
                delta += replaceMeasure(k, m_heights.at(k), {0, 0, m_generation});
            if (row.first < anchor)
                shift += delta;
            block = doc->findBlockByNumber(row.last);
            i = row.last;
        } else if (old.generation != m_generation) {
            m_idleIdleSteps = 0;
            BlockHeights::Entry entry{0, 0, m_generation};
            double height = 0;
            if (block.isVisible() && !exact && unwrappedHeight(block, &height)) {
                entry.height = gapAbove(block) + height; // its width is measured when it is shown
            } else {
                // A layout of its own: paragraphs never shown keep no layout.
                QTextLayout layout(block);
                entry = measured(block, &layout, false);
            }
            const double delta = replaceMeasure(i, old, entry);
            if (i < anchor)
                shift += delta;
        }
        block = block.next();
        ++i;
        if (steps % 16 == 0 && clock.elapsed() >= budgetMs)
            break;
    }
    m_idleNext = i;
    reportSize();
    if (shift != 0) {
        m_viewTop += shift;
        emit scrollShift(shift);
        emit update(QRectF(0, anchorTop + shift, Everything, Everything));
    } else if (m_sizePending) {
        emit update(QRectF(0, 0, Everything, Everything));
    }
    m_sizePending = false;
    return m_outdated > 0;
}

void NoteLayout::reportSize() const
{
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit const_cast<NoteLayout*>(this)->documentSizeChanged(size);
    }
}

QSizeF NoteLayout::documentSize() const
{
    const Geometry& g = m_geometry;
    const double contents = std::max(g.contentsWidth, double(m_heights.maxWidth()));
    const double width = contents + g.left + (g.pageWidth - g.right);
    // Scroll bars count in int pixels: what is beyond is reached by the caret alone.
    const double height = std::min(g.top + m_heights.total() + g.bottom, double(INT_MAX / 2));
    return QSizeF(width, height);
}

int NoteLayout::pageCount() const
{
    return 1;
}

QRectF NoteLayout::frameBoundingRect(QTextFrame* frame) const
{
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF NoteLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid() || !block.isVisible() || block.document() != document())
        return QRectF();
    const int index = block.blockNumber();
    if (index >= m_heights.count())
        return QRectF();
    ensureLaidOut(block, index);
    QTextLayout* layout = block.layout();
    if (!placeInRow(block, index))
        layout->setPosition(QPointF(m_geometry.left, blockTop(index) + gapAbove(block)));
    if (m_sizePending && !m_idleTimer.isActive())
        const_cast<NoteLayout*>(this)->m_idleTimer.start(0, const_cast<NoteLayout*>(this));
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

int NoteLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    const QTextDocument* doc = document();
    if (m_heights.count() == 0)
        return -1;
    int index = m_heights.indexAt(point.y() - m_geometry.top);
    // A point on the line between two paragraphs belongs to the upper one.
    if (index > 0 && point.y() - m_geometry.top <= m_heights.top(index))
        --index;
    const QTextBlock block = doc->findBlockByNumber(index);
    if (tableDepth(block.blockFormat()) > 0) {
        const RowSpan row = rowOf(block, index);
        if (row.first >= 0)
            return hitRow(row, point, accuracy);
    }
    const QRectF box = blockBoundingRect(block);
    const QTextLayout* layout = block.layout();

    enum { Before, After, Inside, Exact } hit = Inside;
    int position = block.position();
    if (point.y() < box.top() - block.blockFormat().topMargin()) {
        hit = Before;
    } else if (point.y() > box.bottom()) {
        hit = After;
        position += block.length();
    } else {
        const QPointF at = point - layout->position();
        int offset = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF rect = line.naturalTextRect();
            if (rect.top() > at.y()) {
                offset = std::min(offset, line.textStart());
            } else if (rect.bottom() <= at.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                if (rect.left() <= at.x() && rect.right() >= at.x())
                    hit = Exact;
                offset =
                    line.xToCursor(at.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                    : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position += offset;
    }
    if (accuracy == Qt::ExactHit && hit != Exact)
        return -1;
    int lastPosition = doc->rootFrame()->lastPosition();
    if (!layout->preeditAreaText().isEmpty())
        lastPosition += int(layout->preeditAreaText().size());
    return std::clamp(position, 0, lastPosition);
}

void NoteLayout::draw(QPainter* painter, const PaintContext& context)
{
    const QTextDocument* doc = document();
    if (m_heights.count() == 0)
        return;
    const Geometry& g = m_geometry;
    // Without a page width the frame reaches to the view's edge, so that backgrounds fill the line.
    double frameWidth = documentSize().width();
    if (g.pageWidth == 0 && m_viewport.isValid())
        frameWidth = std::max(frameWidth, m_viewport.right());
    const QRectF frameClip(g.leftMargin, 0, frameWidth - g.leftMargin - g.rightMargin, Everything * 4);
    const QRectF clip = context.clip.isValid() ? context.clip & frameClip : frameClip;
    const double bottom = context.clip.isValid() ? context.clip.bottom() : Everything * 4;

    int index = m_heights.indexAt((context.clip.isValid() ? context.clip.top() : 0) - g.top);
    double top = blockTop(index);
    for (QTextBlock block = doc->findBlockByNumber(index); block.isValid() && top <= bottom;
         block = block.next(), ++index) {
        if (tableDepth(block.blockFormat()) > 0) {
            const RowSpan row = rowOf(block, index);
            if (row.first >= 0) {
                drawRow(painter, context, row, clip, frameWidth);
                index = row.last;
                block = doc->findBlockByNumber(index);
                top = blockTop(index + 1);
                continue;
            }
        }
        ensureLaidOut(block, index);
        block.layout()->setPosition(QPointF(g.left, top + gapAbove(block)));
        drawBlock(painter, context, block, clip, frameWidth);
        top += m_heights.at(index).height;
    }
    if (m_sizePending && !m_idleTimer.isActive())
        m_idleTimer.start(0, this);
}

// A paragraph as Qt's document layout draws one: background, text with selections, caret.
void NoteLayout::drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                           const QRectF& clip, double frameWidth) const
{
    const QTextLayout* layout = block.layout();
    const QRectF r = layout->boundingRect().translated(layout->position());
    if (!block.isVisible() ||
        (context.clip.isValid() && (r.bottom() < context.clip.y() || r.top() > context.clip.bottom())))
        return;

    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    if (background != Qt::NoBrush) {
        QRectF rect = r;
        if (document()->pageSize().width() <= 0)
            rect.setRight(frameWidth - m_geometry.rightMargin);
        painter->save();
        painter->setBrushOrigin(r.topLeft());
        painter->fillRect(rect, background);
        painter->restore();
    }

    QList<QTextLayout::FormatRange> selections;
    const int position = block.position();
    const int length = block.length();
    for (const Selection& range : context.selections) {
        const int start = range.cursor.selectionStart() - position;
        const int end = range.cursor.selectionEnd() - position;
        if (start < length && end > 0 && end > start) {
            selections.append({start, end - start, range.format});
        } else if (!range.cursor.hasSelection() &&
                   range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(range.cursor.position())) {
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - position);
            QTextLayout::FormatRange o{line.textStart(), line.textLength(), range.format};
            if (o.start + o.length == length - 1)
                ++o.length; // the paragraph mark
            selections.append(o);
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    if (!drawShownPart(painter, block, selections, clip))
        layout->draw(painter, QPointF(), selections, clip);
    drawTabLeaders(painter, block, *layout, paintDevice() ? m_geometry.scale : 1);
    const int cursor = context.cursorPosition;
    if ((cursor >= position && cursor < position + length) ||
        (cursor < -1 && !layout->preeditAreaText().isEmpty())) {
        const int at = cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - position;
        layout->drawCursor(painter, QPointF(), at, m_cursorWidth);
    }
    painter->setPen(pen);
}

// Qt draws every glyph of a line at every paint, whatever the clip: a caret blinking in a line of a
// million characters kept a core busy. Such a line is drawn from a layout of the characters the clip
// shows, a few more on either side, placed where the line has them. That is exact where shaping does
// not reach far: Latin and common characters without tabs (tab stops count from the line's start),
// in runs that do not change the line's height.
bool NoteLayout::drawShownPart(QPainter* painter, const QTextBlock& block,
                               const QList<QTextLayout::FormatRange>& selections, const QRectF& clip) const
{
    const QTextLayout* layout = block.layout();
    if (block.length() <= LongParagraph || paintDevice() || layout->lineCount() != 1 || !clip.isValid() ||
        !layout->preeditAreaText().isEmpty() || block.textDirection() == Qt::RightToLeft ||
        (layout->textOption().alignment() & Qt::AlignJustify))
        return false;
    const QTextLine line = layout->lineAt(0);
    const QPointF origin = layout->position();
    const double slack = 4 * QFontMetricsF(document()->defaultFont()).height();
    if (line.naturalTextWidth() < 2 * (clip.width() + slack))
        return false;
    const int length = block.length() - 1;
    const int from = std::max(0, line.xToCursor(clip.left() - origin.x() - slack) - 16);
    const int to = std::min(length, line.xToCursor(clip.right() - origin.x() + slack) + 16);
    if (to <= from)
        return false;

    QString text;
    text.reserve(to - from);
    QList<QTextLayout::FormatRange> formats;
    int offset = 0; // of the fragment in the paragraph (a fragment's own position is a tree walk)
    for (auto it = block.begin(); !it.atEnd() && offset < to; ++it) {
        const QTextFragment fragment = it.fragment();
        const int fragmentStart = offset;
        offset += fragment.length();
        const int start = std::max(fragmentStart, from);
        const int end = std::min(offset, to);
        if (end <= start)
            continue;
        QTextCharFormat format = fragment.charFormat();
        if (!plainRun(format))
            return false;
        format.setFont(format.font()); // resolved against the document's font, not the part's
        formats.append({start - from, end - start, format});
        text += fragment.text().mid(start - fragmentStart, end - start);
    }
    if (text.contains(u'\t') || !std::all_of(text.cbegin(), text.cend(), plainCharacter))
        return false;

    QTextLayout part(text, document()->defaultFont());
    QTextOption option = layout->textOption();
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    part.setTextOption(option);
    part.setFormats(formats);
    part.beginLayout();
    QTextLine partLine = part.createLine();
    partLine.setLeadingIncluded(true);
    partLine.setNumColumns(int(text.size()));
    part.endLayout();
    if (part.lineCount() != 1 || partLine.ascent() != line.ascent() || partLine.descent() != line.descent() ||
        partLine.leading() != line.leading())
        return false;
    partLine.setPosition(QPointF(line.cursorToX(from), line.y()));
    part.setPosition(origin);

    QList<QTextLayout::FormatRange> shown;
    for (const QTextLayout::FormatRange& range : selections) {
        const int start = std::max(range.start - from, 0);
        int end = range.start + range.length - from;
        if (to < length)
            end = std::min(end, to - from); // the paragraph mark is not in the part
        if (end > start)
            shown.append({start, end - start, range.format});
    }
    part.draw(painter, QPointF(), shown, clip);
    return true;
}
