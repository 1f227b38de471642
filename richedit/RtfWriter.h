#pragma once

#include <QByteArray>

class QTextDocument;

namespace Rtf {

// The whole document as one RTF document: font table with character sets, colour table, text with
// every character format the control holds, paragraph alignment and indents. Characters outside
// Windows-1252 are written as \uN with a '?' fallback (\uc1 is declared only then). Text without a
// font or size of its own is written in the document's default font.
QByteArray Write(const QTextDocument& doc);

} // namespace Rtf
