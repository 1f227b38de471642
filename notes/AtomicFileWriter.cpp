#include "AtomicFileWriter.h"

#include "FileDescriptor.h"

#include <QCryptographicHash>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/xattr.h>

namespace {

// The file a replacement writes to: a symbolic link is followed, so the link itself stays. Nothing
// after too many links.
std::optional<QByteArray> followLinks(const QByteArray& path)
{
    QByteArray target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.constData(), link, sizeof link);
        if (n < 0 || size_t(n) >= sizeof link)
            return target;
        QByteArray next(link, n);
        const qsizetype slash = target.lastIndexOf('/');
        if (!next.startsWith('/') && slash >= 0)
            next.prepend(target.left(slash + 1));
        target = next;
    }
    return std::nullopt;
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

// Temporary files lie beside the file as ".tolvane-<16 hex digits>-<6 characters>.tmp", the hex digits
// taken from the file's name: a fixed length, so that any name that the folder allows can be replaced,
// and one pattern per file, so that a replacement can find what an interrupted one of the same file left
// behind.
const char tempSuffix[] = ".tmp";
const int tempRandomLength = 6;

QByteArray tempPrefix(const QByteArray& fileName)
{
    const QByteArray hash = QCryptographicHash::hash(fileName, QCryptographicHash::Sha1);
    return ".tolvane-" + hash.left(8).toHex() + '-';
}

// Removes temporary files of the same file that no running replacement holds. Failures are ignored:
// what cannot be removed now is tried again the next time.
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

// Extended attributes of the old file, its access control list among them (system.posix_acl_access),
// go to the new one where the file system keeps them. What cannot be copied (not supported, not
// permitted) is left out; a capability is never carried over.
void copyExtendedAttributes(const QByteArray& from, int to)
{
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, Qt::Uninitialized);
    size = ::listxattr(from.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    names.truncate(size);
    QByteArray value;
    for (qsizetype at = 0; at < names.size();) {
        const char* attribute = names.constData() + at;
        at += qsizetype(std::strlen(attribute)) + 1;
        if (std::strcmp(attribute, "security.capability") == 0)
            continue;
        ssize_t length = ::getxattr(from.constData(), attribute, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(length);
        length = ::getxattr(from.constData(), attribute, value.data(), size_t(value.size()));
        if (length >= 0)
            ::fsetxattr(to, attribute, value.constData(), size_t(length), 0);
    }
}

bool writable(const QByteArray& path, const struct stat& st)
{
    return ::access(path.constData(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

AtomicFileWriter::Result failed(AtomicFileWriter::Failure failure, int error)
{
    return {failure, error};
}

} // namespace

AtomicFileWriter::AtomicFileWriter(QByteArray path) : m_path(std::move(path)) {}

AtomicFileWriter::Result AtomicFileWriter::prepare()
{
    // A write past a file-size limit must fail with EFBIG instead of ending the process.
    static const bool ignoreFileSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
    Q_UNUSED(ignoreFileSizeSignal);

    const std::optional<QByteArray> target = followLinks(m_path);
    if (!target)
        return failed(Failure::Create, ELOOP);
    m_target = *target;

    // A folder cannot be replaced, and a device or FIFO would be swapped for a plain file by the rename.
    m_exists = ::stat(m_target.constData(), &m_old) == 0;
    if (m_exists && (!S_ISREG(m_old.st_mode) || !writable(m_target, m_old)))
        return failed(Failure::Create, EACCES);
    return {};
}

AtomicFileWriter::Result AtomicFileWriter::commit(const QByteArray& content)
{
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : m_target.left(slash);
    const QByteArray fileName = m_target.mid(slash + 1);
    struct stat folderStat
    {
    };
    if (::stat(folder.constData(), &folderStat) != 0)
        return failed(Failure::Create, errno);
    if (!writable(folder, folderStat))
        return failed(Failure::Create, EACCES);

    const QByteArray prefix = tempPrefix(fileName);
    removeStaleTemporaries(folder, prefix);
    QByteArray tempName = folder + '/' + prefix + QByteArray(tempRandomLength, 'X') + tempSuffix;
    Fd temp;
    temp.fd = ::mkostemps(tempName.data(), int(sizeof tempSuffix - 1), O_CLOEXEC);
    if (temp.fd < 0)
        return failed(Failure::Create, errno);
    // The lock lives on a second descriptor, so that it is held until the rename.
    Fd lock;
    lock.fd = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
    if (lock.fd >= 0)
        ::flock(lock.fd, LOCK_EX | LOCK_NB);

    auto discard = [&](Failure failure, int error) {
        ::unlink(tempName.constData());
        return failed(failure, error);
    };
    if (!writeAll(temp.fd, content) || ::fsync(temp.fd) != 0)
        return discard(Failure::Write, errno);
    if (m_exists) {
        mode_t mode = m_old.st_mode & 07777;
        // Not permitted for other owners: the file then belongs to the user who wrote it, and loses
        // its set-user-ID and set-group-ID bits, as a write by another user takes them away.
        if (::fchown(temp.fd, m_old.st_uid, m_old.st_gid) != 0)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        copyExtendedAttributes(m_target, temp.fd);
        ::fchmod(temp.fd, mode);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temp.fd, 0666 & ~mask);
    }
    const int closed = ::close(temp.fd);
    temp.fd = -1;
    if (closed != 0)
        return discard(Failure::Write, errno);
    // Replacing by rename gives the file a new inode: hard links to the old file keep the old content.
    if (::rename(tempName.constData(), m_target.constData()) != 0)
        return discard(Failure::Create, errno);
    // The rename lives in the folder: synced too, so that after a power cut the new file is there.
    Fd dir;
    dir.fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return {};
}
