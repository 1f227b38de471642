/*
 * Converts a paragraph's tab stops between the twip-based TabStop list and a Qt block format, and
 * turns the stored stops into what layout and painting use. setTabStops writes Qt tab positions
 * plus two string properties, one for leaders and one for bar tabs, and tabStops reads all three
 * back. layoutTabs builds the list a paragraph is laid out with, counted from its first line.
 * drawTabLeaders later matches each laid-out tab back to a stored stop to find its leader. The
 * leader string pairs with the stored tab positions by index, so every writer and reader keeps
 * that order.
 */
#include "TabStops.h"

#include <QStringList>

#include "RichEditFormat.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Each leader's character sits at its TabStop::Leader value, so setTabStops can write
// leaderChars[leader] and leaderOf can invert it.
constexpr char leaderChars[] = " .-_t=";

TabStop::Leader leaderOf(QChar c)
{
    // Stops one short of the size, which counts the terminating null; the space at index 0 and any
    // unknown character give NoLeader.
    for (int i = 1; i < int(sizeof leaderChars) - 1; ++i)
        if (c == QLatin1Char(leaderChars[i]))
            return TabStop::Leader(i);
    return TabStop::NoLeader;
}

// Positions as a text of numbers (Qt compares an empty QList property with memcmp on null).
QString numbersText(const QList<int>& numbers)
{
    // For example {1440, 2880} becomes "1440 2880", which tabStops splits back on spaces.
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(' '));
}

} // namespace

void setTabStops(QTextBlockFormat& format, const QList<TabStop>& stops)
{
    // A stable sort keeps stops at the same position in their given order, so the first of them is
    // the one kept below.
    QList<TabStop> sorted = stops;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
    QList<QTextOption::Tab> tabs;
    QString leaders;
    QList<int> bars;
    bool anyLeader = false;
    for (const TabStop& stop : sorted) {
        // Bar tabs get no Qt tab position, so they never shift the index that pairs leaders with
        // tabs.
        if (stop.kind == TabStop::Bar) {
            bars.append(stop.position);
            continue;
        }
        // Compares in twips after the round trip through pixels, so a second stop that maps back
        // to the same position is dropped with its leader.
        if (!tabs.isEmpty() && std::lround(tabs.last().position * TwipsPerPixel) == stop.position)
            continue; // one stop a place
        QTextOption::Tab tab;
        tab.position = stop.position / TwipsPerPixel;
        tab.type = stop.kind == TabStop::Right     ? QTextOption::RightTab
                   : stop.kind == TabStop::Center  ? QTextOption::CenterTab
                   : stop.kind == TabStop::Decimal ? QTextOption::DelimiterTab
                                                   : QTextOption::LeftTab;
        // Only a placeholder; layoutTabs picks the comma or the full stop from the paragraph's
        // text.
        if (stop.kind == TabStop::Decimal)
            tab.delimiter = QLatin1Char(',');
        tabs.append(tab);
        // One leader character per kept tab, in the same order, so index i of the string belongs
        // to tab position i.
        leaders.append(QLatin1Char(leaderChars[stop.leader]));
        anyLeader |= stop.leader != TabStop::NoLeader;
    }
    // Empty lists clear the properties rather than storing empty values, so a paragraph without
    // stops has the same format as one never given any.
    if (tabs.isEmpty())
        format.clearProperty(QTextFormat::TabPositions);
    else
        format.setTabPositions(tabs);
    if (anyLeader)
        format.setProperty(TabLeadersProperty, leaders);
    else
        format.clearProperty(TabLeadersProperty);
    if (bars.isEmpty())
        format.clearProperty(TabBarsProperty);
    else
        format.setProperty(TabBarsProperty, numbersText(bars));
}

QList<TabStop> tabStops(const QTextBlockFormat& format)
{
    QList<TabStop> stops;
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    const QString leaders = format.stringProperty(TabLeadersProperty);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        TabStop stop;
        stop.position = int32_t(std::lround(tabs[i].position * TwipsPerPixel));
        stop.kind = tabs[i].type == QTextOption::RightTab       ? TabStop::Right
                    : tabs[i].type == QTextOption::CenterTab    ? TabStop::Center
                    : tabs[i].type == QTextOption::DelimiterTab ? TabStop::Decimal
                                                                : TabStop::Left;
        // A missing or short leader string leaves NoLeader for the remaining stops.
        if (i < leaders.size())
            stop.leader = leaderOf(leaders[i]);
        stops.append(stop);
    }
    if (format.hasProperty(TabBarsProperty)) {
        for (const QString& n :
             format.stringProperty(TabBarsProperty).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            stops.append({n.toInt(), TabStop::Bar, TabStop::NoLeader});
    }
    return stops;
}

QList<QTextOption::Tab> layoutTabs(const QTextBlockFormat& format, const QString& text, double firstLine,
                                   double distance)
{
    QList<QTextOption::Tab> tabs = format.tabPositions();
    const qreal indent = format.leftMargin();
    // Hanging indent: leftMargin 36 with textIndent -18 adds a left stop at 36, inserted before
    // the first later stop so the list stays sorted, unless a stop is already exactly there.
    if (format.textIndent() < 0 && indent > 0) {
        const auto at = std::find_if(tabs.begin(), tabs.end(),
                                     [indent](const QTextOption::Tab& t) { return t.position >= indent; });
        if (at == tabs.end() || at->position != indent)
            tabs.insert(at, QTextOption::Tab(indent, QTextOption::LeftTab));
    }
    // Default stops after the last one, enough for a line; Qt's own (from the line's start) follow.
    if (distance <= 0)
        distance = DefaultTabDistance;
    // The first default stop is the next multiple of distance strictly beyond the last stop or the
    // first line's start. For example, last 100 and distance 48 give floor(2.08)+1 = 3, so the
    // stops fall at 144, 192 and so on.
    const double last = std::max(tabs.isEmpty() ? 0.0 : tabs.last().position, firstLine);
    const double first = (std::floor(last / distance) + 1) * distance;
    for (int k = 0; k < 64; ++k)
        tabs.append(QTextOption::Tab(first + k * distance, QTextOption::LeftTab));
    // One choice for the whole paragraph: any comma in text makes every decimal stop align on
    // commas.
    const QChar delimiter = text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
    QList<QTextOption::Tab> shifted;
    for (QTextOption::Tab& tab : tabs) {
        if (tab.type == QTextOption::DelimiterTab)
            tab.delimiter = delimiter;
        // Stops at or left of the first line's start are dropped; with firstLine 18, a stop at 36
        // becomes 18 and one at 12 is gone.
        tab.position -= firstLine;
        if (tab.position > 0)
            shifted.append(tab);
    }
    return shifted;
}

void drawTabLeaders(QPainter* painter, const QTextBlock& block, const QTextLayout& layout, double scale)
{
    const QTextBlockFormat format = block.blockFormat();
    const QString leaders = format.stringProperty(TabLeadersProperty);
    if (leaders.trimmed().isEmpty())
        return;
    const QList<QTextOption::Tab> own = format.tabPositions();
    const QList<QTextOption::Tab> tabs = layout.textOption().tabs(); // from the first line's start
    // The first line's start in unscaled pixels, the amount layoutTabs subtracted, added back
    // below to map a laid-out stop to a stored one.
    const double firstLine = layout.lineCount() ? layout.lineAt(0).x() / scale : 0;
    const QString text = block.text();
    const QPointF origin = layout.position();
    for (qsizetype i = text.indexOf(QLatin1Char('\t')); i >= 0; i = text.indexOf(QLatin1Char('\t'), i + 1)) {
        const QTextLine line = layout.lineForTextPosition(int(i));
        if (!line.isValid())
            continue;
        const double from = line.cursorToX(int(i));
        const double to = line.cursorToX(int(i) + 1);
        if (to - from < 1)
            continue;
        // The stop the tab went to: the first beyond where it started, as Qt finds it.
        const double start = from - line.x();
        qsizetype stop = 0;
        while (stop < tabs.size() && tabs[stop].position * scale <= start + 1e-6)
            ++stop;
        if (stop >= tabs.size())
            continue;
        // Only the paragraph's own stops match, so hanging-indent and default stops never get a
        // leader.
        const auto match = std::find_if(own.cbegin(), own.cend(), [&](const QTextOption::Tab& t) {
            return std::abs(t.position - (tabs[stop].position + firstLine)) < 0.01;
        });
        const qsizetype j = match == own.cend() ? -1 : match - own.cbegin();
        // j indexes the stored stops in leader-string order, so it also picks the leader; a space
        // means none.
        if (j < 0 || j >= leaders.size() || leaders[j] == QLatin1Char(' '))
            continue;
        const char16_t kind = leaders[j].unicode();
        QFont font;
        // The leader takes the font of the fragment holding the tab character, else the default
        // QFont.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() <= block.position() + i &&
                block.position() + i < fragment.position() + fragment.length()) {
                font = fragment.charFormat().font();
                break;
            }
        }
        const QFontMetricsF metrics(font, painter->device());
        const double baseline = origin.y() + line.y() + line.ascent();
        const double left = origin.x() + from, right = origin.x() + to;
        painter->save();
        if (kind == 't') {
            // A bar twice the font's line width, at least one pixel, resting on the baseline in
            // the pen's colour.
            const double thick = std::max(1.0, metrics.lineWidth() * 2);
            painter->fillRect(QRectF(left, baseline - thick, right - left, thick), painter->pen().color());
        } else {
            const QString glyph = QString(QChar(kind));
            const double w = metrics.horizontalAdvance(glyph);
            if (w > 0) {
                painter->setFont(font);
                // Leaders line up with the stop, as word processors draw them.
                const int n = int((right - left) / w) - (kind == '.' ? 1 : 0);
                for (int k = 0; k < n; ++k)
                    painter->drawText(QPointF(right - (n - k) * w, baseline), glyph);
            }
        }
        painter->restore();
    }
}
