// Load and save of a large mixed-format RTF document against QTextDocument's HTML import and export
// of the same content. Prints times, ratios, the 2x/1x scaling and the peak memory.
// bench_rtf [MEGABYTES]   (default 20; the second round uses twice that)
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextDocument>

#include <cstdio>
#include <sys/resource.h>

namespace {

// A document of about the given size: paragraphs of runs in changing fonts, sizes, styles and
// colours, with umlauts, Unicode escapes, tabs and line breaks.
QByteArray generate(qsizetype bytes)
{
    QRandomGenerator rng(20240);
    static const char* words[] = {"Notiz",       "Gr\\'fc\\'dfe", "Stra\\'dfe", "\\u937?mega", "und",
                                  "der",         "Text",          "\\'e4rger",  "Tolvane",     "\\{x\\}",
                                  "Preis \\'80", "\\tab",         "\\line",     "Zeile"};
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset238 Courier New;}"
        "{\\f3\\fnil MS Sans Serif;}}\r\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
        "\\red0\\green0\\blue255;}\r\n";
    rtf.reserve(bytes + 4096);
    static const char* aligns[] = {"", "\\qc", "\\qr", "\\qj"};
    while (rtf.size() < bytes) {
        rtf += "\\pard";
        rtf += aligns[rng.bounded(4)];
        if (rng.bounded(4) == 0)
            rtf += "\\li720\\fi-360";
        rtf += ' ';
        for (int run = rng.bounded(2, 8); run > 0; --run) {
            rtf += "\\plain\\f" + QByteArray::number(rng.bounded(4)) + "\\fs" +
                   QByteArray::number(16 + 2 * rng.bounded(10));
            if (rng.bounded(3) == 0)
                rtf += "\\b";
            if (rng.bounded(4) == 0)
                rtf += "\\i";
            if (rng.bounded(6) == 0)
                rtf += "\\ul";
            if (rng.bounded(4) == 0)
                rtf += "\\cf" + QByteArray::number(rng.bounded(1, 4));
            rtf += ' ';
            for (int w = rng.bounded(3, 25); w > 0; --w) {
                rtf += words[rng.bounded(int(std::size(words)))];
                rtf += ' ';
            }
        }
        rtf += "\\par\r\n";
    }
    rtf += "}";
    return rtf;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Round
{
    double load, setHtml, save, toHtml;
};

Round measure(qsizetype bytes)
{
    const QByteArray rtf = generate(bytes);
    QElapsedTimer t;
    Round r{};

    QTextDocument fromRtf;
    t.start();
    Rtf::Read(rtf, fromRtf);
    r.load = t.nsecsElapsed() / 1e9;

    t.start();
    const QByteArray written = Rtf::Write(fromRtf);
    r.save = t.nsecsElapsed() / 1e9;

    const long rtfPeak = peakKilobytes(); // generated RTF, read document and written RTF

    t.start();
    const QString html = fromRtf.toHtml();
    r.toHtml = t.nsecsElapsed() / 1e9;

    QTextDocument fromHtml;
    t.start();
    fromHtml.setHtml(html);
    r.setHtml = t.nsecsElapsed() / 1e9;

    std::printf("%6.1f MB RTF (%lld characters, %d paragraphs; written %.1f MB, HTML %.1f MB)\n",
                rtf.size() / 1e6, (long long)fromRtf.characterCount(), fromRtf.blockCount(),
                written.size() / 1e6, html.size() * 2 / 1e6);
    std::printf("  load %.2f s   setHtml %.2f s   ratio %.2f\n", r.load, r.setHtml, r.load / r.setHtml);
    std::printf("  save %.2f s   toHtml  %.2f s   ratio %.2f\n", r.save, r.toHtml, r.save / r.toHtml);
    std::printf("  peak memory after RTF load and save %.0f MB, after HTML too %.0f MB (process peaks)\n",
                rtfPeak / 1024.0, peakKilobytes() / 1024.0);
    std::fflush(stdout);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
    const qsizetype bytes = qsizetype(megabytes * 1e6);
    const Round one = measure(bytes);
    const Round two = measure(2 * bytes);
    std::printf("scaling 2x/1x: load %.2f   save %.2f   (target <= 2.1)\n", two.load / one.load,
                two.save / one.save);
    std::printf("targets: load <= 1.0x setHtml (%.2f), save <= 1.0x toHtml (%.2f)\n", one.load / one.setHtml,
                one.save / one.toHtml);
    return 0;
}
