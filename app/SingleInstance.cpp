#include "SingleInstance.h"

#include "NoteFile.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr quint32 Magic = 0x544e4f31; // request of a later start
constexpr char Taken = 'K';           // the frame's answer

// Only the same user may talk to the frame, whichever side owns the socket file.
bool peerIsUs(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QString displayKey()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty()) {
        // host:display.screen - the screen does not make another display.
        const qsizetype colon = display.lastIndexOf(u':');
        const qsizetype dot = display.indexOf(u'.', colon < 0 ? 0 : colon);
        if (dot > colon && colon >= 0)
            display.truncate(dot);
    } else {
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    }
    QString key;
    for (const QChar c : display)
        key += c.isLetterOrNumber() || c == u'-' || c == u'.' ? c : u'_';
    return key;
}

} // namespace

QString TSingleInstance::ServerName()
{
    return QStringLiteral("tolvane-notizen-%1-%2").arg(::getuid()).arg(displayKey());
}

namespace {

// A folder only this user can use: a real folder (no symbolic link), owned by the user, open to nobody
// else. With create, it is made (mode 0700) when missing; one of ours with a wider mode is narrowed.
bool privateFolder(const QString& path, bool create)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (create && ::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && (!create || ::chmod(name.constData(), 0700) != 0))
        return false;
    return true;
}

} // namespace

QString TSingleInstance::ServerPath(const QString& name)
{
    // The socket lies in a folder of this user's own, so that nobody else can take its name first: the
    // runtime folder; else a folder of ours in the temporary folder; should someone else hold that
    // name, one in the cache folder of our home. Without any, this start runs on its own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime, false))
        return runtime + u'/' + name;
    const QString temp = QDir::tempPath() + QStringLiteral("/tolvane-notizen-%1").arg(::getuid());
    if (privateFolder(temp, true))
        return temp + u'/' + name;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.startsWith(u'/'))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    const QString own = cache + QStringLiteral("/tolvane-notizen");
    const QString path = own + u'/' + name;
    if (QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un{}.sun_path)) &&
        privateFolder(own, true))
        return path;
    return {};
}

TSingleInstance::TSingleInstance(const QString& path, QObject* parent) : QObject(parent), m_path(path) {}

bool TSingleInstance::HandOver(const QStringList& files, int timeoutMs)
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs) || !peerIsUs(socket.socketDescriptor()))
        return false;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << Magic << files;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Taken;
}

bool TSingleInstance::Listen()
{
    if (m_path.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    if (m_server->listen(m_path))
        return true;
    // A socket left by a frame that ended without removing it: nobody answers on it.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (!probe.waitForConnected(1000) && (probe.error() == QLocalSocket::ConnectionRefusedError ||
                                              probe.error() == QLocalSocket::ServerNotFoundError)) {
            QFileInfo stale(m_path);
            if (stale.exists() && stale.ownerId() == ::getuid() && QLocalServer::removeServer(m_path))
                return m_server->listen(m_path);
        }
    }
    return false;
}

void TSingleInstance::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsUs(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A start that never finishes its request is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        auto read = [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint32 magic = 0;
            QStringList files;
            in >> magic >> files;
            if (!in.commitTransaction())
                return;
            if (magic != Magic) {
                socket->abort();
                return;
            }
            socket->putChar(Taken);
            socket->flush();
            // Opened after the answer, so that a load error's message box does not keep the start waiting.
            QTimer::singleShot(0, this, [this, files] { emit FilesReceived(files); });
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

QStringList CommandLineFiles(const QStringList& arguments, const QString& currentFolder)
{
    QStringList files;
    const QDir folder(currentFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file://"))) {
            const QString local = localFileFromUrl(QUrl(argument));
            if (!local.isEmpty())
                path = local;
        }
        files << QDir::cleanPath(folder.absoluteFilePath(path));
    }
    return files;
}
