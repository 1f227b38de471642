// What creating a note costs as more notes are open: "Neu" on the frame, up to COUNT notes, in CPU
// time of the whole process (the note's events and painting included), and the memory the notes take;
// beside it the same for what Qt offers without us: a QMdiArea given plain QTextEdit windows.
// bench_manynotes [COUNT]   (default 1000)
#include "GermanTranslation.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include <malloc.h>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median of up to 20 times from first on.
double median20(std::vector<double>::const_iterator first, std::vector<double>::const_iterator end)
{
    std::vector<double> part(first, first + std::min<std::ptrdiff_t>(20, end - first));
    std::nth_element(part.begin(), part.begin() + part.size() / 2, part.end());
    return part[part.size() / 2];
}

long residentKb()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4;
}

struct Run
{
    std::vector<double> times; // CPU ms of each new window, its events included
    long kbBefore = 0;
    long kbAfter = 0;
};

Run measure(int count, const std::function<void()>& addOne)
{
    Run run;
    malloc_trim(0); // what the run before freed does not count
    run.kbBefore = residentKb();
    for (int i = 0; i < count; ++i) {
        const double start = cpuMs();
        addOne();
        QApplication::processEvents();
        run.times.push_back(cpuMs() - start);
    }
    run.kbAfter = residentKb();
    return run;
}

Run plainArea(int count)
{
    QMainWindow window;
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(580, 470);
    window.show();
    QApplication::processEvents();
    return measure(count, [area] { area->addSubWindow(new QTextEdit)->show(); });
}

Run frameNotes(int count)
{
    TForm1 frame;
    frame.show();
    QApplication::processEvents();
    return measure(count, [&frame] { frame.Neu1Click(); });
}

void summary(const char* name, const Run& run)
{
    const auto& t = run.times;
    const auto lastTwenty = t.end() - std::min<std::ptrdiff_t>(20, std::ssize(t));
    std::printf("%-22s first %.2f ms, last %.2f ms; median of the last 20 / of the first 20: %.2f; "
                "%.1f KB per window\n",
                name, t.front(), t.back(), median20(lastTwenty, t.end()) / median20(t.begin(), t.end()),
                double(run.kbAfter - run.kbBefore) / double(t.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures as they come, also when stopped early
    loadGermanTranslation(app);
    const int count = std::max(20, argc > 1 ? QByteArray(argv[1]).toInt() : 1000);
    // The frame warns about the help file missing beside the bench: such boxes are answered at once.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    answer.start(50);

    const Run plain = plainArea(count);
    const Run notes = frameNotes(count);
    std::printf("windows open   CPU ms for the next window (median of the last 20)\n");
    std::printf("               %12s %12s %8s\n", "Neu", "QMdiArea", "ratio");
    for (int i = 20; i <= count; i += i < 100 ? 80 : 100) {
        const double n = median20(notes.times.begin() + i - 20, notes.times.end());
        const double p = median20(plain.times.begin() + i - 20, plain.times.end());
        std::printf("%12d   %12.2f %12.2f %8.2f\n", i, n, p, n / p);
    }
    summary("Neu:", notes);
    summary("QMdiArea + QTextEdit:", plain);
    return 0;
}
