/*
 * Turns the paragraphs Qt read from flattened HTML into the note's own paragraphs, reading the
 * marker characters in its text as table cells, list items and breaks. Reader goes over each block
 * and fragment once and splits the text at markers. It keeps the open cells, the list item waiting
 * for a paragraph, and a pending paragraph that is written only when the next one starts or at the
 * end. Writer turns each Paragraph into formats, the list mark and hanging indent, and the cursor
 * inserts. Writer also batches runs of plain single-run paragraphs, and finish keeps a trailing
 * cell or item apart from the text that followed the cursor.
 */
#include "PastedParagraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace PastedParagraphs {
namespace {

using namespace FlatHtml;

// A stretch of text in one character format; append merges a new stretch into the last run when
// the formats are equal.
struct Run
{
    QString text;
    QTextCharFormat format;
};

struct Paragraph
{
    QTextBlockFormat format;
    QTextCharFormat charFormat; // of an empty paragraph
    std::vector<Run> runs;
    // Index into the flat result's cells, or -1 outside any table.
    int cell = -1; // innermost cell
    // Index into the flat result's items, or -1 when this paragraph starts no list item.
    int item = -1;
    bool stamped = false; // ends its cell
    double indent = 0;    // of a later paragraph of a list item
};

// Puts paragraphs into the note: the first joins the paragraph at the cursor unless it is a cell or
// a list item there after text; a cell or item last is kept apart from the text after the cursor.
class Writer
{
public:
    Writer(QTextCursor& cursor, const Result& flat) : m_cursor(cursor), m_flat(flat)
    {
        // Recorded before anything is inserted, so finish can give the text that followed the
        // cursor back its own paragraph and formats.
        m_before = !m_cursor.atBlockStart();
        m_after = !m_cursor.atBlockEnd();
        m_original = m_cursor.blockFormat();
        m_originalChar = m_cursor.block().charFormat();
    }

    void write(Paragraph& p)
    {
        QTextBlockFormat format = p.format;
        // An index outside the flat result leaves the paragraph without table properties rather
        // than failing.
        if (p.cell >= 0 && size_t(p.cell) < m_flat.cells.size()) {
            const Cell& cell = m_flat.cells[size_t(p.cell)];
            if (cell.row >= 0 && size_t(cell.row) < m_flat.rows.size() &&
                m_flat.rows[size_t(cell.row)].isValid()) {
                format.setProperty(TableProperty, m_flat.rows[size_t(cell.row)]);
                // Only the paragraph that closes its cell carries CellEndProperty, so earlier
                // paragraphs of a cell with several paragraphs go without it.
                if (p.stamped)
                    format.setProperty(CellEndProperty, int(cell.end));
                // Alignment the paragraph set for itself wins over its cell's.
                if (cell.alignment && !format.hasProperty(QTextFormat::BlockAlignment))
                    format.setAlignment(cell.alignment);
            }
        }
        const QTextCharFormat first = p.runs.empty() ? p.charFormat : p.runs.front().format;
        if (p.item >= 0 && size_t(p.item) < m_flat.items.size()) {
            const Item& item = m_flat.items[size_t(p.item)];
            format.setProperty(ListProperty, QVariant::fromValue(item.item));
            // The margin grows by one ListIndent per level, plus one for the mark: level 0 adds 24
            // px, level 2 adds 72 px. The first line is pulled back 24 px so that the mark and tab
            // sit in the hanging indent.
            format.setLeftMargin(format.leftMargin() + ListIndent * (item.item.level + 1));
            format.setTextIndent(-ListIndent);
            QTextCharFormat markFormat = first;
            markFormat.setProperty(ListMarkProperty, true);
            // The mark copies the first run's format but is never part of a link.
            markFormat.clearProperty(QTextFormat::AnchorHref);
            markFormat.setAnchor(false);
            // The mark goes in as the paragraph's first run; p is taken by reference, so the
            // pending paragraph itself gains it.
            p.runs.insert(p.runs.begin(), Run{item.mark + u'\t', markFormat});
        } else if (p.indent > 0) {
            format.setLeftMargin(format.leftMargin() + p.indent);
        }
        const bool structured = format.hasProperty(TableProperty) || format.hasProperty(ListProperty);
        m_lastStructured = structured;
        // A paragraph of one run like the one before goes in with it (a table's cells, mostly): Qt
        // gives each paragraph separator of a text the cursor's paragraph format.
        const QTextCharFormat last = p.runs.empty() ? p.charFormat : p.runs.back().format;
        // Joins the batch only when the last written paragraph also had at most one run and the
        // block and run formats both match. For example, two one-word cells of the same row with
        // the same format become one insertText call. The first paragraph is excluded because it
        // has to join the cursor's paragraph.
        if (!m_first && m_batchable && p.runs.size() <= 1 && format == m_format && last == m_runFormat) {
            m_batch += QChar(QChar::ParagraphSeparator);
            if (!p.runs.empty())
                m_batch += p.runs.front().text;
            return;
        }
        // Any batch goes in before this paragraph, so the paragraphs keep their order.
        flushBatch();
        if (m_first) {
            m_first = false;
            // Structured, with text before the cursor: a new block. Structured at the block's
            // start: the current block takes the format. Plain: the text simply continues the
            // cursor's paragraph with its existing format.
            if (structured && m_before)
                m_cursor.insertBlock(format, first);
            else if (structured)
                m_cursor.setBlockFormat(format);
        } else {
            m_cursor.insertBlock(format, first);
        }
        for (const Run& run : p.runs)
            m_cursor.insertText(run.text, run.format);
        m_batchable = p.runs.size() <= 1;
        // Read back from the cursor, so the next comparison is against the format the block really
        // has; for a plain first paragraph that is the note's original format.
        m_format = m_cursor.blockFormat();
        m_runFormat = last;
    }

    void finish()
    {
        flushBatch();
        // Nothing needs separating if nothing was written, if the last paragraph was plain text,
        // or if the cursor's block had no text after the cursor.
        if (m_first || !m_lastStructured || !m_after)
            return;
        // The split moves the text after the cursor into a block with its original formats;
        // stepping back one character leaves the cursor at the end of the pasted paragraphs.
        m_cursor.insertBlock(m_original, m_originalChar);
        m_cursor.movePosition(QTextCursor::PreviousCharacter);
    }

private:
    QTextCursor& m_cursor;
    const Result& m_flat;
    // True until write has handled the first paragraph.
    bool m_first = true;
    bool m_before = false, m_after = false;
    bool m_lastStructured = false;
    QTextBlockFormat m_original;
    QTextCharFormat m_originalChar;
    // Paragraphs waiting to go in at once, each after a paragraph separator.
    void flushBatch()
    {
        // Each separator in the batch starts a block with the cursor's block format, which equals
        // m_format for every batched paragraph.
        if (!m_batch.isEmpty())
            m_cursor.insertText(m_batch, m_runFormat);
        m_batch.clear();
    }
    QString m_batch;
    // Whether the last written paragraph had at most one run, so a following one may be appended
    // after a separator.
    bool m_batchable = false;
    QTextBlockFormat m_format; // of the paragraph written last
    // Format of the last run written, used for the batch's text.
    QTextCharFormat m_runFormat;
};

// Qt's lists, rulers and frames stay behind in what it read.
QTextBlockFormat ownFormat(QTextBlockFormat format)
{
    // Dropping these detaches the block from objects and rulers that belong only to the document
    // Qt read.
    format.clearProperty(QTextFormat::ObjectIndex);
    format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    return format;
}

class Reader
{
public:
    Reader(QTextCursor& cursor, const Result& flat) : m_flat(flat), m_writer(cursor, flat) {}

    void run(const QTextDocument& read)
    {
        // Each block starts closed, so its first text opens a new paragraph.
        for (QTextBlock b = read.begin(); b.isValid(); b = b.next()) {
            m_blockFormat = ownFormat(b.blockFormat());
            m_blockChar = b.charFormat();
            m_open = false;
            bool any = false;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QString text = fragment.text();
                const QTextCharFormat format = fragment.charFormat();
                any = any || !text.isEmpty();
                scan(text, format);
            }
            // A block holding only its separator becomes an empty paragraph, unless Qt added it at
            // a frame's edge.
            if (!any && b.length() <= 1 && !isFrameEdge(b))
                materialize(); // an empty paragraph of its own
        }
        // A list item still waiting when the text ends gets its empty paragraph, then the last
        // pending paragraph is written, then finish runs.
        takeItem();
        flush();
        m_writer.finish();
    }

private:
    // Qt puts an empty paragraph before and after each frame; frames start and end with these.
    static bool isFrameEdge(const QTextBlock& b)
    {
        // The block is a frame edge when the character just before it, or its own last character
        // (the separator), is a frame mark.
        const auto frameMark = [](QChar c) { return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1; };
        const QTextDocument* doc = b.document();
        return (b.position() > 0 && frameMark(doc->characterAt(b.position() - 1))) ||
               frameMark(doc->characterAt(b.position() + b.length() - 1));
    }

    // Splits text at markers. CellStart, CellStop and ItemStart are followed by decimal digits and
    // MarkEnd, so CellStart "12" MarkEnd calls marker(CellStart, 12). Any other character after
    // the digits drops the marker. Because m_marker is a member, a marker whose digits run on into
    // the next fragment still completes there.
    void scan(const QString& text, const QTextCharFormat& format)
    {
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (m_marker) {
                if (c >= u'0' && c <= u'9') {
                    // Capping at 1,000,000,000 keeps a long run of digits from overflowing int.
                    m_number = std::min(m_number * 10 + (c - u'0'), 1'000'000'000);
                    from = i + 1;
                    continue;
                }
                const char16_t kind = m_marker;
                m_marker = 0;
                from = i + 1;
                if (c == MarkEnd)
                    marker(kind, m_number);
                continue;
            }
            if (!isMarker(c))
                continue;
            // Text up to the marker belongs to the paragraph that is still open.
            append(QStringView(text).sliced(from, i - from), format);
            from = i + 1;
            if (c == CellStart || c == CellStop || c == ItemStart) {
                m_marker = c;
                m_number = 0;
            } else if (c == Break) {
                marker(c, -1);
            } else if (c == Tab) {
                // Spaces around a tab are removed, so the tab stays the only separator.
                trimEnd();
                append(u"\t", format);
                m_skipSpace = true;
            }
        }
        // While a marker is still being read, everything after from is digits, which are not text.
        if (!m_marker)
            append(QStringView(text).sliced(from), format);
    }

    void append(QStringView text, const QTextCharFormat& format)
    {
        // After a marker or a tab, leading white space is dropped, but line separators are kept.
        // If a fragment is all spaces, the flag stays set for the next one.
        if (m_skipSpace) {
            while (!text.isEmpty() && text.front().isSpace() && text.front() != QChar::LineSeparator)
                text = text.sliced(1);
            if (text.isEmpty())
                return;
            m_skipSpace = false;
        }
        if (text.isEmpty())
            return;
        // A paragraph is opened only when real text arrives, so markers alone never make
        // paragraphs.
        materialize();
        std::vector<Run>& runs = m_pending.runs;
        if (!runs.empty() && runs.back().format == format)
            runs.back().text += text;
        else
            runs.push_back({text.toString(), format});
    }

    void trimEnd()
    {
        // Only a paragraph still open in this block is trimmed. Runs that become empty are
        // removed, and trimming stops at the first run that keeps text.
        if (!m_open)
            return;
        std::vector<Run>& runs = m_pending.runs;
        while (!runs.empty()) {
            QString& t = runs.back().text;
            while (!t.isEmpty() && t.back() == u' ')
                t.chop(1);
            if (!t.isEmpty())
                return;
            runs.pop_back();
        }
    }

    // A new paragraph for what follows, unless one is open in this block.
    void materialize()
    {
        if (m_open)
            return;
        flush();
        // A paragraph that starts an item gets no extra indent, because Writer indents it. Any
        // other paragraph takes m_itemIndent, so a later paragraph of the same item lines up with
        // the item's text.
        m_pending = Paragraph{m_blockFormat,
                              m_blockChar,
                              {},
                              m_cells.empty() ? -1 : m_cells.back(),
                              m_item,
                              false,
                              m_item >= 0 ? 0 : m_itemIndent};
        // A level 1 item sets the indent of later paragraphs to 48 px.
        if (m_item >= 0 && size_t(m_item) < m_flat.items.size())
            m_itemIndent = ListIndent * (m_flat.items[size_t(m_item)].item.level + 1);
        // An item is used by exactly one paragraph.
        m_item = -1;
        m_has = true;
        m_open = true;
    }

    void flush()
    {
        if (m_has)
            m_writer.write(m_pending);
        m_has = false;
    }

    // A list item without text is an empty paragraph with its mark.
    void takeItem()
    {
        // Forcing a new paragraph with no text gives a list item that had no text its own empty
        // paragraph with its mark.
        if (m_item >= 0) {
            m_open = false;
            materialize();
        }
    }

    void marker(char16_t kind, int number)
    {
        // Each marker ends the text before it, and the spaces after it are skipped.
        trimEnd();
        m_skipSpace = true;
        switch (kind) {
        case CellStart:
            takeItem();
            m_open = false;
            m_itemIndent = 0;
            // The cell becomes the innermost one; the next text starts a new paragraph inside it.
            m_cells.push_back(number);
            break;
        case CellStop: {
            takeItem();
            // The cell is looked for from the innermost end. A number that is not open is ignored,
            // and inner cells left open are closed with it.
            const auto at = std::find(m_cells.rbegin(), m_cells.rend(), number);
            if (at == m_cells.rend())
                break;
            m_cells.erase(std::next(at).base(), m_cells.end());
            // If the pending paragraph is not an unstamped paragraph of this cell (the cell was
            // empty, or its last text was in an inner cell), an empty paragraph is made inside the
            // cell. The push and pop let materialize see the cell as innermost.
            if (!(m_has && m_pending.cell == number && !m_pending.stamped)) {
                m_cells.push_back(number);
                m_open = false;
                materialize();
                m_cells.pop_back();
            }
            m_pending.stamped = true;
            m_open = false;
            m_itemIndent = 0;
            break;
        }
        case ItemStart:
            takeItem();
            m_open = false;
            // The next paragraph, or takeItem, takes this item.
            m_item = number;
            break;
        case Break:
            takeItem();
            m_open = false;
            m_itemIndent = 0;
            break;
        }
    }

    const Result& m_flat;
    Writer m_writer;
    Paragraph m_pending;
    bool m_has = false;  // m_pending is waiting to be written
    bool m_open = false; // text goes on in m_pending
    bool m_skipSpace = false;
    // Kind of the marker whose digits are being read, or 0 when none is.
    char16_t m_marker = 0;
    int m_number = 0;
    int m_item = -1; // the next paragraph's list item
    // Left margin for later paragraphs of the most recent list item; cells and breaks reset it to
    // 0.
    double m_itemIndent = 0;
    std::vector<int> m_cells; // open, innermost last
    // Formats of the block being read, given to each paragraph opened in it.
    QTextBlockFormat m_blockFormat;
    QTextCharFormat m_blockChar;
};

} // namespace

// The Reader is a temporary, so all of its state lasts only for one paste.
void insert(QTextCursor& cursor, const QTextDocument& read, const Result& flat)
{
    Reader(cursor, flat).run(read);
}

} // namespace PastedParagraphs
