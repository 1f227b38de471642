#include "ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <climits>

namespace {

// The colours of one rendering: classic ones for 16 pixels, softer ones for the other sizes.
struct IconColours
{
    QColor paperTop, paperBottom, outline, fold, rule;
    QColor penLight, penDark, penOutline, band, cap, nibLight, nibDark, point;
};

IconColours ColoursFor(int size)
{
    if (size == 16) {
        const QColor white(255, 255, 255), black(0, 0, 0), silver(192, 192, 192), gray(128, 128, 128);
        const QColor navy(0, 0, 128), yellow(255, 255, 0), olive(128, 128, 0), maroon(128, 0, 0);
        return {white, white, black, silver, navy, yellow, olive, black, silver, maroon, silver, gray, black};
    }
    return {QColor(255, 254, 246), QColor(244, 239, 222), QColor(86, 86, 92),    QColor(222, 216, 196),
            QColor(128, 160, 208), QColor(250, 214, 86),  QColor(206, 152, 36),  QColor(98, 72, 24),
            QColor(196, 198, 204), QColor(150, 46, 40),   QColor(226, 228, 232), QColor(150, 152, 160),
            QColor(36, 36, 40)};
}

// The pen of the 16-pixel icon, set pixel by pixel along the diagonals x + y = 17 .. 21: the three inner
// ones are its lit and shaded sides, the outer ones its outline. t = x - y runs from the point to the cap.
void DrawClassicPen(QImage& image, const IconColours& c)
{
    constexpr int inner = 18, point = -7, nibEnd = -4, bodyEnd = 5, bandEnd = 6, capEnd = 9;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int d = x + y - inner;
            const int t = x - y;
            if (d < -1 || d > 3 || t < point || t > capEnd)
                continue;
            const bool outline = d == -1 || d == 3 || t == capEnd;
            QColor colour;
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
            if (colour.isValid())
                image.setPixelColor(x, y, colour);
        }
    }
}

} // namespace

const QList<QRgb>& ClassicPalette()
{
    static const QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return palette;
}

const QList<int>& ProgramIconSizes()
{
    static const QList<int> sizes = {16, 32, 48, 64, 128, 256};
    return sizes;
}

QImage DrawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size <= 0)
        return image;
    const bool classic = size == 16;
    const IconColours c = ColoursFor(size);
    const qreal unit = size / 16.0;

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, !classic);
    // The artwork is laid out on a 16 × 16 grid; outlines keep a width in pixels of their own.
    p.scale(unit, unit);
    const qreal line = (classic ? 1.0 : std::max(1.0, size / 40.0)) / unit;
    const qreal inset = line / 2;

    // The sheet with its top right corner folded down.
    const qreal left = 2 + inset, top = 1 + inset, right = 14 - inset, bottom = 15 - inset;
    const qreal fold = 3.5;
    QPolygonF sheet({{left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}});
    QLinearGradient paper(0, top, 0, bottom);
    paper.setColorAt(0, c.paperTop);
    paper.setColorAt(1, c.paperBottom);
    p.setPen(QPen(c.outline, line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(paper);
    p.drawPolygon(sheet);
    p.setBrush(c.fold);
    p.drawPolygon(QPolygonF({{right - fold, top}, {right - fold, top + fold}, {right, top + fold}}));

    // Ruled lines, the last one short where the pen writes.
    p.setPen(QPen(c.rule, line, Qt::SolidLine, Qt::FlatCap));
    const qreal ruleLeft = 4, ruleRight = 12;
    for (int i = 0; i < 4; ++i) {
        const qreal y = 6 + 2 * i + inset;
        p.drawLine(QPointF(ruleLeft, y), QPointF(i == 3 ? 7 : ruleRight, y));
    }

    // The pen, lying at 45 degrees with its point on the last line. Along its axis from the point:
    // point, metal nib, body, band, cap.
    if (classic) {
        p.end();
        DrawClassicPen(image, c);
        return ReduceToClassicColours(image);
    }
    p.translate(7, 13);
    p.rotate(-45);
    const qreal half = 1.35, length = 11;
    const auto part = [&](qreal from, qreal to, const QBrush& brush) {
        p.setBrush(brush);
        p.drawRect(QRectF(from, -half, to - from, 2 * half));
    };
    p.setPen(QPen(c.penOutline, line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QLinearGradient body(0, -half, 0, half);
    body.setColorAt(0, c.penLight);
    body.setColorAt(0.45, c.penLight);
    body.setColorAt(1, c.penDark);
    part(3.2, length - 2.4, body);
    part(length - 2.4, length - 1.5, c.band);
    part(length - 1.5, length, c.cap);
    QLinearGradient nib(0, -half, 0, half);
    nib.setColorAt(0, c.nibLight);
    nib.setColorAt(1, c.nibDark);
    p.setBrush(nib);
    p.drawPolygon(QPolygonF({{3.2, -half}, {0.8, -0.42}, {0.8, 0.42}, {3.2, half}}));
    p.setPen(Qt::NoPen);
    p.setBrush(c.point);
    p.drawPolygon(QPolygonF({{0.8, -0.42 - inset}, {0, 0}, {0.8, 0.42 + inset}}));
    p.end();
    return image;
}

QImage ReduceToClassicColours(const QImage& image)
{
    const QList<QRgb>& palette = ClassicPalette();
    QList<QRgb> table = palette;
    const int transparent = int(table.size());
    table.append(qRgba(0, 0, 0, 0));

    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage reduced(source.size(), QImage::Format_Indexed8);
    reduced.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = reduced.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            if (qAlpha(in[x]) < 128) {
                out[x] = uchar(transparent);
                continue;
            }
            int best = 0;
            int bestDistance = INT_MAX;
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

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : ProgramIconSizes())
        icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    return icon;
}
