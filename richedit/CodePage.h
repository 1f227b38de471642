#pragma once

#include <QString>

#include <string>
#include <string_view>

// Windows code pages for the bytes of RTF files and plain text.
namespace CodePage {

constexpr int Ansi = 1252;
constexpr int Symbol = 42;

// The code page of a Windows character set (\fcharset), or 0 for the default character set, whose
// bytes follow the document's \ansicpg.
int fromCharset(int charset);

// Whether bytes of this code page can be decoded here.
bool isKnown(int codePage);

// Appends bytes decoded in the given code page to out. Unknown code pages decode as Windows-1252;
// invalid sequences become U+FFFD. Multi-byte code pages need their whole run at once.
void Decode(int codePage, std::string_view bytes, QString& out);

// The bytes of text in a code page, or an empty string when some character has none there.
std::string Encode(int codePage, const QString& text);

// The Windows-1252 byte of a character, or -1 when it has none.
int ansiByte(char16_t ch);

} // namespace CodePage
