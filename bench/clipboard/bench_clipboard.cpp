// The clipboard data of "select all" in a big note: what a selection change costs (the X11 selection
// takes new data at each one), what a copy costs, and what each format costs once a program asks.
// bench_clipboard [MEGABYTES]   (default 20)
#include "SelectionMimeData.h"
#include "TRichEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 20;

    QByteArray text;
    const QByteArray line =
        "Eine Zeile der Notiz mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC und etwas mehr Text.\n";
    while (text.size() < megabytes * 1024 * 1024)
        text += line;
    TRichEdit edit;
    QElapsedTimer t;
    t.start();
    edit.LoadPlainText(text);
    std::printf("note: %lld MB, %d paragraphs, loaded in %lld ms\n", qlonglong(megabytes),
                edit.document()->blockCount(), qlonglong(t.elapsed()));
    edit.SelectAllText();

    t.restart();
    SelectionMimeData followed(edit.textCursor(), SelectionMimeData::Followed);
    const double followMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    SelectionMimeData kept(edit.textCursor(), SelectionMimeData::Kept);
    const qint64 keepMs = t.restart();
    std::printf("selection change (data follows the document): %.3f ms\n", followMs);
    std::printf("copy (selection kept, nothing written):       %lld ms\n", qlonglong(keepMs));

    qint64 all = 0;
    for (const QString& format : kept.formats()) {
        t.restart();
        const qsizetype size = kept.data(format).size();
        const qint64 ms = t.elapsed();
        all += ms;
        std::printf("  asked for %-40s %6lld ms  %9lld bytes\n", qPrintable(format), qlonglong(ms),
                    qlonglong(size));
    }
    std::printf("copy and every format at once, as each selection change did before: %lld ms\n"
                "  %.0fx a selection change now, %.1fx a copy now\n",
                qlonglong(keepMs + all), double(keepMs + all) / qMax(followMs, 0.001),
                double(keepMs + all) / double(qMax<qint64>(keepMs, 1)));
    return 0;
}
