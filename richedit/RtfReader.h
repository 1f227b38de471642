#pragma once

#include <QByteArray>

class QTextDocument;

namespace Rtf {

// Whether bytes are taken as RTF. Rejected are bytes that do not start with "{\rtf" after optional
// white space, and bytes whose braces close more groups than they open (counted over the whole input,
// escaped braces and \bin data excepted). Groups left open at the end are closed silently, so that
// truncated files still show what they hold.
bool IsRtf(const QByteArray& bytes);

// Replaces the document's content with the RTF in bytes. Returns false and leaves the document as it
// was when IsRtf rejects the bytes.
bool Read(const QByteArray& bytes, QTextDocument& doc);

} // namespace Rtf
