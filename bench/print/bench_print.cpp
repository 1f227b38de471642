// Prints long notes to PDF through the page loop and through QTextDocument::print, and reports the
// time per page, its growth with the length of the note, and the ratio between the two.
#include "Printing.h"
#include "TRichEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// Prose in paragraphs of varying length.
QString Text(int paragraphs)
{
    static const char* words[] = {"Notiz",    "Einkauf", "morgen", "Besprechung", "über",   "die",
                                  "Planung",  "des",     "neuen",  "Projekts",    "mit",    "allen",
                                  "Kollegen", "am",      "Montag", "früh",        "Termin", "verschoben"};
    QString text;
    int w = 0;
    for (int p = 0; p < paragraphs; ++p) {
        const int length = 8 + (p * 7) % 60;
        for (int i = 0; i < length; ++i) {
            text += QString::fromUtf8(words[w++ % std::size(words)]);
            text += i + 1 < length ? u' ' : u'\n';
        }
    }
    text.chop(1);
    return text;
}

struct Run
{
    int pages;
    double loopMs;
    double qtMs;
};

Run Measure(int paragraphs, const QTemporaryDir& dir, bool qtFirst)
{
    TRichEdit edit;
    edit.setPlainText(Text(paragraphs));
    Run run{};
    {
        auto counter = pdfPrinter(dir.filePath(QStringLiteral("zaehlen.pdf")));
        run.pages = countPages(edit, *counter);
    }
    const auto loop = [&] {
        setPrinter(pdfPrinter(dir.filePath(QStringLiteral("schleife.pdf"))));
        QElapsedTimer timer;
        timer.start();
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        run.loopMs = timer.nsecsElapsed() / 1e6;
        setPrinter(nullptr);
    };
    const auto qt = [&] {
        auto printer = pdfPrinter(dir.filePath(QStringLiteral("qt.pdf")));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0));
        QElapsedTimer timer;
        timer.start();
        edit.document()->print(printer.get());
        run.qtMs = timer.nsecsElapsed() / 1e6;
    };
    if (qtFirst) {
        qt();
        loop();
    } else {
        loop();
        qt();
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Paragraphs per page of this text on A4.
    TRichEdit probe;
    probe.setPlainText(Text(4000));
    const double perPage = 4000.0 / countPages(probe, *pdfPrinter(dir.filePath(QStringLiteral("probe.pdf"))));
    if (argc > 1) { // one large job through the page loop only, for a profiler
        TRichEdit edit;
        edit.setPlainText(Text(int(1000 * perPage)));
        setPrinter(pdfPrinter(dir.filePath(QStringLiteral("profil.pdf"))));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        return 0;
    }
    std::printf("%8s %10s %12s %12s %12s %8s\n", "pages", "paragraphs", "loop ms", "loop ms/page",
                "Qt ms/page", "ratio");
    for (int target : {125, 250, 500, 1000}) {
        const int paragraphs = int(target * perPage);
        // The better of two runs, one in each order: the machine is shared.
        Run run = Measure(paragraphs, dir, false);
        const Run again = Measure(paragraphs, dir, true);
        run.loopMs = std::min(run.loopMs, again.loopMs);
        run.qtMs = std::min(run.qtMs, again.qtMs);
        std::printf("%8d %10d %12.0f %12.2f %12.2f %8.2f\n", run.pages, paragraphs, run.loopMs,
                    run.loopMs / run.pages, run.qtMs / run.pages, run.loopMs / run.qtMs);
    }
    return 0;
}
