#pragma once

#include <QByteArray>

class QTextCursor;
class QTextDocument;

namespace Rtf {

// The whole document as one RTF document: font table with character sets, colour table, text with
// every character format the control holds, paragraph alignment and indents. Characters outside
// Windows-1252 are written as \uN with a '?' fallback (\uc1 is declared only then); so is every
// character beyond ASCII in the default character set (with its Windows-1252 byte as fallback). Text
// without a font or size of its own is written in the document's default font, pixel sizes as the
// points a font dialog shows for them.
QByteArray Write(const QTextDocument& doc);

// The selection of a cursor as one RTF document; every paragraph keeps its format, the first one too.
QByteArray WriteSelection(const QTextCursor& selection);

} // namespace Rtf
