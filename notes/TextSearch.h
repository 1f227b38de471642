#pragma once

#include <QString>

#include <functional>

class QTextCursor;
class QTextDocument;

// What to look for, and how.
struct TSearchOptions
{
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    bool backward = false;
};

// Called now and then during a long search with the part done (0 to total); returns false to stop.
using TSearchProgress = std::function<bool(qint64 done, qint64 total)>;

enum class TSearchResult { Found, NotFound, Stopped };

// Searches the document's text, paragraph by paragraph (a match never spans a paragraph break).
// Forward, the match starts at from or later; backward, it ends at from or earlier. The position of a
// match is document position, as QTextCursor counts it.
TSearchResult FindText(const QTextDocument& doc, int from, const TSearchOptions& options, int* found,
                       const TSearchProgress& progress = {});

// Whether the cursor's selection is exactly one match.
bool selectionMatches(const QTextCursor& cursor, const TSearchOptions& options);

// Replaces the cursor's selection with replacement in the format of the selection's first character.
void replaceSelection(QTextCursor& cursor, const QString& replacement);

// Replaces every match from the start of the document, each in the format of its first character, as
// one undo step. Returns the number replaced, or -1 when stopped (then nothing is changed).
int ReplaceAll(QTextDocument& doc, const TSearchOptions& options, const QString& replacement,
               const TSearchProgress& progress = {});
