// Start-up time: from process start to the frame shown with its first note, against a bare Qt main
// window measured in the same run. Each start is a fresh process; medians of several runs are printed.
//   startup_bench [runs]

#include "GermanTranslation.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
// CLOCK_MONOTONIC is one clock for every process on the machine, so a time the child prints can be
// subtracted from one the parent took.
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs in the spawned process: builds the program's frame or a plain main window, waits until it
// is exposed, and prints the monotonic time; a nonzero return makes runOnce report -1.
int child(int argc, char* argv[], const QByteArray& mode)
{
    QApplication app(argc, argv);
    if (mode == "program") {
        loadGermanTranslation(app);
        auto* frame = new TForm1;
        frame->show();
        // An empty Notes list counts as a failed start, since the moment measured is the frame
        // shown with its first note.
        if (!QTest::qWaitForWindowExposed(frame) || frame->Notes().isEmpty())
            return 1;
    } else {
        auto* window = new QMainWindow;
        window->resize(560, 405);
        // A main window as most programs show it has a menu bar, whose text loads the fonts.
        if (mode == "menu")
            window->menuBar()->addMenu(QStringLiteral("&Datei"))->addAction(QStringLiteral("&Beenden"));
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return 1;
    }
    // Events still queued after exposure are handled before the time is taken.
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(monotonicNs()));
    return 0;
}

double runOnce(const QString& self, const QString& mode)
{
    QProcess process;
    // Taken before start, so the span includes process creation and loading.
    const qint64 start = monotonicNs();
    process.start(self, {QStringLiteral("--child"), mode});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    // The child's printed nanoseconds minus this start, in ms: 1,200,000,000 minus 1,050,000,000
    // gives 150.0.
    return (process.readAllStandardOutput().trimmed().toLongLong() - start) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count the upper of the two middle values is taken, e.g. index 2 of 4 sorted
    // values.
    return values.isEmpty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The parent launches itself with --child and a mode; "program" builds the frame, "menu" adds
    // a menu bar, and any other mode shows the bare window.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, argv[2]);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString self = QCoreApplication::applicationFilePath();
    QList<double> program, bare, menu;
    for (int i = 0; i < runs; ++i) {
        // The three kinds alternate within each round, so changes in machine load over time spread
        // across all three.
        bare << runOnce(self, QStringLiteral("bare"));
        menu << runOnce(self, QStringLiteral("menu"));
        program << runOnce(self, QStringLiteral("program"));
    }
    // Any failed start fails the whole benchmark instead of entering a median as -1.
    if (program.contains(-1) || bare.contains(-1) || menu.contains(-1)) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
    }
    const double p = median(program), b = median(bare), m = median(menu);
    std::printf("platform %s, %d runs each (medians)\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    std::printf("empty Qt main window shown             %8.1f ms\n", b);
    std::printf("Qt main window with a menu bar shown   %8.1f ms\n", m);
    std::printf("frame with first note shown            %8.1f ms\n", p);
    std::printf("ratio program / empty window           %8.2f\n", p / b);
    std::printf("ratio program / window with menu bar   %8.2f   (target <= 1.5)\n", p / m);
    return 0;
}
