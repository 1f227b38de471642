#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Readers for the small tables inside a .chm file. They work on the raw bytes of the archive objects
// and check every offset and length against the data they were given.

// The topic path of a context number: #IVB holds a 4-byte byte length, then unsorted pairs of 32-bit
// little-endian context id and offset into #STRINGS, where the path ends with a NUL byte.
std::optional<QByteArray> TopicForContext(const QByteArray& ivb, const QByteArray& strings, quint32 context);

// The entries of #SYSTEM that the viewer uses.
struct ChmSystemInfo
{
    QByteArray ContentsFile;
    QByteArray DefaultTopic;
    QByteArray Title;
};
ChmSystemInfo ParseSystem(const QByteArray& system);

// One entry of a table of contents (.hhc sitemap).
struct SitemapEntry
{
    QString Name;
    QString Local;
    QList<SitemapEntry> Children;
};
QList<SitemapEntry> ParseSitemap(const QByteArray& hhc);

// Text of an HTML or sitemap file: UTF-8 when it is valid UTF-8, else Windows-1252.
QString DecodeHelpText(const QByteArray& bytes);
