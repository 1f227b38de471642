/*
 * Draws the 16-pixel program icon and reduces images to the 16-colour classic palette.
 * drawClassicIcon paints the folded sheet and its ruled lines with QPainter on a transparent ARGB
 * image. It then sets the pen pixel by pixel along diagonals in drawClassicPen, and finally maps
 * every pixel through reduceToClassicColours. The reduction returns an indexed image whose colour
 * table is the 16 palette colours plus one fully transparent entry at index 16.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <climits>

namespace {

// The colours of the 16-pixel icon, all of the classic palette.
struct IconColours
{
    QColor paper, outline, fold, rule;
    QColor penLight, penDark, penOutline, band, cap, nibLight, nibDark, point;
};

IconColours classicColours()
{
    const QColor white(255, 255, 255), black(0, 0, 0), silver(192, 192, 192), gray(128, 128, 128);
    const QColor navy(0, 0, 128), yellow(255, 255, 0), olive(128, 128, 0), maroon(128, 0, 0);
    // The order follows the fields: paper white, outline black, fold silver, rule navy, penLight
    // yellow, penDark olive, penOutline black, band silver, cap maroon, nibLight silver, nibDark
    // gray, point black.
    return {white, black, silver, navy, yellow, olive, black, silver, maroon, silver, gray, black};
}

// The pen of the 16-pixel icon, set pixel by pixel along the diagonals x + y = 17 .. 21: the three inner
// ones are its lit and shaded sides, the outer ones its outline. t = x - y runs from the point to the cap.
void drawClassicPen(QImage& image, const IconColours& c)
{
    // inner 18 puts d = 0 on x + y = 18, so d from -1 to 3 covers diagonals 17 to 21.
    constexpr int inner = 18, point = -7, nibEnd = -4, bodyEnd = 5, bandEnd = 6, capEnd = 9;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int d = x + y - inner;
            const int t = x - y;
            // For example pixel (10, 9): d = 1 and t = 1, inside the body and not on the outline,
            // so it becomes penLight.
            if (d < -1 || d > 3 || t < point || t > capEnd)
                continue;
            const bool outline = d == -1 || d == 3 || t == capEnd;
            QColor colour;
            // At the point only the middle diagonal d = 1 is coloured; the nib's outline pixels
            // get no colour and keep the sheet beneath.
            if (t == point)
                colour = d == 1 ? c.point : QColor();
            else if (t < nibEnd)
                colour = outline ? QColor() : (d == 2 ? c.nibDark : c.nibLight);
            else if (outline || t == nibEnd)
                colour = c.penOutline;
            else if (t <= bodyEnd)
                colour = d == 2 ? c.penDark : c.penLight;
            else if (t <= bandEnd)
                colour = c.band;
            else
                colour = c.cap;
            // An invalid colour leaves the painted sheet pixel as it is.
            if (colour.isValid())
                image.setPixelColor(x, y, colour);
        }
    }
}

} // namespace

const QList<QRgb>& classicPalette()
{
    static const QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return palette;
}

const QList<int>& programIconSizes()
{
    static const QList<int> sizes = {16, 32, 48, 64, 128, 256};
    return sizes;
}

QImage drawClassicIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const IconColours c = classicColours();

    QPainter p(&image);
    // The sheet with its top right corner folded down, outlined on whole pixels.
    const qreal inset = 0.5;
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so the edges fall on columns
    // 2 and 13 and rows 1 and 14.
    const qreal left = 2 + inset, top = 1 + inset, right = 14 - inset, bottom = 15 - inset;
    const qreal fold = 3.5;
    p.setPen(QPen(c.outline, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(c.paper);
    p.drawPolygon(QPolygonF({{left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}}));
    p.setBrush(c.fold);
    p.drawPolygon(QPolygonF({{right - fold, top}, {right - fold, top + fold}, {right, top + fold}}));

    // Ruled lines, the last one short where the pen writes.
    p.setPen(QPen(c.rule, 1, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 6 + 2 * i + inset;
        // Lines fall on rows 6, 8, 10 and 12; the last stops at x 7.
        p.drawLine(QPointF(4, y), QPointF(i == 3 ? 7 : 12, y));
    }
    // Painting ends here, before the pen is written pixel by pixel into the same image.
    p.end();

    drawClassicPen(image, c);
    return reduceToClassicColours(image);
}

QImage reduceToClassicColours(const QImage& image)
{
    const QList<QRgb>& palette = classicPalette();
    QList<QRgb> table = palette;
    const int transparent = int(table.size());
    // The extra entry at index 16 stands for every pixel under half opacity.
    table.append(qRgba(0, 0, 0, 0));

    // Non-premultiplied ARGB32 lets the channel values be compared with palette colours directly.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage reduced(source.size(), QImage::Format_Indexed8);
    reduced.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = reduced.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            // Alpha below 128 becomes the transparent index; 128 and above is treated as opaque
            // and matched on colour alone.
            if (qAlpha(in[x]) < 128) {
                out[x] = uchar(transparent);
                continue;
            }
            int best = 0;
            int bestDistance = INT_MAX;
            // Nearest by squared RGB distance, with ties keeping the earlier entry: (64,64,64) is
            // 12288 from both black and gray, so it becomes black, index 0.
            for (int i = 0; i < palette.size(); ++i) {
                const int dr = qRed(in[x]) - qRed(palette[i]);
                const int dg = qGreen(in[x]) - qGreen(palette[i]);
                const int db = qBlue(in[x]) - qBlue(palette[i]);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            out[x] = uchar(best);
        }
    }
    return reduced;
}
