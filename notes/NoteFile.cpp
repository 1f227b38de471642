#include "NoteFile.h"

#include "AtomicFileWriter.h"
#include "CodePage.h"
#include "FileDescriptor.h"
#include "SystemMessages.h"
#include "TApplication.h"
#include "TRichEdit.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString openError(const QString& path, int errnum)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
        .arg(displayFileName(path), systemErrorText(errnum));
}

QString createError(const QString& path, int errnum)
{
    // A missing folder reads as "path not found", as for any other path part that is missing.
    if (errnum == ENOENT)
        errnum = ENOTDIR;
    return QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
        .arg(displayFileName(path), systemErrorText(errnum));
}

const QString loadFailed = QStringLiteral("Das Laden des Streams ist misslungen");

QString tooLargeError(const QString& path)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden. Die Datei ist zu groß für den freien "
                          "Arbeitsspeicher")
        .arg(path);
}
const QString saveFailed = QStringLiteral("Das Speichern des Streams ist misslungen");

// What the user reads of a failed save.
QString saveError(const QString& path, const AtomicFileWriter::Result& result)
{
    return result.failure == AtomicFileWriter::Failure::Write ? saveFailed : createError(path, result.error);
}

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
    file.fd = ::open(localFileBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

} // namespace

namespace {

// A read on its own thread: a file on a hung network or FUSE mount blocks in open or read for as long
// as the server likes, and neither can be interrupted. The thread owns what it shares with the caller,
// so a caller that gave up leaves it to end (or block) alone.
struct ReadJob
{
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
    QByteArray Bytes;
    QString Error;
};

QByteArray readAllResponsive(const QString& path, QWidget* window)
{
    auto job = std::make_shared<ReadJob>();
    std::thread([job, path] {
        QByteArray bytes;
        QString error;
        try {
            bytes = readAll(path);
        } catch (const EError& e) {
            error = e.Message();
        } catch (const std::exception&) { // nothing may leave the thread: that would end the program
            error = loadFailed;
        }
        const std::lock_guard<std::mutex> lock(job->Lock);
        job->Bytes = std::move(bytes);
        job->Error = std::move(error);
        job->Done = true;
        job->Finished.notify_all();
    }).detach();

    auto result = [&job] {
        if (!job->Error.isEmpty())
            throw EError(job->Error);
        return std::move(job->Bytes);
    };
    {
        // Almost every file is read by now, without a window.
        std::unique_lock<std::mutex> lock(job->Lock);
        if (job->Finished.wait_for(lock, std::chrono::milliseconds(ReadWaitMs), [&] { return job->Done; }))
            return result();
    }

    // The program stays responsive while a window offers to give up.
    QProgressDialog waiting(QStringLiteral("Die Datei %1 wird gelesen …").arg(displayFileName(path)),
                            QStringLiteral("Abbrechen"), 0, 0, window);
    waiting.setObjectName(QStringLiteral("ReadWait"));
    waiting.setWindowTitle(QStringLiteral("Tolvane Notizen"));
    waiting.setWindowModality(Qt::ApplicationModal);
    waiting.setMinimumDuration(0);
    waiting.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const std::lock_guard<std::mutex> lock(job->Lock);
        if (job->Done || waiting.wasCanceled())
            loop.quit();
    });
    QObject::connect(&waiting, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
    poll.stop();
    waiting.hide();
    const std::lock_guard<std::mutex> lock(job->Lock);
    if (!job->Done)
        throw EError(loadFailed); // given up: the read goes on, or blocks, without us
    return result();
}

} // namespace

void readNoteFile(const QString& path, TRichEdit& edit)
{
    const QByteArray bytes = readAllResponsive(path, edit.window());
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

bool noteFileExists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(localFileBytes(path).constData(), &st) == 0 || errno != ENOENT;
}

void writeNoteFile(const QString& path, const TRichEdit& edit)
{
    AtomicFileWriter writer(localFileBytes(path));
    if (const AtomicFileWriter::Result prepared = writer.prepare(); !prepared)
        throw EError(saveError(path, prepared));
    QByteArray rtf;
    try {
        rtf = edit.SaveRtf();
    } catch (const std::bad_alloc&) {
        throw EError(saveFailed);
    }
    if (const AtomicFileWriter::Result written = writer.commit(rtf); !written)
        throw EError(saveError(path, written));
}

QString localFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            name.append(QChar(char16_t(b)));
            ++p;
            continue;
        }
        // A well-formed sequence: no overlong forms, no surrogates, nothing above U+10FFFF.
        int length = 0;
        char32_t code = 0, min = 0;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2, code = b & 0x1F, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, code = b & 0x0F, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, code = b & 0x07, min = 0x10000;
        bool valid = length > 0 && end - p >= length;
        for (int i = 1; valid && i < length; ++i) {
            valid = (p[i] & 0xC0) == 0x80;
            code = (code << 6) | (p[i] & 0x3F);
        }
        valid = valid && code >= min && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            name.append(QChar(char16_t(0xDC00 + b)));
            ++p;
            continue;
        }
        if (code > 0xFFFF) {
            name.append(QChar(QChar::highSurrogate(code)));
            name.append(QChar(QChar::lowSurrogate(code)));
        } else {
            name.append(QChar(char16_t(code)));
        }
        p += length;
    }
    return name;
}

namespace {
// The escaped byte at i, or -1 when name[i] is no lone U+DC80..U+DCFF.
int escapedByte(const QString& name, qsizetype i)
{
    const char16_t u = name[i].unicode();
    if (u < 0xDC80 || u > 0xDCFF || (i > 0 && name[i - 1].isHighSurrogate()))
        return -1;
    return u - 0xDC00;
}
} // namespace

QByteArray localFileBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int b = escapedByte(name, i);
        if (b < 0)
            continue;
        bytes += QStringView(name).sliced(run, i - run).toUtf8();
        bytes += char(b);
        run = i + 1;
    }
    bytes += QStringView(name).sliced(run).toUtf8();
    return bytes;
}

QString displayFileName(const QString& name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int b = escapedByte(name, i);
        if (b >= 0) {
            QString c;
            CodePage::Decode(CodePage::Ansi, std::string_view(reinterpret_cast<const char*>(&b), 1), c);
            shown[i] = c.isEmpty() ? QChar(QChar::ReplacementCharacter) : c[0];
        }
    }
    return shown;
}

QString localFileFromUrl(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        return {};
    return localFileName(path);
}

QString resolveDialogPath(const QString& path)
{
    struct stat st
    {
    };
    if (!path.startsWith(u'/') || !path.contains(QChar::ReplacementCharacter) ||
        ::lstat(localFileBytes(path).constData(), &st) == 0)
        return path;
    QByteArray resolved;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QByteArray next = resolved + '/' + localFileBytes(part);
        if (part.contains(QChar::ReplacementCharacter) && ::lstat(next.constData(), &st) != 0) {
            // The entry of the folder that the dialog shows as this part, if exactly one does.
            QByteArray match;
            int matches = 0;
            if (DIR* dir = ::opendir(resolved.isEmpty() ? "/" : resolved.constData())) {
                while (const dirent* entry = ::readdir(dir)) {
                    if (QFile::decodeName(entry->d_name) == part) {
                        match = entry->d_name;
                        ++matches;
                    }
                }
                ::closedir(dir);
            }
            if (matches == 1)
                next = resolved + '/' + match;
        }
        resolved = next;
    }
    return localFileName(resolved);
}
