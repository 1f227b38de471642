#pragma once

#include <QByteArray>
#include <QString>

namespace PlainText {

// The text of a plain-text file: valid UTF-8 (with or without BOM) as UTF-8, anything else as
// Windows-1252. Every line end (CR LF, LF, CR) becomes one '\n'; bytes of value 0 are kept.
QString Decode(const QByteArray& bytes);

} // namespace PlainText
