#pragma once

#include <QTextFormat>

// Character formats of the control: the Windows character set of a run (an int, 0..255) is kept in
// this QTextCharFormat property; a run without it has the default character set. The automatic colour
// is a format without a foreground brush.
constexpr int CharsetProperty = QTextFormat::UserProperty + 0x100;

// Raised (positive) or lowered text, in half points: the character offset of a run.
constexpr int OffsetProperty = QTextFormat::UserProperty + 0x101;

// A run shown with the Unicode equivalent of a Symbol or Wingdings character keeps that character
// (U+F020..U+F0FF) in this property; the writer writes it back in place of its equivalent.
constexpr int SymbolCharProperty = QTextFormat::UserProperty + 0x102;

// What a note keeps of a document without showing it: hidden text (\v) and footnotes, as a piece of
// RTF that the writer puts back in place. On a QTextCharFormat it stands before the first character
// that carries it; on a QTextBlockFormat before the paragraph's end. Each piece has an id of its own
// (newKeptId), so that a format copied to typed text or to a new paragraph writes it only once.
constexpr int KeptRtfProperty = QTextFormat::UserProperty + 0x103; // QString, ASCII RTF
constexpr int KeptIdProperty = QTextFormat::UserProperty + 0x104;  // int
int newKeptId();

// Table cells are paragraphs (TableFormat.h): a cell's last paragraph says that it ends the cell
// (CellEnd) or the cell and its row (RowEnd), at its own depth.
constexpr int CellEndProperty = QTextFormat::UserProperty + 0x106; // int
enum CellEnd { NoCellEnd = 0, CellEnds = 1, RowEnds = 2 };

// Property numbers from here on: pictures UserProperty + 0x110..0x117, fields and links 0x118..0x11f,
// tables 0x120..0x12f (TableFormat.h), lists and tab stops 0x130..0x13f (ListFormat.h).

// Face names are cut to this many characters, as the Windows font structures hold them.
constexpr int MaxFaceNameLength = 31;

// Indents are kept in document pixels at 96 dpi; RTF counts twips.
constexpr double TwipsPerPixel = 15.0;

// Pixel sizes are taken at the screen resolution the notes were made for.
constexpr double ScreenDpi = 96.0;

class QFont;
class QString;
class QTextCharFormat;

// The size of a font in points. A font set by pixel size has the size that a font dialog shows for
// it: whole points at ScreenDpi, rounded (11 pixels are 8 points).
double fontPoints(const QFont& font);
double pixelsToPoints(double pixels);

// The size of a format in points: its point or pixel size, else the base font's size.
double formatPoints(const QTextCharFormat& format, const QFont& base);

// The Unicode character that a Symbol or Wingdings character (U+F020..U+F0FF, or its ASCII byte)
// shows, or 0 when there is none; family is the face name of the run.
char16_t symbolToUnicode(const QString& family, char16_t ch);
// Whether a face draws its own glyphs for byte values instead of Unicode characters.
bool isSymbolFace(const QString& family);

// Characters of right-to-left and other complex scripts, and of double-byte (East Asian) scripts,
// which RTF gives formats of their own.
constexpr bool isComplexScript(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0EFF) ||
           (c >= 0x1780 && c <= 0x17FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
constexpr bool isEastAsian(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// The effective character attributes of a format as one readable, comparable line, for example
// "font=Arial size=12 charset=0 bold color=#ff0000"; what the format leaves open comes from base.
QString describeCharFormat(const QTextCharFormat& format, const QFont& base);
