#pragma once

#include <cstdint>
#include <string_view>

// Splits RTF bytes into tokens. Knows bytes and braces only; what a control word means is the
// dispatcher's business. Line ends outside control words are dropped, as RTF ignores them; a
// backslash before a line end (CR, LF or CR LF) is the control word \par.
class RtfTokenizer
{
public:
    enum Kind {
        End,
        GroupOpen,
        GroupClose,
        ControlWord,   // word, param, hasParam
        ControlSymbol, // symbol; for \'hh symbol is '\'' and param the byte or -1 for bad hex digits
        Text,          // text: bytes without braces, backslashes or line ends
    };
    struct Token
    {
        Kind kind = End;
        std::string_view word;
        std::string_view text;
        int32_t param = 0;
        bool hasParam = false;
        char symbol = 0;
    };

    explicit RtfTokenizer(std::string_view data) : m_data(data) {}

    Token Next();
    // Skips up to n bytes of \bin data; stops at the end of the input.
    void skipBytes(int64_t n);
    size_t Position() const { return m_pos; }

private:
    Token readText();
    Token readControlWord();
    void readParameter(Token& t);
    Token readControlSymbol();

    std::string_view m_data;
    size_t m_pos = 0;
};
