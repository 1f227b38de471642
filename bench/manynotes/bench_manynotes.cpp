// What creating a note costs as more notes are open: "Neu" on the frame, up to COUNT notes.
// bench_manynotes [COUNT]   (default 1000)
#include "GermanTranslation.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures as they come, also when stopped early
    loadGermanTranslation(app);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    // The frame warns about the help file missing beside the bench: such boxes are answered at once.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    answer.start(50);
    TForm1 frame;
    frame.show();
    QApplication::processEvents();

    std::vector<double> times;
    QElapsedTimer t;
    std::printf("notes open   ms for the next note (median of the last 20)\n");
    for (int i = 1; i <= count; ++i) {
        t.start();
        frame.Neu1Click();
        QApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (i == 20 || i % 100 == 0) {
            std::vector<double> last(times.end() - 20, times.end());
            std::nth_element(last.begin(), last.begin() + 10, last.end());
            std::printf("%10d   %8.2f\n", i, last[10]);
        }
    }
    const double first = times.front(), lastOne = times.back();
    std::printf("first note %.2f ms, note %d %.2f ms\n", first, count, lastOne);
    return 0;
}
