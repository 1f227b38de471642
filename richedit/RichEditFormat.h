#pragma once

#include <QTextFormat>

// Character formats of the control: the Windows character set of a run (an int, 0..255) is kept in
// this QTextCharFormat property; a run without it has the default character set. The automatic colour
// is a format without a foreground brush.
constexpr int CharsetProperty = QTextFormat::UserProperty + 0x100;

// Face names are cut to this many characters, as the Windows font structures hold them.
constexpr int MaxFaceNameLength = 31;

// Indents are kept in document pixels at 96 dpi; RTF counts twips.
constexpr double TwipsPerPixel = 15.0;

class QFont;
class QString;
class QTextCharFormat;

// The effective character attributes of a format as one readable, comparable line, for example
// "font=Arial size=12 charset=0 bold color=#ff0000"; what the format leaves open comes from base.
QString DescribeCharFormat(const QTextCharFormat& format, const QFont& base);
