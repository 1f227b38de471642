/*
 * Provides plain-text helpers for help pages, built on one tag walker. TagScanner finds the tags
 * in order, skipping comments and declarations through HtmlScan. htmlToPlainText, htmlTitle and
 * measureNesting each drive a scanner in a single forward pass and call HelpProgress::Tick per
 * tag, so long pages report progress. decodeEntities resolves character references against a name
 * table built once on first use. foldForSearch lowers and strips text so that searches match
 * across spellings.
 */
#include "HelpText.h"

#include "HelpProgress.h"
#include "HtmlScan.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// The table is a function-local static, filled on the first call. The Latin-1 names are numbered
// in order: "iexcl" gets 0xA1, "cent" 0xA2, and "yuml", the 95th, ends at 0xFF.
const QHash<QString, char32_t>& namedEntities()
{
    static const QHash<QString, char32_t> entities = [] {
        QHash<QString, char32_t> map{
            {QStringLiteral("amp"), '&'},       {QStringLiteral("lt"), '<'},
            {QStringLiteral("gt"), '>'},        {QStringLiteral("quot"), '"'},
            {QStringLiteral("apos"), '\''},     {QStringLiteral("nbsp"), 0xA0},
            {QStringLiteral("euro"), 0x20AC},   {QStringLiteral("bdquo"), 0x201E},
            {QStringLiteral("ldquo"), 0x201C},  {QStringLiteral("rdquo"), 0x201D},
            {QStringLiteral("sbquo"), 0x201A},  {QStringLiteral("lsquo"), 0x2018},
            {QStringLiteral("rsquo"), 0x2019},  {QStringLiteral("ndash"), 0x2013},
            {QStringLiteral("mdash"), 0x2014},  {QStringLiteral("hellip"), 0x2026},
            {QStringLiteral("lsaquo"), 0x2039}, {QStringLiteral("rsaquo"), 0x203A},
            {QStringLiteral("bull"), 0x2022},   {QStringLiteral("trade"), 0x2122},
            {QStringLiteral("rarr"), 0x2192},   {QStringLiteral("larr"), 0x2190},
        };
        // The Latin-1 names, in the order of their code points from 0xA1.
        static const char* const latin1[] = {
            "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
            "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
            "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
            "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
            "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
            "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
            "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
            "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
            "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
            "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
        char32_t code = 0xA1;
        for (const char* name : latin1)
            map.insert(QString::fromLatin1(name), code++);
        return map;
    }();
    return entities;
}

// Besides letters and digits, '-', '_' and ':' count as name characters, so a prefixed name such
// as "o:p" is read whole.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// One tag of a page: its lower-case name, whether it closes, whether it closes itself ("<br/>").
struct Tag
{
    QString Name;
    bool Closing = false;
    bool SelfClosing = false;
    qsizetype Begin = 0; // the '<'
    qsizetype End = 0;   // after the '>'
};

// Walks the tags of a page in order; comments, declarations and processing instructions are skipped.
class TagScanner
{
public:
    explicit TagScanner(QStringView html) : m_html(html) {}

    // Returns false once no tag is left. Otherwise it fills tag and moves m_pos past it, so each
    // call continues where the last one stopped.
    bool Next(Tag& tag)
    {
        while (m_pos < m_html.size()) {
            const qsizetype open = m_html.indexOf(u'<', m_pos);
            // A '<' that is the last character can start no tag, so scanning ends there.
            if (open < 0 || open + 1 >= m_html.size()) {
                m_pos = m_html.size();
                return false;
            }
            const QChar first = m_html[open + 1];
            if (first == u'!' || first == u'?') {
                m_pos = HtmlScan::declarationEnd(m_html, open);
                continue;
            }
            qsizetype pos = open + 1;
            tag.Closing = first == u'/';
            if (tag.Closing)
                ++pos;
            const qsizetype nameStart = pos;
            while (pos < m_html.size() && isNameChar(m_html[pos]))
                ++pos;
            // A tag name must begin with a letter. "< b", "<3" or "</ " are text, and scanning
            // resumes one character after the '<'.
            if (pos == nameStart || !m_html[nameStart].isLetter()) {
                // A '<' that starts no tag is text.
                m_pos = open + 1;
                continue;
            }
            tag.Name = m_html.sliced(nameStart, pos - nameStart).toString().toLower();
            pos = HtmlScan::tagEnd(m_html, pos);
            tag.SelfClosing = pos < m_html.size() && pos > 0 && m_html[pos - 1] == u'/';
            tag.Begin = open;
            // End is clamped so that it never passes the end of the text.
            tag.End = std::min(pos + 1, m_html.size());
            m_pos = tag.End;
            return true;
        }
        return false;
    }
    qsizetype Position() const { return m_pos; }
    // htmlToPlainText uses this to jump over the content of script, style and title elements.
    void Seek(qsizetype pos) { m_pos = pos; }

private:
    QStringView m_html;
    qsizetype m_pos = 0;
};

// The tags that end a line in plain text and count as blocks for measureNesting; body is included.
bool IsBlock(const QString& name)
{
    static const QStringList names{"address", "blockquote", "center",  "dd",  "div", "dl",    "dt",
                                   "form",    "h1",         "h2",      "h3",  "h4",  "h5",    "h6",
                                   "hr",      "li",         "ol",      "p",   "pre", "table", "tr",
                                   "ul",      "body",       "caption", "dir", "menu"};
    return names.contains(name);
}

// The space flag carries over between calls, so white space separated by tags still yields one
// space: "a<b> </b>b" becomes "a b". No space is written at the start of out or right after a line
// break.
void AppendText(QString& out, QStringView text, bool& space)
{
    for (const QChar c : text) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty() && !out.endsWith(u'\n'))
            out += u' ';
        space = false;
        out += c;
    }
}

QString Collapse(QStringView text)
{
    QString out;
    bool space = false;
    AppendText(out, text, space);
    return out;
}

} // namespace

QString decodeEntities(QStringView text)
{
    // Text without '&' needs no decoding and is copied as it is.
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype amp = text.indexOf(u'&', pos);
        if (amp < 0) {
            out += text.sliced(pos);
            break;
        }
        out += text.sliced(pos, amp - pos);
        pos = amp + 1;
        qsizetype end = pos;
        // A name runs over letters, digits and '#' for at most 12 characters; a longer one is cut
        // and so is not found.
        while (end < text.size() && end - pos < 12 && (text[end].isLetterOrNumber() || text[end] == u'#'))
            ++end;
        const QStringView name = text.sliced(pos, end - pos);
        char32_t code = 0;
        bool known = false;
        // Numeric references are decimal ("&#252;" is 252) or hex after x or X ("&#xFC;"). Zero,
        // surrogate values, values above 0x10FFFF and "&#x" with no digits are not known.
        if (name.startsWith(u'#') && name.size() > 1) {
            const bool hex = name[1] == u'x' || name[1] == u'X';
            const QStringView digits = name.sliced(hex ? 2 : 1);
            const uint value = digits.toUInt(&known, hex ? 16 : 10);
            known = known && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
            code = known ? char32_t(value) : 0;
        } else if (auto it = namedEntities().constFind(name.toString()); it != namedEntities().cend()) {
            known = true;
            code = *it;
        }
        // For an unknown reference only the '&' is written and scanning goes on right after it, so
        // the rest of the name is copied as plain text.
        if (!known) {
            out += u'&';
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // The closing ';' is optional: in "a&amp;b" it is consumed, and "&amp b" decodes too,
        // leaving the space.
        pos = end < text.size() && text[end] == u';' ? end + 1 : end;
    }
    return out;
}

QString htmlToPlainText(QStringView html)
{
    QString out;
    bool space = false;
    TagScanner scanner(html);
    Tag tag;
    qsizetype textStart = 0;
    // Appends the decoded text between the end of the previous tag and the given position, through
    // AppendText with the shared space flag.
    auto flush = [&](qsizetype end) {
        if (end > textStart)
            AppendText(out, decodeEntities(html.sliced(textStart, end - textStart)), space);
    };
    while (scanner.Next(tag)) {
        HelpProgress::Tick();
        flush(tag.Begin);
        textStart = tag.End;
        // Text and the scanner both resume at the position that rawTextEnd gives for the element's
        // end.
        if (!tag.Closing && (tag.Name == u"script" || tag.Name == u"style" || tag.Name == u"title")) {
            // Their content is no text of the page: skip to their end tag.
            textStart = HtmlScan::rawTextEnd(html, tag.Name, tag.End);
            scanner.Seek(textStart);
            continue;
        }
        // br and every block tag, whether opening or closing, end the line unless out already ends
        // one. td and th only ask for a space, so the cells of a row come out as words on one
        // line.
        if (tag.Name == u"br" || IsBlock(tag.Name) || tag.Name == u"td" || tag.Name == u"th") {
            if (tag.Name == u"td" || tag.Name == u"th") {
                space = true;
            } else if (!out.isEmpty() && !out.endsWith(u'\n')) {
                out += u'\n';
                space = false;
            }
        }
    }
    flush(html.size());
    // Line breaks from closing blocks at the end of the page are removed.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

QString htmlTitle(QStringView html)
{
    TagScanner scanner(html);
    Tag tag;
    while (scanner.Next(tag)) {
        HelpProgress::Tick();
        if (tag.Closing || tag.Name != u"title")
            continue;
        // Only the first opening title counts. Its text runs up to "</title" in any case, and a
        // title that is never closed gives an empty result.
        const qsizetype close = html.indexOf(u"</title", tag.End, Qt::CaseInsensitive);
        if (close < 0)
            return {};
        return Collapse(decodeEntities(html.sliced(tag.End, close - tag.End))).trimmed();
    }
    return {};
}

// Void and self-closing tags never open an element. Elements and Tables take the stack's deepest
// values so far after each opening tag. The walk stops as soon as either passes its limit, so a
// result above a limit means the page is too deep. Cells counts the td and th opened until then.
HtmlNesting measureNesting(QStringView html, int elementLimit, int tableLimit)
{
    HtmlNesting deepest;
    HtmlScan::ElementStack open;
    TagScanner scanner(html);
    Tag tag;
    while (scanner.Next(tag)) {
        HelpProgress::Tick();
        if (tag.Closing) {
            open.close(tag.Name);
            continue;
        }
        if (tag.SelfClosing || HtmlScan::isVoidElement(tag.Name))
            continue;
        open.open(tag.Name, IsBlock(tag.Name));
        if (tag.Name == u"td" || tag.Name == u"th")
            ++deepest.Cells;
        deepest.Elements = open.deepestElements();
        deepest.Tables = open.deepestTables();
        if (deepest.Elements > elementLimit || deepest.Tables > tableLimit)
            break;
    }
    return deepest;
}

QString foldForSearch(QStringView text, bool digraphs)
{
    QString out;
    // An eighth is added for umlauts and 'ß' growing to two letters.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        // Lowering first lets the cases below also catch 'Ä', 'Ö' and 'Ü'. For example, "Grüße"
        // folds to "gruesse" with digraphs and to "grusse" without.
        const char16_t u = c.toLower().unicode();
        switch (u) {
        case u'ä':
            out += digraphs ? QStringView(u"ae") : QStringView(u"a");
            continue;
        case u'ö':
            out += digraphs ? QStringView(u"oe") : QStringView(u"o");
            continue;
        case u'ü':
            out += digraphs ? QStringView(u"ue") : QStringView(u"u");
            continue;
        case u'ß':
            out += u"ss";
            continue;
        default:
            break;
        }
        // Characters below 0xC0, which include ASCII and the Latin-1 signs, are kept as they are.
        if (u < 0xC0) {
            out += QChar(u);
            continue;
        }
        // Other accented letters: their base letter.
        const QString decomposed = QString(QChar(u)).normalized(QString::NormalizationForm_D);
        // The first character of the canonical decomposition is the base letter: 'é' gives 'e'.
        out += decomposed.isEmpty() ? QChar(u) : decomposed[0];
    }
    return out;
}
