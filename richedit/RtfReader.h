#pragma once

#include <QByteArray>

class QTextDocument;

namespace Rtf {

// Whether bytes are taken as RTF: they start with "{\rtf" after optional white space. The document
// ends where its outermost group closes; whatever follows (a stray "}", a second document) is not
// read. Groups left open at the end are closed silently, so that truncated files still show what they
// hold.
bool isRtf(const QByteArray& bytes);

// Replaces the document's content with the RTF in bytes. Returns false and leaves the document as it
// was when isRtf rejects the bytes.
bool Read(const QByteArray& bytes, QTextDocument& doc);

} // namespace Rtf
