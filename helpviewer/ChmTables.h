#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Readers for the small tables inside a .chm file. They work on the raw bytes of the archive objects
// and check every offset and length against the data they were given.

// The topic path of a context number: #IVB holds a 4-byte byte length, then unsorted pairs of 32-bit
// little-endian context id and offset into #STRINGS, where the path ends with a NUL byte.
std::optional<QByteArray> topicForContext(const QByteArray& ivb, const QByteArray& strings, quint32 context);

// The entries of #SYSTEM that the viewer uses.
struct ChmSystemInfo
{
    QByteArray ContentsFile;
    QByteArray IndexFile;
    QByteArray defaultTopic;
    QByteArray Title;
    // The language the file was compiled for (a Windows LCID); 0 when not given.
    quint32 Lcid = 0;
};
ChmSystemInfo parseSystem(const QByteArray& system);

// One entry of a contents (.hhc) or index (.hhk) sitemap. The entries of a sitemap are kept flat, in
// the order of the file: an entry's children follow it with a Depth one higher (0 is the outermost list).
struct SitemapEntry
{
    QString Name;
    QString Local;
    int Depth = 0;
};
// The bytes are decoded as decodeHelpText does, with the file's encoding as the fallback.
QList<SitemapEntry> parseSitemap(const QByteArray& hhc, const QByteArray& fileEncoding = {});

// The Windows code page that a .chm compiled for a language uses for its text (an encoding name that
// QStringDecoder knows); empty for a language without one.
QByteArray encodingForLcid(quint32 lcid);

// Text of an HTML page, sitemap or style sheet: by its byte-order mark, else by the charset its meta
// tag declares, else by the file's encoding, else UTF-8 when it is valid UTF-8, else Windows-1252.
QString decodeHelpText(const QByteArray& bytes, const QByteArray& fileEncoding = {});
// The encoding that a page's meta tag declares, as given; empty when there is none.
QByteArray declaredCharset(const QByteArray& bytes);
