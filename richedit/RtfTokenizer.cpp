/*
 * Splits RTF bytes into tokens, one per call to Next: group braces, runs of text, control words
 * with an optional numeric parameter, and control symbols. The position m_pos is the only state;
 * Next, the read methods and skipBytes all advance it, and skipBytes moves past raw bytes without
 * reading them. Line ends are dropped between tokens and end text runs, so they never reach the
 * text. At the end of the data, Next returns a default Token.
 */
#include "RtfTokenizer.h"

#include <limits>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a non-hex character so that readControlSymbol can reject a malformed \' escape.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RtfTokenizer::Token RtfTokenizer::Next()
{
    Token t;
    const size_t size = m_data.size();
    const char* d = m_data.data();
    // Bare CR and LF are dropped before each token.
    while (m_pos < size && (d[m_pos] == '\r' || d[m_pos] == '\n'))
        ++m_pos;
    if (m_pos >= size)
        return t;
    const char c = d[m_pos];
    if (c == '{' || c == '}') {
        ++m_pos;
        t.kind = c == '{' ? GroupOpen : GroupClose;
        return t;
    }
    if (c != '\\')
        return readText();
    ++m_pos;
    if (m_pos >= size)
        return t; // End: a lone backslash at the end of truncated input
    // A letter starts a control word; any other byte, digits included, makes a control symbol.
    if (isLetter(d[m_pos]))
        return readControlWord();
    return readControlSymbol();
}

// Bytes up to the next backslash, brace or line end.
RtfTokenizer::Token RtfTokenizer::readText()
{
    const size_t size = m_data.size();
    const size_t start = m_pos;
    while (m_pos < size) {
        const char x = m_data[m_pos];
        // A run stops before every byte Next treats specially, so a text token never holds a line
        // end.
        if (x == '\\' || x == '{' || x == '}' || x == '\r' || x == '\n')
            break;
        ++m_pos;
    }
    Token t;
    t.kind = Text;
    t.text = m_data.substr(start, m_pos - start);
    return t;
}

// The letters after a backslash, an optional parameter and the space that ends the word.
RtfTokenizer::Token RtfTokenizer::readControlWord()
{
    const size_t size = m_data.size();
    const size_t start = m_pos;
    while (m_pos < size && isLetter(m_data[m_pos]))
        ++m_pos;
    Token t;
    t.kind = ControlWord;
    t.word = m_data.substr(start, m_pos - start);
    readParameter(t);
    // One space after the word or its parameter is its delimiter and is consumed; any further
    // space is read as text.
    if (m_pos < size && m_data[m_pos] == ' ')
        ++m_pos;
    return t;
}

void RtfTokenizer::readParameter(Token& t)
{
    const size_t size = m_data.size();
    const char* d = m_data.data();
    bool negative = false;
    // A minus counts only when a digit follows it; otherwise it stays in the data and is later
    // read as text.
    if (m_pos + 1 < size && d[m_pos] == '-' && isDigit(d[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos >= size || !isDigit(d[m_pos]))
        return;
    // Overlong numbers saturate; every digit is still consumed.
    int64_t value = 0;
    while (m_pos < size && isDigit(d[m_pos])) {
        // Digits stop accumulating once the value passes INT32_MAX, so the int64_t cannot
        // overflow. For example, 99999999999 stops at 9999999999 and saturates to INT32_MAX, or to
        // INT32_MIN when negative.
        if (value <= std::numeric_limits<int32_t>::max())
            value = value * 10 + (d[m_pos] - '0');
        ++m_pos;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    t.param = int32_t(value);
    t.hasParam = true;
}

// The character after a backslash that is no letter; \'hh with its byte.
RtfTokenizer::Token RtfTokenizer::readControlSymbol()
{
    const size_t size = m_data.size();
    const char n = m_data[m_pos++];
    Token t;
    // A backslash before a line end reads as the par control word, a paragraph break.
    if (n == '\r' || n == '\n') {
        t.kind = ControlWord;
        t.word = "par";
        return t;
    }
    t.kind = ControlSymbol;
    t.symbol = n;
    if (n == '\'') {
        int value = -1;
        // Both hex digits must be present and valid; otherwise param is -1 and nothing after the
        // quote is consumed. For example, \'e9 gives 14 * 16 + 9 = 233.
        if (m_pos + 1 < size) {
            const int hi = hexValue(m_data[m_pos]);
            const int lo = hexValue(m_data[m_pos + 1]);
            if (hi >= 0 && lo >= 0) {
                value = hi * 16 + lo;
                m_pos += 2;
            }
        }
        t.param = value;
    }
    return t;
}

void RtfTokenizer::skipBytes(int64_t n)
{
    // Counts of zero or less are ignored, and a count past the end stops at the end of the data,
    // so m_pos never exceeds the size.
    if (n <= 0)
        return;
    const size_t left = m_data.size() - m_pos;
    m_pos += size_t(n) < left ? size_t(n) : left;
}
