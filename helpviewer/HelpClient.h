#pragma once

#include "HelpChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QTimer>

#include <deque>
#include <memory>

#include <sys/types.h>

class QSocketNotifier;

// The help runtime's side of the help program: starts the program at the first request and reuses it,
// hands requests over without waiting for them, and ends a program that dies, breaks the channel or
// leaves a request unanswered too long; the next request then starts a new one. A file that could not
// be shown is reported in a message box. Lives on the thread of the application object.
class HelpClient : public QObject
{
public:
    // While the program works on a request it reports at least every second; silent this long, it
    // counts as hung. However often it reports, a request is given up after the limit.
    static constexpr int SilenceTimeoutMs = 5000;
    static constexpr int AnswerTimeoutLimitMs = 300000;
    // A request not done after this time shows the busy cursor until it is.
    static constexpr int BusyCursorDelayMs = 1000;
    // Time for the program to start and take requests.
    static constexpr int StartTimeoutMs = 20000;
    // Time for a program told to close to end by itself before it is killed.
    static constexpr int CloseTimeoutMs = 3000;

    static HelpClient& Instance();

    // Shows file at a context number in the help program.
    void Open(const QByteArray& file, quint32 context);
    // Ends the help program and with it every help window.
    void CloseAll();

    // The help program's file: "tolvane-hilfe" beside the runtime library.
    static QString ProgramFile();

private:
    struct Request
    {
        quint32 id;
        QByteArray file;
        quint32 context;
        QRect requester;
    };
    // A program let go that has not been waited for yet.
    struct Retired
    {
        pid_t pid;
        QElapsedTimer since;
        int killAfterMs;
    };

    HelpClient();
    bool Start();
    void Send(const HelpChannel::Message& message);
    void Flush();
    void Readable();
    void Answered(const HelpChannel::Message& message);
    // restart: the request at the front has just come up, its time starts now.
    void armDeadline(bool restart);
    // The program is given up: ended, and the request it was working on reported.
    void lost();
    void Disconnect(int killAfterMs);
    void reap();
    void showBusy(bool busy);
    // The user closed a help window: the editor takes the keys back (window managers such as openbox
    // give them to no window of their own accord).
    void takeFocusBack();
    static void Report(const QByteArray& file);

    pid_t m_pid = -1;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QByteArray m_in;
    QByteArray m_out;
    bool m_ready = false;
    std::deque<Request> m_pending;
    quint32 m_nextId = 1;
    QTimer m_deadline;
    // Since the request at the front came up.
    QElapsedTimer m_frontSince;
    QTimer m_busyDelay;
    bool m_busyCursor = false;
    // The editor's window that had the keys at the last request.
    QPointer<QWidget> m_requester;
    QList<Retired> m_retired;
    QTimer m_reaper;
};
