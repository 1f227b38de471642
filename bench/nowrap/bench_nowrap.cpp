// A big note without word wrap, with and without a centred heading: the time to load it into a shown
// control (which lays it out), to finish its layout, and to change the view's width at the top. A note
// with a centred paragraph is laid out at the view's width, so a width change lays it out again; the
// load must not lay it out twice. Prints times and the ratios centred / plain.
// bench_nowrap [LINES]   (default 200000, about 15 MB)
#include "TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>

#include <cstdio>

namespace {

struct Figures
{
    qint64 load;
    qint64 finish;
    qint64 resize;
};

Figures Measure(int lines, bool centred)
{
    QByteArray rtf = centred ? "{\\rtf1\\ansi\\qc Titel\\par\\ql " : "{\\rtf1\\ansi Titel\\par ";
    for (int i = 0; i < lines; ++i)
        rtf +=
            "Zeile " + QByteArray::number(i) + " mit etwas Text, damit die Notiz einige Megabyte hat.\\par\n";
    rtf += '}';
    TRichEdit edit;
    edit.resize(600, 400);
    edit.show();
    QCoreApplication::processEvents();
    Figures figures{};
    QElapsedTimer timer;
    timer.start();
    edit.LoadRtf(rtf);
    QCoreApplication::processEvents();
    figures.load = timer.restart();
    edit.document()->documentLayout()->blockBoundingRect(edit.document()->lastBlock());
    figures.finish = timer.restart();
    edit.resize(700, 400);
    QCoreApplication::processEvents();
    figures.resize = timer.restart();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? atoi(argv[1]) : 200000;
    const Figures plain = Measure(lines, false);
    const Figures centred = Measure(lines, true);
    const auto ratio = [](qint64 a, qint64 b) { return double(a) / double(qMax<qint64>(b, 1)); };
    std::printf("%d lines          plain   centred   ratio\n", lines);
    std::printf("load (ms)      %8lld  %8lld  %6.2f\n", plain.load, centred.load,
                ratio(centred.load, plain.load));
    std::printf("finish (ms)    %8lld  %8lld\n", plain.finish, centred.finish);
    std::printf("new width (ms) %8lld  %8lld\n", plain.resize, centred.resize);
    return 0;
}
