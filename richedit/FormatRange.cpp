// Page layout for printing: the document is laid out once per job on the target device, at the width
// of the page, and cut into pages of whole lines.
#include "TRichEdit.h"

#include "NoteLayout.h"
#include "PictureHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

// One laid-out line: its vertical extent in device pixels and the positions it covers. end is the
// position after its last character, counting the paragraph break of a block's last line. block and
// line find it in the layout; line is -1 for an empty block without lines.
constexpr int TableRowLine = -2; // a Line that is a whole table row

struct Line
{
    qreal top;
    qreal bottom;
    int start;
    int end;
    int block;
    int line;
};

} // namespace

struct TRichEdit::PageLayout
{
    QPaintDevice* target = nullptr;
    QRect pageTwips;
    QRectF pagePixels;
    std::unique_ptr<QTextDocument> document;
    std::vector<Line> lines;
};

void TRichEdit::PageLayoutDeleter::operator()(PageLayout* layout) const
{
    std::default_delete<PageLayout>()(layout);
}

TRichEdit::~TRichEdit() = default;

namespace {

QRectF twipsToPixels(const QRect& twips, const QPaintDevice& device)
{
    const qreal sx = device.logicalDpiX() / 1440.0;
    const qreal sy = device.logicalDpiY() / 1440.0;
    return QRectF(twips.left() * sx, twips.top() * sy, twips.width() * sx, twips.height() * sy);
}

// Pixel font sizes are screen pixels: on the target they must keep their size, not their pixel count.
void pixelSizesToPoints(QTextDocument& document, qreal screenDpi)
{
    const auto points = [screenDpi](int pixels) { return pixels * 72.0 / screenDpi; };
    QFont font = document.defaultFont();
    if (font.pixelSize() > 0) {
        font.setPointSizeF(points(font.pixelSize()));
        document.setDefaultFont(font);
    }
    struct Run
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPixelSize))
                continue;
            const int pixels = format.intProperty(QTextFormat::FontPixelSize);
            format.clearProperty(QTextFormat::FontPixelSize);
            if (pixels > 0)
                format.setFontPointSize(points(pixels));
            runs.push_back({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&document);
    for (const Run& run : runs) {
        cursor.setPosition(run.start);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
}

std::vector<Line> collectLines(const QTextDocument& document)
{
    std::vector<Line> lines;
    const QTextBlock last = document.lastBlock();
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    auto* notes = qobject_cast<NoteLayout*>(layout);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A table row is one piece: it goes on one page (unless taller than a page) and draws whole.
        QTextBlock rowLast;
        const QRectF row = notes ? notes->rowBoundingRect(block, &rowLast) : QRectF();
        if (row.isValid()) {
            const int rowEnd = rowLast.position() + rowLast.length() - (rowLast == last ? 1 : 0);
            lines.push_back(
                {row.top(), row.bottom(), block.position(), rowEnd, block.blockNumber(), TableRowLine});
            block = rowLast;
            continue;
        }
        const QTextLayout* text = block.layout();
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        // A block's last line takes its paragraph break; the document's last block has none to count.
        const int blockEnd = block.position() + block.length() - (block == last ? 1 : 0);
        const int count = text->lineCount();
        if (count == 0) {
            lines.push_back({origin.y(), origin.y(), block.position(), blockEnd, block.blockNumber(), -1});
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const QTextLine line = text->lineAt(i);
            const qreal top = origin.y() + line.y();
            const int start = block.position() + line.textStart();
            const int end = i + 1 < count ? start + line.textLength() : blockEnd;
            lines.push_back({top, top + line.height(), start, end, block.blockNumber(), i});
        }
    }
    return lines;
}

// Draws the lines one by one: a line that belongs to another page is not drawn at all, not even cut
// off by the clip, so the text of a printed file holds every line once.
void DrawLines(QPainter& painter, const QTextDocument& document, const Line* from, const Line* to,
               qreal width)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (const Line* line = from; line != to; ++line) {
        if (line->line == TableRowLine) {
            // The row's paragraphs, shading and borders, nothing above or below it.
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip =
                QRectF(0, line->top + 0.5, width, line->bottom - line->top - 1).adjusted(0, 0, 0, 0);
            context.palette.setColor(QPalette::Text, Qt::black);
            context.cursorPosition = -1;
            painter.save();
            painter.setClipRect(QRectF(0, line->top - 2, width, line->bottom - line->top + 4),
                                Qt::IntersectClip);
            layout->draw(&painter, context);
            painter.restore();
            continue;
        }
        if (line->line < 0)
            continue;
        const QTextBlock block = document.findBlockByNumber(line->block);
        const QTextBlockFormat format = block.blockFormat();
        if (format.hasProperty(QTextFormat::BackgroundBrush))
            painter.fillRect(QRectF(0, line->top, width, line->bottom - line->top), format.background());
        block.layout()->lineAt(line->line).draw(&painter, layout->blockBoundingRect(block).topLeft());
    }
}

} // namespace

int TRichEdit::FormatRange(QPainter* painter, QPaintDevice* target, const QRect& pageTwips, int start)
{
    if (!target && painter)
        target = painter->device();
    if (!target)
        return start;

    if (!m_pages || m_pages->target != target || m_pages->pageTwips != pageTwips) {
        auto pages = std::make_unique<PageLayout>();
        pages->target = target;
        pages->pageTwips = pageTwips;
        pages->pagePixels = twipsToPixels(pageTwips, *target);
        // A copy of the content: edits made while the job runs do not disturb its pages.
        pages->document.reset(document()->clone());
        QTextDocument& doc = *pages->document;
        pixelSizesToPoints(doc, logicalDpiY());
        // The note's own layout places lines in doubles: a long note at printer resolution is far
        // taller than Qt's fixed-point layout can place.
        doc.setDocumentLayout(new NoteLayout(&doc));
        doc.documentLayout()->setPaintDevice(target);
        doc.setDocumentMargin(0);
        QTextOption option = doc.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(option);
        doc.setTextWidth(pages->pagePixels.width());
        pages->lines = collectLines(doc);
        m_pages.reset(pages.release());
    }

    const std::vector<Line>& lines = m_pages->lines;
    if (lines.empty())
        return start;
    const int textEnd = lines.back().end;
    if (start >= textEnd && !(start == 0 && textEnd == 0))
        return textEnd;
    start = std::max(start, 0);

    // The first line that holds start, then every following line that still fits the page whole;
    // the first line is taken even when it is taller than the page, so every call makes progress.
    auto first =
        std::partition_point(lines.begin(), lines.end(), [start](const Line& l) { return l.end <= start; });
    if (first == lines.end())
        first = lines.end() - 1;
    const QRectF& page = m_pages->pagePixels;
    const qreal top = first->top;
    auto last = first;
    while (last + 1 != lines.end() && (last + 1)->bottom - top <= page.height() + 0.01)
        ++last;

    if (painter) {
        painter->save();
        painter->translate(page.left(), page.top() - top);
        // Glyphs that reach beyond their line's box still show, within the page.
        painter->setClipRect(QRectF(0, top, page.width(), page.height()));
        painter->setPen(Qt::black); // the automatic colour
        DrawLines(*painter, *m_pages->document, &*first, &*last + 1, page.width());
        painter->restore();
    }
    return last->end;
}

void TRichEdit::ReleaseFormatRange()
{
    m_pages.reset();
}
