#pragma once

#include <QByteArray>
#include <QString>

namespace PlainText {

// The text of a plain-text file. With a byte-order mark: UTF-16 LE or BE, or UTF-8. Otherwise every
// well-formed UTF-8 sequence is read as UTF-8 and every other byte on its own as Windows-1252, so
// that a UTF-8 file with a stray Latin-1 byte loses only that byte's spelling and a Windows-1252 file
// reads as before. Every line end (CR LF, LF, CR) becomes one '\n'; bytes of value 0 are kept.
QString Decode(const QByteArray& bytes);

} // namespace PlainText
