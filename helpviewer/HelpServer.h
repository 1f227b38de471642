#pragma once

#include "HelpChannel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class HelpWindow;
class QFile;
class QSocketNotifier;

// The help program's side of the channel: takes the runtime's requests in order, shows each file in a
// help window of its own (one per file, reused) and answers every request once it is done. The end of
// the channel ends the program.
class HelpServer : public QObject
{
public:
    // channel: the program's end of the socket; traceFile: where to log what was shown, or empty.
    HelpServer(int channel, const QString& traceFile);
    ~HelpServer() override;

    // Tells the runtime that requests are taken from now on.
    bool Start();

private:
    void Readable();
    void Process();
    void Handle(const HelpChannel::Message& message);
    // The window of a file, opened when there is none; null when the file cannot be opened.
    HelpWindow* windowFor(const QString& fileName);
    // A link in a help window into another help file.
    void openLinkedFile(const QString& fileName, const QByteArray& topic);
    bool Answer(HelpChannel::Kind kind, quint32 id);
    void End();
    void Trace(const QStringList& fields);

    int m_channel;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QFile> m_trace;
    QByteArray m_in;
    bool m_processing = false;
    bool m_ended = false;
    QList<QPointer<HelpWindow>> m_windows;
};
