/*
 * Helpers for character formats: font sizes in points, taken from a format's point size, its pixel
 * size or its base font and falling back to 12 points; the mapping of Symbol and Wingdings
 * character codes to Unicode; a counter of ids; and a one-line text describing a character format.
 */
#include "RichEditFormat.h"

#include <QBrush>
#include <QFont>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextBlockFormat>

#include <atomic>
#include <cmath>

double pixelsToPoints(double pixels)
{
    // Rounds to whole points, halves upward: 11.5 gives 12 and 11.4 gives 11.
    return std::floor(pixels * 72.0 / ScreenDpi + 0.5);
}

double fontPoints(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0)
        return pixelsToPoints(font.pixelSize());
    // A font with neither a point nor a pixel size counts as 12 points.
    return 12.0;
}

double formatPoints(const QTextCharFormat& f, const QFont& base)
{
    // The format's own size comes first, point size before pixel size; a size that is missing or
    // not positive falls through to the base font.
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        return pixelsToPoints(f.intProperty(QTextFormat::FontPixelSize));
    return fontPoints(base);
}

namespace {

// Adobe's Symbol encoding from 0x20 on; 0 where there is no character.
constexpr char16_t symbolTable[224] = {
    // 0x20
    0x0020,
    0x0021,
    0x2200,
    0x0023,
    0x2203,
    0x0025,
    0x0026,
    0x220B,
    0x0028,
    0x0029,
    0x2217,
    0x002B,
    0x002C,
    0x2212,
    0x002E,
    0x002F,
    // 0x30
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    // 0x40
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x0394,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    // 0x50
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x03A9,
    0x039E,
    0x03A8,
    0x0396,
    0x005B,
    0x2234,
    0x005D,
    0x22A5,
    0x005F,
    // 0x60
    0x203E,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x03BC,
    0x03BD,
    0x03BF,
    // 0x70
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0x007B,
    0x007C,
    0x007D,
    0x223C,
    0,
    // 0x80
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0x90
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // 0xB0
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    // 0xC0
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    // 0xD0
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    // 0xE0
    0x25CA,
    0x2329,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    // 0xF0
    0,
    0x232A,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0,
};

// The Wingdings characters that lists and forms use.
char16_t wingdings(int byte)
{
    switch (byte) {
    case 0x21:
        return 0x270F;
    case 0x22:
        return 0x2702;
    case 0x28:
        return 0x260E;
    case 0x2A:
        return 0x2709;
    case 0x4A:
        return 0x263A;
    case 0x4C:
        return 0x2639;
    case 0x6C:
        return 0x25CF;
    case 0x6D:
        return 0x274D;
    case 0x6E:
        return 0x25A0;
    case 0x6F:
        return 0x25A1;
    case 0x70:
        return 0x25FC;
    case 0x71:
        return 0x2751;
    case 0x75:
        return 0x25C6;
    case 0x76:
        return 0x2756;
    case 0x9E:
        return 0x00B7;
    case 0x9F:
        return 0x2022;
    case 0xA1:
        return 0x25CB;
    case 0xA4:
        return 0x25C9;
    case 0xA7:
        return 0x25AA;
    case 0xA8:
        return 0x25FB;
    case 0xD8:
        return 0x27A2;
    case 0xFC:
        return 0x2714;
    case 0xFD:
        return 0x2612;
    case 0xFE:
        return 0x2611;
    default:
        return 0;
    }
}

} // namespace

bool isSymbolFace(const QString& family)
{
    // Only these two family names count, in any letter case.
    return family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 ||
           family.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0;
}

int newKeptId()
{
    // Shared by all threads: the first call returns 1 and each later call one more.
    static std::atomic<int> next{0};
    return ++next;
}

char16_t symbolToUnicode(const QString& family, char16_t ch)
{
    // Codes U+F020 to U+F0FF give bytes 0x20 to 0xFF, and 0x20 to 0x7E give themselves; any other
    // code, 0x7F included, gives 0. For example, U+F061 gives byte 0x61, which for Symbol reads
    // symbolTable[0x41].
    const int byte = ch >= 0xF020 && ch <= 0xF0FF ? ch - 0xF000 : ch >= 0x20 && ch < 0x7F ? ch : -1;
    if (byte < 0)
        return 0;
    if (family.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0)
        return wingdings(byte);
    if (family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return symbolTable[byte - 0x20];
    // Any other family maps nothing, even for a code in range.
    return 0;
}

QString describeCharFormat(const QTextCharFormat& f, const QFont& base)
{
    QStringList parts;
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    // Only the first family is named; with none set, the base font's family is used.
    parts << QStringLiteral("font=%1").arg(families.isEmpty() ? base.family() : families.first());
    parts << QStringLiteral("size=%1").arg(formatPoints(f, base));
    if (f.hasProperty(CharsetProperty))
        parts << QStringLiteral("charset=%1").arg(f.intProperty(CharsetProperty));
    // Any weight from DemiBold up counts as bold.
    if (f.fontWeight() >= QFont::DemiBold)
        parts << QStringLiteral("bold");
    if (f.fontItalic())
        parts << QStringLiteral("italic");
    if (f.fontUnderline())
        parts << QStringLiteral("underline");
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << QStringLiteral("sub");
    // An offset of 0, or none at all, is left out.
    if (const int offset = f.intProperty(OffsetProperty))
        parts << QStringLiteral("offset=%1").arg(offset);
    // Colours are listed only when the format itself sets a brush with a style; a colour the
    // format leaves unset shows nothing.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        parts << QStringLiteral("color=%1").arg(f.foreground().color().name());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        parts << QStringLiteral("back=%1").arg(f.background().color().name());
    // The parts are joined by spaces, for example "font=Serif size=12 bold italic".
    return parts.join(QLatin1Char(' '));
}
