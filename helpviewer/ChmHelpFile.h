#pragma once

#include "ChmTables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QHash>

#include <initializer_list>
#include <memory>
#include <optional>

struct mschmd_file;

// An opened .chm help file: its archive objects, its context table, its title, default topic, its
// contents and index, and the encoding of its text. Archive paths are absolute inside the archive
// ("/topic.htm").
class ChmHelpFile
{
public:
    // Nothing when the file is missing, unreadable or no .chm archive.
    static std::unique_ptr<ChmHelpFile> Open(const QString& fileName);
    // The same for the bytes of a .chm file.
    static std::unique_ptr<ChmHelpFile> fromBytes(const QByteArray& bytes);
    ~ChmHelpFile();

    bool Contains(const QByteArray& path) const;
    // The bytes of an object; nothing when it is missing, unreadable or implausibly large.
    std::optional<QByteArray> Read(const QByteArray& path) const;
    // The archive path of a topic path, which may come from the machine that built the file
    // ("/home/x/help/a.htm"): the path itself, else the path with leading folders dropped one by one.
    std::optional<QByteArray> Resolve(const QByteArray& path) const;
    // Resolve for a topic that may end in an "#anchor"; the anchor is kept.
    std::optional<QByteArray> resolveTopic(const QByteArray& topic) const;

    const QString& Title() const { return m_title; }
    // The topic shown when nothing else is asked for; empty when the file has no topic at all.
    const QByteArray& defaultTopic() const { return m_defaultTopic; }
    // The archive path (with an "#anchor" if the table gives one) of a context, or nothing.
    std::optional<QByteArray> contextTopic(quint32 context) const;
    // The entries of the contents and the index sitemaps, flat in the order of their files.
    const QList<SitemapEntry>& Contents() const { return m_contents; }
    const QList<SitemapEntry>& Index() const { return m_index; }
    // The encoding that the file's language declares for its pages and sitemaps; empty when unknown.
    const QByteArray& Encoding() const { return m_encoding; }
    // The archive paths of all HTML pages, in the order of the archive's directory (all its chunks).
    QList<QByteArray> Pages() const;

    // Files larger than this are not opened, objects larger than MaxObjectSize not read.
    static constexpr qint64 MaxFileSize = qint64(1) << 30;
    static constexpr qint64 MaxObjectSize = qint64(64) << 20;

private:
    ChmHelpFile();
    QByteArray findDefaultTopic(const ChmSystemInfo& system) const;
    QList<SitemapEntry> readSitemap(const QByteArray& named, const char* suffix) const;
    QList<QByteArray> pathsEndingIn(std::initializer_list<const char*> suffixes, bool all) const;
    const mschmd_file* Find(const QByteArray& path) const;

    // The archive, read by libmspack from memory.
    struct Archive;
    std::unique_ptr<Archive> m_archive;
    // The archive's files by their lower-case path (lookups ignore case, as the format's own viewers do).
    QHash<QByteArray, const mschmd_file*> m_byPath;
    // Each path once, in the order of the directory.
    QList<const mschmd_file*> m_files;
    qsizetype m_longestPath = 0;
    QByteArray m_ivb;
    QByteArray m_strings;
    QString m_title;
    QByteArray m_defaultTopic;
    QByteArray m_encoding;
    QList<SitemapEntry> m_contents;
    QList<SitemapEntry> m_index;
};
