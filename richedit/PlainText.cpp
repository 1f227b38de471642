/*
 * Decodes the bytes of a plain-text file. decodeBytes picks UTF-16 or UTF-8 from a byte-order
 * mark, else tries strict UTF-8 and, on any error, falls back to decodeMixed, which keeps
 * well-formed UTF-8 sequences and decodes runs of other bytes with CodePage::Ansi. Decode then
 * turns CR LF and lone CR into '\n'.
 */
#include "PlainText.h"

#include "CodePage.h"

#include <QStringDecoder>

#include <string_view>

namespace PlainText {
namespace {

// The length of the well-formed UTF-8 sequence at p (2 to 4 bytes) with its code point, or 0.
int utf8Sequence(const unsigned char* p, const unsigned char* end, char32_t& code)
{
    const unsigned char b = *p;
    int length;
    char32_t min;
    // The lead-byte ranges leave out 0xC0, 0xC1 and 0xF5 upward, which could only begin overlong
    // or out-of-range sequences.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as no sequence.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Worked: E2 82 AC builds 0x2, then 0x82, then 0x20AC, which is at least 0x800, so the length
    // is 3; E0 80 80 builds 0, below 0x800, and is rejected as overlong.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// UTF-8 where the bytes form it; every other byte on its own as Windows-1252.
QString decodeMixed(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    // Adjacent bytes that are not UTF-8 are gathered and passed to CodePage::Decode as one run,
    // which appends to out.
    const unsigned char* ansi = nullptr; // start of pending single bytes
    const auto flushAnsi = [&](const unsigned char* upTo) {
        if (ansi) {
            CodePage::Decode(CodePage::Ansi,
                             std::string_view(reinterpret_cast<const char*>(ansi), size_t(upTo - ansi)), out);
            ansi = nullptr;
        }
    };
    while (p < end) {
        if (*p < 0x80) {
            flushAnsi(p);
            out.append(QChar(char16_t(*p++)));
            continue;
        }
        char32_t code = 0;
        const int length = utf8Sequence(p, end, code);
        if (!length) {
            if (!ansi)
                ansi = p;
            ++p;
            continue;
        }
        flushAnsi(p);
        // Code points above U+FFFF take two UTF-16 units.
        if (code > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(char16_t(code)));
        }
        p += length;
    }
    flushAnsi(end);
    return out;
}

// A surrogate without its partner is no character: it becomes U+FFFD here, as a save would write it,
// so that what is shown is what is saved.
void replaceLoneSurrogates(QString& text)
{
    QChar* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!p[i].isSurrogate())
            continue;
        // A high surrogate followed by a low one is a pair and both are kept, the index stepping
        // over the low half.
        if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate())
            ++i;
        else
            p[i] = QChar::ReplacementCharacter;
    }
}

QString decodeBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        // The two mark bytes are dropped; the stateless decoder starts afresh on each call.
        QString text = utf16.decode(QByteArrayView(bytes).sliced(2));
        replaceLoneSurrogates(text);
        return text;
    }
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    // One bad sequence anywhere sends the whole body to decodeMixed, which decodes it again from
    // the start; a UTF-8 mark is already gone by then.
    if (!utf8.hasError())
        return text;
    return decodeMixed(std::string_view(body.data(), size_t(body.size())));
}

} // namespace

QString Decode(const QByteArray& bytes)
{
    const QString raw = decodeBytes(bytes);
    // Text without CR is returned as decoded, without another copy.
    if (!raw.contains(QLatin1Char('\r')))
        return raw;
    QString text;
    text.reserve(raw.size());
    const QChar* p = raw.constData();
    const QChar* end = p + raw.size();
    for (; p < end; ++p) {
        if (*p == QLatin1Char('\r')) {
            text.append(QLatin1Char('\n'));
            // CR LF becomes one '\n' and a lone CR becomes '\n' as well; LF is copied as it is.
            if (p + 1 < end && p[1] == QLatin1Char('\n'))
                ++p;
        } else {
            text.append(*p);
        }
    }
    return text;
}

} // namespace PlainText
