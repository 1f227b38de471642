#pragma once

#include <QByteArray>

class QFont;
class QTextBlockFormat;
class QTextDocument;
class QTextDocumentFragment;

namespace Rtf {

// The whole document as one RTF document: font table with character sets, colour table, text with
// every character format the control holds, paragraph alignment and indents. Characters outside
// Windows-1252 are written as \uN with a '?' fallback (\uc1 is declared only then); so is every
// character beyond ASCII in the default character set (with its Windows-1252 byte as fallback). Text
// without a font or size of its own is written in the document's default font, pixel sizes as the
// points a font dialog shows for them.
QByteArray Write(const QTextDocument& doc);

// A copied fragment as one RTF document, in the source's default font; its first paragraph gets the
// format of the paragraph the fragment started in.
QByteArray writeFragment(const QTextDocumentFragment& fragment, const QFont& defaultFont,
                         const QTextBlockFormat& firstBlock);

} // namespace Rtf
