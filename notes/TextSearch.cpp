#include "TextSearch.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

// Characters searched per step of a long search, between two progress reports.
constexpr qsizetype Chunk = qsizetype(1) << 22;
// Text read paragraph by paragraph around the start before the whole text is taken: a match close by
// is found without copying a big note's text.
constexpr qsizetype NearBudget = qsizetype(1) << 18;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// A match at index of text (length n) stands alone: no word character touches it on either side.
bool standsAlone(QStringView text, qsizetype index, qsizetype n)
{
    return (index == 0 || !isWordChar(text[index - 1])) &&
           (index + n >= text.size() || !isWordChar(text[index + n]));
}

// The first match starting in [from, last] of text, or -1.
qsizetype findForward(QStringView text, qsizetype from, qsizetype last, const TSearchOptions& o)
{
    const qsizetype n = o.text.size();
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringView range = text.left(std::min(text.size(), last + n));
    for (qsizetype i = range.indexOf(o.text, from, cs); i >= 0; i = range.indexOf(o.text, i + 1, cs))
        if (!o.wholeWord || standsAlone(text, i, n))
            return i;
    return -1;
}

// The last match starting in [first, from] of text, or -1.
qsizetype findBackward(QStringView text, qsizetype first, qsizetype from, const TSearchOptions& o)
{
    const qsizetype n = o.text.size();
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (from < first)
        return -1;
    const QStringView range = text.mid(first, std::min(text.size() - first, from - first + n));
    for (qsizetype i = range.lastIndexOf(o.text, -1, cs); i >= 0;
         i = i == 0 ? -1 : range.lastIndexOf(o.text, i - 1, cs))
        if (!o.wholeWord || standsAlone(text, first + i, n))
            return first + i;
    return -1;
}

// Near the start: paragraph by paragraph within NearBudget characters. Sets *reached to the document
// position up to which (forward) or down to which (backward) every start was tried.
bool findNear(const QTextDocument& doc, int from, const TSearchOptions& o, int* found, int* reached)
{
    const qsizetype n = o.text.size();
    qsizetype read = 0;
    QTextBlock block = doc.findBlock(from);
    while (block.isValid() && read < NearBudget) {
        const QString text = block.text();
        const int start = block.position();
        read += text.size() + 1;
        qsizetype i;
        if (!o.backward) {
            i = findForward(text, std::max(0, from - start), text.size() - n, o);
            *reached = start + int(text.size()) + 1;
        } else {
            i = findBackward(text, 0, std::min<qsizetype>(from - start, text.size()) - n, o);
            *reached = start - 1;
        }
        if (i >= 0) {
            *found = start + int(i);
            return true;
        }
        block = o.backward ? block.previous() : block.next();
    }
    if (!block.isValid())
        *reached = o.backward ? -1 : doc.characterCount();
    return false;
}

// The whole text of the document searched last, as QTextDocument::toRawText gives it (indexes are
// document positions), kept until that document changes: searching it again costs no more than
// QString::indexOf, while reading it costs a walk over all the document's fragments.
class TextCopy : public QObject
{
public:
    static TextCopy& Of(const QTextDocument& doc)
    {
        static TextCopy copy;
        if (copy.m_doc != &doc)
            copy.Drop();
        return copy;
    }

    // The text, read in steps that report progress when it is not kept; null when stopped.
    const QString* Text(const QTextDocument& doc, const TSearchProgress& progress)
    {
        if (m_doc == &doc && m_text.size() == doc.characterCount() - 1)
            return &m_text;
        Drop();
        const int end = doc.characterCount() - 1;
        QString text;
        text.reserve(end);
        QTextCursor cursor(const_cast<QTextDocument*>(&doc));
        for (int pos = 0; pos < end;) {
            if (progress && !progress(pos, end))
                return nullptr;
            cursor.setPosition(pos);
            cursor.setPosition(int(std::min<qsizetype>(end, qsizetype(pos) + Chunk)), QTextCursor::KeepAnchor);
            // A step whose end falls into a table is widened to the table's edge; one that comes back
            // otherwise than asked is read whole instead.
            if (cursor.selectionStart() != pos || cursor.selectionEnd() <= pos) {
                text = doc.toRawText();
                break;
            }
            text += cursor.selectedText();
            pos = cursor.selectionEnd();
        }
        if (text.size() != end)
            text = doc.toRawText();
        m_text = std::move(text);
        m_doc = &doc;
        // Any change, and the document's end, drop the copy (and its memory) at once. A document reports
        // its changes only once it has a layout (a note's always has one).
        doc.documentLayout();
        m_changed = connect(&doc, &QTextDocument::contentsChange, this, [this] { Drop(); });
        m_destroyed = connect(&doc, &QObject::destroyed, this, [this] { Drop(); });
        return &m_text;
    }

private:
    void Drop()
    {
        disconnect(m_changed);
        disconnect(m_destroyed);
        m_doc = nullptr;
        m_text = QString();
    }

    const QTextDocument* m_doc = nullptr;
    QString m_text;
    QMetaObject::Connection m_changed, m_destroyed;
};

// Progress of one part of a search that has two (reading the text, searching it), as parts of the whole.
TSearchProgress Part(const TSearchProgress& progress, int part)
{
    if (!progress)
        return {};
    return [progress, part](qint64 done, qint64 total) {
        return progress(part * total + done, 2 * total);
    };
}

} // namespace

TSearchResult FindText(const QTextDocument& doc, int from, const TSearchOptions& options, int* found,
                       const TSearchProgress& progress)
{
    const qsizetype n = options.text.size();
    if (n == 0)
        return TSearchResult::NotFound;
    from = std::clamp(from, 0, doc.characterCount() - 1);
    int reached = from;
    if (findNear(doc, from, options, found, &reached))
        return TSearchResult::Found;
    if (options.backward ? reached < 0 : reached >= doc.characterCount() - 1)
        return TSearchResult::NotFound;

    // The rest through a copy of the whole text, searched in steps that report progress. The raw text
    // counts positions as the document does: a paragraph break is one character.
    const QString* text = TextCopy::Of(doc).Text(doc, Part(progress, 0));
    if (!text)
        return TSearchResult::Stopped;
    const QString raw = *text; // shared, not copied: safe if the kept copy is dropped meanwhile
    const TSearchProgress searched = Part(progress, 1);
    const qsizetype total = options.backward ? reached + 1 : raw.size() - reached;
    if (!options.backward) {
        for (qsizetype pos = reached; pos + n <= raw.size(); pos += Chunk) {
            if (searched && !searched(pos - reached, total))
                return TSearchResult::Stopped;
            const qsizetype i = findForward(raw, pos, std::min(raw.size() - n, pos + Chunk - 1), options);
            if (i >= 0) {
                *found = int(i);
                return TSearchResult::Found;
            }
        }
    } else {
        // A match ends at reached or earlier: it starts at reached - n or earlier.
        for (qsizetype last = std::min<qsizetype>(reached, raw.size()) - n; last >= 0; last -= Chunk) {
            if (searched && !searched(reached - last, total))
                return TSearchResult::Stopped;
            const qsizetype i = findBackward(raw, std::max<qsizetype>(0, last - Chunk + 1), last, options);
            if (i >= 0) {
                *found = int(i);
                return TSearchResult::Found;
            }
        }
    }
    return TSearchResult::NotFound;
}

bool selectionMatches(const QTextCursor& cursor, const TSearchOptions& options)
{
    if (!cursor.hasSelection() || options.text.isEmpty())
        return false;
    const int start = cursor.selectionStart();
    if (cursor.selectionEnd() - start != options.text.size())
        return false;
    const QTextBlock block = cursor.document()->findBlock(start);
    const QString text = block.text();
    const qsizetype at = start - block.position();
    if (at + options.text.size() > text.size())
        return false;
    TSearchOptions forward = options;
    forward.backward = false;
    return findForward(text, at, at, forward) == at;
}

void replaceSelection(QTextCursor& cursor, const QString& replacement)
{
    if (!cursor.hasSelection())
        return;
    // The format of the selection's first character: the one before the position just after it.
    QTextCursor first(cursor.document());
    first.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = first.charFormat();
    if (replacement.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(replacement, format);
}

int ReplaceAll(QTextDocument& doc, const TSearchOptions& options, const QString& replacement,
               const TSearchProgress& progress)
{
    const qsizetype n = options.text.size();
    if (n == 0)
        return 0;
    TSearchOptions forward = options;
    forward.backward = false;
    const QString* text = TextCopy::Of(doc).Text(doc, Part(progress, 0));
    if (!text)
        return -1;
    const QString raw = *text; // shared, not copied: safe if the kept copy is dropped meanwhile
    const TSearchProgress searched = Part(progress, 1);
    std::vector<int> hits;
    for (qsizetype pos = 0; pos + n <= raw.size(); pos += Chunk) {
        if (searched && !searched(pos, raw.size()))
            return -1;
        const qsizetype last = std::min(raw.size() - n, pos + Chunk - 1);
        qsizetype i = findForward(raw, std::max(pos, hits.empty() ? 0 : qsizetype(hits.back()) + n), last, forward);
        while (i >= 0) {
            hits.push_back(int(i));
            i = findForward(raw, i + n, last, forward);
        }
    }
    if (hits.empty())
        return 0;
    // From the last match back, so that the positions of the earlier ones stay as found.
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (auto it = hits.crbegin(); it != hits.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + int(n), QTextCursor::KeepAnchor);
        replaceSelection(cursor, replacement);
    }
    cursor.endEditBlock();
    return int(hits.size());
}
