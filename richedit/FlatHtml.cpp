/*
 * Rewrites an HTML fragment into flat HTML in which tables and lists become marker characters,
 * while their layout is collected into a Result on the side. Flattener::run scans the text once
 * and hands each tag to startTag or endTag. Those keep stacks of open tables, open lists and the
 * elements opened inside cells and list items, and emit markers in place of table and list markup.
 * Other markup and text are copied through, with text cleared of marker characters. When the
 * outermost real table closes, resolve turns the gathered table, row and cell data into per-row
 * TableNesting values and per-cell entries, sizing columns with columnBounds; flatten first cuts a
 * clipboard fragment out of its page.
 */
#include "FlatHtml.h"

#include "HtmlScan.h"

#include <QColor>

#include <algorithm>
#include <map>

namespace FlatHtml {
namespace {

// Turns unitless lengths, border widths and padding (all CSS pixels) into twips: for example
// border="2" becomes 30 twips.
constexpr int PixelTwips = 15; // at 96 dpi
// Caps the column index reached by <col> spans and by colspan, so no table grows past this many
// grid columns.
constexpr int MaxColumns = 4096;
// Cells in a row at most, as word processors allow; the rest of a wider row goes on in rows of their
// own. Each paragraph of a row carries the row, so a wider one would cost its width per paragraph.
constexpr size_t MaxRowCells = 63;
// The narrowest column columnBounds gives, and the narrowest width a nested table is laid out in:
// 120 twips, or 8 pixels.
constexpr int MinColumnTwips = 120;

// A length of an attribute or a style: twips, or a percentage of what is available.
struct Length
{
    // parseLength sets at most one of the two; both 0 means no usable length was given.
    int twips = 0;
    int percent = 0;
    bool given() const { return twips > 0 || percent > 0; }
};

// Reads leading digits and dots as the number, then the unit after it. Examples: "50%" gives
// percent 50, "150%" is held to 100, "2in" gives 2880 twips, "12pt" 240, and a bare "10" (pixels)
// 150. A leading '-' is no digit, so "-5" reads no number and gives an empty Length.
Length parseLength(QStringView text)
{
    text = text.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && (text[digits].isDigit() || text[digits] == u'.'))
        ++digits;
    bool ok = false;
    const double value = text.first(digits).toDouble(&ok);
    // Unreadable, zero, negative or implausibly large values give an empty Length, which every
    // caller treats as "not given".
    if (!ok || value <= 0 || value > 1e6)
        return {};
    const QStringView unit = text.sliced(digits).trimmed();
    if (unit.startsWith(u'%'))
        return {0, int(std::min(value, 100.0))};
    // Pixels are the default, so "px" and any unit not checked below count as pixels.
    double twips = value * PixelTwips;
    if (unit.startsWith(u"pt", Qt::CaseInsensitive))
        twips = value * 20;
    else if (unit.startsWith(u"in", Qt::CaseInsensitive))
        twips = value * 1440;
    else if (unit.startsWith(u"cm", Qt::CaseInsensitive))
        twips = value * 1440 / 2.54;
    else if (unit.startsWith(u"mm", Qt::CaseInsensitive))
        twips = value * 144 / 2.54;
    // Lengths are capped at 1e7 twips before the int conversion.
    return {int(std::min(twips, 1e7)), 0};
}

// The attributes of a start tag, from after its name to its '>'.
class Attributes
{
public:
    // m_text is a view into the HTML, so an Attributes must not outlive it. A tail of only "/"
    // counts as blank, so value() answers null without scanning.
    explicit Attributes(QStringView text)
        : m_text(text), m_blank(text.trimmed().isEmpty() || text.trimmed() == u"/")
    {
    }
    bool blank() const { return m_blank; }

    // The value of an attribute (entities left as they are); null when it is not there.
    QString value(QStringView name) const
    {
        if (m_blank)
            return {};
        // Each pass reads one attribute: it skips spaces and slashes, reads a name up to a space,
        // '=' or '/', and then an optional value. The value may be quoted or unquoted. A quote
        // that never closes takes the rest of the text.
        qsizetype p = 0;
        const qsizetype n = m_text.size();
        while (p < n) {
            while (p < n && (m_text[p].isSpace() || m_text[p] == u'/'))
                ++p;
            const qsizetype nameStart = p;
            while (p < n && !m_text[p].isSpace() && m_text[p] != u'=' && m_text[p] != u'/')
                ++p;
            const QStringView attr = m_text.sliced(nameStart, p - nameStart);
            while (p < n && m_text[p].isSpace())
                ++p;
            QStringView val;
            if (p < n && m_text[p] == u'=') {
                ++p;
                while (p < n && m_text[p].isSpace())
                    ++p;
                if (p < n && (m_text[p] == u'"' || m_text[p] == u'\'')) {
                    const QChar quote = m_text[p];
                    const qsizetype close = m_text.indexOf(quote, p + 1);
                    const qsizetype end = close < 0 ? n : close;
                    val = m_text.sliced(p + 1, end - p - 1);
                    p = end + 1;
                } else {
                    const qsizetype start = p;
                    while (p < n && !m_text[p].isSpace())
                        ++p;
                    val = m_text.sliced(start, p - start);
                }
            }
            // The first attribute whose name matches, ignoring case, wins. One given without a
            // value yields an empty but non-null string, so callers can tell a bare attribute from
            // a missing one.
            if (attr.compare(name, Qt::CaseInsensitive) == 0)
                return val.isNull() ? QString(u""_qs) : val.toString();
            // With an empty name the scan steps over one more character, so each pass moves
            // forward.
            if (attr.isEmpty() && p < n && m_text[p] != u'=')
                ++p; // a stray character
        }
        return {};
    }

    // A property of the style attribute ("width", "background-color").
    QString style(QStringView property) const
    {
        // The style attribute is read once and cached in the mutable members; a single cell asks
        // for several properties.
        if (!m_styleRead) {
            m_style = value(u"style");
            m_styleRead = true;
        }
        if (m_style.isEmpty())
            return {};
        // Declarations split on ';', and the first whose name matches wins: with style="width:
        // 50%; color: red", width gives "50%".
        for (QStringView declaration : QStringView(m_style).split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0 && declaration.first(colon).trimmed().compare(property, Qt::CaseInsensitive) == 0)
                return declaration.sliced(colon + 1).trimmed().toString();
        }
        return {};
    }

    // A CSS width, when present, hides the width attribute even if it does not parse:
    // style="width:auto" with width="200" gives an empty Length.
    Length width() const
    {
        const QString css = style(u"width");
        return css.isNull() ? parseLength(value(u"width")) : parseLength(css);
    }

    // The attribute as an integer clamped into [low, high], or fallback when it is missing or no
    // integer: colspan="0" gives 1, colspan="x" the fallback.
    int number(QStringView name, int fallback, int low, int high) const
    {
        bool ok = false;
        const int n = value(name).trimmed().toInt(&ok);
        return ok ? std::clamp(n, low, high) : fallback;
    }

private:
    QStringView m_text;
    bool m_blank;
    mutable QString m_style;
    mutable bool m_styleRead = false;
};

// An invalid or fully transparent colour gives an invalid QColor, which callers treat as no
// shading.
QColor colorOf(const QString& text)
{
    const QColor color = QColor::fromString(text.trimmed());
    return color.isValid() && color.alpha() > 0 ? color : QColor();
}

// Elements whose content run copies unchanged up to rawTextEnd, without looking for tags or
// filtering markers.
bool isRawText(QStringView name)
{
    return name == u"script" || name == u"style" || name == u"title" || name == u"textarea" || name == u"xmp";
}
bool isList(QStringView name)
{
    return name == u"ul" || name == u"ol" || name == u"menu" || name == u"dir";
}
bool isCell(QStringView name)
{
    return name == u"td" || name == u"th";
}
bool isSection(QStringView name)
{
    return name == u"tbody" || name == u"thead" || name == u"tfoot";
}
// Only used in startTag, to end an open <p> that a block opens after inside the current cell or
// item.
bool isBlock(QStringView name)
{
    static const char16_t* const blocks[] = {u"address", u"blockquote", u"center", u"dd", u"div", u"dl",
                                             u"dt",      u"h1",         u"h2",     u"h3", u"h4",  u"h5",
                                             u"h6",      u"p",          u"pre",    u"hr"};
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char16_t* b) { return name == b; });
}

// Greedy over the value table, largest first: 1994 gives m, cm, xc, iv, that is "mcmxciv".
// listMark only calls it for 1 to 3999.
QString roman(int n, bool upper)
{
    static const struct
    {
        int value;
        const char* text;
    } digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                  {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString out;
    for (const auto& d : digits)
        for (; n >= d.value; n -= d.value)
            out += QLatin1String(d.text);
    return upper ? out.toUpper() : out;
}

// Bijective base 26: 1 gives a, 26 gives z, 27 gives aa. For 28: (28-1)%26 = 1 gives 'b', n
// becomes 27/26 = 1, then 0%26 gives 'a', so "ab".
QString letters(int n, bool upper)
{
    QString out;
    for (; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'a' + (n - 1) % 26));
    return upper ? out.toUpper() : out;
}

// Held in OpenTable::covers under the first column it covers; span is its width in columns.
struct Cover // columns of a cell spanning rows, in the rows below it
{
    int span = 1;
    int rows = 0; // rows still covered
};

// row indexes m_rows; column is the first grid column the cell takes and span how many it takes.
struct CellData
{
    int row = -1;
    int column = 0, span = 1;
    CellMerge vertical = CellMerge::None;
    Length width;
    QColor shading;
    CellAlignment valign = CellAlignment::Top;
    Qt::Alignment align;
};

// table indexes m_tableData; cells indexes m_cells in the order the cells were read.
struct RowData
{
    int table = -1;
    std::vector<int> cells;
};

// Indexed in the order tables open, so an outer table always comes before the tables nested in it.
struct TableData
{
    int parentCell = -1; // the cell the table stands in
    Length width;
    int border = 0;   // pixels
    // -1 when no cellpadding was given; resolve then uses a gap of 75 twips.
    int padding = -1; // pixels
    QColor shading;
    Qt::Alignment alignment = Qt::AlignLeft;
    // closeTable widens this list to the widest row, so columnBounds sees every column.
    std::vector<Length> columns; // by <col>
    std::vector<int> rows;
};

// An open table as the pass walks it.
struct OpenTable
{
    // A table becomes text when nested past MaxTableDepth or inside another text table; its rows
    // are then set off by breaks and its cells by tabs.
    int table = -1; // -1: pasted as text
    int row = -1;
    int cell = -1; // open cell
    bool cellOpen = false;
    bool rowStarted = false; // of a table pasted as text
    bool cellStarted = false;
    // The next free grid column of the open row; colspans and covers move it forward.
    int column = 0;
    int nextColumn = 0; // of <col>
    int columns = 0;    // widest row
    // covers hold the cells above that span the current row; newCovers those started in the
    // current row, which closeRow moves into covers so they begin with the next row.
    std::map<int, Cover> covers, newCovers;
    // closeCell closes every list opened after this count.
    size_t lists = 0; // lists open when the cell opened
};

struct OpenList
{
    bool ordered = false;
    ListLevel level;
    int counter = 0;
    // Lists nested directly in each other share a group and so one list id; depth is the nesting
    // level, capped at 8.
    int group = 0;
    int depth = 0;
    // List and item tags act only while this equals openCells(), so a </ul> inside a cell never
    // closes a list from outside it.
    int cells = 0; // cells open around it
    bool itemOpen = false;
};

// Holds all state of one pass; run is called once per Flattener.
class Flattener
{
public:
    // The available width is at least 1440 twips. The cover budget bounds the empty cells rowspans
    // may add to half the input length plus 1000, so rowspan="65534" cannot grow the output
    // without limit.
    Flattener(QStringView html, int available, int firstList)
        : m_html(html), m_available(std::max(available, 1440)), m_firstList(firstList),
          m_coverBudget(html.size() / 2 + 1000)
    {
    }

    Result run()
    {
        m_out.html.reserve(m_html.size() + m_html.size() / 4);
        m_cells.reserve(size_t(m_html.size() / 24));
        const qsizetype n = m_html.size();
        qsizetype pos = 0;
        while (pos < n) {
            const qsizetype open = m_html.indexOf(u'<', pos);
            // With no further '<', or one as the last character, the rest is text.
            if (open < 0 || open + 1 >= n) {
                text(m_html.sliced(pos));
                break;
            }
            text(m_html.sliced(pos, open - pos));
            const QChar next = m_html[open + 1];
            // Comments, doctypes and processing instructions are copied unchanged through their
            // end.
            if (next == u'!' || next == u'?') {
                const qsizetype end = HtmlScan::declarationEnd(m_html, open);
                m_out.html += m_html.sliced(open, end - open);
                pos = end;
                continue;
            }
            const bool closing = next == u'/';
            qsizetype p = open + (closing ? 2 : 1);
            const qsizetype nameStart = p;
            // A tag name is letters, digits, '-' and ':', and must start with a letter; "a < b"
            // therefore keeps its '<' as text.
            while (p < n && (m_html[p].isLetterOrNumber() || m_html[p] == u'-' || m_html[p] == u':'))
                ++p;
            if (p == nameStart || !m_html[nameStart].isLetter()) {
                text(m_html.sliced(open, 1)); // a '<' that starts no tag is text
                pos = open + 1;
                continue;
            }
            // m_name is reused as a buffer for each tag, lower-cased so all comparisons below can
            // be exact.
            m_name.resize(p - nameStart);
            for (qsizetype i = nameStart; i < p; ++i)
                m_name[i - nameStart] = m_html[i].toLower();
            const QString& name = m_name;
            const qsizetype end = HtmlScan::tagEnd(m_html, p);
            // tagEnd gives the '>' or the end of input; the next scan starts after it.
            pos = end < n ? end + 1 : n;
            const QStringView whole = m_html.sliced(open, pos - open);
            const Attributes attributes(m_html.sliced(p, std::min(end, n) - p));
            if (closing) {
                endTag(name, whole);
            } else {
                // Self-closing when the character before '>' is '/'.
                startTag(name, whole, attributes, end > p && end < n && m_html[end - 1] == u'/');
                // The content of script, style and similar elements is copied as it stands; its
                // end tag is read on the next pass of the loop.
                if (isRawText(name)) {
                    const qsizetype rawEnd = HtmlScan::rawTextEnd(m_html, name, pos);
                    m_out.html += m_html.sliced(pos, rawEnd - pos);
                    pos = rawEnd;
                }
            }
        }
        // Tables close before lists: closing a table closes its cells, and with them the lists
        // opened inside those cells, so markers stay balanced and resolve runs.
        while (!m_tables.empty())
            closeTable();
        while (!m_lists.empty())
            closeList();
        return std::move(m_out);
    }

private:
    // Text as it stands, but without characters that would read as markers, nor references to them.
    void text(QStringView text)
    {
        // Each marker character, and each numeric reference to one, becomes U+FFFD; all other text
        // is copied in runs between them.
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            qsizetype skip = -1;
            if (isMarker(c.unicode())) {
                skip = i;
            } else if (c == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
                // The ';' must lie within 12 characters of the '&'; without it number stays empty,
                // fails to parse, and the reference is kept.
                const qsizetype semicolon =
                    text.sliced(i, std::min<qsizetype>(12, text.size() - i)).indexOf(u';');
                const QStringView number = semicolon < 0 ? QStringView() : text.sliced(i + 2, semicolon - 2);
                bool ok = false;
                const uint code = number.startsWith(u'x', Qt::CaseInsensitive)
                                      ? number.sliced(1).toUInt(&ok, 16)
                                      : number.toUInt(&ok, 10);
                // References beyond U+FFFF are never markers and are kept.
                if (ok && code <= 0xFFFF && isMarker(char16_t(code)))
                    skip = i + semicolon;
            }
            if (skip < 0)
                continue;
            m_out.html += text.sliced(from, i - from);
            m_out.html += QChar(QChar::ReplacementCharacter);
            from = skip + 1;
            i = skip;
        }
        m_out.html += text.sliced(from);
    }

    // Writes the kind, then, for an index of 0 or more, its decimal digits and MarkEnd:
    // marker(CellStart, 42) writes CellStart, '4', '2', MarkEnd. The buffer holds the kind, up to
    // ten digits and the end.
    void marker(char16_t kind, int index = -1)
    {
        char16_t buffer[16];
        int n = 0;
        buffer[n++] = kind;
        if (index >= 0) {
            char16_t digits[12];
            int d = 0;
            do
                digits[d++] = char16_t(u'0' + index % 10);
            while ((index /= 10) > 0);
            while (d > 0)
                buffer[n++] = digits[--d];
            buffer[n++] = MarkEnd;
        }
        m_out.html += QStringView(buffer, n);
    }

    // Counts open cells of all tables, text tables included; lists are tied to this count.
    int openCells() const
    {
        return int(
            std::count_if(m_tables.begin(), m_tables.end(), [](const OpenTable& t) { return t.cellOpen; }));
    }

    // Elements opened inside a cell or list item end with it, as a browser ends them.
    void openContainer() { m_containers.push_back(m_elements.size()); }
    // Writes end tags, innermost first, for elements still open since the matching openContainer;
    // with no container open it does nothing.
    void closeContainer()
    {
        if (m_containers.empty())
            return;
        const size_t base = m_containers.back();
        m_containers.pop_back();
        while (m_elements.size() > base) {
            m_out.html += u"</"_qs + m_elements.back() + u'>';
            m_elements.pop_back();
        }
    }

    // Table and list tags emit no markup of their own, only markers; everything else is copied,
    // and tracked while inside a cell or item so closeContainer can end it.
    void startTag(const QString& name, QStringView whole, const Attributes& a, bool selfClosing)
    {
        if (name == u"table")
            return openTable(a);
        if (name == u"tr")
            return startRow();
        if (isCell(name))
            return startCell(name == u"th", a);
        // tbody, thead and tfoot only end the current cell and row.
        if (isSection(name)) {
            if (!m_tables.empty()) {
                closeCell();
                closeRow();
            }
            return;
        }
        if (name == u"col" || name == u"colgroup")
            return column(a, name == u"colgroup");
        // A caption is set off by breaks rather than placed in a cell.
        if (name == u"caption") {
            marker(Break);
            return;
        }
        if (isList(name))
            return openList(name == u"ol", a);
        if (name == u"li")
            return startItem(a);
        if (name == u"hr") {
            // No rulers in a note: a centred line of box-drawing characters stands for one.
            m_out.html += u"<p align=\"center\">"_qs + QString(20, QChar(0x2500)) + u"</p>"_qs;
            return;
        }
        // Void, self-closing and raw-text elements are not tracked, since no end tag of theirs
        // needs to be written.
        m_out.html += whole;
        if (m_containers.empty() || selfClosing || HtmlScan::isVoidElement(name) || isRawText(name))
            return;
        if (isBlock(name) && m_elements.size() > m_containers.back() && m_elements.back() == u"p")
            m_elements.pop_back(); // a block ends an open paragraph
        m_elements.push_back(name);
    }

    void endTag(const QString& name, QStringView whole)
    {
        // An end tag with no table open is dropped.
        if (name == u"table") {
            if (!m_tables.empty())
                closeTable();
            return;
        }
        if (name == u"tr") {
            closeCell();
            closeRow();
            return;
        }
        if (isCell(name)) {
            closeCell();
            return;
        }
        if (isSection(name) || name == u"col" || name == u"colgroup")
            return;
        if (name == u"caption") {
            marker(Break);
            return;
        }
        // Lists close only at the cell level where they opened.
        if (isList(name)) {
            if (!m_lists.empty() && m_lists.back().cells == openCells())
                closeList();
            return;
        }
        // The item's elements close only for an item of the current cell level, but a break is
        // written in any case.
        if (name == u"li") {
            if (!m_lists.empty() && m_lists.back().itemOpen && m_lists.back().cells == openCells()) {
                closeContainer();
                m_lists.back().itemOpen = false;
            }
            marker(Break);
            return;
        }
        // Outside cells and items, end tags pass through unchanged.
        if (m_containers.empty()) {
            m_out.html += whole;
            return;
        }
        // Only what the innermost cell or item opened; an end tag of an element around it is ignored.
        // Elements stay open that a browser would have ended (a <dt> at the next): the search looks
        // at the innermost ones only.
        const size_t floor =
            std::max(m_containers.back(), m_elements.size() - std::min<size_t>(m_elements.size(), 256));
        for (size_t i = m_elements.size(); i > floor; --i) {
            if (m_elements[i - 1] == name) {
                m_elements.resize(i - 1);
                m_out.html += whole;
                return;
            }
        }
    }

    // The innermost open cell of a table that is not pasted as text.
    int enclosingCell() const
    {
        // Text tables are skipped, since their cells are no cells of the result.
        for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it)
            if (it->table >= 0 && it->cellOpen)
                return it->cell;
        return -1;
    }
    // The number of real tables around the cell: -1 gives 0, a cell of an outermost table 1, a
    // cell of a table nested in it 2.
    int depthOf(int cell) const
    {
        int depth = 0;
        for (; cell >= 0;
             cell = m_tableData[size_t(m_rows[size_t(m_cells[size_t(cell)].row)].table)].parentCell)
            ++depth;
        return depth;
    }

    // Past MaxTableDepth or inside a text table, a placeholder with table -1 is pushed and the
    // table is set off by a break.
    void openTable(const Attributes& a)
    {
        OpenTable open;
        const int parent = enclosingCell();
        const bool insideText = !m_tables.empty() && m_tables.back().table < 0;
        if (insideText || depthOf(parent) >= MaxTableDepth) {
            marker(Break);
            m_tables.push_back(open);
            return;
        }
        TableData table;
        table.parentCell = parent;
        table.width = a.width();
        table.border = a.number(u"border", 0, 0, 100);
        // A bare border attribute, present with no value, gives a 1-pixel border.
        if (table.border == 0 && !a.value(u"border").isNull() && a.value(u"border").trimmed().isEmpty())
            table.border = 1;
        table.padding = a.number(u"cellpadding", -1, 0, 1000);
        table.shading = colorOf(a.value(u"bgcolor"));
        const QString align = a.value(u"align").toLower();
        table.alignment = align == u"center"  ? Qt::AlignHCenter
                          : align == u"right" ? Qt::AlignRight
                                              : Qt::AlignLeft;
        open.table = int(m_tableData.size());
        m_tableData.push_back(std::move(table));
        m_tables.push_back(std::move(open));
    }

    // Sets the widths of the next span columns from nextColumn. A <colgroup> without width is
    // skipped without moving on, so its <col>s start at its column; with a width it takes its
    // span. For <colgroup span=2 width=100><col width=50>, columns 0 and 1 get 100 and column 2
    // gets 50.
    void column(const Attributes& a, bool group)
    {
        if (m_tables.empty() || m_tables.back().table < 0)
            return;
        OpenTable& open = m_tables.back();
        const int span = a.number(u"span", 1, 1, 1000);
        const Length width = a.width();
        if (group && !width.given())
            return; // its <col>s say more
        auto& columns = m_tableData[size_t(open.table)].columns;
        for (int i = 0; i < span && open.nextColumn < MaxColumns; ++i, ++open.nextColumn) {
            if (columns.size() <= size_t(open.nextColumn))
                columns.resize(size_t(open.nextColumn) + 1);
            columns[size_t(open.nextColumn)] = width;
        }
    }

    // Closes any open cell and row first; in a text table breaks go between rows, never before the
    // first.
    void startRow()
    {
        if (m_tables.empty())
            return;
        closeCell();
        closeRow();
        OpenTable& open = m_tables.back();
        if (open.table < 0) {
            if (open.rowStarted)
                marker(Break);
            open.rowStarted = true;
            open.cellStarted = false;
            return;
        }
        // The row is registered with its table here; closeRow takes it off again if it gets no
        // cell.
        open.row = int(m_rows.size());
        m_rows.push_back({open.table, {}});
        m_rows.back().cells.reserve(size_t(std::min(open.columns, 64)));
        m_tableData[size_t(open.table)].rows.push_back(open.row);
        open.column = 0;
    }

    // Appends the cell to m_cells and to the open row, widening the table's column count to its
    // right edge.
    int newCell(OpenTable& open, int column, int span)
    {
        const int index = int(m_cells.size());
        CellData cell;
        cell.row = open.row;
        cell.column = column;
        cell.span = span;
        m_cells.push_back(cell);
        m_rows[size_t(open.row)].cells.push_back(index);
        open.columns = std::max(open.columns, column + span);
        return index;
    }

    // Cells of the rows above that span this row at column: empty cells that continue them.
    void continueCovers(OpenTable& open, bool all)
    {
        while (!open.covers.empty()) {
            auto it = open.covers.lower_bound(open.column);
            if (it == open.covers.end() || (!all && it->first != open.column))
                return;
            if (--m_coverBudget < 0 || m_rows[size_t(open.row)].cells.size() >= MaxRowCells) {
                open.covers.clear();
                return;
            }
            const int cell = newCell(open, it->first, it->second.span);
            m_cells[size_t(cell)].vertical = CellMerge::Continued;
            marker(CellStart, cell);
            marker(CellStop, cell);
            open.column = it->first + it->second.span;
        }
    }

    void startCell(bool header, const Attributes& a)
    {
        if (m_tables.empty())
            return;
        closeCell();
        OpenTable* open = &m_tables.back();
        // Cells of a text table are separated by tab markers, and header cells are bold.
        if (open->table < 0) {
            if (!open->rowStarted)
                startRow();
            if (open->cellStarted)
                marker(Tab);
            open->cellStarted = true;
            open->cellOpen = true;
            open->lists = m_lists.size();
            openContainer();
            if (header) {
                m_out.html += u"<b>"_qs;
                m_elements.push_back(u"b"_qs);
            }
            return;
        }
        // A cell before any <tr> opens a row of its own.
        if (open->row < 0)
            startRow();
        open = &m_tables.back();
        continueCovers(*open, false);
        // A row already holding 63 cells goes on in a new row.
        if (m_rows[size_t(open->row)].cells.size() >= MaxRowCells) {
            startRow();
            open = &m_tables.back();
        }
        const int span =
            std::clamp(a.number(u"colspan", 1, 1, 1000), 1, std::max(1, MaxColumns - open->column));
        const int rows = a.number(u"rowspan", 1, 1, 65534);
        const int index = newCell(*open, open->column, span);
        CellData& cell = m_cells[size_t(index)];
        // Only single-column cells carry a width, which is all columnBounds reads.
        if (span == 1)
            cell.width = a.width();
        // CSS background-color wins over bgcolor; without either, the table's bgcolor shades the
        // cell.
        cell.shading = colorOf(a.style(u"background-color").isNull() ? a.value(u"bgcolor")
                                                                     : a.style(u"background-color"));
        if (!cell.shading.isValid())
            cell.shading = m_tableData[size_t(open->table)].shading;
        const QString valign = a.value(u"valign").toLower();
        cell.valign = valign == u"middle" || valign == u"center" ? CellAlignment::Center
                      : valign == u"bottom"                      ? CellAlignment::Bottom
                                                                 : CellAlignment::Top;
        const QString align =
            (a.style(u"text-align").isNull() ? a.value(u"align") : a.style(u"text-align")).toLower();
        // CSS text-align wins over align; header cells default to centred, others to no alignment.
        cell.align = align == u"center"    ? Qt::AlignHCenter
                     : align == u"right"   ? Qt::AlignRight
                     : align == u"justify" ? Qt::AlignJustify
                     : align == u"left"    ? Qt::AlignLeft
                     : header              ? Qt::AlignHCenter
                                           : Qt::Alignment();
        // Example: row 1 <td rowspan=2>A<td>B, row 2 <td>C. A gets newCovers[0] = {1, 1}, which
        // closeRow moves to covers. In row 2 continueCovers adds an empty Continued cell at column
        // 0, so C lands at column 1, and row 2's closeRow counts the cover to 0 and erases it.
        if (rows > 1) {
            cell.vertical = CellMerge::First;
            open->newCovers[open->column] = {span, rows - 1};
        }
        open->column += span;
        openCell(*open, index, header);
    }

    // The start marker goes before openContainer, so elements opened inside the cell are written
    // after it and closed before its stop marker.
    void openCell(OpenTable& open, int index, bool header)
    {
        open.cell = index;
        open.cellOpen = true;
        open.lists = m_lists.size();
        marker(CellStart, index);
        openContainer();
        if (header) {
            m_out.html += u"<b>"_qs;
            m_elements.push_back(u"b"_qs);
        }
    }

    // Closes lists opened inside the cell, then its elements, then writes the stop marker (real
    // tables only).
    void closeCell()
    {
        if (m_tables.empty() || !m_tables.back().cellOpen)
            return;
        OpenTable& open = m_tables.back();
        while (m_lists.size() > open.lists)
            closeList();
        closeContainer();
        open.cellOpen = false;
        if (open.table >= 0)
            marker(CellStop, open.cell);
    }

    // Fills pending covers as empty cells, counts every cover down one row and drops finished
    // ones, then adds the covers begun in this row.
    void closeRow()
    {
        if (m_tables.empty())
            return;
        OpenTable& open = m_tables.back();
        if (open.table < 0 || open.row < 0)
            return;
        continueCovers(open, true);
        for (auto it = open.covers.begin(); it != open.covers.end();)
            it = --it->second.rows > 0 ? std::next(it) : open.covers.erase(it);
        for (const auto& [column, cover] : open.newCovers)
            open.covers[column] = cover;
        open.newCovers.clear();
        // Only the table's row list loses the empty row; its RowData stays in m_rows.
        if (m_rows[size_t(open.row)].cells.empty())
            m_tableData[size_t(open.table)].rows.pop_back(); // a row without cells is no row
        open.row = -1;
    }

    void closeTable()
    {
        closeCell();
        closeRow();
        // Copied before pop_back, since the back element is destroyed there.
        const OpenTable open = m_tables.back();
        m_tables.pop_back();
        if (open.table < 0) {
            marker(Break);
            return;
        }
        m_tableData[size_t(open.table)].columns.resize(
            std::max(m_tableData[size_t(open.table)].columns.size(), size_t(open.columns)));
        // Resolving waits until no real table is open; outer tables have lower indices, so each
        // nested table finds its parent row already resolved.
        if (std::none_of(m_tables.begin(), m_tables.end(), [](const OpenTable& t) { return t.table >= 0; }))
            resolve();
    }

    // Column widths and rows of the tables read since the last outermost one ended, outer first.
    void resolve()
    {
        // Output entries are sized to everything read so far; later tables only add to them.
        m_out.cells.resize(m_cells.size());
        m_out.rows.resize(m_rows.size());
        std::vector<int> bounds;
        for (; m_resolved < m_tableData.size(); ++m_resolved) {
            const TableData& table = m_tableData[m_resolved];
            int available = m_available;
            TableNesting outer;
            // A nested table gets the width between its parent cell's left edge and bound, less
            // the gap on both sides, at least 120: edges 0 and 3000 with gap 75 give 2850.
            if (table.parentCell >= 0) {
                const CellData& parent = m_cells[size_t(table.parentCell)];
                outer = m_out.rows[size_t(parent.row)].value<TableNesting>();
                const TableRow& row = outer.back();
                const size_t at = size_t(std::find(m_rows[size_t(parent.row)].cells.begin(),
                                                   m_rows[size_t(parent.row)].cells.end(), table.parentCell) -
                                         m_rows[size_t(parent.row)].cells.begin());
                // The left edge is the previous cell's bound, or the row's left edge for the first
                // cell.
                const int left = at == 0 ? row.left : row.cells[at - 1].bound;
                available = std::max(MinColumnTwips, row.cells[at].bound - left - 2 * row.gap);
            }
            columnBounds(table, available, bounds);
            // cellpadding in pixels, else 75 twips.
            const int gap = table.padding >= 0 ? table.padding * PixelTwips : 75;
            int previous = -1;
            for (const int r : table.rows) {
                TableRow row;
                row.gap = gap;
                row.alignment = table.alignment;
                if (table.border > 0)
                    for (int edge = TableRow::Top; edge <= TableRow::Right; ++edge)
                        row.borders[edge] = {TableBorder::Single, int16_t(table.border * PixelTwips), {}};
                const std::vector<int>& cells = m_rows[size_t(r)].cells;
                for (size_t i = 0; i < cells.size(); ++i) {
                    const CellData& data = m_cells[size_t(cells[i])];
                    TableCell cell;
                    // The bound is the right edge of the cell's last column, held to the last
                    // bound: column 1, span 2 with bounds 0, 1000, 2000, 3000 gives 3000.
                    cell.bound =
                        bounds[size_t(std::min<int>(data.column + data.span, int(bounds.size()) - 1))];
                    if (table.border > 0)
                        for (TableBorder& border : cell.borders)
                            border = {TableBorder::Single, PixelTwips, {}};
                    cell.shading = data.shading;
                    cell.alignment = data.valign;
                    cell.vertical = data.vertical;
                    row.cells.push_back(cell);
                    Cell& out = m_out.cells[size_t(cells[i])];
                    out.row = r;
                    // The last cell of each row ends the row.
                    out.end = i + 1 == cells.size() ? RowEnds : CellEnds;
                    out.alignment = data.align;
                }
                // Rows alike (most are) share one value.
                if (previous >= 0 &&
                    static_cast<const TableNesting*>(m_out.rows[size_t(previous)].constData())->back() ==
                        row) {
                    m_out.rows[size_t(r)] = m_out.rows[size_t(previous)];
                } else {
                    // The outer rows come first and this table's row last.
                    TableNesting nesting = outer;
                    nesting.push_back(std::move(row));
                    m_out.rows[size_t(r)] = QVariant::fromValue(std::move(nesting));
                }
                previous = r;
            }
        }
    }

    // bounds[i]: the left edge of column i, bounds[columns] the right edge of the last.
    void columnBounds(const TableData& table, int available, std::vector<int>& bounds) const
    {
        const size_t columns = std::max<size_t>(table.columns.size(), 1);
        const int total = table.width.twips > 0     ? table.width.twips
                          : table.width.percent > 0 ? available * table.width.percent / 100
                                                    : 0;
        // A table width, in twips or as a percentage of available, is the room; without one, all
        // of available is.
        const int room = total > 0 ? total : available;
        std::vector<int> widths(columns, 0);
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const Length& l = table.columns[c];
            widths[c] = l.twips > 0 ? l.twips : room * l.percent / 100;
        }
        for (const int r : table.rows)
            for (const int index : m_rows[size_t(r)].cells) {
                const CellData& cell = m_cells[size_t(index)];
                if (cell.span != 1 || !cell.width.given() || size_t(cell.column) >= columns ||
                    widths[size_t(cell.column)] > 0)
                    continue;
                widths[size_t(cell.column)] =
                    cell.width.twips > 0 ? cell.width.twips : room * cell.width.percent / 100;
            }
        int given = 0, open = 0;
        for (const int w : widths)
            w > 0 ? given += w : ++open;
        const int share = open ? std::max(MinColumnTwips, (room - given) / open) : 0;
        bounds.assign(columns + 1, 0);
        for (size_t c = 0; c < columns; ++c)
            bounds[c + 1] = bounds[c] + (widths[c] > 0 ? std::max(widths[c], MinColumnTwips) : share);
    }

    // Writes a break first. A list is nested when the innermost list is at the same cell level: it
    // shares that list's group one level deeper. Otherwise it starts a new group at depth 0.
    void openList(bool ordered, const Attributes& a)
    {
        marker(Break);
        OpenList list;
        list.ordered = ordered;
        list.cells = openCells();
        const bool nested = !m_lists.empty() && m_lists.back().cells == list.cells;
        list.group = nested ? m_lists.back().group : m_nextGroup++;
        list.depth = nested ? std::min(m_lists.back().depth + 1, 8) : 0;
        // The CSS value is lower-cased but the type attribute is not, so type="A" and type="a"
        // stay distinct.
        QString type = a.style(u"list-style-type").toLower();
        if (type.isNull())
            type = a.value(u"type");
        ListLevel& level = list.level;
        if (type == u"none") {
            level.kind = ListLevel::NoMark;
        } else if (ordered || type == u"decimal" || type.contains(u"alpha") || type.contains(u"latin") ||
                   type.contains(u"roman")) {
            level.kind =
                type == u"a" || type == u"lower-alpha" || type == u"lower-latin"   ? ListLevel::LowerLetter
                : type == u"A" || type == u"upper-alpha" || type == u"upper-latin" ? ListLevel::UpperLetter
                : type == u"i" || type == u"lower-roman"                           ? ListLevel::LowerRoman
                : type == u"I" || type == u"upper-roman"                           ? ListLevel::UpperRoman
                                                                                   : ListLevel::Decimal;
            level.after = u"."_qs;
            level.start = a.number(u"start", 1, -1000000, 1000000);
        } else {
            // Without a named style, bullets follow depth: 0 a bullet, 1 a white bullet, 2 and
            // deeper a small square.
            const int style = type == u"disc"     ? 0
                              : type == u"circle" ? 1
                              : type == u"square" ? 2
                                                  : std::min(list.depth, 2);
            static const char16_t bullets[] = {0x2022, 0x25E6, 0x25AA};
            level.kind = ListLevel::Bullet;
            level.bullet = QString(QChar(bullets[style]));
        }
        // The first item adds one, so it shows start.
        list.counter = level.start - 1;
        m_lists.push_back(std::move(list));
    }

    // Closes the open item's elements before dropping the list, and sets the list off with a
    // break.
    void closeList()
    {
        OpenList& list = m_lists.back();
        if (list.itemOpen)
            closeContainer();
        m_lists.pop_back();
        marker(Break);
    }

    // An <li> with no list at the current cell level becomes only a break.
    void startItem(const Attributes& a)
    {
        if (m_lists.empty() || m_lists.back().cells != openCells()) {
            marker(Break); // an item outside a list: a paragraph
            return;
        }
        OpenList& list = m_lists.back();
        if (list.itemOpen)
            closeContainer();
        // A value attribute renumbers this item, and later items count on from it.
        list.counter = a.number(u"value", list.counter + 1, -1000000, 1000000);
        Item item;
        // Lists of one group share the id m_firstList + group.
        item.item.list = m_firstList + list.group;
        item.item.level = list.depth;
        item.item.format = list.level;
        item.mark = listMark(list.level, list.counter);
        // The marker's index points at this item in m_out.items.
        marker(ItemStart, int(m_out.items.size()));
        m_out.items.push_back(std::move(item));
        list.itemOpen = true;
        openContainer();
    }

    QStringView m_html;
    int m_available;
    int m_firstList;
    // Counts down once per empty cell continueCovers adds.
    qsizetype m_coverBudget;
    Result m_out;
    std::vector<OpenTable> m_tables;
    std::vector<TableData> m_tableData;
    std::vector<RowData> m_rows;
    std::vector<CellData> m_cells;
    // Tables before this index are already resolved.
    size_t m_resolved = 0;
    std::vector<OpenList> m_lists;
    int m_nextGroup = 0;
    QString m_name;                   // of the tag read last
    std::vector<QString> m_elements;  // opened inside cells and list items
    std::vector<size_t> m_containers; // where each open cell's or item's elements start
};

} // namespace

// The number in the level's style between before and after. Roman numerals cover only 1 to 3999
// and letters only numbers above 0; other numbers fall back to decimal. For example 4 as lower
// roman gives "iv".
QString listMark(const ListLevel& level, int number)
{
    QString n;
    switch (level.kind) {
    case ListLevel::Bullet:
        return level.bullet;
    case ListLevel::NoMark:
        return {};
    case ListLevel::Decimal:
        n = QString::number(number);
        break;
    case ListLevel::LowerRoman:
    case ListLevel::UpperRoman:
        n = number > 0 && number < 4000 ? roman(number, level.kind == ListLevel::UpperRoman)
                                        : QString::number(number);
        break;
    case ListLevel::LowerLetter:
    case ListLevel::UpperLetter:
        n = number > 0 ? letters(number, level.kind == ListLevel::UpperLetter) : QString::number(number);
        break;
    }
    return level.before + n + level.after;
}

// The cut starts at the StartFragment comment, which run copies through as a declaration, and ends
// before EndFragment; without both markers in order, the whole input is read.
Result flatten(QStringView html, int availableTwips, int firstList)
{
    // What a program copied, when it marks it within a whole page (as Qt reads a fragment).
    const qsizetype start = html.indexOf(u"<!--StartFragment-->");
    const qsizetype end = html.lastIndexOf(u"<!--EndFragment-->");
    if (start >= 0 && end > start)
        html = html.sliced(start, end - start);
    return Flattener(html, availableTwips, firstList).run();
}

} // namespace FlatHtml
