// The help runtime's requests: how long HtmlHelpA keeps the caller, against how long the help program
// takes to show the topic, for a first request (the program starts), a reused program, and a program
// that hangs. Medians of several runs.
//   help_bench [runs] [file.chm]   (default: the built TolHilfe.chm)

#include "hh.h"
#include "hh_funcs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

QString TracePath;
QByteArray HelpFile = TOLHILFE_CHM;

int Lines(const QString& kind)
{
    QFile file(TracePath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        count += line.startsWith(kind.toUtf8() + '\t') || line == kind.toUtf8();
    return count;
}

// Runs the event loop until the trace has more lines of kind than before, or a box came up.
bool waitFor(const QString& kind, int before)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (Lines(kind) > before)
            return true;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                box->close();
                return kind == u"box";
            }
        }
        QThread::usleep(200);
    }
    return false;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Times one request: the call itself (µs) and until the topic is shown (ms).
std::pair<double, double> Request(quint32 context, const QString& until = QStringLiteral("shown"))
{
    const int before = until == u"box" ? 0 : Lines(until);
    QElapsedTimer clock;
    clock.start();
    HtmlHelpA(nullptr, HelpFile.constData(), HH_HELP_CONTEXT, context);
    const double call = double(clock.nsecsElapsed()) / 1000.0;
    if (!waitFor(until, before))
        std::fprintf(stderr, "no %s\n", qPrintable(until));
    return {call, double(clock.nsecsElapsed()) / 1e6};
}

qint64 programPid()
{
    QFile file(TracePath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 pid = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("ready\t"))
            pid = line.mid(6).toLongLong();
    }
    return pid;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (argc > 2)
        HelpFile = argv[2];
    QTemporaryDir dir;
    TracePath = dir.filePath(QStringLiteral("trace.txt"));
    qputenv("TOLVANE_HELP_TRACE", QFile::encodeName(TracePath));
    if (!htmlHelpRuntime().Installed) {
        std::fprintf(stderr, "no help runtime beside the program\n");
        return 1;
    }

    std::vector<double> firstCall, firstShown, againCall, againShown, hungCall, hungGivenUp;
    for (int run = 0; run < runs; ++run) {
        auto [call, shown] = Request(2000);
        firstCall.push_back(call), firstShown.push_back(shown);
        std::tie(call, shown) = Request(1070);
        againCall.push_back(call), againShown.push_back(shown);
        ::kill(pid_t(programPid()), SIGSTOP);
        std::tie(call, shown) = Request(2000, QStringLiteral("box"));
        hungCall.push_back(call), hungGivenUp.push_back(shown);
        hhCloseAll();
        QThread::msleep(100);
    }
    std::printf(
        "help requests on %s, median of %d runs (HtmlHelpA call in µs; until the topic is shown in ms)\n",
        HelpFile.constData(), runs);
    std::printf("  first request (program starts): call %8.1f µs  shown after %7.1f ms  call/shown %.5f\n",
                Median(firstCall), Median(firstShown), Median(firstCall) / 1000.0 / Median(firstShown));
    std::printf("  program reused:                 call %8.1f µs  shown after %7.1f ms  call/shown %.5f\n",
                Median(againCall), Median(againShown), Median(againCall) / 1000.0 / Median(againShown));
    std::printf("  program hangs:                  call %8.1f µs  given up after %7.1f ms\n",
                Median(hungCall), Median(hungGivenUp));
    return 0;
}
