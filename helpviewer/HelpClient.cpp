/*
 * Runs the help program as a child process and talks to it over a socket pair. Open queues a
 * request in m_pending and sends it; Readable takes the answers, which must come in queue order,
 * and Answered pops them. One timer, m_deadline, guards first the start and then the request at
 * the front. When it fires, or the channel breaks, lost ends the program, reports the front
 * request and resends the rest to a fresh one. Programs let go wait in m_retired until reap
 * collects them, and reap kills those that take too long.
 */
#include "HelpClient.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The descriptor under which the program finds its end of the channel.
constexpr int ChildChannel = 3;

// Whether a child has ended, without waiting for it (it stays a zombie, so its number is not reused).
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// dladdr on this function's address names the library that holds this code; ProgramFile looks for
// the program beside it.
void Anchor() {}

} // namespace

HelpClient& HelpClient::Instance()
{
    // Never destroyed: it may outlive the application object at the end of the run.
    static HelpClient* client = new HelpClient;
    return *client;
}

HelpClient::HelpClient()
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &HelpClient::lost);
    connect(&m_reaper, &QTimer::timeout, this, &HelpClient::reap);
    m_busyDelay.setSingleShot(true);
    connect(&m_busyDelay, &QTimer::timeout, this, [this] { showBusy(true); });
}

QString HelpClient::ProgramFile()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/tolvane-hilfe");
}

void HelpClient::Open(const QByteArray& file, quint32 context)
{
    // A program that ended while idle is noticed here at the latest.
    if (m_pid > 0 && hasEnded(m_pid))
        lost();
    if (m_pid < 0 && !Start()) {
        Report(file);
        return;
    }
    // Request number 0 is kept for the program's Closed message, so the counter skips it when it
    // wraps.
    if (++m_nextId == 0)
        m_nextId = 1;
    // With no active window the last requester is kept. QPointer turns null once that window is
    // gone, and the frame sent is then empty.
    if (QWidget* active = QApplication::activeWindow())
        m_requester = active;
    const QRect frame = m_requester && m_requester->isVisible() ? m_requester->frameGeometry() : QRect();
    m_pending.push_back({m_nextId, file, context, frame});
    // Only the first queued request starts the busy delay; later ones wait behind it and leave the
    // cursor as it is.
    if (m_pending.size() == 1)
        m_busyDelay.start(BusyCursorDelayMs);
    Send({HelpChannel::Kind::Open, m_nextId, context, frame.x(), frame.y(), frame.width(), frame.height(), file});
    // With false, a request queued behind others leaves the front request's running deadline
    // alone; it only starts one when none is running.
    armDeadline(false);
}

void HelpClient::CloseAll()
{
    m_pending.clear();
    showBusy(false);
    // Ending its channel ends the program; one that does not end by itself is killed.
    Disconnect(CloseTimeoutMs);
}

bool HelpClient::Start()
{
    const QString program = ProgramFile();
    if (program.isEmpty())
        return false;
    QByteArray path = QFile::encodeName(program);

    int fds[2];
    // Both ends close on exec. The child's end reaches the program only through the dup2 below,
    // which clears that flag on descriptor 3.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    int child = fds[1];
    if (child == ChildChannel) {
        // dup2 onto itself would leave close-on-exec set.
        child = fcntl(fds[1], F_DUPFD_CLOEXEC, ChildChannel + 1);
        ::close(fds[1]);
        if (child < 0) {
            ::close(fds[0]);
            return false;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, child, ChildChannel);
    // Nothing else of the editor's open files goes to the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, ChildChannel + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // The spawned program starts with no signals blocked, whatever the calling thread has blocked.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    QByteArray channelArg = QByteArray::number(ChildChannel);
    QByteArray parentArg = QByteArray::number(getpid());
    char channelOption[] = "--channel";
    char parentOption[] = "--parent";
    char* argv[] = {path.data(), channelOption, channelArg.data(), parentOption, parentArg.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(child);
    if (error != 0) {
        ::close(fds[0]);
        return false;
    }

    m_pid = pid;
    m_fd = fds[0];
    // Non-blocking, so Flush and receive never stall the event loop; the write notifier stays off
    // until a send would block.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_readNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &HelpClient::Readable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &HelpClient::Flush);
    m_ready = false;
    // Until Ready arrives this is the start timeout, and armDeadline leaves it running while
    // m_ready is false.
    m_deadline.start(StartTimeoutMs);
    return true;
}

void HelpClient::Send(const HelpChannel::Message& message)
{
    m_out += HelpChannel::Encode(message);
    Flush();
}

void HelpClient::Flush()
{
    // A send of zero bytes, or an error other than EINTR or EAGAIN, gives the program up.
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const ssize_t sent =
            ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_out.remove(0, qsizetype(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The write notifier calls Flush again once the socket takes more.
            m_writeNotifier->setEnabled(true);
            return;
        } else {
            lost();
            return;
        }
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void HelpClient::Readable()
{
    // When the program ended or the channel broke, the answers it sent before still count.
    const bool ended = !HelpChannel::receive(m_fd, m_in, qsizetype(HelpChannel::MaxMessage) * 4);
    // Answered can call lost, which closes the channel and clears m_in, so the loop checks m_fd
    // before each Take.
    while (m_fd >= 0) {
        bool broken = false;
        const auto message = HelpChannel::Take(m_in, broken);
        if (broken) {
            lost();
            return;
        }
        if (!message)
            break;
        Answered(*message);
    }
    if (ended && m_fd >= 0)
        lost();
}

void HelpClient::Answered(const HelpChannel::Message& message)
{
    using HelpChannel::Kind;
    // A second Ready, or any message other than Ready before it, falls through to lost below.
    if (message.kind == Kind::Ready && !m_ready) {
        m_ready = true;
        armDeadline(true);
        return;
    }
    if (message.kind == Kind::Closed && m_ready && message.id == 0) {
        takeFocusBack();
        return;
    }
    if (message.kind == Kind::Busy && m_ready && !m_pending.empty() && m_pending.front().id == message.id) {
        // Still working: the silence starts again, the limit does not.
        m_deadline.start(std::max<qint64>(
            0, std::min<qint64>(SilenceTimeoutMs, AnswerTimeoutLimitMs - m_frontSince.elapsed())));
        return;
    }
    const bool answer = message.kind == Kind::Shown || message.kind == Kind::Failed;
    // Answers must come in the order the requests were sent; any other message ends the program.
    if (!answer || !m_ready || m_pending.empty() || m_pending.front().id != message.id) {
        lost();
        return;
    }
    const Request done = m_pending.front();
    m_pending.pop_front();
    // The next request's time, both the silence and the limit, now starts from this answer.
    armDeadline(true);
    if (m_pending.empty())
        showBusy(false);
    if (message.kind == Kind::Failed)
        Report(done.file);
}

void HelpClient::armDeadline(bool restart)
{
    if (m_pid < 0) {
        m_deadline.stop();
        return;
    }
    // Until the program is ready, the start deadline runs.
    if (!m_ready)
        return;
    if (m_pending.empty()) {
        m_deadline.stop();
    } else if (restart || !m_deadline.isActive()) {
        m_frontSince.start();
        m_deadline.start(SilenceTimeoutMs);
    }
}

void HelpClient::lost()
{
    std::deque<Request> pending;
    // The queue is taken out first, so Disconnect and the Open calls below see an empty m_pending.
    std::swap(pending, m_pending);
    Disconnect(0);
    showBusy(false);
    if (pending.empty())
        return;
    // The program ended on the request it was working on; the ones after it go to a new program.
    Report(pending.front().file);
    for (auto it = std::next(pending.begin()); it != pending.end(); ++it)
        Open(it->file, it->context);
}

void HelpClient::Disconnect(int killAfterMs)
{
    for (auto* notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            // This may run inside the notifier's own signal.
            (*notifier)->setEnabled(false);
            // deleteLater waits for the event loop, so the notifier is not destroyed while it is
            // still delivering.
            notifier->release()->deleteLater();
        }
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_in.clear();
    m_out.clear();
    m_ready = false;
    m_deadline.stop();
    if (m_pid <= 0)
        return;
    // With 0 (from lost) the program is killed at once. CloseAll passes CloseTimeoutMs, so the
    // program can end after its channel closes, and reap kills it once that time is up.
    if (killAfterMs == 0)
        ::kill(m_pid, SIGKILL);
    Retired retired{m_pid, {}, killAfterMs};
    retired.since.start();
    m_retired.append(retired);
    m_pid = -1;
    // A program that has already ended is collected here at once; the 100 ms reaper runs only
    // while some remain.
    reap();
    if (!m_retired.isEmpty() && !m_reaper.isActive())
        m_reaper.start(100);
}

void HelpClient::reap()
{
    // Walked from the back so that removeAt does not skip the next entry.
    for (qsizetype i = m_retired.size() - 1; i >= 0; --i) {
        Retired& retired = m_retired[i];
        int status = 0;
        const pid_t done = waitpid(retired.pid, &status, WNOHANG);
        // ECHILD: the process can no longer be waited for as this one's child, so it is dropped as
        // well.
        if (done == retired.pid || (done < 0 && errno == ECHILD)) {
            m_retired.removeAt(i);
        } else if (retired.killAfterMs > 0 && retired.since.elapsed() > retired.killAfterMs) {
            ::kill(retired.pid, SIGKILL);
            // Setting this to 0 makes sure the program is signalled only once; after that it is
            // only waited for.
            retired.killAfterMs = 0;
        }
    }
    if (m_retired.isEmpty())
        m_reaper.stop();
}

void HelpClient::showBusy(bool busy)
{
    if (!busy)
        m_busyDelay.stop();
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    // The busy cursor, not the wait cursor: the editor goes on taking input meanwhile.
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void HelpClient::takeFocusBack()
{
    // Another window of the editor may have the keys already.
    if (QApplication::activeWindow())
        return;
    // The target is, in order, a modal dialog, the window of the last request, then the first
    // visible plain top-level window.
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = m_requester;
    if (!target) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowType() == Qt::Window) {
                target = widget;
                break;
            }
        }
    }
    if (!target || !target->isVisible())
        return;
    target->raise();
    target->activateWindow();
}

void HelpClient::Report(const QByteArray& file)
{
    const QString text =
        QStringLiteral("Die Hilfe-Datei \"%1\" kann nicht geöffnet werden.").arg(QFile::decodeName(file));
    // One box per file at a time.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<QMessageBox*>(widget);
        // Matching uses the object name set below and the full text, which holds the file name.
        if (open && open->objectName() == u"HtmlHelpError" && open->isVisible() && open->text() == text)
            return;
    }
    // Shown without waiting: the request has returned long ago.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("HTML-Hilfe"), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("HtmlHelpError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}
