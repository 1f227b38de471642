#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One frame per user and display: the first start listens on a local socket, later starts hand their
// files over to it and end.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // Socket name for this user and display (DISPLAY, else WAYLAND_DISPLAY).
    static QString ServerName();
    // The socket's full path in a folder of the user's own (mode 0700, checked): the runtime folder,
    // else one in the temporary folder, else one in the cache folder. Empty when there is none.
    static QString ServerPath(const QString& name);

    explicit TSingleInstance(const QString& path, QObject* parent = nullptr);

    // Hands files (absolute paths, possibly none) to a running frame. True when it took them; false when
    // none runs or it did not answer in time, so that this start runs on its own.
    bool HandOver(const QStringList& files, int timeoutMs = 3000);
    // Starts listening for later starts; false when the socket cannot be had.
    bool Listen();

signals:
    // A later start sent these files (possibly none).
    void FilesReceived(const QStringList& files);

private:
    void Accept();
    QString m_path;
    QLocalServer* m_server = nullptr;
};

// The files named on a command line, as absolute paths (file:// addresses taken as their paths).
QStringList CommandLineFiles(const QStringList& arguments, const QString& currentFolder);
