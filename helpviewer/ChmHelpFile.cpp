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

// The first entry with a topic, depth first; without recursion, as contents may nest very deep.
QByteArray FirstTopic(const QList<SitemapEntry>& entries)
{
    std::vector<std::pair<const QList<SitemapEntry>*, qsizetype>> stack{{&entries, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next >= list->size()) {
            stack.pop_back();
            continue;
        }
        const SitemapEntry& entry = list->at(next++);
        if (!entry.Local.isEmpty())
            return entry.Local.toUtf8();
        stack.emplace_back(&entry.Children, 0);
    }
    return {};
}

int CollectPages(chmFile*, chmUnitInfo* info, void* context)
{
    const QByteArray path(info->path);
    if (path.endsWith(".htm") || path.endsWith(".html")) {
        static_cast<QList<QByteArray>*>(context)->append(path);
        return CHM_ENUMERATOR_SUCCESS;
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
    help->m_title = DecodeHelpText(system.Title);
    if (!system.ContentsFile.isEmpty()) {
        if (auto contents = help->Resolve(system.ContentsFile))
            help->m_contents = ParseSitemap(help->Read(*contents).value_or(QByteArray()));
    }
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
    QByteArray candidate = NormalPath(path);
    // "C:/x/a.htm" from a Windows machine: the drive counts as a leading folder.
    while (candidate.size() > 1) {
        if (Contains(candidate))
            return candidate;
        const qsizetype next = candidate.indexOf('/', 1);
        if (next < 0)
            break;
        candidate = candidate.mid(next);
    }
    return std::nullopt;
}

std::optional<QByteArray> ChmHelpFile::ContextTopic(quint32 context) const
{
    auto topic = TopicForContext(m_ivb, m_strings, context);
    if (!topic)
        return std::nullopt;
    const qsizetype hash = topic->indexOf('#');
    const QByteArray anchor = hash < 0 ? QByteArray() : topic->mid(hash);
    auto path = Resolve(hash < 0 ? *topic : topic->left(hash));
    if (!path)
        return std::nullopt;
    return *path + anchor;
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
    QList<QByteArray> pages;
    chm_enumerate(m_file.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectPages, &pages);
    return pages.value(0);
}
