// Load and save of a large mixed-format RTF document against QTextDocument's HTML import and export
// of the same content. Prints times, ratios, the 2x/1x scaling and the peak memory.
// bench_rtf [MEGABYTES]   (default 20; the second round uses twice that)
#include "MixedRtf.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextDocument>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Both rounds use the same options, so the 2x/1x ratio in main compares document sizes only.
QByteArray generate(qsizetype bytes)
{
    return MixedRtf(
        bytes, {.MinRuns = 2, .MaxRuns = 8, .MinWords = 3, .MaxWords = 25, .Sizes = 10, .LineBreaks = true});
}

// ru_maxrss is the process's high-water mark since start and never falls, so the second round's
// figures include the first round's peak unless they exceed it.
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

// One timer is restarted for each step: RTF read, RTF write of the document just read, toHtml of
// that same document, and setHtml of that HTML into a fresh document, so both paths handle the
// same content.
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

    // This is taken before the HTML steps, so the two peaks printed below separate what the HTML
    // round trip adds.
    const long rtfPeak = peakKilobytes(); // generated RTF, read document and written RTF

    t.start();
    const QString html = fromRtf.toHtml();
    r.toHtml = t.nsecsElapsed() / 1e9;

    QTextDocument fromHtml;
    t.start();
    fromHtml.setHtml(html);
    r.setHtml = t.nsecsElapsed() / 1e9;

    // html.size() * 2 counts the QString's UTF-16 bytes, two per code unit, so 10 million units
    // print as 20.0 MB.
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
    // Megabytes are decimal here: 20 gives 20,000,000 bytes, and the second round 40,000,000.
    const qsizetype bytes = qsizetype(megabytes * 1e6);
    const Round one = measure(bytes);
    const Round two = measure(2 * bytes);
    // Linear scaling gives 2.0; the printed target allows 2.1.
    std::printf("scaling 2x/1x: load %.2f   save %.2f   (target <= 2.1)\n", two.load / one.load,
                two.save / one.save);
    std::printf("targets: load <= 1.0x setHtml (%.2f), save <= 1.0x toHtml (%.2f)\n", one.load / one.setHtml,
                one.save / one.toHtml);
    return 0;
}
