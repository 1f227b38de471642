#include "ChmHelpFile.h"

#include <QFile>
#include <QFileInfo>

#include <chm_lib.h>

#include <utility>
#include <vector>

namespace {

// Help files are small; a larger object means a damaged directory.
constexpr LONGUINT64 MaxObjectSize = 64 * 1024 * 1024;

QByteArray NormalPath(QByteArray path)
{
    path.replace('\\', '/');
    if (!path.startsWith('/'))
        path.prepend('/');
    return path;
}

QByteArray FirstTopic(const QList<SitemapEntry>& entries)
{
    for (const auto& entry : entries) {
        if (!entry.Local.isEmpty())
            return entry.Local.toUtf8();
    }
    return {};
}

// Collects the archive paths that end in one of the suffixes; stops after the first unless all are wanted.
struct Collector
{
    QList<QByteArray> Suffixes;
    bool All = true;
    QList<QByteArray> Paths;
};

int CollectPaths(chmFile*, chmUnitInfo* info, void* context)
{
    auto* collector = static_cast<Collector*>(context);
    const QByteArray path = QByteArray(info->path);
    const QByteArray lower = path.toLower();
    for (const QByteArray& suffix : collector->Suffixes) {
        if (lower.endsWith(suffix)) {
            collector->Paths.append(path);
            return collector->All ? CHM_ENUMERATOR_CONTINUE : CHM_ENUMERATOR_SUCCESS;
        }
    }
    return CHM_ENUMERATOR_CONTINUE;
}

} // namespace

void ChmHelpFile::Closer::operator()(chmFile* file) const
{
    chm_close(file);
}

ChmHelpFile::~ChmHelpFile() = default;

std::unique_ptr<ChmHelpFile> ChmHelpFile::Open(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return nullptr;
    std::unique_ptr<ChmHelpFile> help(new ChmHelpFile);
    help->m_file.reset(chm_open(QFile::encodeName(fileName).constData()));
    if (!help->m_file)
        return nullptr;

    help->m_ivb = help->Read("/#IVB").value_or(QByteArray());
    help->m_strings = help->Read("/#STRINGS").value_or(QByteArray());
    const ChmSystemInfo system = ParseSystem(help->Read("/#SYSTEM").value_or(QByteArray()));
    help->m_encoding = EncodingForLcid(system.Lcid);
    help->m_title = DecodeHelpText(system.Title, help->m_encoding);
    help->m_contents = help->ReadSitemap(system.ContentsFile, ".hhc");
    help->m_index = help->ReadSitemap(system.IndexFile, ".hhk");
    help->m_defaultTopic = help->FindDefaultTopic(system);
    return help;
}

bool ChmHelpFile::Contains(const QByteArray& path) const
{
    chmUnitInfo info;
    return chm_resolve_object(m_file.get(), path.constData(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> ChmHelpFile::Read(const QByteArray& path) const
{
    chmUnitInfo info;
    if (path.size() > CHM_MAX_PATHLEN ||
        chm_resolve_object(m_file.get(), path.constData(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (info.length > MaxObjectSize)
        return std::nullopt;
    QByteArray bytes(qsizetype(info.length), Qt::Uninitialized);
    if (info.length == 0)
        return bytes;
    const LONGINT64 read = chm_retrieve_object(
        m_file.get(), &info, reinterpret_cast<unsigned char*>(bytes.data()), 0, info.length);
    if (read <= 0)
        return std::nullopt;
    bytes.truncate(qsizetype(read));
    return bytes;
}

std::optional<QByteArray> ChmHelpFile::Resolve(const QByteArray& path) const
{
    const QByteArray normal = NormalPath(path);
    // "C:/x/a.htm" from a Windows machine: the drive counts as a leading folder. The candidates are the
    // tails of the path that start at a '/'; no archive path is longer than CHM_MAX_PATHLEN, so longer
    // tails are skipped without a lookup.
    qsizetype start = 0;
    while (start >= 0 && normal.size() - start > 1) {
        if (normal.size() - start <= CHM_MAX_PATHLEN) {
            const char* candidate = normal.constData() + start;
            chmUnitInfo info;
            if (chm_resolve_object(m_file.get(), candidate, &info) == CHM_RESOLVE_SUCCESS)
                return normal.sliced(start);
        }
        start = normal.indexOf('/', start + 1);
    }
    return std::nullopt;
}

std::optional<QByteArray> ChmHelpFile::ResolveTopic(const QByteArray& topic) const
{
    const qsizetype hash = topic.indexOf('#');
    const auto path = Resolve(hash < 0 ? topic : topic.left(hash));
    if (!path)
        return std::nullopt;
    return hash < 0 ? *path : *path + topic.mid(hash);
}

QList<QByteArray> ChmHelpFile::Pages() const
{
    Collector pages{{".htm", ".html"}, true, {}};
    chm_enumerate(m_file.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectPaths, &pages);
    return pages.Paths;
}

QList<SitemapEntry> ChmHelpFile::ReadSitemap(const QByteArray& named, const char* suffix) const
{
    // The sitemap that #SYSTEM names, else the first one in the archive.
    std::optional<QByteArray> path;
    if (!named.isEmpty())
        path = Resolve(named);
    if (!path) {
        Collector first{{suffix}, false, {}};
        chm_enumerate(m_file.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectPaths, &first);
        if (!first.Paths.isEmpty())
            path = first.Paths.first();
    }
    if (!path)
        return {};
    return ParseSitemap(Read(*path).value_or(QByteArray()), m_encoding);
}

std::optional<QByteArray> ChmHelpFile::ContextTopic(quint32 context) const
{
    const auto topic = TopicForContext(m_ivb, m_strings, context);
    return topic ? ResolveTopic(*topic) : std::nullopt;
}

QByteArray ChmHelpFile::FindDefaultTopic(const ChmSystemInfo& system) const
{
    for (const QByteArray& wanted :
         {system.DefaultTopic, FirstTopic(m_contents), QByteArray("/index.htm"), QByteArray("/index.html")}) {
        if (wanted.isEmpty())
            continue;
        if (auto path = Resolve(wanted))
            return *path;
    }
    Collector first{{".htm", ".html"}, false, {}};
    chm_enumerate(m_file.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectPaths, &first);
    return first.Paths.value(0);
}
