#include "RtfReader.h"

#include "CodePage.h"
#include "RichEditFormat.h"
#include "RtfControlWords.h"
#include "RtfDocumentBuilder.h"
#include "RtfTokenizer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>
#include <vector>

namespace Rtf {
namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

enum class Destination : uint8_t { Text, Skip, FontTable, ColorTable };

struct GroupState
{
    CharState chr;
    ParaState para;
    int32_t unicodeSkip = 1;
    Destination destination = Destination::Text;
    bool hidden = false;
    bool upr = false; // inside \upr, whose \ud part is read instead of the rest
    // Which characters \af, \afs, \ab and \ai describe: set by \rtlch, \dbch and their opposites.
    enum class Assoc : uint8_t { None, Complex, EastAsian } assoc = Assoc::None;
};

int32_t clampParam(int32_t value, int32_t low, int32_t high)
{
    return std::clamp(value, low, high);
}

class Reader
{
public:
    Reader(std::string_view rtf, QTextDocument& doc) : m_tokens(rtf), m_builder(doc, m_tables) {}
    void Run();

private:
    void controlWord(const RtfTokenizer::Token& t);
    void controlSymbol(const RtfTokenizer::Token& t);
    void text(std::string_view bytes);
    void fontTableText(std::string_view bytes);
    void colorTableText(std::string_view bytes);
    void endFontEntry();
    void appendBytes(std::string_view bytes);
    void appendChar(char16_t ch);
    int codePage();

    GroupState& state() { return m_stack.back(); }

    RtfTokenizer m_tokens;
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
            m_stack.push_back(m_stack.back());
            m_skipCount = 0;
            m_star = false;
            continue;
        }
        if (t.kind == RtfTokenizer::GroupClose) {
            if (m_stack.back().destination == Destination::FontTable && !m_fontName.empty())
                endFontEntry();
            if (m_stack.size() == 2)
                break; // the end of the document's group; anything after it is not read
            m_stack.pop_back();
            m_skipCount = 0;
            m_star = false;
            continue;
        }
        if (m_skipCount > 0) {
            if (t.kind != RtfTokenizer::Text) {
                --m_skipCount;
                if (t.kind == RtfTokenizer::ControlWord && t.word == "bin")
                    m_tokens.SkipBytes(t.hasParam ? t.param : 0);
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
    m_builder.Finish(m_stack.back().para);
}

int Reader::codePage()
{
    const int32_t font = state().chr.font < 0 ? m_tables.defaultFont : state().chr.font;
    if (font != m_cpFont) {
        m_cpFont = font;
        m_cpValue = 0;
        const auto it = m_tables.fonts.find(font);
        if (it != m_tables.fonts.end()) {
            if (CodePage::IsKnown(it->second.codePage))
                m_cpValue = it->second.codePage;
            else
                m_cpValue = CodePage::FromCharset(it->second.charset);
        }
    }
    return m_cpValue ? m_cpValue : m_tables.ansiCodePage;
}

void Reader::appendBytes(std::string_view bytes)
{
    if (!state().hidden)
        m_builder.AppendBytes(bytes, codePage(), state().chr);
}

void Reader::appendChar(char16_t ch)
{
    if (!state().hidden)
        m_builder.AppendChar(ch, state().chr);
}

void Reader::text(std::string_view bytes)
{
    switch (state().destination) {
    case Destination::Text:
        appendBytes(bytes);
        break;
    case Destination::FontTable:
        fontTableText(bytes);
        break;
    case Destination::ColorTable:
        colorTableText(bytes);
        break;
    case Destination::Skip:
        break;
    }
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
    FontEntry& entry = m_tables.fonts[m_fontId];
    int cp = CodePage::IsKnown(entry.codePage) ? entry.codePage : CodePage::FromCharset(entry.charset);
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
        if (dest == Destination::Text)
            appendBytes(std::string_view(&byte, 1));
        else if (dest == Destination::FontTable)
            m_fontName.push_back(byte);
        return;
    }
    if (t.symbol == '\\' || t.symbol == '{' || t.symbol == '}') {
        text(std::string_view(&t.symbol, 1));
        return;
    }
    if (dest != Destination::Text)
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

void Reader::controlWord(const RtfTokenizer::Token& t)
{
    const ControlWord cw = LookUp(t.word);
    const bool star = m_star;
    m_star = false;
    GroupState& s = state();

    // \bin data is skipped wherever it stands.
    if (cw.word == Word::Bin) {
        m_tokens.SkipBytes(t.hasParam ? t.param : 0);
        return;
    }
    if (s.destination == Destination::Skip) {
        if (cw.word == Word::Ud && s.upr)
            s.destination = Destination::Text;
        return;
    }
    if (cw.kind == Kind::Skip || (star && cw.kind != Kind::Destination)) {
        s.destination = Destination::Skip;
        return;
    }
    if (cw.word == Word::Unicode) {
        const int32_t code = t.param < 0 ? t.param + 65536 : t.param;
        if (s.destination == Destination::Text)
            appendChar(code >= 0 && code <= 0xFFFF ? char16_t(code) : char16_t(0xFFFD));
        m_skipCount = s.unicodeSkip;
        return;
    }

    const int32_t param = t.param;
    const bool on = !t.hasParam || param != 0;
    switch (cw.word) {
    case Word::FontTable:
        s.destination = Destination::FontTable;
        return;
    case Word::ColorTable:
        s.destination = Destination::ColorTable;
        return;
    case Word::Upr:
        s.destination = Destination::Skip;
        s.upr = true;
        return;
    case Word::Ansi:
        m_tables.ansiCodePage = 1252;
        return;
    case Word::Mac:
        m_tables.ansiCodePage = 10000;
        return;
    case Word::Pc:
        m_tables.ansiCodePage = 437;
        return;
    case Word::Pca:
        m_tables.ansiCodePage = 850;
        return;
    case Word::AnsiCpg:
        if (CodePage::IsKnown(param))
            m_tables.ansiCodePage = param;
        return;
    case Word::Deff:
        m_tables.defaultFont = param;
        m_cpFont = INT32_MIN;
        return;
    case Word::UnicodeSkip:
        s.unicodeSkip = clampParam(param, 0, 16);
        return;
    default:
        break;
    }

    if (s.destination == Destination::FontTable) {
        switch (cw.word) {
        case Word::Font:
            if (!m_fontName.empty())
                endFontEntry();
            m_fontId = param;
            m_tables.fonts[m_fontId];
            return;
        case Word::FontCharset:
            m_tables.fonts[m_fontId].charset = clampParam(param, 0, 255);
            return;
        case Word::FontCodePage:
            m_tables.fonts[m_fontId].codePage = param;
            return;
        default:
            return;
        }
    }
    if (s.destination == Destination::ColorTable) {
        const int component = clampParam(param, 0, 255);
        switch (cw.word) {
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
        return;
    }

    // Text destination.
    if (cw.kind == Kind::Character) {
        appendChar(cw.character);
        return;
    }
    CharState& c = s.chr;
    ParaState& p = s.para;
    constexpr int32_t maxIndent = 31680 * 4; // twips; beyond any page
    switch (cw.word) {
    case Word::Plain:
        c = CharState{};
        s.hidden = false;
        break;
    case Word::Bold:
        c.bold = on;
        break;
    case Word::Italic:
        c.italic = on;
        break;
    case Word::Underline:
        c.underline = on;
        break;
    case Word::UnderlineNone:
        c.underline = false;
        break;
    case Word::Strike:
        c.strike = on;
        break;
    case Word::Hidden:
        s.hidden = on;
        break;
    case Word::FontSize:
        c.halfPoints = int16_t(t.hasParam && param > 0 ? std::min(param, 3276) : 24);
        break;
    case Word::Font:
        c.font = param;
        break;
    case Word::ForeColor:
        c.fore = param;
        break;
    case Word::BackColor:
    case Word::Highlight:
        c.back = param;
        break;
    case Word::Up:
        c.offset = int16_t(clampParam(t.hasParam ? param : 6, -1000, 1000));
        break;
    case Word::Down:
        c.offset = int16_t(-clampParam(t.hasParam ? param : 6, -1000, 1000));
        break;
    case Word::RtlChars:
        s.assoc = GroupState::Assoc::Complex;
        break;
    case Word::DoubleByteChars:
        s.assoc = GroupState::Assoc::EastAsian;
        break;
    case Word::LtrChars:
    case Word::LowChars:
    case Word::HighChars:
        s.assoc = GroupState::Assoc::None;
        break;
    case Word::AssocFont:
    case Word::AssocFontSize:
    case Word::AssocBold:
    case Word::AssocItalic: {
        if (s.assoc == GroupState::Assoc::None)
            break;
        AssocState& a = s.assoc == GroupState::Assoc::Complex ? c.complex : c.eastAsian;
        if (cw.word == Word::AssocFont)
            a.font = param;
        else if (cw.word == Word::AssocFontSize)
            a.halfPoints = int16_t(t.hasParam && param > 0 ? std::min(param, 3276) : 24);
        else if (cw.word == Word::AssocBold)
            a.bold = on;
        else
            a.italic = on;
        break;
    }
    case Word::Super:
        c.vertical = 1;
        break;
    case Word::Sub:
        c.vertical = -1;
        break;
    case Word::NoSuperSub:
        c.vertical = 0;
        break;
    case Word::Pard:
        p = ParaState{};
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
    case Word::LeftIndent:
        p.leftIndent = clampParam(param, -maxIndent, maxIndent);
        break;
    case Word::RightIndent:
        p.rightIndent = clampParam(param, -maxIndent, maxIndent);
        break;
    case Word::FirstIndent:
        p.firstIndent = clampParam(param, -maxIndent, maxIndent);
        break;
    case Word::Par:
    case Word::Row:
        // A hidden paragraph mark still ends its paragraph: the text around it is not glued together.
        m_builder.EndParagraph(p);
        break;
    case Word::Line:
        appendChar(QChar::LineSeparator);
        break;
    case Word::Tab:
    case Word::Cell:
        appendChar('\t');
        break;
    default:
        break;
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

bool IsRtf(const QByteArray& bytes)
{
    return !rtfStart(bytes).empty();
}

bool Read(const QByteArray& bytes, QTextDocument& doc)
{
    if (!IsRtf(bytes))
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
