#include "NoteFile.h"

#include "SystemMessages.h"
#include "TApplication.h"
#include "TRichEdit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString openError(const QString& path, int errnum)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(path, SystemErrorText(errnum));
}

QString createError(const QString& path, int errnum)
{
    // A missing folder reads as "path not found", as for any other path part that is missing.
    if (errnum == ENOENT)
        errnum = ENOTDIR;
    return QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(path, SystemErrorText(errnum));
}

const QString loadFailed = QStringLiteral("Das Laden des Streams ist misslungen");

QString tooLargeError(const QString& path)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden. Die Datei ist zu groß für den freien "
                          "Arbeitsspeicher")
        .arg(path);
}
const QString saveFailed = QStringLiteral("Das Speichern des Streams ist misslungen");

// Memory that showing a note takes, as a multiple of its file's size: the file's bytes, the decoded
// text, the document's text, its paragraphs and their layouts (measured by bench/bignote).
constexpr qint64 loadMemoryFactor = 8;
// Document positions are int; no larger file is read.
constexpr qint64 maxNoteFileSize = qint64(1) << 30;

// Memory the program can still take: what the system has available, within the address-space limit.
qint64 availableMemory()
{
    qint64 available = -1;
    if (FILE* info = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        long long kilobytes = 0;
        while (std::fgets(line, sizeof line, info))
            if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) {
                available = qint64(kilobytes) * 1024;
                break;
            }
        std::fclose(info);
    }
    if (available < 0)
        available = qint64(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min<qint64>(available, qint64(limit.rlim_cur));
    return available;
}

// The largest file that can be shown as a note on this machine now.
qint64 maxReadableSize()
{
    return std::min(maxNoteFileSize, availableMemory() / loadMemoryFactor);
}

QByteArray readAll(const QString& path)
{
    // A FIFO or device could block the open or every read; it is opened without waiting and refused
    // like a folder: only a regular file is read.
    Fd file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0)
        throw EError(openError(path, errno));
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0)
        throw EError(openError(path, errno));
    if (!S_ISREG(st.st_mode))
        throw EError(openError(path, EACCES));
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

    const qint64 limit = maxReadableSize();
    if (st.st_size > limit)
        throw EError(tooLargeError(path));
    QByteArray bytes;
    try {
        // Read into place; at the expected end a small read shows whether the file grew meanwhile.
        bytes.resize(qsizetype(st.st_size));
        qsizetype used = 0;
        char more[65536];
        for (;;) {
            const bool atEnd = used == bytes.size();
            const ssize_t n = atEnd ? ::read(file.fd, more, sizeof more)
                                    : ::read(file.fd, bytes.data() + used, size_t(bytes.size() - used));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EError(openError(path, errno));
            }
            if (n == 0)
                break;
            if (atEnd) {
                if (used + n > limit)
                    throw EError(tooLargeError(path));
                bytes.append(more, n);
            }
            used += n;
        }
        bytes.truncate(used);
    } catch (const std::bad_alloc&) {
        throw EError(loadFailed);
    }
    return bytes;
}

// The file a save writes to: a symbolic link is followed, so the link itself stays.
QString saveTarget(const QString& path)
{
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    throw EError(createError(path, ELOOP));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Temporary files of a save lie beside the note as ".tolvane-<16 hex digits>-<6 characters>.tmp",
// the hex digits taken from the note's file name: a fixed length, so that any name that the folder
// allows can be saved, and one pattern per note, so that a save can find what an interrupted save of
// the same note left behind. A save holds an exclusive flock on its temporary file until it is renamed.
const char tempSuffix[] = ".tmp";
const int tempRandomLength = 6;

QByteArray tempPrefix(const QString& fileName)
{
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(fileName), QCryptographicHash::Sha1);
    return ".tolvane-" + hash.left(8).toHex() + '-';
}

// Removes temporary files of the same note that no running save holds. Failures are ignored: what
// cannot be removed now is tried again at the next save.
void removeStaleTemporaries(const QByteArray& folder, const QByteArray& prefix)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const size_t length = size_t(prefix.size()) + tempRandomLength + sizeof tempSuffix - 1;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strlen(name) != length ||
            std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0 ||
            std::strcmp(name + length - (sizeof tempSuffix - 1), tempSuffix) != 0)
            continue;
        struct stat named
        {
        };
        if (::fstatat(::dirfd(dir), name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        Fd stale;
        stale.fd = ::openat(::dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened
        {
        };
        if (stale.fd < 0 || ::fstat(stale.fd, &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev || ::flock(stale.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(::dirfd(dir), name, 0);
    }
    ::closedir(dir);
}

} // namespace

void ReadNoteFile(const QString& path, TRichEdit& edit)
{
    const QByteArray bytes = readAll(path);
    // Many short paragraphs take more than their bytes suggest.
    if (TRichEdit::LoadMemory(bytes) > availableMemory())
        throw EError(tooLargeError(path));
    try {
        if (!edit.LoadRtf(bytes))
            edit.LoadPlainText(bytes);
    } catch (const std::bad_alloc&) {
        throw EError(loadFailed);
    }
}

void WriteNoteFile(const QString& path, const TRichEdit& edit)
{
    // A write past a file-size limit must fail with EFBIG instead of ending the process.
    static const bool ignoreFileSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
    Q_UNUSED(ignoreFileSizeSignal);

    const QString target = saveTarget(path);
    const QByteArray name = QFile::encodeName(target);

    // The old file's mode and owner carry over. A read-only file or folder is refused as it would be
    // for its owner, also for root. Only a regular file is replaced: a folder cannot be, and a device or
    // FIFO would be swapped for a plain file by the rename.
    struct stat old
    {
    };
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode))
            throw EError(createError(path, EACCES));
        if (::access(name.constData(), W_OK) != 0 || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            throw EError(createError(path, EACCES));
    }

    QByteArray rtf;
    try {
        rtf = edit.SaveRtf();
    } catch (const std::bad_alloc&) {
        throw EError(saveFailed);
    }

    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    struct stat folderStat
    {
    };
    if (::stat(folder.constData(), &folderStat) != 0)
        throw EError(createError(path, errno));
    if (::access(folder.constData(), W_OK) != 0 || (folderStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EError(createError(path, EACCES));

    const QByteArray prefix = tempPrefix(targetInfo.fileName());
    removeStaleTemporaries(folder, prefix);
    QByteArray tempName = folder + '/' + prefix + QByteArray(tempRandomLength, 'X') + tempSuffix;
    Fd temp;
    temp.fd = ::mkostemps(tempName.data(), int(sizeof tempSuffix - 1), O_CLOEXEC);
    if (temp.fd < 0)
        throw EError(createError(path, errno));
    // The lock lives on a second descriptor, so that it is held until the rename.
    Fd lock;
    lock.fd = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
    if (lock.fd >= 0)
        ::flock(lock.fd, LOCK_EX | LOCK_NB);

    auto discard = [&](const QString& message) {
        ::unlink(tempName.constData());
        throw EError(message);
    };
    if (!writeAll(temp.fd, rtf) || ::fsync(temp.fd) != 0)
        discard(saveFailed);
    if (exists) {
        if (::fchown(temp.fd, old.st_uid, old.st_gid) != 0) {
            // Not permitted for other owners; the file then belongs to the user who saved it.
        }
        ::fchmod(temp.fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temp.fd, 0666 & ~mask);
    }
    if (::close(temp.fd) != 0) {
        temp.fd = -1;
        discard(saveFailed);
    }
    temp.fd = -1;
    // Replacing by rename gives the note a new inode: hard links to the old file keep the old content.
    if (::rename(tempName.constData(), name.constData()) != 0) {
        const int err = errno;
        discard(createError(path, err));
    }
}

QString SystemErrorText(int errnum)
{
    switch (errnum) {
    case ENOENT:
        return QStringLiteral("Das System kann die angegebene Datei nicht finden");
    case ENOTDIR:
        return QStringLiteral("Das System kann den angegebenen Pfad nicht finden");
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO: // a socket, or a device without its driver
    case ENODEV:
        return QStringLiteral("Zugriff verweigert");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname oder die Erweiterung ist zu lang");
    case ELOOP:
        return QStringLiteral("Zu viele symbolische Verknüpfungen im Pfad");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Das System kann die Datei nicht öffnen");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen "
                              "Prozess verwendet wird");
    case EIO:
        return QStringLiteral("Die Anforderung konnte wegen eines E/A-Gerätefehlers nicht ausgeführt werden");
    case EINVAL:
        return QStringLiteral("Die Syntax für den Dateinamen, Verzeichnisnamen oder die "
                              "Datenträgerbezeichnung ist falsch");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Speicher verfügbar");
    default:
        break;
    }
    // Errors without a wording of their own read as glibc describes them in German.
    QString text = GlibcGermanMessage(errnum);
    while (text.endsWith(u'.') || text.endsWith(u' '))
        text.chop(1);
    if (!text.isEmpty())
        return text;
    return QStringLiteral("Unbekannter Systemfehler %1").arg(errnum);
}
