#pragma once

#include <QList>
#include <QTextFormat>
#include <QTextOption>

#include <cstdint>

class QPainter;
class QTextBlock;
class QTextBlockFormat;
class QTextLayout;

// Tab stops of a paragraph, as documents set them: positions in twips from the left margin, whatever
// the paragraph's indents, so that lines with different indents line up. The block format holds them
// as Qt's tab positions (pixels from the left margin); their leaders and the bar tabs, which Qt has
// no words for, are kept in properties of their own.
struct TabStop
{
    enum Kind : uint8_t { Left, Right, Center, Decimal, Bar };
    enum Leader : uint8_t { NoLeader, Dots, Hyphens, Underline, ThickLine, Equals };
    int32_t position = 0; // twips from the left margin
    Kind kind = Left;
    Leader leader = NoLeader;
    bool operator==(const TabStop&) const = default;
};

// The leader of each of the block's tab positions, one character each in their order: ' ' none,
// '.' dots, '-' hyphens, '_' underline, 't' thick line, '=' equals.
constexpr int TabLeadersProperty = QTextFormat::UserProperty + 0x132; // QString
// Bar tabs (a vertical line, no stop): their positions in twips, as a text of numbers.
constexpr int TabBarsProperty = QTextFormat::UserProperty + 0x133; // QString

// The tab stops into a block format, and back (sorted by position, bars after the rest).
void setTabStops(QTextBlockFormat& format, const QList<TabStop>& stops);
QList<TabStop> tabStops(const QTextBlockFormat& format);

// The tab positions a paragraph of format is laid out with. Qt counts them from the start of each
// line, so they are counted here from the start of the first line (firstLine pixels from the left
// margin), which holds nearly all tabs: those of later lines are off by the first line's indent. They
// are the paragraph's own stops, the stop word processors make at the left indent when the first
// line starts left of it (a hanging indent, so that the text after a list mark and its tab starts at
// the indent), and default stops every distance pixels from the margin after them. A decimal stop
// aligns at the comma when text holds one, else at the full stop.
QList<QTextOption::Tab> layoutTabs(const QTextBlockFormat& format, const QString& text, double firstLine,
                                   double distance);

// Draws the leaders of the tabs of a laid-out paragraph into the gaps the tabs leave; scale is the
// paint device's resolution against 96 dpi.
void drawTabLeaders(QPainter* painter, const QTextBlock& block, const QTextLayout& layout, double scale);

// The default distance of tab stops in documents that set none (720 twips), in pixels.
constexpr double DefaultTabDistance = 48.0;
