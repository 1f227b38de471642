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
    while (m_pos < size && (d[m_pos] == '\r' || d[m_pos] == '\n'))
        ++m_pos;
    if (m_pos >= size)
        return t;
    const char c = d[m_pos];
    if (c == '{') {
        ++m_pos;
        t.kind = GroupOpen;
        return t;
    }
    if (c == '}') {
        ++m_pos;
        t.kind = GroupClose;
        return t;
    }
    if (c != '\\') {
        const size_t start = m_pos;
        while (m_pos < size) {
            const char x = d[m_pos];
            if (x == '\\' || x == '{' || x == '}' || x == '\r' || x == '\n')
                break;
            ++m_pos;
        }
        t.kind = Text;
        t.text = m_data.substr(start, m_pos - start);
        return t;
    }
    // Backslash.
    ++m_pos;
    if (m_pos >= size) {
        t.kind = End; // a lone backslash at the end of truncated input
        return t;
    }
    const char n = d[m_pos];
    if (isLetter(n)) {
        const size_t start = m_pos;
        while (m_pos < size && isLetter(d[m_pos]))
            ++m_pos;
        t.kind = ControlWord;
        t.word = m_data.substr(start, m_pos - start);
        bool negative = false;
        if (m_pos + 1 < size && d[m_pos] == '-' && isDigit(d[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        if (m_pos < size && isDigit(d[m_pos])) {
            // Overlong numbers saturate; every digit is still consumed.
            int64_t value = 0;
            while (m_pos < size && isDigit(d[m_pos])) {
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
        if (m_pos < size && d[m_pos] == ' ')
            ++m_pos;
        return t;
    }
    ++m_pos;
    if (n == '\r' || n == '\n') {
        t.kind = ControlWord;
        t.word = "par";
        return t;
    }
    t.kind = ControlSymbol;
    t.symbol = n;
    if (n == '\'') {
        int value = -1;
        if (m_pos + 1 < size) {
            const int hi = hexValue(d[m_pos]);
            const int lo = hexValue(d[m_pos + 1]);
            if (hi >= 0 && lo >= 0) {
                value = hi * 16 + lo;
                m_pos += 2;
            }
        }
        t.param = value;
    }
    return t;
}

void RtfTokenizer::SkipBytes(int64_t n)
{
    if (n <= 0)
        return;
    const size_t left = m_data.size() - m_pos;
    m_pos += size_t(n) < left ? size_t(n) : left;
}
