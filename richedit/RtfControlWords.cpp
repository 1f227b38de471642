#include "RtfControlWords.h"

#include <algorithm>
#include <array>

namespace Rtf {
namespace {

struct Entry
{
    std::string_view name;
    ControlWord word;
};

constexpr ControlWord flag(Word w)
{
    return {w, Kind::Flag, 0};
}
constexpr ControlWord toggle(Word w)
{
    return {w, Kind::Toggle, 0};
}
constexpr ControlWord value(Word w)
{
    return {w, Kind::Value, 0};
}
constexpr ControlWord destination(Word w)
{
    return {w, Kind::Destination, 0};
}
constexpr ControlWord skip()
{
    return {Word::Unknown, Kind::Skip, 0};
}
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
    {"bkmkend", destination(Word::BookmarkEnd)},
    {"bkmkstart", destination(Word::BookmarkStart)},
    {"blue", value(Word::Blue)},
    {"box", flag(Word::ParagraphBorder)},
    {"brdrb", flag(Word::ParagraphBorder)},
    {"brdrbar", flag(Word::ParagraphBorder)},
    {"brdrbtw", flag(Word::ParagraphBorder)},
    {"brdrcf", value(Word::BorderColor)},
    {"brdrdash", flag(Word::BorderDashed)},
    {"brdrdashd", flag(Word::BorderDashed)},
    {"brdrdashdd", flag(Word::BorderDashed)},
    {"brdrdashsm", flag(Word::BorderDashed)},
    {"brdrdb", flag(Word::BorderDouble)},
    {"brdrdot", flag(Word::BorderDotted)},
    {"brdrhair", flag(Word::BorderSingle)},
    {"brdrl", flag(Word::ParagraphBorder)},
    {"brdrnone", flag(Word::BorderNone)},
    {"brdrr", flag(Word::ParagraphBorder)},
    {"brdrs", flag(Word::BorderSingle)},
    {"brdrsh", flag(Word::BorderSingle)},
    {"brdrt", flag(Word::ParagraphBorder)},
    {"brdrth", flag(Word::BorderThick)},
    {"brdrtriple", flag(Word::BorderDouble)},
    {"brdrw", value(Word::BorderWidth)},
    {"bullet", character(0x2022)},
    {"buptim", skip()},
    {"cb", value(Word::BackColor)},
    {"cell", flag(Word::Cell)},
    {"cellx", value(Word::CellX)},
    {"cf", value(Word::ForeColor)},
    {"chcbpat", value(Word::BackColor)},
    {"chftn", flag(Word::FootnoteMark)},
    {"clbrdrb", flag(Word::CellBorderBottom)},
    {"clbrdrl", flag(Word::CellBorderLeft)},
    {"clbrdrr", flag(Word::CellBorderRight)},
    {"clbrdrt", flag(Word::CellBorderTop)},
    {"clcbpat", value(Word::CellBackColor)},
    {"clcfpat", value(Word::CellForeColor)},
    {"clmgf", flag(Word::CellMergeFirst)},
    {"clmrg", flag(Word::CellMerged)},
    {"clshdng", value(Word::CellShading)},
    {"clvertalb", flag(Word::CellBottom)},
    {"clvertalc", flag(Word::CellCenter)},
    {"clvertalt", flag(Word::CellTop)},
    {"clvmgf", flag(Word::CellVMergeFirst)},
    {"clvmrg", flag(Word::CellVMerged)},
    {"colortbl", destination(Word::ColorTable)},
    {"comment", skip()},
    {"company", skip()},
    {"cpg", value(Word::FontCodePage)},
    {"creatim", skip()},
    {"cs", value(Word::CharStyle)},
    {"datastore", skip()},
    {"dbch", flag(Word::DoubleByteChars)},
    {"deff", value(Word::Deff)},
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
    {"field", destination(Word::Field)},
    {"flddirty", flag(Word::FieldDirty)},
    {"fldedit", flag(Word::FieldEdit)},
    {"fldinst", destination(Word::FieldInstruction)},
    {"fldlock", flag(Word::FieldLock)},
    {"fldpriv", flag(Word::FieldPrivate)},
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
    {"info", skip()},
    {"intbl", flag(Word::InTable)},
    {"itap", value(Word::NestingDepth)},
    {"keywords", skip()},
    {"latentstyles", skip()},
    {"ldblquote", character(0x201C)},
    {"li", value(Word::LeftIndent)},
    {"line", flag(Word::Line)},
    {"listoverridetable", skip()},
    {"listtable", skip()},
    {"listtext", flag(Word::ListText)},
    {"loch", flag(Word::LowChars)},
    {"lquote", character(0x2018)},
    {"ltrch", flag(Word::LtrChars)},
    {"ltrmark", character(0x200E)},
    {"mac", flag(Word::Mac)},
    {"nestcell", flag(Word::NestCell)},
    {"nestrow", flag(Word::NestRow)},
    {"nesttableprops", destination(Word::NestTableProps)},
    {"nonesttables", skip()},
    {"nonshppict", destination(Word::NonShpPict)},
    {"nosupersub", flag(Word::NoSuperSub)},
    {"objclass", skip()},
    {"objdata", skip()},
    {"object", destination(Word::Object)},
    {"objname", skip()},
    {"operator", skip()},
    {"page", flag(Word::Par)},
    {"par", flag(Word::Par)},
    {"pard", flag(Word::Pard)},
    {"pc", flag(Word::Pc)},
    {"pca", flag(Word::Pca)},
    {"pict", destination(Word::Pict)},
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
    {"shppict", destination(Word::ShpPict)},
    {"strike", toggle(Word::Strike)},
    {"striked", toggle(Word::Strike)},
    {"stylesheet", destination(Word::StyleSheet)},
    {"sub", flag(Word::Sub)},
    {"subject", skip()},
    {"super", flag(Word::Super)},
    {"tab", flag(Word::Tab)},
    {"tc", skip()},
    {"template", skip()},
    {"themedata", skip()},
    {"title", skip()},
    {"trbrdrb", flag(Word::RowBorderBottom)},
    {"trbrdrh", flag(Word::RowBorderInsideH)},
    {"trbrdrl", flag(Word::RowBorderLeft)},
    {"trbrdrr", flag(Word::RowBorderRight)},
    {"trbrdrt", flag(Word::RowBorderTop)},
    {"trbrdrv", flag(Word::RowBorderInsideV)},
    {"trgaph", value(Word::RowGap)},
    {"trhdr", flag(Word::RowHeader)},
    {"trleft", value(Word::RowLeft)},
    {"trowd", flag(Word::RowDefaults)},
    {"trpaddb", value(Word::RowPadBottom)},
    {"trpaddfb", value(Word::RowPadUnitBottom)},
    {"trpaddfl", value(Word::RowPadUnitLeft)},
    {"trpaddfr", value(Word::RowPadUnitRight)},
    {"trpaddft", value(Word::RowPadUnitTop)},
    {"trpaddl", value(Word::RowPadLeft)},
    {"trpaddr", value(Word::RowPadRight)},
    {"trpaddt", value(Word::RowPadTop)},
    {"trqc", flag(Word::RowAlignCenter)},
    {"trql", flag(Word::RowAlignLeft)},
    {"trqr", flag(Word::RowAlignRight)},
    {"trrh", value(Word::RowHeight)},
    {"ts", value(Word::OtherStyle)},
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

constexpr bool isSorted()
{
    for (size_t i = 1; i < std::size(table); ++i)
        if (!(table[i - 1].name < table[i].name))
            return false;
    return true;
}
static_assert(isSorted(), "control word table must be sorted");

} // namespace

ControlWord lookUp(std::string_view name)
{
    const auto it = std::lower_bound(std::begin(table), std::end(table), name,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
    if (it != std::end(table) && it->name == name)
        return it->word;
    return {};
}

} // namespace Rtf
