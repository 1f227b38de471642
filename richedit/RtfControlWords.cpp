#include "RtfControlWords.h"

#include <algorithm>
#include <array>

namespace Rtf {
namespace {

// One row of the table: the control word's name as it is written, without its backslash or numeric
// parameter, and the entry returned for it. The name views a string literal, so the table needs no
// storage of its own.
struct Entry
{
    std::string_view name;
    ControlWord word;
};

// The entry of a word that acts without a parameter; the character field only matters for
// Kind::Character and stays 0 here and in the other helpers but character().
constexpr ControlWord flag(Word w)
{
    return {w, Kind::Flag, 0};
}
// A character property that the parameter switches: on without a parameter, off with 0, as \b and
// \b0 do.
constexpr ControlWord toggle(Word w)
{
    return {w, Kind::Toggle, 0};
}
// A word whose numeric parameter the reader takes, such as the 24 of \fs24 or the 2 of \cf2.
constexpr ControlWord value(Word w)
{
    return {w, Kind::Value, 0};
}
// A group the reader parses itself, such as the font table, colour table or a footnote.
constexpr ControlWord destination(Word w)
{
    return {w, Kind::Destination, 0};
}
// Differs from an unknown word only in its Kind: both have Word::Unknown, and Kind::Skip is what
// tells the reader to drop the content of the group rather than just ignore the word.
constexpr ControlWord skip()
{
    return {Word::Unknown, Kind::Skip, 0};
}
// A word that stands for one UTF-16 character, such as \emdash for U+2014. Its Word stays Unknown,
// so the reader goes by the kind and the character alone.
constexpr ControlWord character(char16_t c)
{
    return {Word::Unknown, Kind::Character, c};
}

// Sorted by name for the binary search below.
constexpr Entry table[] = {
    {"ab", toggle(Word::AssocBold)},
    {"af", value(Word::AssocFont)},
    {"afs", value(Word::AssocFontSize)},
    {"ai", toggle(Word::AssocItalic)},
    {"annotation", skip()},
    {"ansi", flag(Word::Ansi)},
    {"ansicpg", value(Word::AnsiCpg)},
    {"atnauthor", skip()},
    {"atndate", skip()},
    {"atnid", skip()},
    {"author", skip()},
    {"b", toggle(Word::Bold)},
    {"bin", value(Word::Bin)},
    {"bkmkend", skip()},
    {"bkmkstart", skip()},
    {"blue", value(Word::Blue)},
    {"bullet", character(0x2022)},
    {"buptim", skip()},
    {"cb", value(Word::BackColor)},
    {"cell", flag(Word::Cell)},
    {"cellx", value(Word::CellX)},
    {"cf", value(Word::ForeColor)},
    {"chcbpat", value(Word::BackColor)},
    {"chftn", flag(Word::FootnoteMark)},
    {"colortbl", destination(Word::ColorTable)},
    {"comment", skip()},
    {"company", skip()},
    {"cpg", value(Word::FontCodePage)},
    {"creatim", skip()},
    {"cs", value(Word::CharStyle)},
    {"datastore", skip()},
    {"dbch", flag(Word::DoubleByteChars)},
    {"deff", value(Word::Deff)},
    {"deftab", value(Word::DefaultTab)},
    {"dn", value(Word::Down)},
    {"doccomm", skip()},
    {"ds", value(Word::OtherStyle)},
    {"emdash", character(0x2014)},
    {"emspace", character(0x2003)},
    {"endash", character(0x2013)},
    {"enspace", character(0x2002)},
    {"f", value(Word::Font)},
    {"fcharset", value(Word::FontCharset)},
    {"fi", value(Word::FirstIndent)},
    {"fldinst", skip()},
    {"fldrslt", destination(Word::FieldResult)},
    {"fonttbl", destination(Word::FontTable)},
    {"footer", skip()},
    {"footerf", skip()},
    {"footerl", skip()},
    {"footerr", skip()},
    {"footnote", destination(Word::Footnote)},
    {"fs", value(Word::FontSize)},
    {"ftnalt", flag(Word::Endnote)},
    {"ftncn", skip()},
    {"ftnsep", skip()},
    {"ftnsepc", skip()},
    {"green", value(Word::Green)},
    {"header", skip()},
    {"headerf", skip()},
    {"headerl", skip()},
    {"headerr", skip()},
    {"hich", flag(Word::HighChars)},
    {"highlight", value(Word::Highlight)},
    {"i", toggle(Word::Italic)},
    {"ilvl", value(Word::ListLevelNumber)},
    {"info", skip()},
    {"intbl", flag(Word::InTable)},
    {"keywords", skip()},
    {"latentstyles", skip()},
    {"ldblquote", character(0x201C)},
    {"levelfollow", value(Word::LevelFollow)},
    {"levelnfc", value(Word::LevelFormat)},
    {"levelnfcn", value(Word::LevelFormat)},
    {"levelnumbers", skip()},
    {"levelstartat", value(Word::LevelStart)},
    {"leveltext", destination(Word::LevelText)},
    {"lfolevel", destination(Word::ListOverrideLevel)},
    {"li", value(Word::LeftIndent)},
    {"line", flag(Word::Line)},
    {"list", destination(Word::ListDefinition)},
    {"listid", value(Word::ListId)},
    {"listlevel", destination(Word::ListLevelDefinition)},
    {"listname", skip()},
    {"listoverride", destination(Word::ListOverride)},
    {"listoverridestartat", flag(Word::ListOverrideStart)},
    {"listoverridetable", destination(Word::ListOverrideTable)},
    {"listpicture", skip()},
    {"listtable", destination(Word::ListTable)},
    {"listtext", flag(Word::ListText)},
    {"loch", flag(Word::LowChars)},
    {"lquote", character(0x2018)},
    {"ls", value(Word::ListNumberOverride)},
    {"ltrch", flag(Word::LtrChars)},
    {"ltrmark", character(0x200E)},
    {"mac", flag(Word::Mac)},
    {"nestcell", flag(Word::NestCell)},
    {"nestrow", flag(Word::NestRow)},
    {"nesttableprops", destination(Word::NestTableProps)},
    {"nonesttables", skip()},
    {"nonshppict", skip()},
    {"nosupersub", flag(Word::NoSuperSub)},
    {"objclass", skip()},
    {"objdata", skip()},
    {"objname", skip()},
    {"operator", skip()},
    {"page", flag(Word::Par)},
    {"par", flag(Word::Par)},
    {"pard", flag(Word::Pard)},
    {"pc", flag(Word::Pc)},
    {"pca", flag(Word::Pca)},
    {"pict", skip()},
    {"plain", flag(Word::Plain)},
    {"pn", destination(Word::ListNumber)},
    {"pndec", flag(Word::PnDecimal)},
    {"pnf", value(Word::PnFont)},
    {"pnlcltr", flag(Word::PnLowerLetter)},
    {"pnlcrm", flag(Word::PnLowerRoman)},
    {"pnlvl", value(Word::PnLevel)},
    {"pnlvlblt", flag(Word::PnBullet)},
    {"pnlvlbody", flag(Word::PnBody)},
    {"pnlvlcont", flag(Word::PnContinue)},
    {"pnstart", value(Word::PnStart)},
    {"pntext", flag(Word::ListText)},
    {"pntxta", destination(Word::PnTextAfter)},
    {"pntxtb", destination(Word::PnTextBefore)},
    {"pnucltr", flag(Word::PnUpperLetter)},
    {"pnucrm", flag(Word::PnUpperRoman)},
    {"printim", skip()},
    {"qc", flag(Word::AlignCenter)},
    {"qj", flag(Word::AlignJustify)},
    {"ql", flag(Word::AlignLeft)},
    {"qmspace", character(0x2005)},
    {"qr", flag(Word::AlignRight)},
    {"rdblquote", character(0x201D)},
    {"red", value(Word::Red)},
    {"revtbl", skip()},
    {"revtim", skip()},
    {"ri", value(Word::RightIndent)},
    {"row", flag(Word::Row)},
    {"rquote", character(0x2019)},
    {"rsidtbl", skip()},
    {"rtf", value(Word::Rtf)},
    {"rtlch", flag(Word::RtlChars)},
    {"rtlmark", character(0x200F)},
    {"rxe", skip()},
    {"s", value(Word::Style)},
    {"sect", flag(Word::Par)},
    {"shpinst", skip()},
    {"strike", toggle(Word::Strike)},
    {"striked", toggle(Word::Strike)},
    {"stylesheet", destination(Word::StyleSheet)},
    {"sub", flag(Word::Sub)},
    {"subject", skip()},
    {"super", flag(Word::Super)},
    {"tab", flag(Word::Tab)},
    {"tb", value(Word::BarTab)},
    {"tc", skip()},
    {"template", skip()},
    {"themedata", skip()},
    {"title", skip()},
    {"tldot", flag(Word::TabLeaderDots)},
    {"tleq", flag(Word::TabLeaderEquals)},
    {"tlhyph", flag(Word::TabLeaderHyphens)},
    {"tlmdot", flag(Word::TabLeaderDots)},
    {"tlth", flag(Word::TabLeaderThick)},
    {"tlul", flag(Word::TabLeaderUnderline)},
    {"tqc", flag(Word::TabCenter)},
    {"tqdec", flag(Word::TabDecimal)},
    {"tqr", flag(Word::TabRight)},
    {"trowd", flag(Word::RowDefaults)},
    {"ts", value(Word::OtherStyle)},
    {"tx", value(Word::TabPosition)},
    {"txe", skip()},
    {"u", value(Word::Unicode)},
    {"uc", value(Word::UnicodeSkip)},
    {"ud", destination(Word::Ud)},
    {"ul", toggle(Word::Underline)},
    {"uld", toggle(Word::Underline)},
    {"uldash", toggle(Word::Underline)},
    {"uldashd", toggle(Word::Underline)},
    {"uldashdd", toggle(Word::Underline)},
    {"uldb", toggle(Word::Underline)},
    {"ulhwave", toggle(Word::Underline)},
    {"ulldash", toggle(Word::Underline)},
    {"ulnone", flag(Word::UnderlineNone)},
    {"ulth", toggle(Word::Underline)},
    {"ulthd", toggle(Word::Underline)},
    {"ulthdash", toggle(Word::Underline)},
    {"ulw", toggle(Word::Underline)},
    {"ulwave", toggle(Word::Underline)},
    {"up", value(Word::Up)},
    {"upr", destination(Word::Upr)},
    {"v", toggle(Word::Hidden)},
    {"xe", skip()},
    {"xmlnstbl", skip()},
    {"zwbo", character(0x200B)},
    {"zwj", character(0x200D)},
    {"zwnj", character(0x200C)},
};

// Checks that every name is strictly less than the next one, which the binary search in lookUp
// relies on. Strict order also rules out a name appearing twice, since two equal names are not
// less than each other.
constexpr bool isSorted()
{
    // Comparing neighbours is enough, as strict order is transitive. string_view compares bytes,
    // so a prefix sorts before the longer names that start with it: "listoverride" <
    // "listoverridestartat" < "listoverridetable".
    for (size_t i = 1; i < std::size(table); ++i)
        if (!(table[i - 1].name < table[i].name))
            return false;
    return true;
}
// Runs while compiling, so an entry put out of place fails the build instead of making lookUp miss
// words at run time.
static_assert(isSorted(), "control word table must be sorted");

} // namespace

// Finds a name by binary search over the sorted table. The name must come without its backslash
// and parameter: "fs" is found, but "fs24" is not. Case matters, so "B" matches nothing.
ControlWord lookUp(std::string_view name)
{
    // lower_bound gives the first entry whose name is not less than the searched one; the
    // comparator takes the entry first and the name second, the order lower_bound passes them in.
    const auto it = std::lower_bound(std::begin(table), std::end(table), name,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
    // A prefix of a known word lands on that word and fails the equality test: "pnlv" lands on
    // "pnlvl" and gives Unknown. A name sorting after "zwnj" gives the end iterator, which must
    // not be read.
    if (it != std::end(table) && it->name == name)
        return it->word;
    // The default ControlWord: Word::Unknown, Kind::Flag, character 0.
    return {};
}

} // namespace Rtf
