#include "RtfReader.h"

#include "CodePage.h"
#include "ListMarks.h"
#include "Picture.h"
#include "RichEditFormat.h"
#include "RtfControlWords.h"
#include "RtfDocumentBuilder.h"
#include "RtfFields.h"
#include "RtfTableWords.h"
#include "RtfTokenizer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Rtf {
namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

enum class Destination : uint8_t {
    Text,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    ListNumber,       // \pn: a legacy list's numbering
    ListBefore,       // \pntxtb
    ListAfter,        // \pntxta
    FieldInstruction, // \fldinst, and the result of a field in it
    Bookmark,         // \bkmkstart, \bkmkend: the bookmark's name
    ListTable,        // \listtable: list definitions
    ListDefinition,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride, // an entry of \listoverridetable, with its \lfolevel groups
};

struct GroupState
{
    CharState chr;
    ParaState para;
    int32_t unicodeSkip = 1;
    Destination destination = Destination::Text;
    bool upr = false;      // inside \upr, whose \ud part is read instead of the rest
    bool listText = false; // inside \listtext or \pntext: a paragraph's list mark
    bool footnote = false; // inside \footnote
    bool opensFootnote = false;
    bool opensList = false; // the \pn group
    // The group of a list definition, one of its levels, a list override or one of its levels.
    enum class ListPart : uint8_t { None, List, Level, Override, OverrideLevel } listPart = ListPart::None;
    bool styleEntry = false; // an entry of the style sheet
    // The field being read (FieldReader's index) and which part of it the group is.
    int16_t field = -1;
    enum class FieldPart : uint8_t { None, Group, Instruction, Result } fieldPart = FieldPart::None;
    bool opensField = false;
    uint8_t opensBookmark = 0; // 1 start, 2 end
    bool nestProps = false;    // inside \nesttableprops: row words define the nested row
    // Which characters \af, \afs, \ab and \ai describe: set by \rtlch, \dbch and their opposites.
    enum class Assoc : uint8_t { None, Complex, EastAsian } assoc = Assoc::None;
};

int32_t clampParam(int32_t value, int32_t low, int32_t high)
{
    return std::clamp(value, low, high);
}

constexpr int32_t maxTwips = 31680 * 4; // beyond any page

// The font size of \fs or \afs: 12 points without a parameter.
int16_t halfPoints(const RtfTokenizer::Token& t)
{
    return int16_t(t.hasParam && t.param > 0 ? std::min(t.param, 3276) : 24);
}

// The formats that \af, \afs, \ab and \ai set: those of the characters \rtlch or \dbch chose; none
// after \ltrch, \loch or \hich.
AssocState* assocFormat(GroupState& s)
{
    switch (s.assoc) {
    case GroupState::Assoc::Complex:
        return &s.chr.complex;
    case GroupState::Assoc::EastAsian:
        return &s.chr.eastAsian;
    case GroupState::Assoc::None:
        break;
    }
    return nullptr;
}

// Character formats without a parameter, in the text and in the style sheet. Returns whether the
// word is one.
bool charFlag(Word word, GroupState& s)
{
    CharState& c = s.chr;
    switch (word) {
    case Word::Plain: {
        const int32_t field = c.field; // \plain ends formats, not the field whose result this is
        c = CharState{};
        c.field = field;
        return true;
    }
    case Word::UnderlineNone:
        c.underline = false;
        return true;
    case Word::Super:
    case Word::Sub:
    case Word::NoSuperSub:
        c.vertical = word == Word::Super ? 1 : word == Word::Sub ? -1 : 0;
        return true;
    case Word::RtlChars:
        s.assoc = GroupState::Assoc::Complex;
        return true;
    case Word::DoubleByteChars:
        s.assoc = GroupState::Assoc::EastAsian;
        return true;
    case Word::LtrChars:
    case Word::LowChars:
    case Word::HighChars:
        s.assoc = GroupState::Assoc::None;
        return true;
    default:
        return false;
    }
}

// Character formats with a parameter, in the text and in the style sheet. Returns whether the word
// is one.
bool charValue(Word word, const RtfTokenizer::Token& t, GroupState& s)
{
    CharState& c = s.chr;
    AssocState* assoc = assocFormat(s);
    switch (word) {
    case Word::FontSize:
        c.halfPoints = halfPoints(t);
        return true;
    case Word::Font:
        c.font = t.param;
        return true;
    case Word::ForeColor:
        c.fore = t.param;
        return true;
    case Word::BackColor:
    case Word::Highlight:
        c.back = t.param;
        return true;
    case Word::Up:
    case Word::Down: {
        const int16_t up = int16_t(clampParam(t.hasParam ? t.param : 6, -1000, 1000));
        c.offset = word == Word::Up ? up : int16_t(-up);
        return true;
    }
    case Word::AssocFont:
        if (assoc)
            assoc->font = t.param;
        return true;
    case Word::AssocFontSize:
        if (assoc)
            assoc->halfPoints = halfPoints(t);
        return true;
    default:
        return false;
    }
}

// Formats of a style, put over the current ones where the style sets them.
void overlay(CharState& c, const CharState& style)
{
    const CharState none;
    if (style.font != none.font)
        c.font = style.font;
    if (style.fore != none.fore)
        c.fore = style.fore;
    if (style.back != none.back)
        c.back = style.back;
    if (style.halfPoints != none.halfPoints)
        c.halfPoints = style.halfPoints;
    c.bold |= style.bold;
    c.italic |= style.italic;
    c.underline |= style.underline;
    c.strike |= style.strike;
    c.hidden |= style.hidden;
    if (style.vertical)
        c.vertical = style.vertical;
    if (style.offset)
        c.offset = style.offset;
}

void overlay(ParaState& p, const ParaState& style)
{
    const ParaState none;
    if (style.leftIndent != none.leftIndent)
        p.leftIndent = style.leftIndent;
    if (style.rightIndent != none.rightIndent)
        p.rightIndent = style.rightIndent;
    if (style.firstIndent != none.firstIndent)
        p.firstIndent = style.firstIndent;
    if (style.alignment != none.alignment)
        p.alignment = style.alignment;
    if (!style.tabs.isEmpty())
        p.tabs = style.tabs;
    if (style.listOverride) {
        p.listOverride = style.listOverride;
        p.listLevel = style.listLevel;
    }
}

struct Style
{
    CharState chr;
    ParaState para;
};

// A legacy list's numbering (\pn), as its last definition gave it.
struct ListNumbering
{
    int8_t kind = NoList;
    char style = 'd'; // d decimal, R/r Roman, A/a letters
    int32_t font = -1;
    int32_t start = 1;
    std::string before, after;
};

// The numbering style a \pn word names: d decimal, R/r Roman, A/a letters.
char listStyle(Word word)
{
    switch (word) {
    case Word::PnUpperRoman:
        return 'R';
    case Word::PnLowerRoman:
        return 'r';
    case Word::PnUpperLetter:
        return 'A';
    case Word::PnLowerLetter:
        return 'a';
    default:
        return 'd';
    }
}

// The kind of number a legacy list's style letter (listStyle) stands for.
ListLevel::Kind legacyKind(char style)
{
    return style == 'R'   ? ListLevel::UpperRoman
           : style == 'r' ? ListLevel::LowerRoman
           : style == 'A' ? ListLevel::UpperLetter
           : style == 'a' ? ListLevel::LowerLetter
                          : ListLevel::Decimal;
}

ListLevel decimalLevel()
{
    ListLevel level;
    level.kind = ListLevel::Decimal;
    level.after = QStringLiteral(".");
    return level;
}

// A level of a list definition (\listlevel) as read.
struct LevelDefinition
{
    ListLevel level = decimalLevel();
    int32_t leftIndent = 0, firstIndent = 0; // twips
    bool indents = false;                    // \li or \fi given
    int32_t font = -1;                       // the mark's font (\f), when it is drawn in it
};
using ListDefinition = std::array<LevelDefinition, 9>;

// An entry of the list override table: the list an \ls number names, and the levels it restarts.
struct ListOverrideEntry
{
    int32_t listId = 0;
    std::array<int32_t, 9> start{-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

class Reader
{
public:
    Reader(std::string_view rtf, QTextDocument& doc)
        : m_rtf(rtf), m_tokens(rtf), m_builder(doc, m_tables), m_doc(doc)
    {
    }
    void Run();

private:
    void controlWord(const RtfTokenizer::Token& t);
    void controlSymbol(const RtfTokenizer::Token& t);
    void text(std::string_view bytes);
    void fontTableText(std::string_view bytes);
    void colorTableText(std::string_view bytes);
    void endFontEntry();
    void endStyleEntry();
    void appendBytes(std::string_view bytes);
    void appendChar(char16_t ch);
    CharState shownFormat();
    void listMark();
    void listItemMark(const ParaState& para);
    ListDefinition listDefinition(int32_t listOverride) const;
    bool tableListItem(const ParaState& para) const;
    ParaState endingParagraph();
    void endParagraph(CellEnd end = NoCellEnd, int cellDepth = 0);
    void groupOpen();
    void groupClose();
    // Control words, by kind; the functions after each kind's are its parts.
    bool skippedWord(const ControlWord& cw, bool star);
    void flagWord(Word word);
    bool characterSetWord(Word word);
    void textFlag(Word word, GroupState& s);
    void endRow(const GroupState& s, int depth);
    int nestedDepth();
    int rowDepth(const GroupState& s) { return s.nestProps ? nestedDepth() : 1; }
    void toggleWord(Word word, bool on);
    void valueWord(Word word, const RtfTokenizer::Token& t);
    bool documentValue(Word word, int32_t param);
    void textValue(Word word, int32_t param, GroupState& s);
    void fontTableValue(Word word, int32_t param);
    void colorTableValue(Word word, int32_t param);
    bool styleEntryValue(Word word, int32_t param);
    void listWord(Word word, int32_t param);
    void listTableValue(Word word, int32_t param, GroupState& s);
    void levelText(std::string_view bytes);
    void endListPart(GroupState::ListPart part);
    bool listTableDestination(Word word, GroupState& s);
    void destinationWord(Word word);
    void listMarkText(Word word, GroupState& s);
    bool fieldDestination(Word word, GroupState& s);
    void fieldFlag(Word word, GroupState& s);
    void textDestination(Word word, GroupState& s);
    bool paragraphFlag(Word word, GroupState& s);
    bool paragraphValue(Word word, int32_t param, GroupState& s);
    void keepParagraph(const GroupState& s);
    void picture(Word word, bool star);
    int codePage();
    int codePageOf(int32_t font);

    GroupState& state() { return m_stack.back(); }

    std::string_view m_rtf;
    RtfTokenizer m_tokens;
    size_t m_groupOpen = 0; // where the group opened last starts
    Tables m_tables;
    DocumentBuilder m_builder;
    std::vector<GroupState> m_stack;
    int32_t m_skipCount = 0; // characters still to skip after \u
    bool m_star = false;     // \* seen first in a group: the next control word starts an optional destination
    bool m_groupStart = false; // no token yet in the group just opened
    bool m_starOpens = false;  // the current token is the first in its group
    // Font table entry being read.
    int32_t m_fontId = 0;
    std::string m_fontName;
    // Colour table entry being read.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;
    // Cache of the code page of the last font asked for.
    int32_t m_cpFont = INT32_MIN;
    int m_cpValue = 0;
    // Styles by number, and the entry of the style sheet being read.
    std::unordered_map<int32_t, Style> m_styles, m_charStyles;
    int32_t m_styleId = 0;
    enum class StyleKind : uint8_t { Paragraph, Character, Other } m_styleKind = StyleKind::Paragraph;
    // The paragraph as its last paragraph word left it: properties set in a group that closes before
    // the paragraph's end still apply to it (not to the paragraphs after it), as Word, the rich edit
    // control and LibreOffice read them.
    ParaState m_para;
    bool m_paraSet = false;
    const ParaState& paragraphFormat() { return m_paraSet ? m_para : state().para; }
    // Paragraphs, their list marks, and legacy list numbering.
    bool m_paragraphShown = false; // something shown in the paragraph being read
    bool m_hasListText = false;    // the paragraph brings its list mark as text
    bool m_markStarted = false;    // a sign of that mark was read
    ListNumbering m_list;
    int32_t m_listCounter = 0;
    bool m_lastNumbered = false;
    bool m_endnote = false;
    FieldReader m_fields{m_builder};
    QString m_bookmark;    // the name of the bookmark being read
    RowDefinitions m_rows; // the table rows being defined
    QTextDocument& m_doc;
    // Tab stops: the kind and leader of the next \tx, and the distance of the default stops.
    TabStop::Kind m_tabKind = TabStop::Left;
    TabStop::Leader m_tabLeader = TabStop::NoLeader;
    int32_t m_defaultTab = 720;
    // List definitions by \listid, overrides by \ls, the ones being read, and the items' numbers.
    std::unordered_map<int32_t, ListDefinition> m_lists;
    std::unordered_map<int32_t, ListOverrideEntry> m_overrides;
    ListDefinition m_readList;
    int32_t m_readListId = 0;
    int m_readLevel = -1;
    QString m_levelText;                // bytes and characters of \leveltext
    std::vector<bool> m_levelTextBytes; // which of them are bytes, decoded in the level's font
    ListOverrideEntry m_readOverride;
    int32_t m_readOverrideNumber = 0;
    int m_readOverrideLevel = -1;
    bool m_overrideStarts = false;
    ListCounter m_counter;
};

void Reader::Run()
{
    m_stack.reserve(64);
    m_stack.emplace_back();
    for (;;) {
        const RtfTokenizer::Token t = m_tokens.Next();
        if (t.kind == RtfTokenizer::End)
            break;
        m_starOpens = m_groupStart;
        m_groupStart = t.kind == RtfTokenizer::GroupOpen;
        if (t.kind == RtfTokenizer::GroupOpen) {
            m_groupOpen = m_tokens.Position() - 1;
            groupOpen();
            m_skipCount = 0;
            m_star = false;
            continue;
        }
        if (t.kind == RtfTokenizer::GroupClose) {
            if (m_stack.size() == 2)
                break; // the end of the document's group; anything after it is not read
            groupClose();
            m_skipCount = 0;
            m_star = false;
            continue;
        }
        if (m_skipCount > 0) {
            if (t.kind != RtfTokenizer::Text) {
                --m_skipCount;
                if (t.kind == RtfTokenizer::ControlWord && t.word == "bin")
                    m_tokens.skipBytes(t.hasParam ? t.param : 0);
                continue;
            }
            const size_t n = std::min<size_t>(size_t(m_skipCount), t.text.size());
            m_skipCount -= int32_t(n);
            if (n < t.text.size())
                text(t.text.substr(n));
            continue;
        }
        switch (t.kind) {
        case RtfTokenizer::ControlWord:
            controlWord(t);
            break;
        case RtfTokenizer::ControlSymbol:
            controlSymbol(t);
            break;
        case RtfTokenizer::Text:
            text(t.text);
            break;
        default:
            break;
        }
    }
    while (m_stack.size() > 2)
        groupClose(); // a truncated document: its footnote or list still ends
    ParaState last = endingParagraph();
    if (m_builder.paragraphEmpty())
        last.isListItem = false; // the end of the document after the last item's end
    m_builder.Finish(last, m_rows.rows());
    QTextOption option = m_doc.defaultTextOption();
    option.setTabStopDistance(m_defaultTab / TwipsPerPixel);
    m_doc.setDefaultTextOption(option);
}

void Reader::groupOpen()
{
    m_stack.push_back(m_stack.back());
    GroupState& s = m_stack.back();
    s.opensFootnote = s.opensList = s.styleEntry = s.opensField = false;
    s.opensBookmark = 0;
    s.listPart = GroupState::ListPart::None;
    if (s.destination == Destination::StyleSheet && !m_stack[m_stack.size() - 2].styleEntry) {
        // An entry of the style sheet starts from the defaults.
        s.chr = CharState{};
        s.para = ParaState{};
        s.styleEntry = true;
        m_styleId = 0;
        m_styleKind = StyleKind::Paragraph;
    }
}

void Reader::groupClose()
{
    const GroupState closing = m_stack.back();
    if (closing.destination == Destination::FontTable && !m_fontName.empty())
        endFontEntry();
    m_stack.pop_back();
    GroupState& outer = m_stack.back();
    if (closing.opensFootnote)
        m_builder.endFootnote(m_endnote);
    if (closing.opensList)
        outer.para.list = m_list.kind;
    if (closing.opensList && m_paraSet)
        m_para.list = m_list.kind;
    if (closing.opensField)
        m_fields.close(closing.field, closing.chr);
    if (closing.opensBookmark) {
        m_builder.Keep(QLatin1String(closing.opensBookmark == 1 ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ") +
                       asciiRtf(m_bookmark) + QLatin1Char('}'));
        m_bookmark.clear();
    }
    if (closing.listPart != GroupState::ListPart::None)
        endListPart(closing.listPart);
}

int Reader::codePage()
{
    return codePageOf(state().chr.font);
}

int Reader::codePageOf(int32_t fontIndex)
{
    const int32_t font = fontIndex < 0 ? m_tables.defaultFont : fontIndex;
    if (font != m_cpFont) {
        m_cpFont = font;
        m_cpValue = 0;
        const auto it = m_tables.fonts.find(font);
        if (it != m_tables.fonts.end()) {
            if (CodePage::isKnown(it->second.codePage))
                m_cpValue = it->second.codePage;
            else if (it->second.charset < 0 && isSymbolFace(it->second.name))
                m_cpValue = CodePage::Symbol; // "Symbol" without its character set draws its bytes
            else
                m_cpValue = CodePage::fromCharset(it->second.charset);
        }
    }
    return m_cpValue ? m_cpValue : m_tables.ansiCodePage;
}

CharState Reader::shownFormat()
{
    CharState f = state().chr;
    f.listText = state().listText;
    if (!f.hidden && !f.listText && !state().footnote)
        listMark();
    return f;
}

void Reader::appendBytes(std::string_view bytes)
{
    m_markStarted |= state().listText;
    if (const GroupState& s = state(); s.destination == Destination::FieldInstruction) {
        m_fields.bytes(s.field, s.fieldPart == GroupState::FieldPart::Result, bytes, codePage());
        return;
    }
    const CharState f = shownFormat();
    m_builder.AppendBytes(bytes, codePage(), f);
}

void Reader::appendChar(char16_t ch)
{
    m_markStarted |= state().listText;
    if (const GroupState& s = state(); s.destination == Destination::FieldInstruction) {
        m_fields.character(s.field, s.fieldPart == GroupState::FieldPart::Result, ch);
        return;
    }
    const CharState f = shownFormat();
    m_builder.AppendChar(ch, f);
}

// A paragraph of a legacy list that brings no list mark as text gets one made from its numbering.
void Reader::listMark()
{
    if (m_paragraphShown)
        return;
    m_paragraphShown = true;
    if (tableListItem(paragraphFormat())) {
        listItemMark(paragraphFormat());
        return;
    }
    const int8_t kind = paragraphFormat().list;
    if (kind == NoList || m_list.kind != kind)
        return;
    // Numbers count on also where a paragraph brings its own mark.
    if (kind == NumberedList)
        m_listCounter = m_lastNumbered ? m_listCounter + 1 : m_list.start;
    if (m_hasListText)
        return;
    CharState f = state().chr;
    f.listText = true;
    if (m_list.font >= 0)
        f.font = m_list.font;
    const int cp = codePageOf(f.font);
    m_builder.AppendBytes(m_list.before, cp, f);
    if (kind == NumberedList) {
        for (QChar c : listNumberText(m_listCounter, legacyKind(m_list.style)))
            m_builder.AppendChar(c.unicode(), f);
    }
    m_builder.AppendBytes(m_list.after, cp, f);
    m_builder.AppendChar('\t', f);
}

// The mark of an item of a list of the list table, made from its level when the paragraph brings none.
void Reader::listItemMark(const ParaState& para)
{
    const ListDefinition definition = listDefinition(para.listOverride);
    std::array<ListLevel, 9> levels;
    for (size_t k = 0; k < levels.size(); ++k)
        levels[k] = definition[k].level;
    const QString mark = m_counter.next(para.listOverride, para.listLevel, levels);
    if (m_hasListText)
        return;
    const LevelDefinition& level = definition[size_t(para.listLevel)];
    // In the paragraph's own format, as the document level has it, not in that of a group around the
    // first word (Word numbers in the format of the paragraph's end).
    CharState f = m_stack[std::min<size_t>(1, m_stack.size() - 1)].chr;
    f.listText = true;
    f.hidden = false;
    if (level.font >= 0)
        f.font = level.font;
    for (QChar c : mark)
        m_builder.AppendChar(c.unicode(), f);
    if (level.level.follow != ListLevel::Nothing)
        m_builder.AppendChar(level.level.follow == ListLevel::Tab ? u'\t' : u' ', f);
}

// Whether a paragraph is an item of a list of the list table: one that the table defines, or any
// \ls without legacy numbering (Word 97 writes both, and a file may lack the table).
bool Reader::tableListItem(const ParaState& para) const
{
    return para.listOverride > 0 && (para.list == NoList || m_overrides.count(para.listOverride));
}

// The levels of the list an \ls number names, with the starts its override sets.
ListDefinition Reader::listDefinition(int32_t listOverride) const
{
    ListDefinition definition;
    for (LevelDefinition& level : definition) {
        level.level.kind = ListLevel::Bullet;
        level.level.bullet = QStringLiteral("\u2022");
    }
    const auto entry = m_overrides.find(listOverride);
    if (entry == m_overrides.end())
        return definition;
    if (const auto list = m_lists.find(entry->second.listId); list != m_lists.end())
        definition = list->second;
    for (size_t k = 0; k < definition.size(); ++k)
        if (entry->second.start[k] >= 0)
            definition[k].level.start = entry->second.start[k];
    return definition;
}

// The paragraph that ends, with the list it is an item of.
ParaState Reader::endingParagraph()
{
    ParaState para = paragraphFormat();
    if (tableListItem(para)) {
        const LevelDefinition level = listDefinition(para.listOverride)[size_t(para.listLevel)];
        para.isListItem = true;
        para.listItem = ListItem{para.listOverride, para.listLevel, level.level};
        para.listItem.format.font =
            level.font >= 0 && !level.level.font.isEmpty() ? level.level.font : QString();
        // A paragraph without indents of its own takes its level's.
        if (level.indents && para.leftIndent == 0 && para.firstIndent == 0) {
            para.leftIndent = level.leftIndent;
            para.firstIndent = level.firstIndent;
        }
    } else if (para.list != NoList && para.list == m_list.kind) {
        ListLevel level;
        const auto decode = [this](const std::string& bytes) {
            QString text;
            CodePage::Decode(codePageOf(m_list.font), bytes, text);
            return text;
        };
        level.before = decode(m_list.before);
        level.after = decode(m_list.after);
        level.start = m_list.start;
        if (m_list.kind == BulletList) {
            level.kind = ListLevel::Bullet;
            level.bullet = level.before + level.after;
            level.before.clear();
            level.after.clear();
            const auto font = m_tables.fonts.find(m_list.font);
            const QString face = font != m_tables.fonts.end() ? font->second.name : QString();
            QString shown;
            for (QChar c : level.bullet) {
                const char16_t u = symbolToUnicode(face, c.unicode());
                shown += QChar(u ? u : c.unicode());
            }
            if (shown != level.bullet || !isSymbolFace(face))
                level.bullet = shown;
            else
                level.font = face;
            if (level.bullet.isEmpty())
                level.bullet = QStringLiteral("\u2022");
        } else {
            level.kind = legacyKind(m_list.style);
        }
        para.isListItem = true;
        para.listItem = ListItem{0, 0, level};
    }
    return para;
}

void Reader::endParagraph(CellEnd end, int cellDepth)
{
    if (m_builder.inFootnote()) {
        m_builder.Keep(QStringLiteral("\\par "));
        return;
    }
    // An empty item of a list is an item too: it has its mark and counts.
    const ParaState& para = paragraphFormat();
    if (!m_paragraphShown && (tableListItem(para) || (para.list != NoList && para.list == m_list.kind)))
        listMark();
    m_lastNumbered = paragraphFormat().list == NumberedList && m_paragraphShown;
    m_builder.EndParagraph(endingParagraph(), end, cellDepth);
    m_paraSet = false;
    m_paragraphShown = false;
    m_hasListText = false;
    m_markStarted = false;
}

void Reader::text(std::string_view bytes)
{
    // "{*\word" (a star without its backslash) starts an optional destination, as peers read it.
    if (m_starOpens && !bytes.empty() && bytes.front() == '*' && state().destination != Destination::Skip) {
        m_star = bytes.size() == 1;
        if (m_star)
            return;
    }
    // Some writers put a space before a list mark ("\\plain  1."): the mark starts at its first sign.
    if (state().listText && !m_markStarted && state().destination == Destination::Text) {
        const size_t start = bytes.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return;
        bytes.remove_prefix(start);
        m_markStarted = true;
    }
    switch (state().destination) {
    case Destination::Text:
    case Destination::FieldInstruction:
        appendBytes(bytes);
        break;
    case Destination::Bookmark:
        CodePage::Decode(codePage(), bytes, m_bookmark);
        break;
    case Destination::LevelText:
        levelText(bytes);
        break;
    case Destination::ListTable:
    case Destination::ListDefinition:
    case Destination::ListLevel:
    case Destination::ListOverrideTable:
    case Destination::ListOverride:
        break;
    case Destination::FontTable:
        fontTableText(bytes);
        break;
    case Destination::ColorTable:
        colorTableText(bytes);
        break;
    case Destination::StyleSheet:
        if (bytes.find(';') != std::string_view::npos)
            endStyleEntry();
        break;
    case Destination::ListBefore:
        m_list.before.append(bytes);
        break;
    case Destination::ListAfter:
        m_list.after.append(bytes);
        break;
    case Destination::ListNumber:
    case Destination::Skip:
        break;
    }
}

void Reader::endStyleEntry()
{
    GroupState& s = state();
    if (m_styleKind == StyleKind::Paragraph)
        m_styles[m_styleId] = {s.chr, s.para};
    else if (m_styleKind == StyleKind::Character)
        m_charStyles[m_styleId] = {s.chr, s.para};
    // Entries outside groups follow each other.
    s.chr = CharState{};
    s.para = ParaState{};
    m_styleId = 0;
    m_styleKind = StyleKind::Paragraph;
}

void Reader::fontTableText(std::string_view bytes)
{
    for (char c : bytes) {
        if (c == ';')
            endFontEntry();
        else
            m_fontName.push_back(c);
    }
}

void Reader::endFontEntry()
{
    // Text read so far keeps the fonts it was read with; formats are made anew after the change.
    m_builder.tablesChanged();
    FontEntry& entry = m_tables.fonts[m_fontId];
    int cp = CodePage::isKnown(entry.codePage) ? entry.codePage : CodePage::fromCharset(entry.charset);
    QString name;
    CodePage::Decode(cp ? cp : m_tables.ansiCodePage, m_fontName, name);
    entry.name = name.trimmed().left(MaxFaceNameLength);
    m_fontName.clear();
    m_cpFont = INT32_MIN;
}

void Reader::colorTableText(std::string_view bytes)
{
    for (char c : bytes) {
        if (c != ';')
            continue;
        m_tables.colors.push_back(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_builder.tablesChanged();
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    }
}

void Reader::controlSymbol(const RtfTokenizer::Token& t)
{
    if (t.symbol == '*') {
        // Only "{\*" marks an optional destination; a \* elsewhere means nothing.
        m_star = m_starOpens;
        return;
    }
    m_star = false;
    const Destination dest = state().destination;
    if (t.symbol == '\'') {
        if (t.param < 0)
            return;
        const char byte = char(t.param);
        if (dest == Destination::Text || dest == Destination::FieldInstruction)
            appendBytes(std::string_view(&byte, 1));
        else if (dest == Destination::LevelText)
            levelText(std::string_view(&byte, 1));
        else if (dest == Destination::FontTable)
            m_fontName.push_back(byte);
        else if (dest == Destination::Bookmark)
            CodePage::Decode(codePage(), std::string_view(&byte, 1), m_bookmark);
        else if (dest == Destination::ListBefore)
            m_list.before.push_back(byte);
        else if (dest == Destination::ListAfter)
            m_list.after.push_back(byte);
        return;
    }
    if (t.symbol == '\\' || t.symbol == '{' || t.symbol == '}') {
        text(std::string_view(&t.symbol, 1));
        return;
    }
    if (dest != Destination::Text && dest != Destination::FieldInstruction)
        return;
    switch (t.symbol) {
    case '~':
        appendChar(0x00A0);
        break;
    case '-':
        appendChar(0x00AD);
        break;
    case '_':
        appendChar(0x2011);
        break;
    case '\t':
        appendChar('\t');
        break;
    default:
        break; // \: \| and unknown symbols carry no text
    }
}

// A control word is handled by the kind its table entry gives it, as LibreOffice's RTF tokenizer
// does: each kind's function acts on its words where the current destination reads them.
void Reader::controlWord(const RtfTokenizer::Token& t)
{
    const ControlWord cw = lookUp(t.word);
    const bool star = m_star;
    m_star = false;
    // \bin data is skipped wherever it stands.
    if (cw.word == Word::Bin) {
        m_tokens.skipBytes(t.hasParam ? t.param : 0);
        return;
    }
    if (skippedWord(cw, star))
        return;
    if (cw.word == Word::Pict || cw.word == Word::ShpPict || cw.word == Word::NonShpPict ||
        cw.word == Word::Object) {
        picture(cw.word, star);
        return;
    }
    switch (cw.kind) {
    case Kind::Flag:
        flagWord(cw.word);
        break;
    case Kind::Toggle:
        toggleWord(cw.word, !t.hasParam || t.param != 0);
        break;
    case Kind::Value:
        valueWord(cw.word, t);
        break;
    case Kind::Destination:
        destinationWord(cw.word);
        break;
    case Kind::Character:
        if (state().destination == Destination::Text || state().destination == Destination::FieldInstruction)
            appendChar(cw.character);
        break;
    case Kind::Skip:
        break; // skippedWord has started the skipped destination
    }
}

// Whether the word ends here: in a skipped destination (where only \upr's \ud counts), or as the
// start of one: a word of kind Skip, or any word but a known destination after "{\*".
bool Reader::skippedWord(const ControlWord& cw, bool star)
{
    GroupState& s = state();
    if (s.destination == Destination::Skip) {
        if (cw.word == Word::Ud && s.upr)
            s.destination = Destination::Text;
        return true;
    }
    // Character styles of the style sheet are optional destinations ({\*\cs10 ...}) read as entries.
    const bool styleWord =
        cw.word == Word::Style || cw.word == Word::CharStyle || cw.word == Word::OtherStyle;
    if (cw.kind == Kind::Skip ||
        (star && cw.kind != Kind::Destination && !(styleWord && s.destination == Destination::StyleSheet))) {
        s.destination = Destination::Skip;
        return true;
    }
    return false;
}

// Words without a parameter (one given is ignored).
void Reader::flagWord(Word word)
{
    if (characterSetWord(word))
        return;
    GroupState& s = state();
    switch (s.destination) {
    case Destination::Text:
        if (!charFlag(word, s) && !paragraphFlag(word, s))
            textFlag(word, s);
        fieldFlag(word, s);
        break;
    case Destination::FieldInstruction:
        if (word == Word::Tab)
            appendChar('\t');
        break;
    case Destination::StyleSheet:
        if (!charFlag(word, s))
            paragraphFlag(word, s);
        break;
    case Destination::ListNumber:
    case Destination::ListBefore:
    case Destination::ListAfter:
        listWord(word, 0);
        break;
    case Destination::ListOverride:
        if (word == Word::ListOverrideStart)
            m_overrideStarts = true;
        break;
    default:
        break; // the font and colour tables read values only
    }
}

// The document's character set, wherever it stands.
bool Reader::characterSetWord(Word word)
{
    switch (word) {
    case Word::Ansi:
        m_tables.ansiCodePage = 1252;
        return true;
    case Word::Mac:
        m_tables.ansiCodePage = 10000;
        return true;
    case Word::Pc:
        m_tables.ansiCodePage = 437;
        return true;
    case Word::Pca:
        m_tables.ansiCodePage = 850;
        return true;
    default:
        return false;
    }
}

// Flags of the text: list marks, footnotes, ends of paragraphs, cells and rows, line breaks and tabs.
void Reader::textFlag(Word word, GroupState& s)
{
    switch (word) {
    case Word::ListText:
        s.listText = true;
        m_hasListText = true;
        break;
    case Word::Endnote:
        if (s.footnote)
            m_endnote = true;
        break;
    case Word::FootnoteMark:
        m_builder.Keep(QStringLiteral("{\\super\\chftn}"));
        break;
    case Word::Par:
        // A hidden paragraph mark still ends its paragraph: the text around it is not glued together.
        endParagraph();
        break;
    case Word::Cell:
    case Word::NestCell:
        if (s.footnote)
            appendChar('\t');
        else
            endParagraph(CellEnds, word == Word::Cell ? 1 : nestedDepth());
        break;
    case Word::Row:
    case Word::NestRow:
        endRow(s, word == Word::Row ? 1 : nestedDepth());
        break;
    case Word::Line:
        appendChar(QChar::LineSeparator);
        break;
    case Word::Tab:
        appendChar('\t');
        break;
    default:
        m_rows.flag(word, rowDepth(s));
        break;
    }
}

// The depth of a nested table's cell or row: the paragraph's, at least 2.
int Reader::nestedDepth()
{
    const ParaState& p = paragraphFormat();
    return std::clamp<int>(p.nesting, 2, MaxTableDepth);
}

void Reader::endRow(const GroupState& s, int depth)
{
    if (s.footnote) {
        endParagraph();
        return;
    }
    // The row's last cell lacks its \cell, or a nested table ends its cell.
    if (!m_builder.paragraphEmpty() || m_builder.lastDepth() > depth)
        endParagraph(CellEnds, depth);
    m_builder.EndRow(depth, m_rows.row(depth));
}

// Character formats switched on, or off by parameter 0: read in the text and in the style sheet.
void Reader::toggleWord(Word word, bool on)
{
    GroupState& s = state();
    if (s.destination != Destination::Text && s.destination != Destination::StyleSheet)
        return;
    CharState& c = s.chr;
    AssocState* assoc = assocFormat(s);
    switch (word) {
    case Word::Bold:
        c.bold = on;
        break;
    case Word::Italic:
        c.italic = on;
        break;
    case Word::Underline:
        c.underline = on;
        break;
    case Word::Strike:
        c.strike = on;
        break;
    case Word::Hidden:
        c.hidden = on && !s.footnote;
        break;
    case Word::AssocBold:
        if (assoc)
            assoc->bold = on;
        break;
    case Word::AssocItalic:
        if (assoc)
            assoc->italic = on;
        break;
    default:
        break;
    }
}

// Words that take a parameter (a default when they have none).
void Reader::valueWord(Word word, const RtfTokenizer::Token& t)
{
    if (documentValue(word, t.param))
        return;
    GroupState& s = state();
    switch (s.destination) {
    case Destination::Text:
        if (!charValue(word, t, s) && !paragraphValue(word, t.param, s))
            textValue(word, t.param, s);
        break;
    case Destination::FontTable:
        fontTableValue(word, t.param);
        break;
    case Destination::ColorTable:
        colorTableValue(word, t.param);
        break;
    case Destination::StyleSheet:
        if (!styleEntryValue(word, t.param) && !charValue(word, t, s))
            paragraphValue(word, t.param, s);
        break;
    case Destination::FieldInstruction:
        charValue(word, t, s); // the font, for the code page of the instruction's bytes
        break;
    case Destination::ListNumber:
    case Destination::ListBefore:
    case Destination::ListAfter:
        listWord(word, t.param);
        break;
    case Destination::ListDefinition:
    case Destination::ListLevel:
    case Destination::ListOverride:
        listTableValue(word, t.param, s);
        break;
    default:
        break;
    }
}

// Values that count wherever they stand: a Unicode character, the code page, default font and \uc.
bool Reader::documentValue(Word word, int32_t param)
{
    GroupState& s = state();
    switch (word) {
    case Word::Unicode: {
        const int32_t code = param < 0 ? param + 65536 : param;
        const char16_t c = code >= 0 && code <= 0xFFFF ? char16_t(code) : char16_t(0xFFFD);
        if (s.destination == Destination::Text || s.destination == Destination::FieldInstruction)
            appendChar(c);
        else if (s.destination == Destination::LevelText) {
            m_levelText.append(QChar(c));
            m_levelTextBytes.push_back(false);
        } else if (s.destination == Destination::Bookmark)
            m_bookmark += QChar(c);
        m_skipCount = s.unicodeSkip;
        return true;
    }
    case Word::AnsiCpg:
        if (CodePage::isKnown(param))
            m_tables.ansiCodePage = param;
        return true;
    case Word::Deff:
        m_builder.tablesChanged(); // text so far keeps the old default font; formats are made anew
        m_tables.defaultFont = param;
        m_cpFont = INT32_MIN;
        return true;
    case Word::UnicodeSkip:
        s.unicodeSkip = clampParam(param, 0, 16);
        return true;
    case Word::DefaultTab:
        if (param > 0)
            m_defaultTab = std::min(param, maxTwips);
        return true;
    default:
        return false;
    }
}

// Values of the text: styles applied, and the cell boundaries of a table row.
void Reader::textValue(Word word, int32_t param, GroupState& s)
{
    switch (word) {
    case Word::Style:
        if (const auto it = m_styles.find(param); it != m_styles.end()) {
            overlay(s.chr, it->second.chr);
            overlay(s.para, it->second.para);
            keepParagraph(s);
        }
        break;
    case Word::CharStyle:
        if (const auto it = m_charStyles.find(param); it != m_charStyles.end())
            overlay(s.chr, it->second.chr);
        break;
    default:
        m_rows.value(word, param, rowDepth(s), m_tables.colors);
        break;
    }
}

// An entry of the font table: its number, character set and code page.
void Reader::fontTableValue(Word word, int32_t param)
{
    switch (word) {
    case Word::Font:
        if (!m_fontName.empty())
            endFontEntry();
        m_fontId = param;
        m_tables.fonts[m_fontId];
        break;
    case Word::FontCharset:
        // A character set beyond Windows' (Word for Mac writes 256) leaves the document's code page.
        m_tables.fonts[m_fontId].charset = param >= 0 && param <= 255 ? param : -1;
        break;
    case Word::FontCodePage:
        m_tables.fonts[m_fontId].codePage = param;
        break;
    default:
        break;
    }
}

// A colour of the colour table, one component at a time.
void Reader::colorTableValue(Word word, int32_t param)
{
    const int component = clampParam(param, 0, 255);
    switch (word) {
    case Word::Red:
        m_red = component;
        break;
    case Word::Green:
        m_green = component;
        break;
    case Word::Blue:
        m_blue = component;
        break;
    default:
        return;
    }
    m_colorGiven = true;
}

// The number and kind of the style sheet's entry being read. Returns whether the word is one.
bool Reader::styleEntryValue(Word word, int32_t param)
{
    if (word != Word::Style && word != Word::CharStyle && word != Word::OtherStyle)
        return false;
    m_styleId = param;
    m_styleKind = word == Word::Style       ? StyleKind::Paragraph
                  : word == Word::CharStyle ? StyleKind::Character
                                            : StyleKind::Other;
    return true;
}

// The flags and values of a legacy list's numbering (\pn and the groups in it).
void Reader::listWord(Word word, int32_t param)
{
    switch (word) {
    case Word::PnBullet:
        m_list.kind = BulletList;
        break;
    case Word::PnBody:
    case Word::PnLevel:
        m_list.kind = NumberedList;
        break;
    case Word::PnContinue:
        m_list.kind = NoList;
        break;
    case Word::PnDecimal:
    case Word::PnUpperRoman:
    case Word::PnLowerRoman:
    case Word::PnUpperLetter:
    case Word::PnLowerLetter:
        m_list.style = listStyle(word);
        break;
    case Word::PnStart:
        m_list.start = clampParam(param, 0, 32767);
        break;
    case Word::PnFont:
        m_list.font = param;
        break;
    default:
        break;
    }
}

// Values of the list table: a list's id, a level's numbering, start, indents and font, an override's
// list, number and restarts.
void Reader::listTableValue(Word word, int32_t param, GroupState& s)
{
    if (s.destination == Destination::ListDefinition) {
        if (word == Word::ListId)
            m_readListId = param;
        return;
    }
    if (s.destination == Destination::ListOverride) {
        if (word == Word::ListId)
            m_readOverride.listId = param;
        else if (word == Word::ListNumberOverride)
            m_readOverrideNumber = param;
        else if (word == Word::LevelStart && m_overrideStarts && m_readOverrideLevel >= 0 &&
                 m_readOverrideLevel < 9)
            m_readOverride.start[size_t(m_readOverrideLevel)] = clampParam(param, 0, 32767);
        return;
    }
    if (m_readLevel < 0 || m_readLevel >= 9)
        return;
    LevelDefinition& level = m_readList[size_t(m_readLevel)];
    switch (word) {
    case Word::LevelFormat:
        level.level.kind = param == 0     ? ListLevel::Decimal
                           : param == 1   ? ListLevel::UpperRoman
                           : param == 2   ? ListLevel::LowerRoman
                           : param == 3   ? ListLevel::UpperLetter
                           : param == 4   ? ListLevel::LowerLetter
                           : param == 23  ? ListLevel::Bullet
                           : param == 255 ? ListLevel::NoMark
                                          : ListLevel::Decimal;
        break;
    case Word::LevelStart:
        level.level.start = clampParam(param, 0, 32767);
        break;
    case Word::LevelFollow:
        level.level.follow = param == 1 ? ListLevel::Space : param == 2 ? ListLevel::Nothing : ListLevel::Tab;
        break;
    case Word::LeftIndent:
        level.leftIndent = clampParam(param, -maxTwips, maxTwips);
        level.indents = true;
        break;
    case Word::FirstIndent:
        level.firstIndent = clampParam(param, -maxTwips, maxTwips);
        level.indents = true;
        break;
    case Word::Font:
        level.font = param;
        break;
    default:
        break;
    }
}

// The bytes of a level's text: its length, placeholders (bytes 0..8) and characters.
void Reader::levelText(std::string_view bytes)
{
    // Decoded when the level ends: its font (\f) follows the text.
    for (char byte : bytes) {
        if (byte == ';')
            continue; // ends the text; its length says where
        m_levelText.append(QChar(char16_t(uint8_t(byte))));
        m_levelTextBytes.push_back(true);
    }
}

// A list definition, level or override ends.
void Reader::endListPart(GroupState::ListPart part)
{
    switch (part) {
    case GroupState::ListPart::Level: {
        if (m_readLevel < 0 || m_readLevel >= 9)
            break;
        LevelDefinition& level = m_readList[size_t(m_readLevel)];
        QString text;
        const int cp = codePageOf(level.font);
        for (qsizetype i = 0; i < m_levelText.size(); ++i) {
            const char16_t c = m_levelText[i].unicode();
            if (c < 0x20 || !m_levelTextBytes[size_t(i)]) {
                text.append(QChar(c));
            } else {
                const char byte = char(c);
                CodePage::Decode(cp, std::string_view(&byte, 1), text);
            }
        }
        if (!text.isEmpty()) {
            const int length = text[0].unicode();
            text = text.mid(1, length);
        }
        level.level.before.clear();
        level.level.after.clear();
        level.level.text.clear();
        level.level.bullet.clear();
        if (level.level.kind == ListLevel::Bullet) {
            const auto font = m_tables.fonts.find(level.font);
            const QString face = font != m_tables.fonts.end() ? font->second.name : QString();
            QString shown;
            bool mapped = false;
            for (QChar c : text) {
                char16_t u =
                    symbolToUnicode(isSymbolFace(face) ? face : QStringLiteral("Symbol"), c.unicode());
                if (!isSymbolFace(face) && !(c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF))
                    u = 0;
                mapped |= u != 0;
                shown += QChar(u ? u : c.unicode());
            }
            // A bullet level whose text holds a number (Cocoa's "\\'05." with a level marker) shows a bullet.
            const bool number =
                std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.unicode() < 9; });
            level.level.bullet = shown.isEmpty() || number ? QStringLiteral("\u2022") : shown;
            if (mapped)
                level.font = -1; // shown by its Unicode equivalent, in the text's font
            else if (!face.isEmpty())
                level.level.font = face;
            break;
        }
        qsizetype first = -1, last = -1, count = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].unicode() < 9) {
                if (first < 0)
                    first = i;
                last = i;
                ++count;
            }
        }
        if (count == 1 && text[first].unicode() == m_readLevel) {
            level.level.before = text.left(first);
            level.level.after = text.mid(first + 1);
        } else if (count == 0) {
            level.level.before = text; // a mark without a number
            level.level.kind = level.level.kind == ListLevel::NoMark ? ListLevel::NoMark : ListLevel::Bullet;
            level.level.bullet = text;
            level.level.before.clear();
        } else {
            level.level.text = text;
            level.level.before = text.left(first);
            level.level.after = text.mid(last + 1);
        }
        if (const auto font = m_tables.fonts.find(level.font); font != m_tables.fonts.end())
            level.level.font = font->second.name;
        break;
    }
    case GroupState::ListPart::List:
        m_lists[m_readListId] = m_readList;
        break;
    case GroupState::ListPart::Override:
        if (m_readOverrideNumber > 0)
            m_overrides[m_readOverrideNumber] = m_readOverride;
        break;
    case GroupState::ListPart::OverrideLevel:
    case GroupState::ListPart::None:
        break;
    }
}

// The destinations of list tables, wherever they stand: a list definition outside its table is read
// as one, not shown. Returns whether word is one of them.
bool Reader::listTableDestination(Word word, GroupState& s)
{
    switch (word) {
    case Word::ListTable:
        s.destination = Destination::ListTable;
        return true;
    case Word::ListOverrideTable:
        s.destination = Destination::ListOverrideTable;
        return true;
    case Word::ListDefinition:
        s.destination = Destination::ListDefinition;
        s.listPart = GroupState::ListPart::List;
        m_readList = ListDefinition{};
        m_readListId = 0;
        m_readLevel = -1;
        return true;
    case Word::ListLevelDefinition:
        if (s.destination != Destination::ListDefinition) {
            s.destination = Destination::Skip;
            return true;
        }
        s.destination = Destination::ListLevel;
        s.listPart = GroupState::ListPart::Level;
        ++m_readLevel;
        m_levelText.clear();
        m_levelTextBytes.clear();
        return true;
    case Word::LevelText:
        s.destination = s.destination == Destination::ListLevel ? Destination::LevelText : Destination::Skip;
        m_levelText.clear();
        m_levelTextBytes.clear();
        return true;
    case Word::ListOverride:
        s.destination = Destination::ListOverride;
        s.listPart = GroupState::ListPart::Override;
        m_readOverride = ListOverrideEntry{};
        m_readOverrideNumber = 0;
        m_readOverrideLevel = -1;
        return true;
    case Word::ListOverrideLevel:
        if (s.destination != Destination::ListOverride) {
            s.destination = Destination::Skip;
            return true;
        }
        s.listPart = GroupState::ListPart::OverrideLevel;
        ++m_readOverrideLevel;
        m_overrideStarts = false;
        return true;
    default:
        return false;
    }
}

// Words that start a destination the reader knows.
void Reader::destinationWord(Word word)
{
    GroupState& s = state();
    switch (word) {
    case Word::FontTable:
    case Word::ColorTable:
        m_builder.tablesChanged();
        s.destination = word == Word::FontTable ? Destination::FontTable : Destination::ColorTable;
        break;
    case Word::StyleSheet:
        s.destination = Destination::StyleSheet;
        break;
    case Word::Upr:
        s.destination = Destination::Skip; // up to its \ud
        s.upr = true;
        break;
    case Word::PnTextBefore:
    case Word::PnTextAfter:
        listMarkText(word, s);
        break;
    default:
        if (fieldDestination(word, s) || listTableDestination(word, s))
            break;
        if (s.destination == Destination::Text)
            textDestination(word, s);
        else if (s.destination == Destination::FieldInstruction)
            s.destination = Destination::Skip; // a bookmark or other destination inside an instruction
        break;
    }
}

// Fields (\field with \fldinst and \fldrslt) and bookmarks. Returns whether the word is one of them.
bool Reader::fieldDestination(Word word, GroupState& s)
{
    using Part = GroupState::FieldPart;
    switch (word) {
    case Word::Field: {
        if (s.destination != Destination::Text && s.destination != Destination::FieldInstruction)
            return false;
        const int field =
            m_fields.open(s.destination == Destination::FieldInstruction, s.fieldPart == Part::Result);
        if (field >= 0) { // else nested too deep: read as a group
            s.field = int16_t(field);
            s.fieldPart = Part::Group;
            s.opensField = true;
        }
        return true;
    }
    case Word::FieldInstruction:
        if (s.fieldPart == Part::Group) {
            s.fieldPart = Part::Instruction;
            s.destination = Destination::FieldInstruction;
        } else {
            s.destination = Destination::Skip; // outside a field's group
        }
        return true;
    case Word::FieldResult:
        // Outside a field's group the result is read as the text around it.
        if (s.fieldPart == Part::Group) {
            s.fieldPart = Part::Result;
            if (!m_fields.inInstruction(s.field))
                s.chr.field = m_fields.resultStarts(s.field);
        }
        return true;
    case Word::BookmarkStart:
    case Word::BookmarkEnd:
        if (s.destination == Destination::Text) {
            s.destination = Destination::Bookmark;
            s.opensBookmark = word == Word::BookmarkStart ? 1 : 2;
            m_bookmark.clear();
        } else {
            s.destination = Destination::Skip;
        }
        return true;
    default:
        return false;
    }
}

// The words of a field's group.
void Reader::fieldFlag(Word word, GroupState& s)
{
    if (s.fieldPart != GroupState::FieldPart::Group)
        return;
    switch (word) {
    case Word::FieldDirty:
        m_fields.flag(s.field, "flddirty");
        break;
    case Word::FieldEdit:
        m_fields.flag(s.field, "fldedit");
        break;
    case Word::FieldLock:
        m_fields.flag(s.field, "fldlock");
        break;
    case Word::FieldPrivate:
        m_fields.flag(s.field, "fldpriv");
        break;
    default:
        break;
    }
}

// The text before and after a legacy list's number, inside its \pn group.
void Reader::listMarkText(Word word, GroupState& s)
{
    if (s.destination != Destination::ListNumber && s.destination != Destination::ListBefore &&
        s.destination != Destination::ListAfter)
        return;
    const bool before = word == Word::PnTextBefore;
    s.destination = before ? Destination::ListBefore : Destination::ListAfter;
    (before ? m_list.before : m_list.after).clear();
}

// Destinations of the text: a legacy list's numbering, and footnotes. The content of \fldrslt, and of
// \ud outside \upr, is read as the text around it.
void Reader::textDestination(Word word, GroupState& s)
{
    if (word == Word::NestTableProps) {
        s.nestProps = true; // its text is shown, as LibreOffice shows it
    } else if (word == Word::ListNumber) {
        s.destination = Destination::ListNumber;
        s.opensList = true;
        m_list = ListNumbering{};
    } else if (word == Word::Footnote && !s.footnote) { // a footnote in a footnote is read as its text
        s.footnote = true;
        s.opensFootnote = true;
        m_endnote = false;
        s.chr.hidden = false;
        m_builder.beginFootnote();
    }
}

// A picture: its whole group (a \shppict with the \nonshppict after it) is read at once, and the
// picture it shows goes into the text. An \object without a picture shows its result as text; any
// other group without one is skipped.
void Reader::picture(Word word, bool star)
{
    GroupState& s = state();
    if (s.destination != Destination::Text || !(m_starOpens || star)) {
        if (word != Word::Object)
            s.destination = Destination::Skip;
        return;
    }
    size_t end = groupEnd(m_rtf, m_groupOpen);
    if (word == Word::ShpPict) {
        const size_t next = std::min(m_rtf.find_first_not_of(" \t\r\n", end), m_rtf.size());
        if (m_rtf.substr(next, 12) == "{\\nonshppict")
            end = groupEnd(m_rtf, next);
    }
    const std::string_view raw = m_rtf.substr(m_groupOpen, end - m_groupOpen);
    const std::string_view pict = findPict(raw);
    const std::string_view result = word == Word::Object && pict.empty() ? findObjectResult(raw) : raw;
    if (pict.empty() && word != Word::Object) {
        s.destination = Destination::Skip;
        return;
    }
    if (pict.empty() && !result.empty()) {
        // An object that shows text: the text is read, the object without it kept before it.
        const size_t at = size_t(result.data() - raw.data());
        m_builder.Keep(QString::fromLatin1(raw.substr(0, at)) +
                       QString::fromLatin1(raw.substr(at + result.size())));
        return;
    }
    m_tokens.skipBytes(int64_t(end - m_tokens.Position()));
    groupClose();
    m_groupStart = false;
    if (pict.empty())
        m_builder.Keep(QString::fromLatin1(raw)); // an object that shows nothing
    else
        m_builder.AppendPicture(Picture::fromRtf(raw, pict), shownFormat());
}

// Paragraph formats without a parameter, in the text and in the style sheet. Returns whether the
// word is one.
bool Reader::paragraphFlag(Word word, GroupState& s)
{
    ParaState& p = s.para;
    switch (word) {
    case Word::Pard:
        p = ParaState{};
        m_rows.paragraphWord();
        break;
    case Word::AlignLeft:
        p.alignment = Qt::AlignLeft;
        break;
    case Word::AlignRight:
        p.alignment = Qt::AlignRight;
        break;
    case Word::AlignCenter:
        p.alignment = Qt::AlignHCenter;
        break;
    case Word::AlignJustify:
        p.alignment = Qt::AlignJustify;
        break;
    case Word::InTable:
        p.inTable = true;
        break;
    case Word::TabRight:
    case Word::TabCenter:
    case Word::TabDecimal:
        m_tabKind = word == Word::TabRight    ? TabStop::Right
                    : word == Word::TabCenter ? TabStop::Center
                                              : TabStop::Decimal;
        return true;
    case Word::TabLeaderDots:
    case Word::TabLeaderHyphens:
    case Word::TabLeaderUnderline:
    case Word::TabLeaderThick:
    case Word::TabLeaderEquals:
        m_tabLeader = word == Word::TabLeaderDots        ? TabStop::Dots
                      : word == Word::TabLeaderHyphens   ? TabStop::Hyphens
                      : word == Word::TabLeaderUnderline ? TabStop::Underline
                      : word == Word::TabLeaderThick     ? TabStop::ThickLine
                                                         : TabStop::Equals;
        return true;
    default:
        return false;
    }
    keepParagraph(s);
    return true;
}

// Paragraph indents, in the text and in the style sheet. Returns whether the word is one.
bool Reader::paragraphValue(Word word, int32_t param, GroupState& s)
{
    ParaState& p = s.para;
    switch (word) {
    case Word::LeftIndent:
        p.leftIndent = clampParam(param, -maxTwips, maxTwips);
        break;
    case Word::RightIndent:
        p.rightIndent = clampParam(param, -maxTwips, maxTwips);
        break;
    case Word::FirstIndent:
        p.firstIndent = clampParam(param, -maxTwips, maxTwips);
        break;
    case Word::NestingDepth:
        p.nesting = int8_t(clampParam(param, 0, MaxTableDepth));
        break;
    case Word::TabPosition:
    case Word::BarTab:
        if (p.tabs.size() < 64)
            p.tabs.append({clampParam(param, 0, maxTwips), word == Word::BarTab ? TabStop::Bar : m_tabKind,
                           word == Word::BarTab ? TabStop::NoLeader : m_tabLeader});
        m_tabKind = TabStop::Left;
        m_tabLeader = TabStop::NoLeader;
        break;
    case Word::ListNumberOverride:
        p.listOverride = std::max(param, 0);
        break;
    case Word::ListLevelNumber:
        p.listLevel = int8_t(clampParam(param, 0, 8));
        break;
    default:
        return false;
    }
    keepParagraph(s);
    return true;
}

// A paragraph word of the text sets the paragraph being read (m_para).
void Reader::keepParagraph(const GroupState& s)
{
    if (s.destination == Destination::Text && !s.listText && !s.footnote) {
        m_para = s.para;
        m_paraSet = true;
    }
}

// The input from its first brace on, or an empty view when it does not start like RTF. A UTF-8
// byte-order mark before it (as some editors save RTF) is skipped.
std::string_view rtfStart(const QByteArray& bytes)
{
    std::string_view data = view(bytes);
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    const size_t start = data.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos || data.substr(start, 5) != "{\\rtf")
        return {};
    return data.substr(start);
}

} // namespace

bool isRtf(const QByteArray& bytes)
{
    return !rtfStart(bytes).empty();
}

bool Read(const QByteArray& bytes, QTextDocument& doc)
{
    if (!isRtf(bytes))
        return false;
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    {
        QTextCursor edit(&doc);
        edit.beginEditBlock();
        Reader(rtfStart(bytes), doc).Run();
        edit.endEditBlock();
    }
    doc.setUndoRedoEnabled(undo);
    return true;
}

} // namespace Rtf
