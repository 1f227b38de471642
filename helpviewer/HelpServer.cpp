/*
 * Runs the help program's side of the channel, driven by events. A socket notifier calls Readable,
 * which fills the input buffer m_in through HelpChannel::receive and hands over to Process.
 * Process takes whole messages in order and passes each Open request to Handle, which uses
 * windowFor to find or open the file's window, shows the context topic and answers with Shown or
 * Failed. Every failed send, malformed or unexpected message, or closed channel goes through End.
 * End sets m_ended, the state that stops the loop and silences Closed answers, then closes the
 * windows and leaves the event loop. Trace appends tab-separated lines to an optional log.
 */
#include "HelpServer.h"

#include "ChmHelpFile.h"
#include "HelpProgress.h"
#include "HelpWindow.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTextBrowser>
#include <QTextDocument>

#include <cerrno>
#include <limits>

#include <sys/socket.h>
#include <unistd.h>

// A trace file that cannot be opened is dropped, so Trace then writes nothing instead of the start
// failing.
HelpServer::HelpServer(int channel, const QString& traceFile) : m_channel(channel)
{
    if (!traceFile.isEmpty()) {
        m_trace = std::make_unique<QFile>(traceFile);
        if (!m_trace->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            m_trace.reset();
    }
}

HelpServer::~HelpServer()
{
    // Windows deleted now are not closed by the user.
    m_ended = true;
    // Because m_ended is already set, the destroyed handler connected in windowFor sends no Closed
    // answer for these deletions; entries of windows already gone give null, and deleting null
    // does nothing.
    for (const auto& window : std::as_const(m_windows))
        delete window.data();
}

// Watches the channel for incoming data, then sends Ready with id 0; the result is Answer's, false
// when that send failed and End has already run.
bool HelpServer::Start()
{
    m_notifier = std::make_unique<QSocketNotifier>(m_channel, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &HelpServer::Readable);
    Trace({QStringLiteral("ready"), QString::number(QCoreApplication::applicationPid())});
    return Answer(HelpChannel::Kind::Ready, 0);
}

void HelpServer::Readable()
{
    // The largest qsizetype is passed as the limit, so no amount of buffered input is refused; a
    // failed receive is taken as the closed channel.
    if (!HelpChannel::receive(m_channel, m_in, std::numeric_limits<qsizetype>::max())) {
        // The runtime closed the channel (close all, or the editor ended).
        End();
        return;
    }
    Process();
}

void HelpServer::Process()
{
    // A request may run an event loop of its own; the one that is running takes the next ones.
    if (m_processing)
        return;
    m_processing = true;
    // m_ended is checked on each pass because a failed Answer inside Handle can end the server in
    // the middle of the loop.
    while (!m_ended) {
        bool broken = false;
        const auto message = HelpChannel::Take(m_in, broken);
        // Only Open requests are accepted: a broken message or any other kind ends the program,
        // while no message and no break means more bytes are needed and the loop waits for the
        // next Readable.
        if (broken || (message && message->kind != HelpChannel::Kind::Open)) {
            End();
            break;
        }
        if (!message)
            break;
        Handle(*message);
    }
    m_processing = false;
}

// Every return path, including the Failed one, has a scope guard that removes the Busy hook and
// the wait cursor, so neither outlives the request.
void HelpServer::Handle(const HelpChannel::Message& message)
{
    // The runtime hears at least every second that the request is still being worked on.
    HelpProgress::setHook([this, id = message.id] { Answer(HelpChannel::Kind::Busy, id); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([] {
        HelpProgress::setHook({});
        QApplication::restoreOverrideCursor();
    });
    const QString fileName = QFile::decodeName(message.file);
    HelpWindow* window = windowFor(fileName);
    if (!window) {
        Trace({QStringLiteral("failed"), fileName, QString::number(message.context)});
        Answer(HelpChannel::Kind::Failed, message.id);
        return;
    }
    // The window is placed beside the editor rectangle only while not yet visible, so a window the
    // user has moved keeps its place on later requests.
    if (!window->isVisible()) {
        window->placeBeside(QRect(message.x, message.y, message.width, message.height));
        window->show();
        // The window's layout gives the topic its width before the topic is laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    window->showContext(message.context);
    window->raise();
    window->activateWindow();
    // "Topic" is the object name that buildBrowser gives the ChmBrowser.
    auto* topic = window->findChild<QTextBrowser*>(QStringLiteral("Topic"));
    // The document lays itself out in steps from timers; finishing it here makes a topic that cannot
    // be laid out hold up the answer, so the runtime sees which request hangs.
    if (topic)
        topic->document()->size();
    // Null entries of windows the user closed are dropped first, so the traced count is the number
    // of live windows.
    m_windows.removeAll(nullptr);
    Trace({QStringLiteral("shown"), fileName, QString::number(message.context),
           QString::number(m_windows.size()), window->windowTitle(),
           topic ? topic->documentTitle() : QString()});
    Answer(HelpChannel::Kind::Shown, message.id);
}

// Windows are matched by the decoded file name compared as a string, so one file reached by two
// different spellings of its path gets two windows.
HelpWindow* HelpServer::windowFor(const QString& fileName)
{
    m_windows.removeAll(nullptr);
    for (const auto& window : std::as_const(m_windows)) {
        if (window->FileName() == fileName)
            return window;
    }
    auto help = ChmHelpFile::Open(fileName);
    if (!help)
        return nullptr;
    auto* window = new HelpWindow(std::move(help), fileName);
    m_windows.append(window);
    connect(window, &HelpWindow::OtherFileLinked, this, &HelpServer::openLinkedFile);
    // A window the user closed hands the keys back to the editor.
    connect(window, &QObject::destroyed, this, [this] {
        // After End or the destructor has set m_ended, a destroyed window no longer sends Closed.
        if (!m_ended)
            Answer(HelpChannel::Kind::Closed, 0);
    });
    return window;
}

// A linked file carries no request id to answer, so a file that cannot be opened is reported to
// the user in a message box instead of on the channel.
void HelpServer::openLinkedFile(const QString& fileName, const QByteArray& topic)
{
    HelpWindow* window = windowFor(fileName);
    if (!window) {
        Trace({QStringLiteral("failed"), fileName, QString::fromUtf8(topic)});
        QMessageBox::warning(nullptr, QStringLiteral("HTML-Hilfe"),
                             QStringLiteral("Die Hilfe-Datei \"%1\" kann nicht geöffnet werden.").arg(fileName));
        return;
    }
    // A topic that does not resolve falls back to context 0, which showContext turns into the
    // context's topic or the file's default topic.
    const auto path = window->resolveTopic(topic);
    window->show();
    if (path)
        window->showTopic(*path);
    else
        window->showContext(0);
    window->raise();
    window->activateWindow();
    Trace({QStringLiteral("linked"), fileName, QString::fromUtf8(topic), window->windowTitle()});
}

// Writes the encoded answer in a loop because send may take only part of it. EINTR retries, and
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A result of zero or any other
// error ends the server and returns false.
bool HelpServer::Answer(HelpChannel::Kind kind, quint32 id)
{
    HelpChannel::Message answer;
    answer.kind = kind;
    answer.id = id;
    const QByteArray bytes = HelpChannel::Encode(answer);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            ::send(m_channel, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            End();
            return false;
        }
        done += sent;
    }
    return true;
}

// Runs only once. Setting m_ended before the windows close keeps their destroyed handlers from
// answering Closed. Disabling the notifier stops further Readable calls before the event loop is
// told to exit with code 0.
void HelpServer::End()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    for (const auto& window : std::as_const(m_windows)) {
        if (window)
            window->close();
    }
    Trace({QStringLiteral("ended")});
    QCoreApplication::exit(0);
}

// Tabs and line breaks inside fields become spaces so that each record stays one line of
// tab-separated fields; each line is flushed as soon as it is written.
void HelpServer::Trace(const QStringList& fields)
{
    if (!m_trace)
        return;
    QStringList clean;
    for (QString field : fields)
        clean << field.replace(u'\t', u' ').replace(u'\n', u' ');
    m_trace->write((clean.join(u'\t') + u'\n').toUtf8());
    m_trace->flush();
}
