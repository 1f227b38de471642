#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSizeF>
#include <QTextFormat>

#include <cstdint>
#include <memory>
#include <string_view>

class QImage;
class QTextImageFormat;

// The kinds of picture data RTF names; anything else is kept as Unknown.
enum class PictureKind : uint8_t { Unknown, Png, Jpeg, Dib, DeviceBitmap, Emf, Wmf, MacPict };

// What a \pict group holds besides its data, read once; numbers the group does not give are 0
// (scales 100).
struct PictureMetrics
{
    int32_t width = 0, height = 0;         // \picw, \pich: pixels, or 0.01 mm for metafiles
    int32_t goalWidth = 0, goalHeight = 0; // \picwgoal, \pichgoal: twips
    int32_t scaleX = 100, scaleY = 100;    // percent
    int32_t cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0; // twips
    int32_t bitsPerPixel = 0, bytesPerLine = 0;                       // \wbmbitspixel, \wbmwidthbytes
    int32_t mappingMode = 0;                                          // \wmetafile
};

// One picture of a note, immutable and shared by every copy of its format: its data exactly as the
// file had it (hex digits or \bin bytes, as bytes), every word and group of its \pict group as read
// (written back as they came, unknown ones too), and the RTF around it that a note does not show
// (the \shppict group's frame with its \nonshppict alternative, an \object with its \objdata) as it
// came. A picture made here has no such RTF.
class Picture
{
public:
    Picture() = default;

    // The picture of the \pict group at pict (its braces included) inside raw, which starts and ends
    // with the groups around it; null when pict is not inside raw.
    static Picture fromRtf(std::string_view raw, std::string_view pict);
    // A picture made here, shown at its pixel size: its data is PNG (or JPEG, when bytes are one).
    static Picture fromImage(const QImage& image);
    static Picture fromEncoded(const QByteArray& bytes, PictureKind kind);

    bool isNull() const { return !m_d; }
    PictureKind kind() const;
    const QByteArray& data() const;
    const QByteArray& properties() const; // the \pict group's words, its data left out
    const PictureMetrics& metrics() const;
    // The size shown, in pixels at 96 dpi: the goal size scaled and cropped, else from the data.
    QSizeF shownSize() const;
    // Distinct for every picture read or made; formats of different pictures hash apart by it.
    int id() const;
    // The RTF of the picture as it is written: the groups around it, the \pict group with its words
    // and its data in hex.
    QByteArray toRtf() const;
    // The \pict group alone.
    QByteArray pictRtf() const;
    // The data as a file of its own (a DIB gets its file header), and its MIME type; empty when the
    // kind has none that other programs read.
    QByteArray fileBytes(QByteArray* mimeType = nullptr) const;

    bool operator==(const Picture& other) const { return m_d == other.m_d; }

private:
    struct Data;
    std::shared_ptr<const Data> m_d;
};

Q_DECLARE_METATYPE(Picture)

// A picture in a document is one U+FFFC with an image format that carries the record and its id;
// the format's width and height are its shown size.
constexpr int PictureProperty = QTextFormat::UserProperty + 0x110;   // Picture
constexpr int PictureIdProperty = QTextFormat::UserProperty + 0x111; // int

// The record of a format; null for one without.
Picture pictureOf(const QTextFormat& format);
// base with the picture on it, as an image format.
QTextImageFormat pictureFormat(const Picture& picture, const QTextCharFormat& base);

// Where the \pict group that a picture shows lies in raw, a group that starts with \pict,
// \shppict, \nonshppict or \object: the first \pict outside any \nonshppict, else the first one
// inside one; inside an \object only in its \result. Empty when there is none.
std::string_view findPict(std::string_view raw);

// The \result group of the \object group raw (its braces included); empty when it has none.
std::string_view findObjectResult(std::string_view raw);

// The end of the group that opens at raw[open] ('{'): the position after its closing brace, or
// raw.size() when it never closes. \bin data is passed over.
size_t groupEnd(std::string_view raw, size_t open);

// What the pictures of RTF bytes take beyond the bytes themselves when shown: their decoded images at
// the size shown, as far as the cache of decoded pictures holds them (budget bytes).
qint64 pictureMemory(const QByteArray& rtf, qint64 budget);
