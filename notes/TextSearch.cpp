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

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// A match at index of text (length n) stands alone: no word character touches it on either side.
bool StandsAlone(QStringView text, qsizetype index, qsizetype n)
{
    return (index == 0 || !IsWordChar(text[index - 1])) &&
           (index + n >= text.size() || !IsWordChar(text[index + n]));
}

// The first match starting in [from, last] of text, or -1.
qsizetype FindForward(QStringView text, qsizetype from, qsizetype last, const TSearchOptions& o)
{
    const qsizetype n = o.text.size();
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringView range = text.left(std::min(text.size(), last + n));
    for (qsizetype i = range.indexOf(o.text, from, cs); i >= 0; i = range.indexOf(o.text, i + 1, cs))
        if (!o.wholeWord || StandsAlone(text, i, n))
            return i;
    return -1;
}

// The last match starting in [first, from] of text, or -1.
qsizetype FindBackward(QStringView text, qsizetype first, qsizetype from, const TSearchOptions& o)
{
    const qsizetype n = o.text.size();
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (from < first)
        return -1;
    const QStringView range = text.mid(first, std::min(text.size() - first, from - first + n));
    for (qsizetype i = range.lastIndexOf(o.text, -1, cs); i >= 0;
         i = i == 0 ? -1 : range.lastIndexOf(o.text, i - 1, cs))
        if (!o.wholeWord || StandsAlone(text, first + i, n))
            return first + i;
    return -1;
}

// Near the start: paragraph by paragraph within NearBudget characters. Sets *reached to the document
// position up to which (forward) or down to which (backward) every start was tried.
bool FindNear(const QTextDocument& doc, int from, const TSearchOptions& o, int* found, int* reached)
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
            i = FindForward(text, std::max(0, from - start), text.size() - n, o);
            *reached = start + int(text.size()) + 1;
        } else {
            i = FindBackward(text, 0, std::min<qsizetype>(from - start, text.size()) - n, o);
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

} // namespace

TSearchResult FindText(const QTextDocument& doc, int from, const TSearchOptions& options, int* found,
                       const TSearchProgress& progress)
{
    const qsizetype n = options.text.size();
    if (n == 0)
        return TSearchResult::NotFound;
    from = std::clamp(from, 0, doc.characterCount() - 1);
    int reached = from;
    if (FindNear(doc, from, options, found, &reached))
        return TSearchResult::Found;
    if (options.backward ? reached < 0 : reached >= doc.characterCount() - 1)
        return TSearchResult::NotFound;

    // The rest through one copy of the whole text, in steps that report progress. The raw text counts
    // positions as the document does: a paragraph break is one character.
    const QString raw = doc.toRawText();
    const qsizetype total = options.backward ? reached + 1 : raw.size() - reached;
    if (!options.backward) {
        for (qsizetype pos = reached; pos + n <= raw.size(); pos += Chunk) {
            if (progress && !progress(pos - reached, total))
                return TSearchResult::Stopped;
            const qsizetype i = FindForward(raw, pos, std::min(raw.size() - n, pos + Chunk - 1), options);
            if (i >= 0) {
                *found = int(i);
                return TSearchResult::Found;
            }
        }
    } else {
        // A match ends at reached or earlier: it starts at reached - n or earlier.
        for (qsizetype last = std::min<qsizetype>(reached, raw.size()) - n; last >= 0; last -= Chunk) {
            if (progress && !progress(reached - last, total))
                return TSearchResult::Stopped;
            const qsizetype i = FindBackward(raw, std::max<qsizetype>(0, last - Chunk + 1), last, options);
            if (i >= 0) {
                *found = int(i);
                return TSearchResult::Found;
            }
        }
    }
    return TSearchResult::NotFound;
}

bool SelectionMatches(const QTextCursor& cursor, const TSearchOptions& options)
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
    return FindForward(text, at, at, forward) == at;
}

void ReplaceSelection(QTextCursor& cursor, const QString& replacement)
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
    const QString raw = doc.toRawText();
    std::vector<int> hits;
    for (qsizetype pos = 0; pos + n <= raw.size(); pos += Chunk) {
        if (progress && !progress(pos, raw.size()))
            return -1;
        const qsizetype last = std::min(raw.size() - n, pos + Chunk - 1);
        qsizetype i = FindForward(raw, std::max(pos, hits.empty() ? 0 : qsizetype(hits.back()) + n), last, forward);
        while (i >= 0) {
            hits.push_back(int(i));
            i = FindForward(raw, i + n, last, forward);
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
        ReplaceSelection(cursor, replacement);
    }
    cursor.endEditBlock();
    return int(hits.size());
}
