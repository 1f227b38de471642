#pragma once

#include <QMetaType>
#include <QString>
#include <QTextFormat>

#include <cstdint>

// Lists are paragraphs with a mark of their own: the mark ("•", "1.", "a)") and the tab after it are
// characters at the paragraph's start that carry ListMarkProperty, so they are shown, selected and
// printed as text and the hanging indent lines the text up. The paragraph carries ListProperty: which
// list and level it belongs to and how that level numbers, enough to write the list back as a list.

struct ListLevel
{
    enum Kind : uint8_t { Bullet, Decimal, LowerRoman, UpperRoman, LowerLetter, UpperLetter, NoMark };
    Kind kind = Bullet;
    QString bullet;        // the bullet character (Kind Bullet)
    QString before, after; // text around the number ("", ".")
    int32_t start = 1;
    QString font;          // the mark's font, when it has its own (Symbol)
    // The mark of a level that shows the numbers of other levels too ("1.2."): its text with the
    // characters U+0000..U+0008 standing for the numbers of levels 0..8, as documents give it. When
    // empty, the mark is before, this level's number and after.
    QString text;
    enum Follow : uint8_t { Tab, Space, Nothing };
    Follow follow = Tab; // what stands between the mark and the text
    bool operator==(const ListLevel&) const = default;
};

struct ListItem
{
    int32_t list = 0;  // the list's number (\ls); 0: a legacy list (\pn)
    int32_t level = 0; // 0..8 (\ilvl)
    ListLevel format;  // how this level is marked
    bool operator==(const ListItem&) const = default;
};
Q_DECLARE_METATYPE(ListItem)

constexpr int ListProperty = QTextFormat::UserProperty + 0x130;     // ListItem, on the block format
constexpr int ListMarkProperty = QTextFormat::UserProperty + 0x131; // bool, on the mark's characters
