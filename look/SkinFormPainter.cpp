// Drawing of the skinned frame: corners fixed, edges tiled from the main picture, outline from the mask.
#include "SkinData.h"
#include "SkinForm.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// Section of the skin that holds the frame's corner points and its main and mask pictures.
const QString SkinForm = QStringLiteral("SKINFORM");

// Indexed by the TbsCaptionButton value in Paint, so the order must follow that enumeration and
// cbCount must not exceed these five names.
const char* const ButtonSections[] = {"CLOSEBUTTON", "MAXIMIZEBUTTON", "MINIMIZEBUTTON", "ROLLUPBUTTON",
                                      "SYSMENUBUTTON"};

// The nine parts of the main (or mask) picture and where they go in a window of the given size.
struct FramePart
{
    QRect source;
    // Where the part lands in the window; a fixed part uses only its top-left corner here, while a
    // tiled part repeats its source across all of it.
    QRect target;
    bool tiled;
};

// Cuts the picture at the four skin points into eight parts: four corners kept at their source
// size and four edges spanning the gaps between them, with no middle part; left and right give the
// side edges' widths. Example: a 100×80 picture with LT (10,20), RT (90,20), LB (10,70) and RB
// (90,70) in a 300×200 window gives rightW, bottomH and rbW of 10, so the top edge's source
// (10,0,80,20) fills (10,0,280,20) and the left edge fills a height of 200-20-10 = 170.
QList<FramePart> frameParts(const TbsSkinData& skin, const QSize& picture, const QSize& window, int left,
                            int right)
{
    const QPoint lt = skin.Point(SkinForm, QStringLiteral("LTPoint"));
    const QPoint rt = skin.Point(SkinForm, QStringLiteral("RTPoint"));
    const QPoint lb = skin.Point(SkinForm, QStringLiteral("LBPoint"));
    const QPoint rb = skin.Point(SkinForm, QStringLiteral("RBPoint"));
    const int pw = picture.width();
    const int ph = picture.height();
    const int w = window.width();
    const int h = window.height();
    // Sizes of the right and bottom corners, measured from the points to the picture's far edges.
    const int rightW = pw - rt.x();
    const int bottomH = ph - lb.y();
    const int rbW = pw - rb.x();
    return {
        {QRect(0, 0, lt.x(), lt.y()), QRect(0, 0, lt.x(), lt.y()), false},
        {QRect(lt.x(), 0, rt.x() - lt.x(), lt.y()), QRect(lt.x(), 0, w - lt.x() - rightW, lt.y()), true},
        {QRect(rt.x(), 0, rightW, rt.y()), QRect(w - rightW, 0, rightW, rt.y()), false},
        {QRect(0, lt.y(), left, lb.y() - lt.y()), QRect(0, lt.y(), left, h - lt.y() - bottomH), true},
        {QRect(pw - right, rt.y(), right, rb.y() - rt.y()),
         QRect(w - right, rt.y(), right, h - rt.y() - (ph - rb.y())), true},
        {QRect(0, lb.y(), lb.x(), bottomH), QRect(0, h - bottomH, lb.x(), bottomH), false},
        {QRect(lb.x(), lb.y(), rb.x() - lb.x(), bottomH),
         QRect(lb.x(), h - bottomH, w - lb.x() - rbW, bottomH), true},
        {QRect(rb.x(), rb.y(), rbW, ph - rb.y()), QRect(w - rbW, h - (ph - rb.y()), rbW, ph - rb.y()), false},
    };
}

} // namespace

// Frame parts first, then the caption buttons over them, then the caption text last so nothing
// covers it; Paint draws nothing in the window's middle.
void TbsBusinessSkinForm::Paint(QPainter& painter) const
{
    const QImage main = m_skin->Picture(SkinForm, QStringLiteral("Picture"));
    for (const FramePart& part :
         frameParts(*m_skin, main.size(), m_form->size(), BorderLeft(), BorderRight())) {
        if (part.tiled)
            drawTiled(painter, part.target, main, part.source);
        else
            painter.drawImage(part.target.topLeft(), main, part.source);
    }
    // A pressed button is cut from the separate ButtonsDown picture at its DownRect, any other
    // from the main picture at its SkinRect, both placed at the button's rectangle.
    const QImage down = m_skin->Picture(QStringLiteral("PICTURES"), QStringLiteral("ButtonsDown"));
    for (int b = 0; b < cbCount; ++b) {
        const QString section = QString::fromLatin1(ButtonSections[b]);
        const QRect target = ButtonRect(TbsCaptionButton(b));
        if (ButtonPressed(TbsCaptionButton(b)))
            painter.drawImage(target.topLeft(), down, m_skin->Rect(section, QStringLiteral("DownRect")));
        else
            painter.drawImage(target.topLeft(), main, m_skin->Rect(section, QStringLiteral("SkinRect")));
    }
    painter.setFont(CaptionFont());
    painter.setPen(CaptionColor());
    painter.drawText(CaptionTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShownCaption());
}

// Fallback look without pictures: a button-coloured fill with a dark one-pixel outline and the
// same caption text as Paint.
void TbsBusinessSkinForm::PaintPlain(QPainter& painter) const
{
    const QRect r = m_form->rect();
    painter.fillRect(r, m_form->palette().color(QPalette::Button));
    painter.setPen(m_form->palette().color(QPalette::Dark));
    // Shrunk by one pixel because drawRect with a one-pixel pen reaches one pixel past the right
    // and bottom edges.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setFont(CaptionFont());
    painter.setPen(CaptionColor());
    painter.drawText(CaptionTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShownCaption());
}

QRegion TbsBusinessSkinForm::OutlineRegion(const QSize& size) const
{
    // Without a skin, with an empty one or without a mask picture the full rectangle comes back
    // and the window stays rectangular.
    QRegion region(QRect(QPoint(0, 0), size));
    if (!m_skin || m_skin->Empty())
        return region;
    const QImage mask = m_skin->Picture(SkinForm, QStringLiteral("MaskPicture"));
    if (mask.isNull())
        return region;
    // White pixels of the mask lie outside the window; corners are fixed, edges tiled. The outside is
    // collected as runs of pixels and taken away in one step; parts without white pixels cost nothing.
    auto outside = [&mask](const QPoint& p) { return mask.valid(p) && qGray(mask.pixel(p)) > 127; };
    QList<QRect> runs;
    for (const FramePart& part : frameParts(*m_skin, mask.size(), size, BorderLeft(), BorderRight())) {
        // At least 1 so the modulo below never divides by zero for a part of zero width or height.
        const int sw = std::max(1, part.source.width());
        const int sh = std::max(1, part.source.height());
        bool any = false;
        for (int y = 0; y < sh && !any; ++y)
            for (int x = 0; x < sw && !any; ++x)
                any = outside(part.source.topLeft() + QPoint(x, y));
        if (!any)
            continue;
        // Fixed parts cut only their own size, as Paint draws them; tiled parts cover the whole
        // target, the source repeating through the modulo.
        const int tw = part.tiled ? part.target.width() : part.source.width();
        const int th = part.tiled ? part.target.height() : part.source.height();
        for (int y = 0; y < th; ++y) {
            int runStart = -1;
            // One step past the row's end, where out is false, closes a run that reaches the right
            // edge: outside pixels at x 0 to 2 with tw 3 give, at x 3, a run of width 3 at the
            // target's left.
            for (int x = 0; x <= tw; ++x) {
                const bool out = x < tw && outside(part.source.topLeft() + QPoint(x % sw, y % sh));
                if (out && runStart < 0)
                    runStart = x;
                if (!out && runStart >= 0) {
                    // Shifted into window coordinates by the target's top-left corner.
                    runs << QRect(part.target.topLeft() + QPoint(runStart, y), QSize(x - runStart, 1));
                    runStart = -1;
                }
            }
        }
    }
    if (!runs.isEmpty()) {
        // One-pixel-high runs sorted by row, then column, form valid bands for setRects.
        std::sort(runs.begin(), runs.end(), [](const QRect& a, const QRect& b) {
            return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
        });
        QRegion cut;
        cut.setRects(runs.constData(), int(runs.size()));
        region -= cut;
    }
    return region;
}
