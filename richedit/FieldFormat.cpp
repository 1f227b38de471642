/*
 * Stores RTF fields on QTextCharFormat properties and converts between field instruction text and
 * what the editor shows. A format carries parallel lists of instructions and flags plus a
 * space-separated id list; fieldsOf and setFields read and write them together, so their positions
 * must stay aligned. parseFieldInstruction splits an instruction into a type, switches and
 * arguments, which hyperlinkTarget and fieldSymbol interpret. hyperlinkInstruction and asciiRtf
 * produce RTF instruction text, and instructionText strips that markup back to plain text.
 * opensExternally accepts only absolute mailto links with a path and http or https links with a
 * host.
 */
#include "FieldFormat.h"

#include "CodePage.h"
#include "RichEditFormat.h"

#include <QStringList>
#include <QTextCharFormat>
#include <QUrl>

#include <algorithm>
#include <atomic>

int newFieldId()
{
    // Ids start at 1 and stay unique across threads for the run, so a missing id, which fieldsOf
    // reads back as 0, never matches a generated one.
    static std::atomic<int> next{0};
    return ++next;
}

QList<Field> fieldsOf(const QTextCharFormat& format)
{
    QList<Field> fields;
    if (!format.hasProperty(FieldInstructionsProperty))
        return fields;
    const QStringList instructions = format.property(FieldInstructionsProperty).toStringList();
    const QStringList flags = format.property(FieldFlagsProperty).toStringList();
    // Ids are stored as one string, and SkipEmptyParts tolerates doubled spaces. Missing ids or
    // flags read as 0 or as empty through value().
    const QStringList ids =
        format.stringProperty(FieldIdsProperty).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < instructions.size(); ++i)
        fields.append({ids.value(i).toInt(), flags.value(i), instructions[i]});
    return fields;
}

void setFields(QTextCharFormat& format, const QList<Field>& fields, const QString& href)
{
    // The old field and anchor properties are cleared first, so fewer fields or an empty href
    // leave no stale ones behind.
    clearFields(format);
    if (!fields.isEmpty()) {
        QStringList instructions, flags, ids;
        for (const Field& f : fields) {
            instructions << f.instruction;
            flags << f.flags;
            ids << QString::number(f.id);
        }
        format.setProperty(FieldInstructionsProperty, instructions);
        format.setProperty(FieldFlagsProperty, flags);
        format.setProperty(FieldIdsProperty, ids.join(QLatin1Char(' ')));
    }
    if (!href.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(href);
    }
}

void clearFields(QTextCharFormat& format)
{
    format.clearProperty(FieldInstructionsProperty);
    format.clearProperty(FieldFlagsProperty);
    format.clearProperty(FieldIdsProperty);
    format.clearProperty(QTextFormat::IsAnchor);
    format.clearProperty(QTextFormat::AnchorHref);
}

namespace {

// Switches that take an argument: \l, \o, \t of links, \f and \s of symbols, and the format
// switches \*, \# and \@.
bool takesArgument(QChar name)
{
    // The name is compared lower-case, so \L and \l both take an argument.
    return QStringLiteral("lotfs*#@").contains(name.toLower());
}

} // namespace

FieldInstruction parseFieldInstruction(const QString& text)
{
    // Words and quoted arguments; in quotes \\ and \" stand for the character.
    struct Token
    {
        QString text;
        bool quoted = false;
    };
    QList<Token> tokens;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        // A straight quote or a typographic opening quote starts a quoted token, and a straight
        // quote or a typographic closing quote ends it.
        if (c == QLatin1Char('"') || c == QChar(0x201C)) {
            t.quoted = true;
            for (++i; i < n && text[i] != QLatin1Char('"') && text[i] != QChar(0x201D); ++i) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n &&
                    (text[i + 1] == QLatin1Char('\\') || text[i + 1] == QLatin1Char('"')))
                    ++i;
                t.text += text[i];
            }
            // At the end of the text without a closing quote, i just passes n and the outer loop
            // stops.
            ++i; // the closing quote
        } else {
            // An unquoted word ends at whitespace or at a quote, so a"b splits into a word and a
            // quoted token.
            for (; i < n && !text[i].isSpace() && text[i] != QLatin1Char('"'); ++i)
                t.text += text[i];
        }
        tokens.append(t);
    }
    FieldInstruction result;
    if (tokens.isEmpty())
        return result;
    // The first token is the field type, upper-cased. For example, hyperlink "x" \l "y" gives type
    // HYPERLINK, args [x] and switches [(l, y)].
    result.type = tokens.first().text.toUpper();
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // A switch is an unquoted two-character token starting with a backslash. Longer backslash
        // tokens go to the arguments.
        if (!t.quoted && t.text.size() == 2 && t.text[0] == QLatin1Char('\\')) {
            QString argument;
            // The next token becomes the argument only if the switch takes one and that token is
            // quoted or is not itself a switch. So \l \o leaves \l with an empty argument.
            if (takesArgument(t.text[1]) && i + 1 < tokens.size() &&
                (tokens[i + 1].quoted || !tokens[i + 1].text.startsWith(QLatin1Char('\\'))))
                argument = tokens[++i].text;
            result.switches.append({t.text[1], argument});
        } else {
            result.args.append(t.text);
        }
    }
    return result;
}

QString hyperlinkTarget(const FieldInstruction& instruction)
{
    if (instruction.type != QLatin1String("HYPERLINK"))
        return {};
    QString target = instruction.args.value(0).trimmed();
    // Each non-empty \l argument is appended as a fragment: HYPERLINK "page.htm" \l "top" gives
    // page.htm#top.
    for (const auto& [name, argument] : instruction.switches)
        if (name == QLatin1Char('l') && !argument.isEmpty())
            target += QLatin1Char('#') + argument;
    return target;
}

QString hyperlinkInstruction(const QString& href)
{
    const auto quoted = [](QString s) {
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    QString text = QStringLiteral(" HYPERLINK ");
    const qsizetype hash = href.indexOf(QLatin1Char('#'));
    // An href starting with # is only a bookmark, so no address is written. With no # at all,
    // left(-1) takes the whole href. For example, #top gives HYPERLINK \l "top".
    if (hash != 0)
        text += quoted(href.left(hash)) + QLatin1Char(' ');
    if (hash >= 0)
        text += QStringLiteral("\\l ") + quoted(href.mid(hash + 1)) + QLatin1Char(' ');
    // The instruction's backslashes, including the escapes added by quoted, are doubled again as
    // RTF escapes, and instructionText undoes them.
    return asciiRtf(text);
}

FieldSymbol fieldSymbol(const FieldInstruction& instruction)
{
    FieldSymbol result;
    if (instruction.type != QLatin1String("SYMBOL") || instruction.args.isEmpty())
        return result;
    const QString number = instruction.args.first();
    bool ok = false;
    // The code is hexadecimal after 0x and decimal otherwise. A code of 0, one above 0xFFFF or a
    // surrogate yields an empty result.
    const uint code = number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                          ? number.mid(2).toUInt(&ok, 16)
                          : number.toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0xFFFF || QChar::isSurrogate(char32_t(code)))
        return result;
    bool unicode = false;
    for (const auto& [name, argument] : instruction.switches) {
        if (name == QLatin1Char('f'))
            result.face = argument.left(MaxFaceNameLength);
        else if (name == QLatin1Char('s'))
            result.points = qBound(0.0, argument.toDouble(), 1638.0);
        else if (name == QLatin1Char('u'))
            unicode = true;
    }
    // Symbol faces take codes 0x20..0xFF or their U+F020..U+F0FF forms. Only the low byte counts,
    // so 0xF041 and 0x41 give the same glyph.
    if (isSymbolFace(result.face) && ((code >= 0x20 && code <= 0xFF) || (code >= 0xF020 && code <= 0xF0FF))) {
        // The character as the face's bytes read in the text: ASCII as itself, the rest as U+F0xx.
        QString read;
        const char byte = char(code & 0xFF);
        CodePage::Decode(CodePage::Symbol, std::string_view(&byte, 1), read);
        const char16_t symbol = read.isEmpty() ? char16_t(0xF000 | (code & 0xFF)) : read[0].unicode();
        // If symbolToUnicode finds a Unicode character for the glyph, that character is shown and
        // the private-use code is kept in symbol. Otherwise the private-use code is shown and
        // symbol stays 0.
        const char16_t shown = symbolToUnicode(result.face, symbol);
        result.shown = shown ? shown : symbol;
        result.symbol = shown ? symbol : 0;
        return result;
    }
    if (unicode || code > 0xFF) {
        result.shown = char16_t(code);
        return result;
    }
    QString decoded;
    const char byte = char(code);
    CodePage::Decode(CodePage::Ansi, std::string_view(&byte, 1), decoded);
    result.shown = decoded.isEmpty() ? char16_t(code) : decoded[0].unicode();
    return result;
}

QString instructionText(const QString& rtf)
{
    QString text;
    int depth = 0; // of groups in the instruction: nested fields
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            // Unbalanced closing braces stop at 0, so they cannot hide the text that follows.
            depth = std::max(depth - 1, 0);
        } else if (c != QLatin1Char('\\')) {
            if (!depth)
                text += c;
        } else if (i + 1 < rtf.size() && !rtf[i + 1].isLetter()) {
            if (!depth)
                text += rtf[i + 1];
            ++i;
        } else {
            // A control word is its letters, an optional signed number and one delimiting space,
            // which belongs to the word and is skipped.
            qsizetype end = i + 1;
            while (end < rtf.size() && rtf[end].isLetter())
                ++end;
            const QStringView word = QStringView(rtf).mid(i + 1, end - i - 1);
            qsizetype numberEnd = end;
            if (numberEnd < rtf.size() && rtf[numberEnd] == QLatin1Char('-'))
                ++numberEnd;
            while (numberEnd < rtf.size() && rtf[numberEnd].isDigit())
                ++numberEnd;
            const int number = QStringView(rtf).mid(end, numberEnd - end).toInt();
            // i lands on the delimiting space or on the word's last character, so the loop's ++i
            // resumes right after the word.
            i = numberEnd < rtf.size() && rtf[numberEnd] == QLatin1Char(' ') ? numberEnd : numberEnd - 1;
            // Control words inside nested groups are dropped, along with their text.
            if (depth)
                continue;
            if (word == QLatin1String("u")) {
                text += QChar(char16_t(number));
                if (i + 1 < rtf.size() && rtf[i + 1] == QLatin1Char('?'))
                    ++i;
            } else if (word == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (word == QLatin1String("line")) {
                text += QChar::LineSeparator;
            }
        }
    }
    return text;
}

QString asciiRtf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}')
            out.append(QLatin1Char('\\')).append(ch);
        else if (c == '\t')
            out.append(QLatin1String("\\tab "));
        else if (c == QChar::LineSeparator)
            out.append(QLatin1String("\\line "));
        else if (c >= 0x20 && c < 0x7F)
            out.append(ch);
        else
            out.append(QStringLiteral("\\u%1 ?").arg(int(int16_t(c))));
    }
    return out;
}

bool opensExternally(const QString& href)
{
    // Surrounding whitespace is ignored, and relative or malformed URLs are refused.
    const QUrl url(href.trimmed());
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
