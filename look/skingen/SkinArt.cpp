/*
 * Paints the built-in skin's pictures in code and returns them under fixed names. The main picture
 * is a window frame: a gradient title band, a framed client area, an outline following rounded top
 * corners and cut bottom corners, and the title-bar button faces; the mask marks the same outside
 * pixels in white. The pressed-buttons picture repeats those faces sunken at fixed offsets, and
 * the other pictures are small strips and boxes for the menu bar, popups, check, divider, marker,
 * arrow and background. Each picture is opaque RGB32.
 */
#include "SkinArt.h"

#include <QPainter>
#include <QPainterPath>

#include <cstdint>

namespace {

// Palette of the skin: light blue-grey title band, warm grey borders, slate behind the notes.
const QColor Outline(0x5f, 0x6b, 0x78);
const QColor Highlight(0xff, 0xff, 0xff);
const QColor Face(0xdc, 0xda, 0xd5);
const QColor Shadow(0xa4, 0xa9, 0xb0);
const QColor BandTop(0xec, 0xf0, 0xf4);
const QColor BandBottom(0xc6, 0xd1, 0xdc);
const QColor Glyph(0x2b, 0x33, 0x3d);

// Size of the main picture and its borders: Band rows of title, then Left, Right and Bottom
// borders around the client area.
constexpr int MainWidth = 146;
constexpr int MainHeight = 82;
constexpr int Band = 29;
constexpr int Left = 5;
constexpr int Right = 5;
constexpr int Bottom = 8;
// Face size shared by the main and pressed pictures.
constexpr int ButtonW = 18;
constexpr int ButtonH = 16;

// Outside pixels of the outline: rounded top corners, the bottom corners cut by one pixel.
bool Outside(int x, int y)
{
    // cut[y] is how many pixels of row y lie outside, counted from the nearer side: row 0 drops 4
    // at each end, rows 2 and 3 one each, and the last row one at each end.
    const int cut[] = {4, 2, 1, 1};
    const int mx = std::min(x, MainWidth - 1 - x);
    if (y < 4)
        return mx < cut[y];
    if (y == MainHeight - 1)
        return mx < 1;
    return false;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Linear per-channel blend: t = 0 gives a, 1 gives b; the result is always opaque.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

void verticalGradient(QImage& image, const QRect& r, const QColor& top, const QColor& bottom)
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // The first row gets top and the last bottom; a one-row rect is all top. In a 28-row rect
        // row 14 sits at t = 14/27.
        const QColor c = mix(top, bottom, r.height() > 1 ? double(y - r.top()) / (r.height() - 1) : 0);
        for (int x = r.left(); x <= r.right(); ++x)
            image.setPixelColor(x, y, c);
    }
}

QImage newImage(int w, int h, const QColor& fill)
{
    // Every picture is filled completely before anything is drawn on it.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// A bevelled title-bar button face; pressed faces are darker and sunken.
void drawButtonFace(QImage& image, QPoint at, bool pressed)
{
    const QRect r(at, QSize(ButtonW, ButtonH));
    // The gradient fills a one-pixel inset; the border lines stop one pixel short of each corner,
    // so the corners keep what lies beneath.
    verticalGradient(image, r.adjusted(1, 1, -1, -1),
                     pressed ? QColor(0xb4, 0xbf, 0xcc) : QColor(0xfa, 0xfb, 0xfc),
                     pressed ? QColor(0xd3, 0xda, 0xe2) : QColor(0xd6, 0xdc, 0xe4));
    QPainter p(&image);
    p.setPen(pressed ? QColor(0x4f, 0x5a, 0x67) : QColor(0x7d, 0x87, 0x95));
    p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    p.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    p.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
}

enum class ButtonGlyph { Close, RollUp, Maximize, Minimize };

void drawGlyph(QImage& image, QPoint at, ButtonGlyph glyph, bool pressed)
{
    QPainter p(&image);
    // Pressed glyphs move one pixel right and down, matching the sunken face.
    const QPoint o = at + QPoint(pressed ? 1 : 0, pressed ? 1 : 0);
    p.setPen(QPen(Glyph, 1));
    p.setBrush(Glyph);
    switch (glyph) {
    case ButtonGlyph::Close:
        for (int i = 0; i < 7; ++i) {
            // Each step paints a short dash on both diagonals, seven rows down, forming the X.
            p.drawRect(o.x() + 5 + i, o.y() + 4 + i, 1, 0);
            p.drawRect(o.x() + 11 - i, o.y() + 4 + i, 1, 0);
        }
        break;
    case ButtonGlyph::RollUp: {
        const QPoint tri[] = {o + QPoint(9, 5), o + QPoint(13, 9), o + QPoint(5, 9)};
        p.drawPolygon(tri, 3);
        p.drawLine(o + QPoint(5, 11), o + QPoint(13, 11));
        break;
    }
    case ButtonGlyph::Maximize:
        p.setBrush(Qt::NoBrush);
        p.drawRect(o.x() + 4, o.y() + 3, 9, 8);
        p.drawLine(o.x() + 4, o.y() + 4, o.x() + 13, o.y() + 4);
        break;
    case ButtonGlyph::Minimize:
        p.drawRect(o.x() + 5, o.y() + 10, 7, 1);
        break;
    }
}

// The system-menu button: a small note page with a folded corner.
void drawSystemButton(QImage& image, QPoint at, bool pressed)
{
    QPainter p(&image);
    const QPoint o = at + QPoint(pressed ? 1 : 0, pressed ? 1 : 0);
    // Only the pressed form paints its own face and frame; the normal form draws straight onto the
    // picture beneath.
    if (pressed) {
        p.fillRect(QRect(at, QSize(ButtonW, ButtonH)), QColor(0xb8, 0xc3, 0xd0));
        p.setPen(QColor(0x4f, 0x5a, 0x67));
        p.drawRect(QRect(at, QSize(ButtonW - 1, ButtonH - 1)));
    }
    // The top-right corner of the page is cut for the fold, which the two lines after the polygon
    // outline.
    const QPoint page[] = {o + QPoint(4, 1), o + QPoint(11, 1), o + QPoint(14, 4), o + QPoint(14, 14),
                           o + QPoint(4, 14)};
    p.setPen(QColor(0x4a, 0x55, 0x62));
    p.setBrush(QColor(0xfd, 0xfc, 0xf4));
    p.drawPolygon(page, 5);
    p.drawLine(o + QPoint(11, 1), o + QPoint(11, 4));
    p.drawLine(o + QPoint(11, 4), o + QPoint(14, 4));
    p.setPen(QColor(0x6f, 0x8f, 0xb5));
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(o + QPoint(6, y), o + QPoint(12, y));
}

// Where one button face is drawn in each of the two pictures.
struct ButtonPlace
{
    ButtonGlyph glyph;
    QPoint main; // face in the main picture
    QPoint down; // face in the pressed picture
};

// Faces sit at the top left of the main picture's client area: close, roll-up, maximise above
// minimise, then the system-menu button.
const ButtonPlace Buttons[] = {
    {ButtonGlyph::Close, {7, 31}, {0, 0}},
    {ButtonGlyph::RollUp, {27, 31}, {18, 0}},
    {ButtonGlyph::Maximize, {47, 31}, {36, 0}},
    {ButtonGlyph::Minimize, {47, 49}, {54, 0}},
};
// Faces in the pressed strip are 18 px apart (0, 18, 36, 54), so the system button follows at 72;
// in the main picture the columns are 20 px apart.
const QPoint SystemMain(67, 31);
const QPoint SystemDown(72, 0);

QImage drawMain()
{
    QImage image = newImage(MainWidth, MainHeight, Face);
    // The band covers rows 0 to 27; row 28 becomes the shadow line.
    verticalGradient(image, QRect(0, 0, MainWidth, Band - 1), BandTop, BandBottom);
    // Client area: plain face, framed by a thin shadow line.
    for (int y = Band; y < MainHeight - Bottom; ++y)
        for (int x = Left; x < MainWidth - Right; ++x)
            image.setPixelColor(x, y, Face);
    QPainter p(&image);
    p.setPen(Shadow);
    // The shadow frame runs one pixel outside the client area on every side.
    p.drawLine(Left - 1, Band - 1, MainWidth - Right, Band - 1);
    p.drawLine(Left - 1, Band - 1, Left - 1, MainHeight - Bottom);
    p.drawLine(MainWidth - Right, Band - 1, MainWidth - Right, MainHeight - Bottom);
    p.drawLine(Left - 1, MainHeight - Bottom, MainWidth - Right, MainHeight - Bottom);
    // Finishes the lines before the pixel pass writes the image directly.
    p.end();
    // Outline and inner highlight follow the shape.
    for (int y = 0; y < MainHeight; ++y) {
        for (int x = 0; x < MainWidth; ++x) {
            // Outside pixels and inside pixels touching them or the image edge become the outline;
            // pixels two steps in from an outside pixel on the left or top become the highlight,
            // except near the right and bottom edges.
            if (Outside(x, y)) {
                image.setPixelColor(x, y, Outline);
                continue;
            }
            auto out = [](int nx, int ny) {
                return nx < 0 || ny < 0 || nx >= MainWidth || ny >= MainHeight || Outside(nx, ny);
            };
            if (out(x - 1, y) || out(x + 1, y) || out(x, y - 1) || out(x, y + 1))
                image.setPixelColor(x, y, Outline);
            else if ((out(x - 2, y) || out(x, y - 2)) && y < MainHeight - 2 && x < MainWidth - 2)
                image.setPixelColor(x, y, Highlight);
        }
    }
    // Faces are drawn after the outline pass so it leaves them unchanged.
    for (const ButtonPlace& b : Buttons) {
        drawButtonFace(image, b.main, false);
        drawGlyph(image, b.main, b.glyph, false);
    }
    drawSystemButton(image, SystemMain, false);
    return image;
}

QImage drawMask()
{
    // Black inside, white for each pixel Outside reports.
    QImage image = newImage(MainWidth, MainHeight, Qt::black);
    for (int y = 0; y < MainHeight; ++y)
        for (int x = 0; x < MainWidth; ++x)
            if (Outside(x, y))
                image.setPixelColor(x, y, Qt::white);
    return image;
}

QImage drawButtonsDown()
{
    // 90 px wide holds five 18 px faces side by side.
    QImage image = newImage(90, ButtonH, BandBottom);
    // The background spans the band gradient from 7/28 to 22/28 of its range.
    verticalGradient(image, image.rect(), mix(BandTop, BandBottom, 7.0 / 28),
                     mix(BandTop, BandBottom, 22.0 / 28));
    for (const ButtonPlace& b : Buttons) {
        drawButtonFace(image, b.down, true);
        drawGlyph(image, b.down, b.glyph, true);
    }
    drawSystemButton(image, SystemDown, true);
    return image;
}

QImage drawMenuBar()
{
    QImage image = newImage(64, 20, Face);
    // Nineteen gradient rows over a one-pixel line in the last row.
    verticalGradient(image, QRect(0, 0, 64, 19), QColor(0xf5, 0xf4, 0xf1), QColor(0xe3, 0xe1, 0xdc));
    QPainter p(&image);
    p.setPen(QColor(0xc2, 0xbf, 0xb8));
    p.drawLine(0, 19, 63, 19);
    return image;
}

// A rounded item background; `ends` pixels at either side stay fixed when it is stretched.
QImage drawItemBox(int w, int h, const QColor& top, const QColor& bottom, const QColor& border, bool sunken)
{
    // Corners outside the border keep the light fill; the border lines stop two pixels short of
    // each corner, with a single point closing each, which rounds the corners.
    QImage image = newImage(w, h, QColor(0xf5, 0xf4, 0xf1));
    verticalGradient(image, QRect(1, 1, w - 2, h - 2), top, bottom);
    QPainter p(&image);
    p.setPen(border);
    p.drawLine(2, 0, w - 3, 0);
    p.drawLine(2, h - 1, w - 3, h - 1);
    p.drawLine(0, 2, 0, h - 3);
    p.drawLine(w - 1, 2, w - 1, h - 3);
    p.drawPoint(1, 1);
    p.drawPoint(w - 2, 1);
    p.drawPoint(1, h - 2);
    p.drawPoint(w - 2, h - 2);
    // Sunken boxes add an inner top line halfway between the top colour and the border.
    if (sunken) {
        p.setPen(mix(top, border, 0.5));
        p.drawLine(2, 1, w - 3, 1);
    }
    return image;
}

QImage drawPopup()
{
    // Two one-pixel rings: dark outside, white just inside.
    QImage image = newImage(64, 64, QColor(0xfb, 0xfb, 0xf9));
    QPainter p(&image);
    p.setPen(QColor(0x8c, 0x93, 0x9c));
    p.drawRect(0, 0, 63, 63);
    p.setPen(Highlight);
    p.drawRect(1, 1, 61, 61);
    return image;
}

QImage DrawCheck()
{
    QImage image = newImage(16, 16, QColor(0xfb, 0xfb, 0xf9));
    QPainter p(&image);
    // A 2 px square-capped polyline through three points forms the tick.
    p.setPen(QPen(Glyph, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QPoint tick[] = {{4, 8}, {7, 11}, {12, 4}};
    p.drawPolyline(tick, 3);
    return image;
}

QImage drawDivider()
{
    QImage image = newImage(32, 9, QColor(0xfb, 0xfb, 0xf9));
    QPainter p(&image);
    p.setPen(QColor(0xc8, 0xc6, 0xc0));
    p.drawLine(0, 4, 31, 4);
    p.setPen(Highlight);
    p.drawLine(0, 5, 31, 5);
    return image;
}

QImage drawMarker()
{
    QImage image = newImage(14, 18, QColor(0xf0, 0xef, 0xeb));
    QPainter p(&image);
    p.setPen(Glyph);
    // Two chevrons 4 px apart, each drawn as two adjacent 1 px strokes for a 2 px line.
    for (int c = 0; c < 2; ++c) {
        const int x = 3 + 4 * c;
        p.drawLine(x, 5, x + 3, 8);
        p.drawLine(x + 3, 9, x, 12);
        p.drawLine(x + 1, 5, x + 4, 8);
        p.drawLine(x + 4, 9, x + 1, 12);
    }
    return image;
}

QImage drawArrow()
{
    QImage image = newImage(8, 9, QColor(0xfb, 0xfb, 0xf9));
    QPainter p(&image);
    p.setPen(Glyph);
    p.setBrush(Glyph);
    // A filled triangle pointing right, 5 px wide and 9 px tall.
    const QPoint tri[] = {{2, 0}, {6, 4}, {2, 8}};
    p.drawPolygon(tri, 3);
    return image;
}

// Calm slate with a faint, seamless grain (a fixed pseudo-random sequence, so every build is the same).
QImage DrawBackground()
{
    QImage image = newImage(130, 89, QColor(0x6f, 0x81, 0x96));
    std::uint32_t seed = 20261213;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Linear congruential step; the top byte modulo 7 gives an offset from -3 to 3, added
            // to all three channels alike so the grain keeps the slate hue.
            seed = seed * 1664525u + 1013904223u;
            const int d = int((seed >> 24) % 7) - 3;
            image.setPixelColor(x, y, QColor(0x6f + d, 0x81 + d, 0x96 + d));
        }
    }
    return image;
}

} // namespace

std::vector<SkinArtPicture> drawSkinPictures()
{
    // The three item boxes differ only in size, colours and the sunken flag.
    return {
        {"main", drawMain()},
        {"mask", drawMask()},
        {"buttonsdown", drawButtonsDown()},
        {"menubar", drawMenuBar()},
        {"menuitemactive", drawItemBox(40, 18, QColor(0xe6, 0xee, 0xf8), QColor(0xd2, 0xdf, 0xee),
                                       QColor(0x98, 0xb4, 0xd4), false)},
        {"menuitemdown", drawItemBox(40, 18, QColor(0xbf, 0xd0, 0xe4), QColor(0xd0, 0xdc, 0xea),
                                     QColor(0x6f, 0x8f, 0xb5), true)},
        {"popup", drawPopup()},
        {"popupitemactive", drawItemBox(40, 20, QColor(0xe3, 0xec, 0xf7), QColor(0xcf, 0xdd, 0xee),
                                        QColor(0x98, 0xb4, 0xd4), false)},
        {"check", DrawCheck()},
        {"divider", drawDivider()},
        {"marker", drawMarker()},
        {"arrow", drawArrow()},
        {"background", DrawBackground()},
    };
}
