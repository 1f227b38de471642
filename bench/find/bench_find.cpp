// Find and replace in the 100 MB plain-text note of bench_bignote (the text of its generated 30 MB RTF
// note, repeated), opened into a shown note as the program opens it:
//  - a search from the start to the end that finds nothing, against QString::indexOf over the same text
//    held as one string (the target is at most 2x), case ignored and matched, and as whole words;
//    QTextDocument::find besides;
//  - a search from the start that finds a word near the end;
//  - "Alle ersetzen" of a word, and undoing it.
// Times are CPU seconds (wall besides), the median of a few runs.
//   bench_find [MEGABYTES]   (default 100)

#include "GermanTranslation.h"
#include "MixedRtf.h"
#include "RtfReader.h"
#include "TRichEdit.h"
#include "TextSearch.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Timed
{
    double cpu, wall;
};

template <class F> Timed timed(F action, int runs = 3)
{
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double start = cpuSeconds();
        action();
        cpu.push_back(cpuSeconds() - start);
        wall.push_back(clock.nsecsElapsed() / 1e9);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

void row(const char* what, Timed mine, Timed base, const char* baseName, double target)
{
    const double ratio = mine.cpu / base.cpu;
    std::printf("  %-40s %7.3f s (wall %6.3f)   %-22s %7.3f s   ratio %5.2f", what, mine.cpu, mine.wall, baseName,
                base.cpu, ratio);
    if (target > 0)
        std::printf("  (target <= %.1f: %s)", target, ratio <= target ? "met" : "NOT met");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadGermanTranslation(app);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;

    // The note: the plain text of the 30 MB mixed RTF note, repeated to the size.
    QByteArray big;
    {
        QTextDocument doc;
        Rtf::Read(MixedRtf(qsizetype(30e6)), doc);
        const QByteArray text = doc.toPlainText().toUtf8();
        const auto size = qsizetype(megabytes * 1e6);
        big.reserve(size + text.size());
        while (big.size() < size)
            big += text;
        big.truncate(big.lastIndexOf('\n', size) + 1);
    }
    // A word near the end, once.
    const qsizetype near = big.lastIndexOf('\n', big.size() - 1000);
    big.insert(near + 1, "Schlusswort ");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(big) != big.size())
            qFatal("cannot write %s", qPrintable(file));
    }
    std::printf("note: %.1f MB of plain text, %lld lines\n", big.size() / 1e6, (long long)big.count('\n'));
    big.clear();
    big.squeeze();

    auto* frame = new TForm1;
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame) || frame->Notes().isEmpty())
        qFatal("frame not shown");
    TForm2* note = frame->Notes().first();
    double start = cpuSeconds();
    note->DateiLaden(file);
    QCoreApplication::processEvents();
    std::printf("opened in %.2f s CPU, %d paragraphs\n\n", cpuSeconds() - start,
                note->RichEdit1->document()->blockCount());
    QTextDocument& doc = *note->RichEdit1->document();
    const QString text = doc.toRawText();

    {
        const Timed raw = timed([&] { (void)doc.toRawText(); });
        int blocks = 0;
        const Timed walk = timed([&] {
            blocks = 0;
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                ++blocks;
        });
        std::printf("the document's text in one copy (toRawText) %.3f s CPU (wall %.3f); walking its %d "
                    "paragraphs %.3f s\n\n",
                    raw.cpu, raw.wall, blocks, walk.cpu);
    }
    // A search in another document, far enough to read that one's text, drops the copy kept of the note.
    QTextDocument other;
    other.setPlainText(QStringList(400, QString(1000, u'x')).join(u'\n'));
    const auto dropCopy = [&] {
        int at;
        FindText(other, 0, {QStringLiteral("y"), true, false, false}, &at);
    };

    std::printf("A search from the start to the end that finds nothing (CPU seconds, median of 3). The\n"
                "first search after a change reads the note's text; later ones search the copy kept:\n");
    const QString absent = QStringLiteral("Zeilenumbruchfehler");
    for (const bool matchCase : {true, false}) {
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        qsizetype plainResult = 0;
        const Timed plain = timed([&] { plainResult = text.indexOf(absent, 0, cs); });
        int found = -1;
        TSearchResult result{};
        const Timed first = timed([&] {
            dropCopy();
            result = FindText(doc, 0, {absent, matchCase, false, false}, &found);
        });
        // The drop itself is small against the read; it is measured apart and taken off.
        const Timed drop = timed(dropCopy);
        const Timed firstOnly{first.cpu - drop.cpu, first.wall - drop.wall};
        if (plainResult != -1 || result != TSearchResult::NotFound)
            qFatal("the absent word was found");
        std::printf(" case %s:\n", matchCase ? "matched" : "ignored");
        row("first search (reads the text)", firstOnly, plain, "QString::indexOf", 0);
        FindText(doc, 0, {absent, matchCase, false, false}, &found);
        const Timed kept = timed([&] { FindText(doc, 0, {absent, matchCase, false, false}, &found); });
        row("search again (text kept)", kept, plain, "QString::indexOf", 2.0);
        const Timed words = timed([&] { FindText(doc, 0, {absent, matchCase, true, false}, &found); });
        row("  as whole words", words, plain, "QString::indexOf", 2.0);
        const Timed plainBack = timed([&] { plainResult = text.lastIndexOf(absent, -1, cs); });
        const Timed backward =
            timed([&] { FindText(doc, doc.characterCount() - 1, {absent, matchCase, false, true}, &found); });
        row("  backward from the end", backward, plainBack, "QString::lastIndexOf", 2.0);
        const Timed qt = timed(
            [&] { doc.find(absent, 0, matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags()); },
            1);
        row("QTextDocument::find (Qt's own)", qt, plain, "QString::indexOf", 0);
    }

    std::printf("\nA word near the end, searched from the start:\n");
    {
        int found = -1;
        qsizetype at = -1;
        const Timed plain = timed([&] { at = text.indexOf(QStringLiteral("schlusswort"), 0, Qt::CaseInsensitive); });
        const Timed mine = timed([&] { FindText(doc, 0, {QStringLiteral("schlusswort"), false, false, false}, &found); });
        row("FindText", mine, plain, "QString::indexOf", 2.0);
        if (at < 0 || found < 0)
            std::printf("  (the word was not found)\n");
    }

    std::printf("\nAlle ersetzen and its undo (one run each):\n");
    {
        const QString word = QStringLiteral("Tolvane");
        const qsizetype count = text.count(word);
        int replaced = 0;
        const Timed all = timed(
            [&] { replaced = ReplaceAll(doc, {word, true, true, false}, QStringLiteral("Tolvanes")); }, 1);
        std::printf("  %lld matches of \"%s\": replaced %d in %.2f s CPU (wall %.2f)\n", (long long)count,
                    qPrintable(word), replaced, all.cpu, all.wall);
        start = cpuSeconds();
        QCoreApplication::processEvents();
        std::printf("  the view after it: %.2f s CPU\n", cpuSeconds() - start);
        const Timed undo = timed([&] { doc.undo(); }, 1);
        std::printf("  undo in one step: %.2f s CPU (wall %.2f); text as before: %s\n", undo.cpu, undo.wall,
                    doc.toRawText() == text ? "yes" : "NO");
    }
    std::fflush(stdout);
    note->RichEdit1->SetModified(false);
    delete frame;
    return 0;
}
