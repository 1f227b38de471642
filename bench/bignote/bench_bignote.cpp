// What a user waits for with a big note, against what plain Qt takes for the same content:
//  - opening a generated mixed-format RTF note of about N MB and 2N MB into a shown note (window on
//    screen, first page painted) against QTextEdit::setHtml of the same content, the same text as a
//    plain-text note against QPlainTextEdit::setPlainText, and a plain-text note of 100 MB;
//  - saving against QTextDocument::toHtml;
//  - one typed character and select all + delete in the big note against an empty note, and the other
//    editing commands in the big note;
//  - the peak memory of opening against the setHtml path.
// Every case runs in a process of its own, so that each peak memory is its own. Times are the process's
// CPU time (wall time besides), so the ratios hold on a busy machine.
//   bench_bignote [MEGABYTES [FOLDER]]   (default 30; with a folder only the files are written there)

#include "MixedRtf.h"
#include "NoteFile.h"
#include "RtfReader.h"
#include "Startup.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/resource.h>

namespace {

QByteArray generateRtf(qsizetype bytes)
{
    return MixedRtf(bytes);
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The process's peak resident memory (VmHWM; ru_maxrss would carry the parent's peak over exec).
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// Figures of a case, printed by the child as "name value" lines.
void report(const char* name, double value)
{
    std::printf("%s %.6f\n", name, value);
    std::fflush(stdout);
}

// Runs until the widget has painted at least once after now.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    void waitForPaint()
    {
        m_painted = false;
        m_widget->update();
        while (!m_painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_widget && e->type() == QEvent::Paint)
            m_painted = true; // the painting itself ends before the event loop returns
        return false;
    }

private:
    QWidget* m_widget;
    bool m_painted = false;
};

// Times an action and the painting it causes.
struct Timed
{
    double cpu, wall;
};
template <class F> Timed timed(QWidget* viewport, F action)
{
    PaintWatch watch(viewport);
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuSeconds();
    action();
    watch.waitForPaint();
    return {cpuSeconds() - cpu, wall.nsecsElapsed() / 1e9};
}

// The program's frame with its first note, shown.
TForm2* showNote(TForm1*& frame)
{
    frame = new TForm1;
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame) || frame->Notes().isEmpty())
        qFatal("frame not shown");
    TForm2* note = frame->Notes().first();
    QCoreApplication::processEvents();
    return note;
}

template <class Edit> Edit* showPlainQtEdit()
{
    auto* edit = new Edit;
    edit->setLineWrapMode(Edit::NoWrap);
    edit->resize(438, 321);
    edit->show();
    if (!QTest::qWaitForWindowExposed(edit))
        qFatal("edit not shown");
    return edit;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Per-keystroke CPU seconds of typing, with the painting, at the caret.
double typing(QWidget* edit, QWidget* viewport, Qt::Key key, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(timed(viewport, [&] { QTest::keyClick(edit, key); }).cpu);
    return median(times);
}

int child(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    LoadGermanTranslation(app);
    const QByteArray mode = argv[2];
    const QString file = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const double before = peakMegabytes();

    if (mode == "open") {
        TForm1* frame = nullptr;
        TForm2* note = showNote(frame);
        const Timed t = timed(note->RichEdit1->viewport(), [&] { note->DateiLaden(file); });
        report("cpu", t.cpu);
        report("wall", t.wall);
        report("peak", peakMegabytes());
        report("grown", peakMegabytes() - before);
        report("blocks", note->RichEdit1->document()->blockCount());
        return 0;
    }
    if (mode == "sethtml") {
        const QString html = QString::fromUtf8(readFile(file));
        auto* edit = showPlainQtEdit<QTextEdit>();
        const Timed t = timed(edit->viewport(), [&] { edit->setHtml(html); });
        report("cpu", t.cpu);
        report("wall", t.wall);
        report("peak", peakMegabytes());
        report("grown", peakMegabytes() - before);
        return 0;
    }
    if (mode == "plaintextedit") {
        const QString text = QString::fromUtf8(readFile(file));
        auto* edit = showPlainQtEdit<QPlainTextEdit>();
        const Timed t = timed(edit->viewport(), [&] { edit->setPlainText(text); });
        report("cpu", t.cpu);
        report("wall", t.wall);
        report("peak", peakMegabytes());
        report("grown", peakMegabytes() - before);
        return 0;
    }
    if (mode == "save") {
        TForm1* frame = nullptr;
        TForm2* note = showNote(frame);
        note->DateiLaden(file);
        const QString copy = file + QStringLiteral(".saved.rtf");
        double cpu = cpuSeconds();
        WriteNoteFile(copy, *note->RichEdit1);
        report("save", cpuSeconds() - cpu);
        QFile::remove(copy);
        cpu = cpuSeconds();
        const QString html = note->RichEdit1->document()->toHtml();
        report("tohtml", cpuSeconds() - cpu);
        return 0;
    }
    if (mode == "edit") {
        TForm1* frame = nullptr;
        TForm2* note = showNote(frame);
        TRichEdit* edit = note->RichEdit1;
        if (!file.isEmpty())
            note->DateiLaden(file);
        QWidget* view = edit->viewport();
        edit->setFocus();
        report("type", typing(edit, view, Qt::Key_X, 15));
        report("enter", typing(edit, view, Qt::Key_Return, 5));
        report("backspace", typing(edit, view, Qt::Key_Backspace, 5));
        report("words", timed(view, [&] { edit->SetSelection(2, 40); }).cpu);
        report("bold", timed(view, [&] { edit->SetSelStyle(true, false, false, false); }).cpu);
        const QString courier = QStringLiteral("Courier New");
        report("face", timed(view, [&] { edit->SetSelFaceName(courier); }).cpu);
        report("align", timed(view, [&] { edit->SetParaAlignment(Qt::AlignRight); }).cpu);
        report("wrap", timed(view, [&] { edit->SetWordWrap(true); }).cpu);
        report("unwrap", timed(view, [&] { edit->SetWordWrap(false); }).cpu);
        edit->SetSelection(0, 0);
        report("selectdelete", timed(view, [&] {
                                   QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                                   QTest::keyClick(edit, Qt::Key_Delete);
                               }).cpu);
        report("undo", timed(view, [&] { QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); }).cpu);
        return 0;
    }
    qFatal("unknown case %s", mode.constData());
}

using Figures = std::map<std::string, double>;

Figures run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, QStringList{QStringLiteral("--case")} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("case %s failed", qPrintable(args.join(QLatin1Char(' '))));
    Figures f;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            f[parts[0].toStdString()] = parts[1].toDouble();
    }
    return f;
}

void row(const char* what, double mine, double base, const char* baseName, double target)
{
    const double ratio = mine / base;
    std::printf("  %-34s %7.2f s   %-22s %7.2f s   ratio %5.2f  (target <= %.1f: %s)\n", what, mine, baseName,
                base, ratio, target, ratio <= target ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--case")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 30.0;
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    // With a folder as the second argument the files are written there and kept, and nothing is run.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path();
    const auto path = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };

    // The RTF notes, their content as HTML and as plain text, and a plain-text note of 100 MB.
    struct Size
    {
        const char* rtf;
        const char* html;
        const char* txt;
    };
    const Size sizes[] = {{"one.rtf", "one.html", "one.txt"}, {"two.rtf", "two.html", "two.txt"}};
    QByteArray text;
    for (int i = 0; i < 2; ++i) {
        const QByteArray rtf = generateRtf(qsizetype(megabytes * 1e6 * (i + 1)));
        writeFile(path(sizes[i].rtf), rtf);
        QTextDocument doc;
        Rtf::Read(rtf, doc);
        writeFile(path(sizes[i].html), doc.toHtml().toUtf8());
        text = doc.toPlainText().toUtf8();
        writeFile(path(sizes[i].txt), text);
        std::printf("%s: RTF %.1f MB, %d paragraphs; as HTML %.1f MB, as plain text %.1f MB\n",
                    i == 0 ? "1x" : "2x", rtf.size() / 1e6, doc.blockCount(),
                    QFileInfo(path(sizes[i].html)).size() / 1e6, text.size() / 1e6);
    }
    {
        QByteArray big;
        big.reserve(100'000'000 + text.size());
        while (big.size() < 100'000'000)
            big += text;
        big.truncate(big.lastIndexOf('\n', 100'000'000) + 1);
        writeFile(path("big.txt"), big);
        std::printf("plain text: %.1f MB, %lld lines\n", big.size() / 1e6, (long long)big.count('\n'));
    }
    std::fflush(stdout);
    if (argc > 2)
        return 0;

    Figures rtfOpen[2], html[2], txtOpen[2], plain[2];
    for (int i = 0; i < 2; ++i) {
        rtfOpen[i] = run(self, {QStringLiteral("open"), path(sizes[i].rtf)});
        html[i] = run(self, {QStringLiteral("sethtml"), path(sizes[i].html)});
        txtOpen[i] = run(self, {QStringLiteral("open"), path(sizes[i].txt)});
        plain[i] = run(self, {QStringLiteral("plaintextedit"), path(sizes[i].txt)});
    }
    Figures bigOpen = run(self, {QStringLiteral("open"), path("big.txt")});
    Figures bigPlain = run(self, {QStringLiteral("plaintextedit"), path("big.txt")});
    const Figures save = run(self, {QStringLiteral("save"), path(sizes[0].rtf)});
    const Figures bigEdit = run(self, {QStringLiteral("edit"), path(sizes[0].rtf)});
    const Figures emptyEdit = run(self, {QStringLiteral("edit")});

    std::printf("\nOpen into a shown note, first page painted (CPU seconds; wall seconds in brackets):\n");
    for (int i = 0; i < 2; ++i) {
        std::printf(" %s (wall: RTF %.2f, setHtml %.2f, text %.2f, QPlainTextEdit %.2f)\n", i ? "2x" : "1x",
                    rtfOpen[i]["wall"], html[i]["wall"], txtOpen[i]["wall"], plain[i]["wall"]);
        row("RTF note", rtfOpen[i]["cpu"], html[i]["cpu"], "QTextEdit::setHtml", 0.5);
        row("plain-text note", txtOpen[i]["cpu"], plain[i]["cpu"], "QPlainTextEdit", 2.0);
    }
    std::printf(" 100 MB plain text (%.0f lines; wall %.2f, QPlainTextEdit %.2f)\n", bigOpen["blocks"],
                bigOpen["wall"], bigPlain["wall"]);
    row("plain-text note", bigOpen["cpu"], bigPlain["cpu"], "QPlainTextEdit", 2.0);
    std::printf("\nScaling 2x/1x (target <= 2.1): RTF note %.2f, setHtml %.2f, plain-text note %.2f, "
                "QPlainTextEdit %.2f\n",
                rtfOpen[1]["cpu"] / rtfOpen[0]["cpu"], html[1]["cpu"] / html[0]["cpu"],
                txtOpen[1]["cpu"] / txtOpen[0]["cpu"], plain[1]["cpu"] / plain[0]["cpu"]);

    std::printf("\nSave of the 1x note:\n");
    row("save (RTF, written and synced)", save.at("save"), save.at("tohtml"), "toHtml", 0.5);

    std::printf("\nPeak memory of opening the 1x note (process peak; grown over the shown empty window):\n");
    std::printf(
        "  RTF note %.0f MB (+%.0f)   setHtml %.0f MB (+%.0f)   ratio of growth %.2f (target <= 0.3: %s)\n",
        rtfOpen[0]["peak"], rtfOpen[0]["grown"], html[0]["peak"], html[0]["grown"],
        rtfOpen[0]["grown"] / html[0]["grown"],
        rtfOpen[0]["grown"] / html[0]["grown"] <= 0.3 ? "met" : "NOT met");
    std::printf("  plain-text note %.0f MB (+%.0f)   QPlainTextEdit %.0f MB (+%.0f)\n", txtOpen[0]["peak"],
                txtOpen[0]["grown"], plain[0]["peak"], plain[0]["grown"]);

    std::printf("\nEditing at the start of the 1x RTF note against an empty note (CPU ms, with painting):\n");
    for (const char* key : {"type", "enter", "backspace", "words", "bold", "face", "align", "wrap", "unwrap",
                            "selectdelete", "undo"}) {
        const double big = bigEdit.at(key) * 1e3, empty = emptyEdit.at(key) * 1e3;
        std::printf("  %-14s %9.2f ms   empty note %7.2f ms   ratio %7.2f%s\n", key, big, empty, big / empty,
                    std::string(key) == "type"
                        ? (big / empty <= 3 ? "  (target <= 3: met)" : "  (target <= 3: NOT met)")
                        : "");
    }
    return 0;
}
