/*
 * Reads an RTF \pict group into a Picture, writes it back as RTF, and finds such groups in a
 * larger RTF text. fromRtf splits the group's hex or \bin bytes from its other control words and
 * groups, keeps those words and the RTF around the group, and works out a shown pixel size.
 * groupEnd matches braces and passes over \bin data; findPictIn and findObjectResult use it to
 * return whole groups. A Picture holds its Data through a shared pointer; an empty Picture answers
 * every query with an empty or zero value. Text formats carry pictures under PictureProperty, and
 * pictureMemory gives a rough estimate of their pixel memory before decoding.
 */
#include "Picture.h"

#include "RtfTokenizer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTextImageFormat>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

struct Picture::Data
{
    PictureKind kind = PictureKind::Unknown;
    QByteArray data;
    QByteArray properties;
    QByteArray before, after; // the RTF around the \pict group
    PictureMetrics metrics;
    // Size in pixels shown in the note, clamped to 1 to MaxShownSide on each side.
    QSizeF shown;
    // Nonzero for each picture built here; 0 belongs to the empty Picture.
    int id = 0;
};

namespace {

// The largest side a picture is shown at, in pixels: a claimed size beyond it costs nothing more.
constexpr double MaxShownSide = 16000;

// The counter is atomic, so pictures built on different threads still get distinct ids; the first
// id is 1.
int newPictureId()
{
    static std::atomic<int> last{0};
    return ++last;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends the bytes of hex digits to data; nibble carries a digit waiting for its pair (-1: none).
void appendHex(QByteArray& data, std::string_view text, int& nibble)
{
    // Built once; each byte that is not a hex digit maps to -1.
    static const auto values = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        for (int c = 0; c < 256; ++c)
            v[size_t(c)] = int8_t(hexValue(char(c)));
        return v;
    }();
    const qsizetype start = data.size();
    // The space covers the worst case: text.size()/2 bytes from the digits, plus one that a
    // carried nibble can complete. For example, nibble 5 followed by "a" yields one byte, 0x5a.
    data.resize(start + qsizetype(text.size() / 2) + 1);
    char* out = data.data() + start;
    for (unsigned char c : text) {
        const int v = values[c];
        if (v < 0)
            continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            *out++ = char(nibble << 4 | v);
            nibble = -1;
        }
    }
    // Shrinks the array back to the bytes actually written.
    data.resize(out - data.constData());
}

// RTF ignores CR and LF, so dropping them keeps the same words while keeping the stored properties
// on one line.
QByteArray withoutLineEnds(std::string_view raw)
{
    QByteArray out;
    out.reserve(qsizetype(raw.size()));
    for (char c : raw)
        if (c != '\r' && c != '\n')
            out.append(c);
    return out;
}

PictureKind kindOf(std::string_view word)
{
    if (word == "pngblip")
        return PictureKind::Png;
    if (word == "jpegblip")
        return PictureKind::Jpeg;
    if (word == "dibitmap")
        return PictureKind::Dib;
    if (word == "wbitmap")
        return PictureKind::DeviceBitmap;
    if (word == "emfblip")
        return PictureKind::Emf;
    if (word == "wmetafile")
        return PictureKind::Wmf;
    if (word == "macpict")
        return PictureKind::MacPict;
    return PictureKind::Unknown;
}

// The words that name the kind of data; one the reader does not know leaves it unknown.
bool isKindWord(std::string_view word)
{
    // pmmetafile counts as a kind word, but kindOf gives Unknown for it, so reading it sets the
    // kind back to Unknown.
    return kindOf(word) != PictureKind::Unknown || word == "pmmetafile";
}

// Reads a number word of the \pict group into metrics.
void readMetric(std::string_view word, int32_t param, PictureMetrics& m)
{
    // Maps each word to a member of PictureMetrics; words not in the table are ignored, and a
    // repeated word overwrites the earlier value.
    struct Field
    {
        const char* name;
        int32_t PictureMetrics::*field;
    };
    static const Field fields[] = {
        {"picw", &PictureMetrics::width},
        {"pich", &PictureMetrics::height},
        {"picwgoal", &PictureMetrics::goalWidth},
        {"pichgoal", &PictureMetrics::goalHeight},
        {"picscalex", &PictureMetrics::scaleX},
        {"picscaley", &PictureMetrics::scaleY},
        {"piccropl", &PictureMetrics::cropLeft},
        {"piccropt", &PictureMetrics::cropTop},
        {"piccropr", &PictureMetrics::cropRight},
        {"piccropb", &PictureMetrics::cropBottom},
        {"wbmbitspixel", &PictureMetrics::bitsPerPixel},
        {"wbmwidthbytes", &PictureMetrics::bytesPerLine},
        {"wmetafile", &PictureMetrics::mappingMode},
    };
    for (const Field& f : fields)
        if (word == f.name) {
            // The parameter of \wmetafile is stored as the mapping mode.
            m.*(f.field) = param;
            return;
        }
}

// Little-endian read; it gives 0 when the four bytes do not all lie inside b, so short headers
// read as zero fields.
uint32_t le32(const QByteArray& b, qsizetype at)
{
    if (at + 4 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const QByteArray& b, qsizetype at)
{
    if (at + 2 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return uint16_t(p[0] | p[1] << 8);
}

// A DIB (header, colour table, bits) as a BMP file.
QByteArray bmpFile(const QByteArray& dib)
{
    // The first field is the header's own size. It must be at least the 12-byte core header and
    // fit in the data.
    const uint32_t headerSize = le32(dib, 0);
    if (dib.size() < 12 || headerSize < 12 || headerSize > uint32_t(dib.size()))
        return {};
    const bool core = headerSize == 12;
    // The bit depth sits at offset 10 in the core header and at offset 14 in the longer headers.
    const int bits = core ? le16(dib, 10) : le16(dib, 14);
    const uint32_t compression = core ? 0 : le32(dib, 16);
    uint32_t colors = core ? 0 : le32(dib, 32);
    // A colour count of 0 at 8 bits or fewer means a full table: 8 bits gives 256 entries.
    if (colors == 0 && bits <= 8)
        colors = 1u << bits;
    colors = std::min<uint32_t>(colors, 256);
    // File header (14) plus DIB header plus colour table, with 3-byte core entries or 4-byte
    // entries. For example, a 40-byte header at 8 bits with a 256-colour table gives 14 + 40 +
    // 1024 = 1078.
    uint32_t offset = 14 + headerSize + colors * (core ? 3 : 4);
    if (headerSize == 40 && (compression == 3 || compression == 6))
        offset += compression == 3 ? 12 : 16; // the colour masks after the header
    QByteArray file;
    file.reserve(dib.size() + 14);
    const uint32_t size = uint32_t(dib.size()) + 14;
    file.append("BM");
    // Writes the file size, a zero reserved field and the pixel offset, each as 4 little-endian
    // bytes.
    for (uint32_t v : {size, 0u, offset})
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    file.append(dib);
    return file;
}

// The pixel size the data itself gives, read from its header only; empty when it gives none.
QSize headerSize(PictureKind kind, const QByteArray& data)
{
    if (kind == PictureKind::Dib) {
        const uint32_t h = le32(data, 0);
        // The core header holds 16-bit width and height at offsets 4 and 6.
        if (h == 12)
            return QSize(le16(data, 4), le16(data, 6));
        const int w = int(le32(data, 4)), hh = int(le32(data, 8));
        // The longer headers give a negative height for bottom-up order, so its magnitude is used,
        // but the width must be positive.
        return w > 0 && hh != 0 ? QSize(w, std::abs(hh)) : QSize();
    }
    if (kind != PictureKind::Png && kind != PictureKind::Jpeg)
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // QImageReader::size reads only the header; it gives an invalid size when it cannot tell.
    QImageReader reader(&buffer, kind == PictureKind::Png ? "png" : "jpeg");
    return reader.size();
}

// Whether \picw and \pich count 0.01 mm (metafiles but those of the text mapping mode), not pixels.
bool inHundredthsOfMm(PictureKind kind, const PictureMetrics& m)
{
    // Mapping mode 1 is the one whose \picw and \pich the code treats as pixels.
    return kind == PictureKind::Emf || (kind == PictureKind::Wmf && m.mappingMode != 1);
}

// The size shown in pixels: the goal size (twips), else the data's own pixels, else \picw/\pich
// (pixels for bitmaps, 0.01 mm for metafiles), scaled and cropped.
QSizeF shownSizeOf(PictureKind kind, const QByteArray& data, const PictureMetrics& m)
{
    // All arithmetic is in twips, with 15 twips to a pixel. 0.01 mm is 1440/2540 twips, and a side
    // with no size at all falls back to 1440 twips (96 px).
    double w = m.goalWidth > 0 ? m.goalWidth : 0;
    double h = m.goalHeight > 0 ? m.goalHeight : 0;
    if (w <= 0 || h <= 0) {
        const QSize own = headerSize(kind, data);
        const double perUnit = inHundredthsOfMm(kind, m) ? 1440.0 / 2540.0 : 15.0;
        if (w <= 0)
            w = own.width() > 0 ? own.width() * 15.0 : m.width > 0 ? m.width * perUnit : 1440;
        if (h <= 0)
            h = own.height() > 0 ? own.height() * 15.0 : m.height > 0 ? m.height * perUnit : 1440;
    }
    // Crops are in twips and are taken off before scaling; a negative result ends up at the 1 px
    // floor.
    w -= double(m.cropLeft) + m.cropRight;
    h -= double(m.cropTop) + m.cropBottom;
    // For example, goal 1500 × 750 twips at 50% scale gives 1500·50/100/15 = 50 px by 25 px.
    const double sx = m.scaleX > 0 ? m.scaleX : 100, sy = m.scaleY > 0 ? m.scaleY : 100;
    w = w * sx / 100 / 15;
    h = h * sy / 100 / 15;
    return QSizeF(std::clamp(std::round(w), 1.0, MaxShownSide), std::clamp(std::round(h), 1.0, MaxShownSide));
}

void appendNumber(QByteArray& out, int64_t n)
{
    // 24 characters hold any int64_t in decimal.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr - buf);
}

} // namespace

// A scan of its own rather than the tokenizer's: a picture's group is mostly hex digits, passed
// over here byte by byte without making tokens of them.
size_t groupEnd(std::string_view raw, size_t open)
{
    const char* d = raw.data();
    const size_t n = raw.size();
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Counting starts at the brace at open; the position just after the brace that brings depth
    // back to zero is returned, and raw's size if the group never closes.
    int64_t depth = 0;
    for (size_t i = open; i < n; ++i) {
        const char c = d[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return i + 1;
        } else if (c == '\\') {
            if (i + 1 >= n)
                return n;
            if (!letter(d[i + 1])) {
                ++i; // an escaped character or control symbol
                continue;
            }
            size_t j = i + 1;
            while (j < n && letter(d[j]))
                ++j;
            const std::string_view word(d + i + 1, j - i - 1);
            const bool negative = j + 1 < n && d[j] == '-' && digit(d[j + 1]);
            if (negative)
                ++j;
            int64_t value = 0;
            while (j < n && digit(d[j])) {
                // The value stops growing once it passes INT32_MAX, so long digit runs cannot
                // overflow.
                if (value <= INT32_MAX)
                    value = value * 10 + (d[j] - '0');
                ++j;
            }
            // A single space after a control word is its delimiter and belongs to the word.
            if (j < n && d[j] == ' ')
                ++j;
            // \bin N is followed by N raw bytes, which may contain braces; they are passed over,
            // but never past the end of raw.
            if (word == "bin" && !negative && value > 0)
                j += size_t(std::min<int64_t>(std::min<int64_t>(value, INT32_MAX), int64_t(n - j)));
            // The loop's increment brings i to j.
            i = j - 1;
        }
    }
    return n;
}

namespace {

std::string_view findPictIn(std::string_view raw, bool alternatives)
{
    // Each group's frame starts as a copy of its parent's, so \nonshppict and \object apply to
    // everything nested inside them.
    struct Frame
    {
        size_t open;
        bool alternative; // inside \nonshppict
        bool objectData;  // inside an \object but outside its \result
        // Only a group's first control word, after an optional \*, names what the group is; fresh
        // marks that the group is still waiting for it.
        bool fresh;       // no word yet but \*
    };
    std::vector<Frame> stack;
    bool topAlternative = alternatives;
    RtfTokenizer tokens(raw);
    for (;;) {
        const RtfTokenizer::Token t = tokens.Next();
        switch (t.kind) {
        case RtfTokenizer::End:
            return {};
        case RtfTokenizer::GroupOpen: {
            // The outermost group starts with no flags set.
            Frame f = stack.empty() ? Frame{0, false, false, true} : stack.back();
            f.open = tokens.Position() - 1;
            f.fresh = true;
            stack.push_back(f);
            break;
        }
        case RtfTokenizer::GroupClose:
            // When the outermost group closes, the search ends with nothing found.
            stack.pop_back();
            if (stack.empty())
                return {};
            break;
        case RtfTokenizer::ControlSymbol:
            if (!stack.empty() && t.symbol != '*')
                stack.back().fresh = false;
            break;
        case RtfTokenizer::Text:
            if (!stack.empty())
                stack.back().fresh = false;
            break;
        case RtfTokenizer::ControlWord: {
            if (t.word == "bin") {
                // The bytes after \bin are skipped so the tokenizer does not read them as RTF.
                tokens.skipBytes(t.hasParam ? t.param : 0);
                break;
            }
            if (stack.empty())
                break;
            Frame& f = stack.back();
            const bool first = f.fresh;
            f.fresh = false;
            if (!first)
                break;
            if (t.word == "nonshppict") {
                f.alternative = true;
                // When the outermost group itself starts with \nonshppict, every picture in it is
                // accepted.
                if (stack.size() == 1)
                    topAlternative = true;
            } else if (t.word == "object") {
                f.objectData = true;
            } else if (t.word == "result") {
                f.objectData = false;
            } else if (t.word == "pict") {
                const size_t end = groupEnd(raw, f.open);
                // A picture inside \nonshppict is accepted only on the pass that allows
                // alternatives, or when the whole text is one. A picture inside object data
                // outside \result is never accepted.
                if ((!f.alternative || topAlternative) && !f.objectData)
                    return raw.substr(f.open, end - f.open);
                // Passed over whole: its data is no RTF.
                tokens.skipBytes(int64_t(end - tokens.Position()));
                stack.pop_back();
                if (stack.empty())
                    return {};
            }
            break;
        }
        }
    }
}

} // namespace

std::string_view findPict(std::string_view raw)
{
    // The first pass skips the alternatives inside \nonshppict; the second accepts them, so an
    // alternative is returned only when no other picture exists.
    const std::string_view shown = findPictIn(raw, false);
    return shown.empty() ? findPictIn(raw, true) : shown;
}

std::string_view findObjectResult(std::string_view raw)
{
    // Returns the whole group, braces included, of a \result that is a direct child of the
    // outermost group (depth 2) and that has it as its first word, or nothing if there is none.
    RtfTokenizer tokens(raw);
    int depth = 0;
    size_t open = 0;
    bool fresh = false;
    for (;;) {
        const RtfTokenizer::Token t = tokens.Next();
        switch (t.kind) {
        case RtfTokenizer::End:
            return {};
        case RtfTokenizer::GroupOpen:
            ++depth;
            open = tokens.Position() - 1;
            fresh = depth == 2;
            break;
        case RtfTokenizer::GroupClose:
            if (--depth == 0)
                return {};
            fresh = false;
            break;
        case RtfTokenizer::ControlWord:
            if (t.word == "bin")
                tokens.skipBytes(t.hasParam ? t.param : 0);
            if (fresh && t.word == "result")
                return raw.substr(open, groupEnd(raw, open) - open);
            fresh = false;
            break;
        case RtfTokenizer::ControlSymbol:
            // After \* the group still counts as fresh, so {\*\result ...} is found as well.
            fresh = fresh && t.symbol == '*';
            break;
        case RtfTokenizer::Text:
            fresh = false;
            break;
        }
    }
}

Picture Picture::fromRtf(std::string_view raw, std::string_view pict)
{
    // pict must be a view into raw, because before and after are cut from raw at pict's position.
    if (pict.empty() || pict.data() < raw.data() || pict.data() + pict.size() > raw.data() + raw.size())
        return {};
    auto d = std::make_shared<Data>();
    const size_t at = size_t(pict.data() - raw.data());
    // The RTF around the group is kept so that toRtf can rebuild the whole text with the picture
    // rewritten.
    d->before = QByteArray(raw.data(), qsizetype(at));
    d->after = QByteArray(pict.data() + pict.size(), qsizetype(raw.size() - at - pict.size()));

    RtfTokenizer tokens(pict);
    tokens.Next(); // the group's brace
    int nibble = -1;
    bool done = false;
    // The loop stops at the group's closing brace; nested groups end here never, because groupEnd
    // skips past them.
    while (!done) {
        const size_t start = tokens.Position();
        const RtfTokenizer::Token t = tokens.Next();
        switch (t.kind) {
        case RtfTokenizer::End:
        case RtfTokenizer::GroupClose:
            done = true;
            break;
        case RtfTokenizer::GroupOpen: {
            // A group of the picture (\blipuid, shape properties): kept whole.
            const size_t open = tokens.Position() - 1;
            const size_t end = groupEnd(pict, open);
            d->properties.append(withoutLineEnds(pict.substr(open, end - open)));
            tokens.skipBytes(int64_t(end - tokens.Position()));
            break;
        }
        case RtfTokenizer::ControlWord:
            if (t.word == "bin") {
                // Binary data: as many bytes as the file has, however many it claims.
                const size_t left = pict.size() - tokens.Position();
                // A \bin with no parameter, or with a parameter of zero or less, takes no bytes.
                const size_t n = t.hasParam && t.param > 0 ? std::min<size_t>(size_t(t.param), left) : 0;
                d->data.append(pict.data() + tokens.Position(), qsizetype(n));
                tokens.skipBytes(int64_t(n));
                break;
            }
            if (t.word == "pict")
                break;
            // The last kind word in the group decides the kind.
            if (isKindWord(t.word))
                d->kind = kindOf(t.word);
            if (t.hasParam)
                readMetric(t.word, t.param, d->metrics);
            // The slice from start holds the word, its parameter and its delimiter space, so
            // pictRtf can write them back exactly.
            d->properties.append(withoutLineEnds(pict.substr(start, tokens.Position() - start)));
            break;
        case RtfTokenizer::ControlSymbol:
            d->properties.append(withoutLineEnds(pict.substr(start, tokens.Position() - start)));
            break;
        case RtfTokenizer::Text:
            // Hex digits; white space and stray characters between them mean nothing, and a last
            // lone digit of truncated data is no byte.
            appendHex(d->data, t.text, nibble);
            break;
        }
    }
    d->shown = shownSizeOf(d->kind, d->data, d->metrics);
    d->id = newPictureId();
    Picture p;
    p.m_d = std::move(d);
    return p;
}

Picture Picture::fromEncoded(const QByteArray& bytes, PictureKind kind)
{
    // Data whose header gives no size (or a zero side) makes no picture. For Png and Jpeg this is
    // read by QImageReader, and any other kind makes no picture either.
    const QSize size = headerSize(kind, bytes);
    if (!size.isValid() || size.isEmpty())
        return {};
    auto d = std::make_shared<Data>();
    d->kind = kind;
    d->data = bytes;
    d->metrics.width = size.width();
    d->metrics.height = size.height();
    // Goal sizes of 15 twips per pixel make the shown size equal the pixel size. A 200 × 100 PNG
    // gives \picw200\pich100\picwgoal3000\pichgoal1500\pngblip and is shown at 200 × 100.
    d->metrics.goalWidth = size.width() * 15;
    d->metrics.goalHeight = size.height() * 15;
    const PictureMetrics& m = d->metrics;
    for (auto [word, value] : {std::pair{"\\picw", m.width},
                               {"\\pich", m.height},
                               {"\\picwgoal", m.goalWidth},
                               {"\\pichgoal", m.goalHeight}}) {
        d->properties.append(word);
        appendNumber(d->properties, value);
    }
    // Any kind other than Jpeg is labelled \pngblip.
    d->properties.append(kind == PictureKind::Jpeg ? "\\jpegblip" : "\\pngblip");
    d->shown = shownSizeOf(kind, d->data, d->metrics);
    d->id = newPictureId();
    Picture p;
    p.m_d = std::move(d);
    return p;
}

Picture Picture::fromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The image is encoded as PNG, so fromEncoded sees real PNG data.
    if (!writer.write(image))
        return {};
    return fromEncoded(buffer.data(), PictureKind::Png);
}

PictureKind Picture::kind() const
{
    return m_d ? m_d->kind : PictureKind::Unknown;
}

const QByteArray& Picture::data() const
{
    // A static empty value gives the empty Picture a reference that stays valid.
    static const QByteArray none;
    return m_d ? m_d->data : none;
}

const QByteArray& Picture::properties() const
{
    static const QByteArray none;
    return m_d ? m_d->properties : none;
}

const PictureMetrics& Picture::metrics() const
{
    static const PictureMetrics none;
    return m_d ? m_d->metrics : none;
}

QSizeF Picture::shownSize() const
{
    return m_d ? m_d->shown : QSizeF();
}

int Picture::id() const
{
    return m_d ? m_d->id : 0;
}

QByteArray Picture::pictRtf() const
{
    if (!m_d)
        return {};
    static const char digits[] = "0123456789abcdef";
    // Each line of 64 bytes (128 hex digits) is preceded by CRLF, and digits are lower-case.
    constexpr qsizetype perLine = 64; // bytes: 128 digits a line
    const QByteArray& data = m_d->data;
    QByteArray out;
    // Room for the properties, two digits per byte, two line-end characters per line, and a few
    // bytes for the braces and the word.
    out.reserve(m_d->properties.size() + data.size() * 2 + data.size() / perLine * 2 + 16);
    out.append("{\\pict");
    out.append(m_d->properties);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i % perLine == 0)
            out.append("\r\n");
        const uchar b = uchar(data[i]);
        out.append(digits[b >> 4]);
        out.append(digits[b & 15]);
    }
    // With no data, a space stands between the last property and the closing brace.
    if (data.isEmpty())
        out.append(' ');
    out.append('}');
    return out;
}

QByteArray Picture::toRtf() const
{
    if (!m_d)
        return {};
    // Only the \pict group is regenerated; the text around it is the same RTF that fromRtf
    // received.
    return m_d->before + pictRtf() + m_d->after;
}

QByteArray Picture::fileBytes(QByteArray* mimeType) const
{
    QByteArray type, bytes;
    // Png and Jpeg data are already files, a DIB gets a BMP file header, and any other kind gives
    // no bytes and an empty type.
    switch (kind()) {
    case PictureKind::Png:
        type = "image/png";
        bytes = data();
        break;
    case PictureKind::Jpeg:
        type = "image/jpeg";
        bytes = data();
        break;
    case PictureKind::Dib:
        bytes = bmpFile(data());
        if (!bytes.isEmpty())
            type = "image/bmp";
        break;
    default:
        break;
    }
    // mimeType may be null when only the bytes are wanted.
    if (mimeType)
        *mimeType = type;
    return bytes;
}

Picture pictureOf(const QTextFormat& format)
{
    // Text typed after a picture takes its format without being an image.
    if (!format.isImageFormat() || !format.hasProperty(PictureProperty))
        return {};
    // The picture is stored in the format as a QVariant, so the copy returned is the Picture held
    // there.
    return format.property(PictureProperty).value<Picture>();
}

QTextImageFormat pictureFormat(const Picture& picture, const QTextCharFormat& base)
{
    // The caller's character format is kept, and the image size comes from the picture's shown
    // size.
    QTextCharFormat f = base;
    f.setObjectType(QTextFormat::ImageObject);
    QTextImageFormat image = f.toImageFormat();
    image.setWidth(picture.shownSize().width());
    image.setHeight(picture.shownSize().height());
    image.setProperty(PictureProperty, QVariant::fromValue(picture));
    // The id is stored separately from the picture.
    image.setProperty(PictureIdProperty, picture.id());
    return image;
}

// Private to the decoding of pictures (PictureHandler.cpp).
QByteArray pictureBmpFile(const QByteArray& dib)
{
    return bmpFile(dib);
}

qint64 pictureMemory(const QByteArray& rtf, qint64 budget)
{
    qint64 total = 0;
    // Reads the digits just after word, when word occurs between from and to. Reading stops at the
    // first non-digit or once the value reaches 1,000,000; a missing word gives 0.
    const auto number = [&rtf](qsizetype from, qsizetype to, const char* word) -> qint64 {
        const qsizetype at = rtf.indexOf(word, from);
        if (at < 0 || at >= to)
            return 0;
        qint64 n = 0;
        for (qsizetype i = at + qsizetype(std::strlen(word)); i < rtf.size() && n < 1'000'000; ++i) {
            if (rtf[i] < '0' || rtf[i] > '9')
                break;
            n = n * 10 + (rtf[i] - '0');
        }
        return n;
    };
    // Each match of "\pict" is estimated; the scan stops once the total reaches budget.
    for (qsizetype at = rtf.indexOf("\\pict"); at >= 0 && total < budget;
         at = rtf.indexOf("\\pict", at + 5)) {
        // The goal sizes are looked for only in the 512 bytes that follow the match.
        const qsizetype words = std::min(rtf.size(), at + 512);
        // Twips become pixels and are clamped to 96 to MaxShownSide, so a missing goal counts as
        // 96 px. A goal of 1500 × 1500 twips gives 100 × 100 px, or 40,000 bytes at 4 bytes per
        // pixel.
        const qint64 w = std::clamp<qint64>(number(at, words, "\\picwgoal") / 15, 96, qint64(MaxShownSide));
        const qint64 h = std::clamp<qint64>(number(at, words, "\\pichgoal") / 15, 96, qint64(MaxShownSide));
        total += w * h * 4;
    }
    // The result never exceeds budget.
    return std::min(total, budget);
}
