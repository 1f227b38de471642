#pragma once

#include <string_view>

// What the reader does with a control word: one table, looked up by name.
namespace Rtf {

enum class Kind {
    Flag,        // acts without a parameter; a parameter is ignored
    Toggle,      // switches a character property on, or off with parameter 0
    Value,       // takes its parameter (a default when it has none)
    Destination, // starts a destination the reader understands
    Skip,        // starts a destination whose content is dropped
    Character,   // stands for one character
};

enum class Word {
    Unknown,
    // document and tables
    Rtf,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    FontTable,
    ColorTable,
    Font,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    // characters
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    FontSize,
    ForeColor,
    BackColor,
    Highlight,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Down,
    Hidden,
    // associated formats of right-to-left and double-byte text
    RtlChars,
    LtrChars,
    DoubleByteChars,
    LowChars,
    HighChars,
    AssocFont,
    AssocFontSize,
    AssocBold,
    AssocItalic,
    // paragraphs
    Pard,
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    Par,
    Line,
    Tab,
    Cell,
    Row,
    // Unicode and data
    Unicode,
    UnicodeSkip,
    Upr,
    Ud,
    Bin,
    FieldResult,
    // footnotes, lists, styles, tables
    Footnote,
    FootnoteMark,
    Endnote,
    ListText,
    ListNumber,
    PnBullet,
    PnBody,
    PnLevel,
    PnContinue,
    PnDecimal,
    PnUpperRoman,
    PnLowerRoman,
    PnUpperLetter,
    PnLowerLetter,
    PnStart,
    PnFont,
    PnTextBefore,
    PnTextAfter,
    StyleSheet,
    Style,
    CharStyle,
    OtherStyle,
    RowDefaults,
    CellX,
    InTable,
    NestCell,
    NestRow,
    NestTableProps,
    // tab stops
    DefaultTab,
    TabPosition,
    BarTab,
    TabRight,
    TabCenter,
    TabDecimal,
    TabLeaderDots,
    TabLeaderHyphens,
    TabLeaderUnderline,
    TabLeaderThick,
    TabLeaderEquals,
    // list tables and list items
    ListTable,
    ListDefinition,
    ListId,
    ListLevelDefinition,
    LevelFormat,
    LevelStart,
    LevelFollow,
    LevelText,
    ListOverrideTable,
    ListOverride,
    ListOverrideLevel,
    ListOverrideStart,
    ListNumberOverride,
    ListLevelNumber,
};

struct ControlWord
{
    Word word = Word::Unknown;
    Kind kind = Kind::Flag;
    char16_t character = 0; // Kind::Character
};

// The entry of a control word; Word::Unknown for one the reader does not know.
ControlWord lookUp(std::string_view name);

} // namespace Rtf
