#include "ChmHelpFile.h"

#include "HelpProgress.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mspack.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

QByteArray normalPath(QByteArray path)
{
    path.replace('\\', '/');
    if (!path.startsWith('/'))
        path.prepend('/');
    return path;
}

QByteArray firstTopic(const QList<SitemapEntry>& entries)
{
    for (const auto& entry : entries) {
        if (!entry.Local.isEmpty())
            return entry.Local.toUtf8();
    }
    return {};
}

// libmspack reads and writes through an mspack_system. Ours knows two files: the archive's bytes,
// opened for reading under any name, and the object being extracted, opened for writing, which goes
// to a byte array of limited size.
struct MemoryFile
{
    const QByteArray* in = nullptr;
    QByteArray* out = nullptr;
    qint64 position = 0;
};

struct MemorySystem
{
    mspack_system base; // first, so that libmspack's pointer is ours
    const QByteArray* archive = nullptr;
    QByteArray* output = nullptr;
};

mspack_file* memoryOpen(mspack_system* self, const char*, int mode)
{
    auto* system = reinterpret_cast<MemorySystem*>(self);
    auto* file = new MemoryFile;
    if (mode == MSPACK_SYS_OPEN_READ) {
        file->in = system->archive;
    } else if (mode == MSPACK_SYS_OPEN_WRITE && system->output) {
        file->out = system->output;
        file->out->clear();
    } else {
        delete file;
        return nullptr;
    }
    return reinterpret_cast<mspack_file*>(file);
}

void memoryClose(mspack_file* file)
{
    delete reinterpret_cast<MemoryFile*>(file);
}

int memoryRead(mspack_file* handle, void* buffer, int bytes)
{
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    if (!file->in || bytes < 0)
        return -1;
    const qint64 left = std::max<qint64>(0, file->in->size() - file->position);
    const int count = int(std::min<qint64>(bytes, left));
    if (count > 0)
        std::memcpy(buffer, file->in->constData() + file->position, size_t(count));
    file->position += count;
    return count;
}

int memoryWrite(mspack_file* handle, void* buffer, int bytes)
{
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    // An object larger than the limit is a damaged directory; the extraction fails.
    if (!file->out || bytes < 0 || file->out->size() + bytes > ChmHelpFile::MaxObjectSize)
        return -1;
    file->out->append(static_cast<const char*>(buffer), bytes);
    // Big objects take a while to decompress.
    HelpProgress::Tick();
    return bytes;
}

int memorySeek(mspack_file* handle, off_t offset, int mode)
{
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    const qint64 size = file->in ? file->in->size() : file->out ? file->out->size() : 0;
    qint64 base = 0;
    if (mode == MSPACK_SYS_SEEK_CUR)
        base = file->position;
    else if (mode == MSPACK_SYS_SEEK_END)
        base = size;
    else if (mode != MSPACK_SYS_SEEK_START)
        return -1;
    if (offset < -base || offset > size - base)
        return -1;
    file->position = base + offset;
    return 0;
}

off_t memoryTell(mspack_file* handle)
{
    return off_t(reinterpret_cast<MemoryFile*>(handle)->position);
}

void memoryMessage(mspack_file*, const char*, ...) {}

void* memoryAlloc(mspack_system*, size_t bytes)
{
    return std::malloc(bytes);
}

void memoryFree(void* pointer)
{
    std::free(pointer);
}

void memoryCopy(void* source, void* destination, size_t bytes)
{
    std::memmove(destination, source, bytes);
}

// The two GUIDs of the ITSF header, which libmspack insists on. chmcmd (Free Pascal, which builds our
// own help file) writes the first one twice; the Windows viewer and chmlib never looked at them.
constexpr qsizetype HeaderGuids = 0x18;
constexpr unsigned char ExpectedGuids[32] = {
    0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11, 0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC,
    0x11, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11, 0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};

// Where the directory header ("ITSP") starts, in the ITSF header; its first and last listing chunk, and
// its chunk count.
constexpr qsizetype DirectoryOffsetField = 0x48;
constexpr qsizetype DensityField = 0x14;
constexpr qsizetype FirstListingField = 0x20;
constexpr qsizetype LastListingField = 0x24;
constexpr qsizetype ChunkCountField = 0x2C;

quint32 le32(const QByteArray& bytes, qsizetype pos)
{
    return qFromLittleEndian<quint32>(bytes.constData() + pos);
}

void putLe32(QByteArray& bytes, qsizetype pos, quint32 value)
{
    qToLittleEndian(value, bytes.data() + pos);
}

// Makes the header say what libmspack must read: the expected GUIDs, a sane quick-reference density,
// and every directory chunk as listing chunks to be read. chmcmd names the second listing chunk as the first of files with more
// than one, and libmspack (as chmlib) believes it; it reads the chunks in between anyway and keeps only
// those that are listing chunks, so all of them are read whatever the header says.
void mendHeader(QByteArray& bytes)
{
    if (!bytes.startsWith("ITSF") || bytes.size() < DirectoryOffsetField + 8)
        return;
    bytes.replace(HeaderGuids, sizeof ExpectedGuids, reinterpret_cast<const char*>(ExpectedGuids),
                  sizeof ExpectedGuids);
    // libmspack reads the directory header wherever the offset points, without looking at its
    // signature; so is it mended wherever it lies in the file.
    const quint64 directory = qFromLittleEndian<quint64>(bytes.constData() + DirectoryOffsetField);
    if (directory > quint64(bytes.size()) || quint64(bytes.size()) - directory < ChunkCountField + 4)
        return;
    const qsizetype itsp = qsizetype(directory);
    // libmspack shifts by the quick-reference density unchecked (undefined for 32 and more); files use 2.
    if (le32(bytes, itsp + DensityField) > 16)
        putLe32(bytes, itsp + DensityField, 2);
    const quint32 chunks = le32(bytes, itsp + ChunkCountField);
    if (chunks == 0)
        return;
    putLe32(bytes, itsp + FirstListingField, 0);
    putLe32(bytes, itsp + LastListingField, chunks - 1);
}

} // namespace

struct ChmHelpFile::Archive
{
    QByteArray bytes;
    QByteArray output;
    MemorySystem system{{memoryOpen, memoryClose, memoryRead, memoryWrite, memorySeek, memoryTell,
                         memoryMessage, memoryAlloc, memoryFree, memoryCopy, nullptr},
                        nullptr,
                        nullptr};
    mschm_decompressor* decompressor = nullptr;
    mschmd_header* header = nullptr;
    // Stands for a system file that the directory lacks: empty.
    mschmd_file noFile{};
    // Whether the compressed section has its content and control data.
    bool compressedReadable = false;

    ~Archive()
    {
        if (decompressor) {
            if (header)
                decompressor->close(decompressor, header);
            mspack_destroy_chm_decompressor(decompressor);
        }
    }
};

ChmHelpFile::ChmHelpFile() = default;
ChmHelpFile::~ChmHelpFile() = default;

std::unique_ptr<ChmHelpFile> ChmHelpFile::Open(const QString& fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return nullptr;
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return nullptr;
    return fromBytes(bytes);
}

std::unique_ptr<ChmHelpFile> ChmHelpFile::fromBytes(const QByteArray& bytes)
{
    std::unique_ptr<ChmHelpFile> help(new ChmHelpFile);
    help->m_archive = std::make_unique<Archive>();
    Archive& archive = *help->m_archive;
    archive.bytes = bytes;
    mendHeader(archive.bytes);
    archive.system.archive = &archive.bytes;
    archive.system.output = &archive.output;
    archive.decompressor = mspack_create_chm_decompressor(&archive.system.base);
    if (!archive.decompressor)
        return nullptr;
    // The whole directory, every listing chunk from the first to the last.
    archive.header = archive.decompressor->open(archive.decompressor, "chm");
    if (!archive.header)
        return nullptr;
    // libmspack looks up a system file of the compressed section that the directory listing lacks by
    // following the chunk numbers of the directory, which loops for ever on a damaged directory whose
    // chunks point at each other. The listing holds every file, so a file missing there does not
    // exist: without content or control data nothing compressed is read, and a missing reset table
    // or span information is empty (libmspack then decompresses from the start, or refuses).
    mschmd_sec_mscompressed& compressed = archive.header->sec1;
    archive.compressedReadable = compressed.content && compressed.control;
    if (!compressed.rtable)
        compressed.rtable = &archive.noFile;
    if (!compressed.spaninfo)
        compressed.spaninfo = &archive.noFile;
    for (const mschmd_file* file = archive.header->files; file; file = file->next) {
        const QByteArray path(file->filename);
        help->m_longestPath = std::max(help->m_longestPath, path.size());
        const QByteArray key = path.toLower();
        // A path listed twice (a stale chunk) counts once, in its first place.
        if (!help->m_byPath.contains(key)) {
            help->m_byPath.insert(key, file);
            help->m_files.append(file);
        }
    }

    help->m_ivb = help->Read("/#IVB").value_or(QByteArray());
    help->m_strings = help->Read("/#STRINGS").value_or(QByteArray());
    const ChmSystemInfo system = parseSystem(help->Read("/#SYSTEM").value_or(QByteArray()));
    help->m_encoding = encodingForLcid(system.Lcid);
    help->m_title = decodeHelpText(system.Title, help->m_encoding);
    help->m_contents = help->readSitemap(system.ContentsFile, ".hhc");
    help->m_index = help->readSitemap(system.IndexFile, ".hhk");
    help->m_defaultTopic = help->findDefaultTopic(system);
    return help;
}

const mschmd_file* ChmHelpFile::Find(const QByteArray& path) const
{
    return m_byPath.value(path.toLower(), nullptr);
}

bool ChmHelpFile::Contains(const QByteArray& path) const
{
    return Find(path) != nullptr;
}

std::optional<QByteArray> ChmHelpFile::Read(const QByteArray& path) const
{
    const mschmd_file* file = Find(path);
    Archive& archive = *m_archive;
    if (!file || file->length < 0 || file->length > MaxObjectSize ||
        (file->section != &archive.header->sec0.base && !archive.compressedReadable))
        return std::nullopt;
    // extract takes a non-const entry but only reads it.
    const int error = archive.decompressor->extract(archive.decompressor, const_cast<mschmd_file*>(file), "out");
    QByteArray bytes = std::exchange(archive.output, QByteArray());
    if (error != MSPACK_ERR_OK || bytes.size() != file->length)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> ChmHelpFile::Resolve(const QByteArray& path) const
{
    const QByteArray normal = normalPath(path);
    // "C:/x/a.htm" from a Windows machine: the drive counts as a leading folder. The candidates are the
    // tails of the path that start at a '/'; tails longer than the archive's longest path are skipped
    // without a lookup.
    qsizetype start = 0;
    while (start >= 0 && normal.size() - start > 1) {
        if (normal.size() - start <= m_longestPath && Contains(normal.sliced(start)))
            return normal.sliced(start);
        start = normal.indexOf('/', start + 1);
    }
    return std::nullopt;
}

std::optional<QByteArray> ChmHelpFile::resolveTopic(const QByteArray& topic) const
{
    const qsizetype hash = topic.indexOf('#');
    const auto path = Resolve(hash < 0 ? topic : topic.left(hash));
    if (!path)
        return std::nullopt;
    return hash < 0 ? *path : *path + topic.mid(hash);
}

QList<QByteArray> ChmHelpFile::pathsEndingIn(std::initializer_list<const char*> suffixes, bool all) const
{
    QList<QByteArray> paths;
    for (const mschmd_file* file : m_files) {
        const QByteArray lower = QByteArray(file->filename).toLower();
        for (const char* suffix : suffixes) {
            if (lower.endsWith(suffix)) {
                paths.append(QByteArray(file->filename));
                if (!all)
                    return paths;
                break;
            }
        }
    }
    return paths;
}

QList<QByteArray> ChmHelpFile::Pages() const
{
    return pathsEndingIn({".htm", ".html"}, true);
}

QList<SitemapEntry> ChmHelpFile::readSitemap(const QByteArray& named, const char* suffix) const
{
    // The sitemap that #SYSTEM names, else the first one in the archive.
    std::optional<QByteArray> path;
    if (!named.isEmpty())
        path = Resolve(named);
    if (!path)
        path = pathsEndingIn({suffix}, false).value(0);
    if (!path || path->isEmpty())
        return {};
    return parseSitemap(Read(*path).value_or(QByteArray()), m_encoding);
}

std::optional<QByteArray> ChmHelpFile::contextTopic(quint32 context) const
{
    const auto topic = topicForContext(m_ivb, m_strings, context);
    return topic ? resolveTopic(*topic) : std::nullopt;
}

QByteArray ChmHelpFile::findDefaultTopic(const ChmSystemInfo& system) const
{
    for (const QByteArray& wanted :
         {system.defaultTopic, firstTopic(m_contents), QByteArray("/index.htm"), QByteArray("/index.html")}) {
        if (wanted.isEmpty())
            continue;
        if (auto path = Resolve(wanted))
            return *path;
    }
    return pathsEndingIn({".htm", ".html"}, false).value(0);
}
