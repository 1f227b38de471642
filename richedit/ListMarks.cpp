/*
 * Builds the text of list marks. listNumberText writes one number in a level's kind.
 * ListCounter::next keeps per-list counters for levels 0..8, steps the requested level and resets
 * the deeper ones. It then builds the mark from that level's format: either before, number, after,
 * or the level's text with its placeholders replaced by level numbers.
 */
#include "ListMarks.h"

#include <algorithm>
#include <utility>

QString listNumberText(int n, ListLevel::Kind kind)
{
    switch (kind) {
    case ListLevel::Bullet:
    case ListLevel::NoMark:
        return QString();
    case ListLevel::LowerLetter:
    case ListLevel::UpperLetter: {
        if (n <= 0)
            return QString::number(n);
        QString s;
        // Letters count like base 26 without a zero digit: for 28, (27 % 26) gives 'b', then k
        // becomes 1 and gives 'a', so "ab".
        for (int k = n; k > 0; k = (k - 1) / 26)
            s.prepend(QChar(char16_t((kind == ListLevel::UpperLetter ? 'A' : 'a') + (k - 1) % 26)));
        return s;
    }
    case ListLevel::LowerRoman:
    case ListLevel::UpperRoman: {
        if (n <= 0)
            return QString::number(n);
        static const std::pair<int, const char*> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        QString s;
        // Numbers above 3999 are written as 3999.
        int k = std::min(n, 3999);
        for (const auto& [value, text] : numerals)
            for (; k >= value; k -= value)
                s += QLatin1String(text);
        return kind == ListLevel::UpperRoman ? s.toUpper() : s;
    }
    case ListLevel::Decimal:
        break;
    }
    return QString::number(n);
}

QString ListCounter::next(int32_t list, int level, const std::array<ListLevel, 9>& levels)
{
    level = std::clamp(level, 0, 8);
    Count& count = m_lists[list];
    // An item at this level restarts every deeper level, so each sublist under it counts again
    // from its start.
    for (int k = level + 1; k < 9; ++k)
        count.started[size_t(k)] = false;
    const ListLevel& format = levels[size_t(level)];
    if (count.started[size_t(level)])
        ++count.numbers[size_t(level)];
    else
        count.numbers[size_t(level)] = format.start;
    count.started[size_t(level)] = true;
    // A level that has not started yet shows its start number.
    const auto number = [&](int k) {
        const ListLevel& f = levels[size_t(k)];
        return listNumberText(count.started[size_t(k)] ? count.numbers[size_t(k)] : f.start, f.kind);
    };
    switch (format.kind) {
    case ListLevel::Bullet:
        return format.bullet;
    case ListLevel::NoMark:
        return QString();
    default:
        break;
    }
    if (format.text.isEmpty())
        return format.before + number(level) + format.after;
    QString mark;
    for (QChar c : format.text)
        mark += c.unicode() < 9 ? number(c.unicode()) : QString(c);
    return mark;
}
