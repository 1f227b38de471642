/*
 * Decodes and encodes Windows code pages with iconv, taking one of three routes. The symbol code
 * page maps bytes arithmetically, single-byte pages go through a 256-entry table built once per
 * code page, and multi-byte pages stream through a cached iconv converter. Tables and converters
 * live in function-local caches guarded by one mutex, so each iconv descriptor is opened once per
 * code page and reused across calls. Unknown code pages decode as Windows-1252 and encode by
 * copying each character up to U+00FF as its byte.
 */
#include "CodePage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace CodePage {
namespace {

struct CodePageInfo
{
    int codePage;
    const char* iconvName;
    bool multiByte;
};

// Code pages that Windows writers put into RTF, with the glibc converter that decodes them.
constexpr CodePageInfo codePages[] = {
    {437, "CP437", false},
    {850, "CP850", false},
    {852, "CP852", false},
    {866, "CP866", false},
    {874, "CP874", false},
    {932, "CP932", true},
    {936, "CP936", true},
    {949, "CP949", true},
    {950, "CP950", true},
    {1250, "CP1250", false},
    {1251, "CP1251", false},
    {1252, "CP1252", false},
    {1253, "CP1253", false},
    {1254, "CP1254", false},
    {1255, "CP1255", false},
    {1256, "CP1256", false},
    {1257, "CP1257", false},
    {1258, "CP1258", false},
    {1361, "JOHAB", true},
    {10000, "MACINTOSH", false},
    {10001, "CP932", true},
    {10007, "MAC-CYRILLIC", false},
    {10029, "MAC-CENTRALEUROPE", false},
    {65001, "UTF-8", true},
};

const CodePageInfo* find(int codePage)
{
    // A linear search of the short table; nullptr means the code page has no converter here.
    for (const auto& info : codePages)
        if (info.codePage == codePage)
            return &info;
    return nullptr;
}

using Table = std::array<char16_t, 256>;

// A single-byte code page as a table, built once with iconv. Bytes without a character keep their
// value in Windows-1252 (as Windows does) and become U+FFFD elsewhere.
Table buildTable(const char* name, int codePage)
{
    Table table{};
    iconv_t cd = iconv_open("UTF-16LE", name);
    // Bytes below 0x80 are taken as ASCII without asking iconv. The preset fallback stays when the
    // converter could not be opened or the byte yields no single UTF-16 unit.
    for (int b = 0; b < 256; ++b) {
        table[b] = b < 0x80 ? char16_t(b) : (codePage == Ansi ? char16_t(b) : char16_t(0xFFFD));
        if (cd == iconv_t(-1) || b < 0x80)
            continue;
        char in = char(b);
        char16_t out[2] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the shift state so each byte is converted on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // outLeft == 2 means exactly one UTF-16 unit was written, so a byte that fails or yields
        // two units keeps the fallback.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 2)
            table[b] = out[0];
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    return table;
}

std::mutex cacheMutex;

const Table& table(int codePage)
{
    static std::map<int, std::unique_ptr<Table>> cache;
    // The lock makes concurrent first callers build a code page's table only once; map entries
    // keep their address, so the returned reference stays valid.
    std::lock_guard lock(cacheMutex);
    auto& entry = cache[codePage];
    if (!entry) {
        const CodePageInfo* info = find(codePage);
        // An unknown code page gets a Windows-1252 table under its own key, so that fallback is
        // also built only once per key.
        entry =
            std::make_unique<Table>(buildTable(info ? info->iconvName : "CP1252", info ? codePage : Ansi));
    }
    return *entry;
}

struct Converter
{
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t cd;
    ~Converter()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

using Converters = std::map<int, std::unique_ptr<Converter>>;

// The converter of a code page, opened once: each iconv_open loads and each iconv_close unloads
// glibc's module of the code page. Called with cacheMutex held; the converter starts in its
// initial state.
Converter& converter(Converters& cache, int codePage, const char* to, const char* from)
{
    auto& conv = cache[codePage];
    if (!conv)
        conv = std::make_unique<Converter>(to, from);
    if (conv->cd != iconv_t(-1))
        iconv(conv->cd, nullptr, nullptr, nullptr, nullptr);
    return *conv;
}

void decodeMultiByte(const CodePageInfo& info, std::string_view bytes, QString& out)
{
    static Converters decoders;
    std::lock_guard lock(cacheMutex);
    const iconv_t cd = converter(decoders, info.codePage, "UTF-16LE", info.iconvName).cd;
    // Without a converter, ASCII bytes pass through and every other byte becomes U+FFFD.
    if (cd == iconv_t(-1)) {
        for (char c : bytes)
            out.append(QChar(uchar(c) < 0x80 ? char16_t(uchar(c)) : char16_t(0xFFFD)));
        return;
    }
    const qsizetype start = out.size();
    // Reserves one UTF-16 unit per byte plus one, then shrinks to what was written. For example, 4
    // bytes forming two double-byte characters leave 2 units.
    out.resize(start + qsizetype(bytes.size()) + 1);
    char* inp = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outp = reinterpret_cast<char*>(out.data() + start);
    size_t outLeft = (bytes.size() + 1) * 2;
    while (inLeft > 0) {
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < 2)
            break; // cannot happen: no byte gives more than one UTF-16 unit here
        // An invalid or cut-off sequence: one replacement character for its first byte.
        *reinterpret_cast<char16_t*>(outp) = 0xFFFD;
        outp += 2;
        outLeft -= 2;
        ++inp;
        --inLeft;
        // After a skipped byte the converter is reset, so the next byte starts from the initial
        // state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // The units written are the bytes the output pointer advanced, halved.
    out.resize(start + (outp - reinterpret_cast<char*>(out.data() + start)) / 2);
    // glibc's JOHAB reads the single byte 0x5C as the won sign; Windows' code page 1361 keeps ASCII.
    if (info.codePage == 1361)
        std::replace(out.begin() + start, out.end(), QChar(0x20A9), QChar(u'\\'));
}

} // namespace

int fromCharset(int charset)
{
    // Charsets not listed here return 0, so their bytes follow the document's code page.
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return Symbol;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

bool isKnown(int codePage)
{
    return codePage == Symbol || find(codePage) != nullptr;
}

void Decode(int codePage, std::string_view bytes, QString& out)
{
    if (codePage == Symbol) {
        // Symbol fonts draw their own glyphs for byte values: ASCII keeps its value, the bytes above
        // become the private-use characters U+F080..U+F0FF that Windows gives them.
        for (char c : bytes)
            out.append(QChar(uchar(c) < 0x80 ? char16_t(uchar(c)) : char16_t(0xF000 + uchar(c))));
        return;
    }
    const CodePageInfo* info = find(codePage);
    if (info && info->multiByte) {
        decodeMultiByte(*info, bytes, out);
        return;
    }
    // Single-byte code pages use their cached table, and unknown ones use Windows-1252's. The
    // output is grown first and then filled with one unit per byte.
    const Table& t = table(info ? codePage : Ansi);
    const qsizetype start = out.size();
    out.resize(start + qsizetype(bytes.size()));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data() + start);
    for (char c : bytes)
        *dst++ = t[uchar(c)];
}

std::string Encode(int codePage, const QString& text)
{
    std::string out;
    const CodePageInfo* info = find(codePage);
    // Symbol and unknown code pages copy each character up to U+00FF as its byte. Any higher
    // character makes the whole result empty.
    if (codePage == Symbol || !info) {
        for (QChar c : text) {
            if (c.unicode() > 0xFF)
                return {};
            out.push_back(char(c.unicode()));
        }
        return out;
    }
    static Converters encoders;
    std::lock_guard lock(cacheMutex);
    const iconv_t cd = converter(encoders, codePage, info->iconvName, "UTF-16LE").cd;
    if (cd == iconv_t(-1))
        return {};
    // Four bytes per UTF-16 unit plus four bounds the output, and the string is cut to what was
    // written.
    out.resize(size_t(text.size()) * 4 + 4);
    char* inp = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = size_t(text.size()) * 2;
    char* outp = out.data();
    size_t outLeft = out.size();
    // A character with no bytes in the code page makes iconv fail, and the whole result is then
    // empty.
    const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1);
    if (!ok)
        return {};
    out.resize(out.size() - outLeft);
    return out;
}

int ansiByte(char16_t ch)
{
    // ASCII and U+00A0..U+00FF are their own bytes in Windows-1252, so only the characters of
    // bytes 0x80..0x9F need looking up.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // Built once from the Ansi table. Undefined bytes keep their own value in that table, so such
    // a control character maps back to its own byte.
    static const std::map<char16_t, int> reverse = [] {
        std::map<char16_t, int> m;
        const Table& t = table(Ansi);
        for (int b = 0x80; b < 0xA0; ++b)
            m[t[b]] = b;
        return m;
    }();
    auto it = reverse.find(ch);
    return it == reverse.end() ? -1 : it->second;
}

} // namespace CodePage
