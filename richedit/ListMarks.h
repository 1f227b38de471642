#pragma once

#include "ListFormat.h"

#include <array>
#include <unordered_map>

// A number as a list level shows it: 3, iii, III, c, C.
QString listNumberText(int number, ListLevel::Kind kind);

// The marks of the items of lists, counted as word processors count them: an item counts on from the
// item of its level before it, a sublist starts again under each item above it, and a level's first
// item starts at the level's start.
class ListCounter
{
public:
    // The next item of list (its levels' formats in levels, indexed by level) at level: its mark's text,
    // without what follows the mark.
    QString next(int32_t list, int level, const std::array<ListLevel, 9>& levels);
    // A list counted anew from here on.
    void restart(int32_t list) { m_lists.erase(list); }

private:
    struct Count
    {
        std::array<int32_t, 9> numbers{};
        std::array<bool, 9> started{};
    };
    std::unordered_map<int32_t, Count> m_lists;
};
