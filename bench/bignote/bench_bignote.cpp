// What a user waits for with a big note, against what plain Qt takes for the same content. Every time
// counts the whole work: the action, the painting it causes, and what the layout leaves for idle time
// (the event loop runs until the note's layout has laid out every paragraph, then paints once more);
// where a figure stops at the first paint, it says so.
//  - opening a generated mixed-format RTF note of about N MB and 2N MB into a shown note, until the
//    first paint and until the whole layout is done, against a plain QTextEdit showing the same
//    document (read by the same RTF reader) and QTextEdit::setHtml of the same content; the same text
//    as a plain-text note and a plain-text note of about 3.3 N MB against QPlainTextEdit::setPlainText;
//  - Ctrl+End right after opening, and typed key, Enter, Backspace, bold, alignment and undo at the
//    start, middle and end of the N MB RTF note and the 3.3 N MB plain-text note, against
//    QPlainTextEdit doing the same on the same text at the same place; undo of select all + delete;
//    word wrap on and off again;
//  - 0.1 N and 0.33 N million lines: open, Ctrl+End and a key, save, against QPlainTextEdit; pasting
//    the 0.1 N million lines into an empty note against opening them;
//  - 9,300 paragraphs in a 100-pt font with word wrap, Ctrl+End at three window widths;
//  - saving against QTextDocument::toHtml, and the peak memory of opening against setHtml.
// Every case runs in a process of its own, so that each peak memory is its own. Times are the process's
// CPU time (wall time besides for opening), so the ratios hold on a busy machine.
//   bench_bignote [MEGABYTES [FOLDER]]   (default 30; with a folder only the files are written there)

#include "GermanTranslation.h"
#include "MixedRtf.h"
#include "NoteFile.h"
#include "NoteLayout.h"
#include "RtfReader.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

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

// Figures of a case, printed by the child as "name value" lines as soon as they are known, so that a
// case stopped for taking too long still hands over what it measured.
void report(const std::string& name, double value)
{
    std::printf("%s %.6f\n", name.c_str(), value);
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

// The editors measured: the note's control and Qt's two, behind one face.
struct Editor
{
    QAbstractScrollArea* widget = nullptr;
    QTextEdit* textEdit = nullptr;   // the note's control or a plain QTextEdit
    QPlainTextEdit* plain = nullptr; // or QPlainTextEdit
    QTextDocument* document() const { return textEdit ? textEdit->document() : plain->document(); }
    QWidget* viewport() const { return widget->viewport(); }
    QTextCursor textCursor() const { return textEdit ? textEdit->textCursor() : plain->textCursor(); }
    void setTextCursor(const QTextCursor& c) const
    {
        if (textEdit)
            textEdit->setTextCursor(c);
        else
            plain->setTextCursor(c);
    }
    void ensureCursorVisible() const
    {
        if (textEdit)
            textEdit->ensureCursorVisible();
        else
            plain->ensureCursorVisible();
    }
    void setWrap(bool on) const
    {
        if (auto* note = qobject_cast<TRichEdit*>(textEdit))
            note->SetWordWrap(on);
        else if (textEdit)
            textEdit->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        else
            plain->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
};

// Runs the event loop until the layout has done what it left for idle time, then paints once more.
// The note's layout says when it is complete; Qt's document layout finishes when asked for its size
// (it would do the same work in its own idle slices); QPlainTextEdit lays out only what it shows.
void settle(const Editor& e)
{
    QCoreApplication::processEvents();
    auto* layout = qobject_cast<NoteLayout*>(e.document()->documentLayout());
    if (layout) {
        // A layout that stops short of complete would leave this waiting: it is reported and ended.
        QElapsedTimer wall;
        wall.start();
        while (!layout->isComplete()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            if (wall.elapsed() > 600'000) {
                report("stuck", 1);
                std::exit(3);
            }
        }
    } else {
        e.document()->documentLayout()->documentSize();
    }
    QCoreApplication::processEvents();
    PaintWatch(e.viewport()).waitForPaint();
}

// Times an action until its first paint, and until the idle work after it is done (unless told not
// to wait for it: whole is then -1).
struct Timed
{
    double first, whole, wall;
};
Timed timed(const Editor& e, const std::function<void()>& action, bool idle = true)
{
    PaintWatch watch(e.viewport());
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuSeconds();
    action();
    watch.waitForPaint();
    const double first = cpuSeconds() - cpu;
    if (!idle)
        return {first, -1, wall.nsecsElapsed() / 1e9};
    settle(e);
    return {first, cpuSeconds() - cpu, wall.nsecsElapsed() / 1e9};
}

void report(const std::string& name, const Timed& t)
{
    report(name + ".first", t.first);
    report(name + ".whole", t.whole);
}

// The program's frame with its first note, shown.
TForm2* showNote(TForm1*& frame)
{
    frame = new TForm1;
    frame->resize(1600, 900);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame) || frame->Notes().isEmpty())
        qFatal("frame not shown");
    TForm2* note = frame->Notes().first();
    QCoreApplication::processEvents();
    return note;
}

Editor noteEditor(TForm2* note)
{
    Editor e;
    e.widget = e.textEdit = note->RichEdit1;
    return e;
}

// A plain Qt editor at about the note's size, without word wrap as the note starts.
Editor showQtEdit(bool plain)
{
    Editor e;
    if (plain) {
        e.widget = e.plain = new QPlainTextEdit;
        e.plain->setLineWrapMode(QPlainTextEdit::NoWrap);
    } else {
        e.widget = e.textEdit = new QTextEdit;
        e.textEdit->setLineWrapMode(QTextEdit::NoWrap);
    }
    e.widget->resize(438, 321);
    e.widget->show();
    if (!QTest::qWaitForWindowExposed(e.widget))
        qFatal("edit not shown");
    QCoreApplication::processEvents();
    return e;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The medians of an action repeated, until the first paint and with the idle work.
void repeated(const std::string& name, const Editor& e, int count, const std::function<void(int)>& action)
{
    std::vector<double> first, whole;
    for (int i = 0; i < count; ++i) {
        const Timed t = timed(e, [&] { action(i); });
        first.push_back(t.first);
        whole.push_back(t.whole);
    }
    report(name + ".first", median(first));
    report(name + ".whole", median(whole));
    report(name + ".max", *std::max_element(whole.begin(), whole.end()));
}

void key(const Editor& e, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(e.widget, k, modifiers);
}

// A place in the document: its start, the start of its middle paragraph, its end.
int placePosition(const QTextDocument* doc, int place)
{
    if (place == 0)
        return 0;
    if (place == 1)
        return doc->findBlockByNumber(doc->blockCount() / 2).position();
    return doc->characterCount() - 1;
}

// The first words of the nearest paragraph with text at or before position.
std::pair<int, int> wordsAt(const QTextDocument* doc, int position)
{
    QTextBlock b = doc->findBlock(position);
    while (b.isValid() && b.length() < 2)
        b = b.previous();
    if (!b.isValid())
        return {position, position};
    return {b.position(), b.position() + std::min(24, b.length() - 1)};
}

void moveTo(const Editor& e, int position)
{
    QTextCursor c(e.document());
    c.setPosition(position);
    e.setTextCursor(c);
    e.ensureCursorVisible();
    settle(e);
}

void select(const Editor& e, std::pair<int, int> range)
{
    QTextCursor c(e.document());
    c.setPosition(range.first);
    c.setPosition(range.second, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    settle(e);
}

// Opens file into the editor: the note's own command, or setPlainText of the file's text.
Timed open(const Editor& e, TForm2* note, const QString& file, bool idle = true)
{
    if (note)
        return timed(e, [&] { note->DateiLaden(file); }, idle);
    const QString text = QString::fromUtf8(readFile(file));
    return timed(e, [&] { e.plain->setPlainText(text); }, idle);
}

// Edits at the start, middle and end, each repeated, with its painting and idle work; then undo of
// select all + delete, word wrap on and off again.
void edits(const Editor& e, TForm2* note, const QString& file)
{
    report("open", open(e, note, file, false));
    e.widget->setFocus();
    // Right after opening: the note's layout has laid out only the first page, and its idle work
    // for the rest comes after the key.
    report("ctrlend", timed(e, [&] { key(e, Qt::Key_End, Qt::ControlModifier); }));
    report("blocks", e.document()->blockCount());

    static const char* places[] = {"start", "middle", "end"};
    for (int place = 0; place < 3; ++place) {
        const std::string at = std::string(".") + places[place];
        const int position = placePosition(e.document(), place);
        moveTo(e, position);
        repeated("type" + at, e, 5, [&](int) { key(e, Qt::Key_X); });
        repeated("enter" + at, e, 5, [&](int) { key(e, Qt::Key_Return); });
        repeated("backspace" + at, e, 5, [&](int) { key(e, Qt::Key_Backspace); });
        select(e, wordsAt(e.document(), e.textCursor().position()));
        repeated("bold" + at, e, 4, [&](int i) {
            QTextCharFormat f;
            f.setFontWeight(i % 2 == 0 ? QFont::Bold : QFont::Normal);
            e.textCursor().mergeCharFormat(f);
        });
        repeated("align" + at, e, 4, [&](int i) {
            QTextBlockFormat f;
            f.setAlignment(i % 2 == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
            e.textCursor().mergeBlockFormat(f);
        });
        repeated("undo" + at, e, 5, [&](int) { key(e, Qt::Key_Z, Qt::ControlModifier); });
    }

    moveTo(e, 0);
    key(e, Qt::Key_A, Qt::ControlModifier);
    key(e, Qt::Key_Delete);
    settle(e);
    report("undodelete", timed(e, [&] { key(e, Qt::Key_Z, Qt::ControlModifier); }));

    moveTo(e, 0);
    report("wrap", timed(e, [&] { e.setWrap(true); }));
    report("unwrap", timed(e, [&] { e.setWrap(false); }));
}

// Opens, Ctrl+End and a key, saves: the note's file writer, or toPlainText written and synced.
void lines(const Editor& e, TForm2* note, const QString& file)
{
    report("open", open(e, note, file));
    report("blocks", e.document()->blockCount());
    e.widget->setFocus();
    report("endkey", timed(e, [&] {
               key(e, Qt::Key_End, Qt::ControlModifier);
               key(e, Qt::Key_X);
           }));
    const QString copy = file + QStringLiteral(".saved");
    double cpu = cpuSeconds();
    if (note) {
        writeNoteFile(copy, *note->RichEdit1);
    } else {
        QFile f(copy);
        if (!f.open(QIODevice::WriteOnly) || f.write(e.plain->toPlainText().toUtf8()) < 0 || !f.flush() ||
            ::fsync(f.handle()) != 0)
            qFatal("cannot write %s", qPrintable(copy));
    }
    report("save", cpuSeconds() - cpu);
    QFile::remove(copy);
}

int child(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    loadGermanTranslation(app);
    const QByteArray mode = argv[2];
    const QString file = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QByteArray editor = argc > 4 ? QByteArray(argv[4]) : QByteArray("note");
    const double before = peakMegabytes();

    TForm1* frame = nullptr;
    TForm2* note = nullptr;
    Editor e;
    if (editor == "note") {
        note = showNote(frame);
        e = noteEditor(note);
    } else {
        e = showQtEdit(editor == "plain");
    }

    if (mode == "open") {
        Timed t;
        if (editor == "note") {
            t = timed(e, [&] { note->DateiLaden(file); });
        } else if (editor == "html") {
            const QString html = QString::fromUtf8(readFile(file));
            t = timed(e, [&] { e.textEdit->setHtml(html); });
        } else if (editor == "rtf") {
            // The same document as the note's: read by the note's RTF reader, shown by a QTextEdit.
            const QByteArray rtf = readFile(file);
            t = timed(e, [&] {
                auto* doc = new QTextDocument(e.textEdit);
                if (!Rtf::Read(rtf, *doc))
                    qFatal("not RTF");
                e.textEdit->setDocument(doc);
            });
        } else {
            const QString text = QString::fromUtf8(readFile(file));
            t = timed(e, [&] { e.plain->setPlainText(text); });
        }
        report("first", t.first);
        report("whole", t.whole);
        report("wall", t.wall);
        report("peak", peakMegabytes());
        report("grown", peakMegabytes() - before);
        report("blocks", e.document()->blockCount());
        return 0;
    }
    if (mode == "save") {
        note->DateiLaden(file);
        const QString copy = file + QStringLiteral(".saved.rtf");
        double cpu = cpuSeconds();
        writeNoteFile(copy, *note->RichEdit1);
        report("save", cpuSeconds() - cpu);
        QFile::remove(copy);
        cpu = cpuSeconds();
        const QString html = note->RichEdit1->document()->toHtml();
        report("tohtml", cpuSeconds() - cpu);
        return 0;
    }
    if (mode == "edits") {
        edits(e, note, file);
        return 0;
    }
    if (mode == "lines") {
        lines(e, note, file);
        return 0;
    }
    if (mode == "paste") {
        // Through the clipboard into an empty note, with Ctrl+V.
        QGuiApplication::clipboard()->setText(QString::fromUtf8(readFile(file)));
        e.widget->setFocus();
        report("paste", timed(e, [&] { key(e, Qt::Key_V, Qt::ControlModifier); }));
        report("blocks", e.document()->blockCount());
        report("peak", peakMegabytes());
        return 0;
    }
    if (mode == "wide") {
        // Word wrap on, the window at a width, then Ctrl+End while the rest is still estimated.
        const int width = std::atoi(argv[5]);
        note->RichEdit1->SetWordWrap(true);
        QMdiSubWindow* host = note->Host();
        host->resize(host->width() + width - e.viewport()->width(), host->height());
        settle(e);
        report("open", timed(e, [&] { note->DateiLaden(file); }, false));
        report("width", e.viewport()->width());
        e.widget->setFocus();
        report("ctrlend", timed(e, [&] { key(e, Qt::Key_End, Qt::ControlModifier); }));
        return 0;
    }
    qFatal("unknown case %s", mode.constData());
}

using Figures = std::map<std::string, double>;

// Runs a case in a process of its own; one that takes longer than limit seconds is stopped and marked
// with "timeout", keeping what it reported until then.
Figures run(const QString& program, const QStringList& args, int limit = 900)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, QStringList{QStringLiteral("--case")} + args);
    Figures f;
    if (!p.waitForFinished(limit * 1000)) {
        p.kill();
        p.waitForFinished(-1);
        f["timeout"] = limit;
        std::fprintf(stderr, "case %s stopped after %d s\n", qPrintable(args.join(QLatin1Char(' '))), limit);
    } else if (p.exitCode() != 0) {
        f["failed"] = 1;
        std::fprintf(stderr, "case %s failed\n", qPrintable(args.join(QLatin1Char(' '))));
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            f[parts[0].toStdString()] = parts[1].toDouble();
    }
    return f;
}

// A figure, or -1 when the case did not get to it.
double get(const Figures& f, const std::string& name)
{
    const auto it = f.find(name);
    return it == f.end() ? -1 : it->second;
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// One line: a time against its peer's, in seconds or milliseconds, with the ratio's target.
void row(const std::string& what, double mine, double base, const char* baseName, double target, bool ms = false)
{
    const double scale = ms ? 1e3 : 1;
    const char* unit = ms ? "ms" : "s ";
    if (mine < 0 || base < 0) {
        std::printf("  %-38s %s   (target <= %.1f: NOT met, case did not finish)\n", what.c_str(),
                    mine < 0 ? "no figure" : "", target);
        return;
    }
    const double ratio = mine / base;
    std::printf("  %-38s %9.2f %s  %-18s %9.2f %s  ratio %6.2f  (target <= %.1f: %s)\n", what.c_str(),
                mine * scale, unit, baseName, base * scale, unit, ratio, target, verdict(ratio <= target));
}

// A time against a fixed limit.
void limitRow(const std::string& what, double mine, double limitSeconds, bool ms = true)
{
    const double scale = ms ? 1e3 : 1;
    if (mine < 0) {
        std::printf("  %-38s no figure (target <= %.0f %s: NOT met, case did not finish)\n", what.c_str(),
                    limitSeconds * scale, ms ? "ms" : "s");
        return;
    }
    std::printf("  %-38s %9.2f %s  (target <= %.0f %s: %s)\n", what.c_str(), mine * scale, ms ? "ms" : "s ",
                limitSeconds * scale, ms ? "ms" : "s", verdict(mine <= limitSeconds));
}

// Plain text of lineCount lines, each about width bytes.
QByteArray generateLines(qsizetype lineCount, int width)
{
    static const char* words[] = {"Notiz", "Grüße", "Straße", "und", "der", "Text", "ärger", "Tolvane", "Zeile"};
    QRandomGenerator rng(4711);
    QByteArray text;
    text.reserve(lineCount * (width + 8));
    for (qsizetype i = 0; i < lineCount; ++i) {
        const qsizetype start = text.size();
        text += QByteArray::number(i + 1);
        while (text.size() - start < width - 8) {
            text += ' ';
            text += words[rng.bounded(int(std::size(words)))];
        }
        text += '\n';
    }
    return text;
}

// 9,300 paragraphs in a 100-pt font, about 290 KB of RTF.
QByteArray generateTallRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                     "\\pard\\plain\\f0\\fs200\r\n";
    for (int i = 1; i <= 9300; ++i)
        rtf += "Zeile " + QByteArray::number(i) + " der Notiz mit Text\\par\r\n";
    rtf += "}";
    return rtf;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--case")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double scale = megabytes / 30.0;
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    // With a folder as the second argument the files are written there and kept, and nothing is run.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path();
    const auto path = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    const auto S = [](const char* s) { return QString::fromLatin1(s); };

    // The RTF notes, their content as HTML and as plain text; a plain-text note of 100 MB (at 30),
    // 3 million lines of about 53 bytes and 10 million of about 16; the tall note.
    struct Size
    {
        const char* rtf;
        const char* html;
        const char* txt;
    };
    const Size sizes[] = {{"one.rtf", "one.html", "one.txt"}, {"two.rtf", "two.html", "two.txt"}};
    QByteArray text;
    for (int i = 0; i < 2; ++i) {
        const QByteArray rtf = MixedRtf(qsizetype(megabytes * 1e6 * (i + 1)));
        writeFile(path(sizes[i].rtf), rtf);
        QTextDocument doc;
        Rtf::Read(rtf, doc);
        writeFile(path(sizes[i].html), doc.toHtml().toUtf8());
        const QByteArray plain = doc.toPlainText().toUtf8();
        if (i == 0)
            text = plain;
        writeFile(path(sizes[i].txt), plain);
        std::printf("%s: RTF %.1f MB, %d paragraphs; as HTML %.1f MB, as plain text %.1f MB\n",
                    i == 0 ? "1x" : "2x", rtf.size() / 1e6, doc.blockCount(),
                    QFileInfo(path(sizes[i].html)).size() / 1e6, plain.size() / 1e6);
    }
    const qsizetype bigSize = qsizetype(100e6 * scale);
    {
        QByteArray big;
        big.reserve(bigSize + text.size());
        while (big.size() < bigSize)
            big += text;
        big.truncate(big.lastIndexOf('\n', bigSize) + 1);
        writeFile(path("big.txt"), big);
        std::printf("big plain text: %.1f MB, %lld lines\n", big.size() / 1e6, (long long)big.count('\n'));
    }
    const qsizetype fewLines = qsizetype(3e6 * scale), manyLines = qsizetype(10e6 * scale);
    {
        const QByteArray few = generateLines(fewLines, 53);
        writeFile(path("few.txt"), few);
        const QByteArray many = generateLines(manyLines, 16);
        writeFile(path("many.txt"), many);
        std::printf("lines: %lld lines in %.1f MB, %lld lines in %.1f MB\n", (long long)fewLines,
                    few.size() / 1e6, (long long)manyLines, many.size() / 1e6);
        const QByteArray tall = generateTallRtf();
        writeFile(path("tall.rtf"), tall);
        std::printf("tall note: 9300 paragraphs in 100 pt, %.0f KB\n", tall.size() / 1e3);
    }
    std::fflush(stdout);
    if (argc > 2)
        return 0;

    // Opening.
    Figures rtfOpen[2], rtfQt[2], html[2], txtOpen[2], plain[2];
    for (int i = 0; i < 2; ++i) {
        rtfOpen[i] = run(self, {S("open"), path(sizes[i].rtf), S("note")});
        rtfQt[i] = run(self, {S("open"), path(sizes[i].rtf), S("rtf")});
        if (i == 0) // at 2x it takes minutes and gigabytes
            html[i] = run(self, {S("open"), path(sizes[i].html), S("html")});
        txtOpen[i] = run(self, {S("open"), path(sizes[i].txt), S("note")});
        plain[i] = run(self, {S("open"), path(sizes[i].txt), S("plain")});
    }
    const Figures bigOpen = run(self, {S("open"), path("big.txt"), S("note")});
    const Figures bigPlain = run(self, {S("open"), path("big.txt"), S("plain")});
    const Figures save = run(self, {S("save"), path(sizes[0].rtf), S("note")});

    std::printf("\nOpen into a shown note (CPU seconds): until the whole layout is done, and until the "
                "first page is painted\n");
    for (int i = 0; i < 2; ++i) {
        std::printf(" %s (wall until the whole layout: RTF %.2f, QTextEdit %.2f, setHtml %.2f, text %.2f, "
                    "QPlainTextEdit %.2f)\n",
                    i ? "2x" : "1x", get(rtfOpen[i], "wall"), get(rtfQt[i], "wall"), i ? -1 : get(html[i], "wall"),
                    get(txtOpen[i], "wall"), get(plain[i], "wall"));
        row("RTF note, whole layout", get(rtfOpen[i], "whole"), get(rtfQt[i], "whole"), "QTextEdit (same doc)",
            0.5);
        if (i == 0)
            row("RTF note, whole layout", get(rtfOpen[i], "whole"), get(html[i], "whole"), "QTextEdit::setHtml",
                0.5);
        row("plain-text note, whole layout", get(txtOpen[i], "whole"), get(plain[i], "whole"), "QPlainTextEdit",
            1.0);
        row("RTF note, first paint", get(rtfOpen[i], "first"), get(rtfQt[i], "first"), "QTextEdit (same doc)",
            0.5);
        if (i == 0)
            row("RTF note, first paint", get(rtfOpen[i], "first"), get(html[i], "first"), "QTextEdit::setHtml",
                0.5);
        row("plain-text note, first paint", get(txtOpen[i], "first"), get(plain[i], "first"), "QPlainTextEdit",
            2.0);
    }
    std::printf(" %.0f MB plain text (%.0f lines; wall %.2f, QPlainTextEdit %.2f)\n", bigSize / 1e6,
                get(bigOpen, "blocks"), get(bigOpen, "wall"), get(bigPlain, "wall"));
    row("plain-text note, whole layout", get(bigOpen, "whole"), get(bigPlain, "whole"), "QPlainTextEdit", 1.0);
    row("plain-text note, first paint", get(bigOpen, "first"), get(bigPlain, "first"), "QPlainTextEdit", 2.0);
    std::printf("\nScaling 2x/1x, whole layout (target <= 2.1): RTF note %.2f, QTextEdit %.2f, "
                "plain-text note %.2f, QPlainTextEdit %.2f\n",
                get(rtfOpen[1], "whole") / get(rtfOpen[0], "whole"), get(rtfQt[1], "whole") / get(rtfQt[0], "whole"),
                get(txtOpen[1], "whole") / get(txtOpen[0], "whole"),
                get(plain[1], "whole") / get(plain[0], "whole"));

    std::printf("\nSave of the 1x note:\n");
    row("save (RTF, written and synced)", get(save, "save"), get(save, "tohtml"), "toHtml", 0.5);

    std::printf("\nPeak memory of opening the 1x note, whole layout (process peak; grown over the shown empty "
                "window):\n");
    const double growth = get(rtfOpen[0], "grown") / get(html[0], "grown");
    std::printf("  RTF note %.0f MB (+%.0f)   setHtml %.0f MB (+%.0f)   ratio of growth %.2f (target <= 0.3: %s)\n",
                get(rtfOpen[0], "peak"), get(rtfOpen[0], "grown"), get(html[0], "peak"), get(html[0], "grown"),
                growth, verdict(growth <= 0.3));
    std::printf("  QTextEdit with the same document %.0f MB (+%.0f)\n", get(rtfQt[0], "peak"),
                get(rtfQt[0], "grown"));
    std::printf("  plain-text note %.0f MB (+%.0f)   QPlainTextEdit %.0f MB (+%.0f)\n", get(txtOpen[0], "peak"),
                get(txtOpen[0], "grown"), get(plain[0], "peak"), get(plain[0], "grown"));
    std::fflush(stdout);

    // Editing.
    struct EditCase
    {
        const char* name;
        const char* file;
    };
    const EditCase editCases[] = {{"1x RTF note", "one.rtf"}, {"big plain-text note", "big.txt"}};
    for (const EditCase& c : editCases) {
        const QString file = path(c.file);
        // QPlainTextEdit gets the same text: the RTF note's as plain text.
        const QString plainFile = QString::fromLatin1(c.file) == S("one.rtf") ? path("one.txt") : file;
        const Figures mine = run(self, {S("edits"), file, S("note")});
        const Figures peer = run(self, {S("edits"), plainFile, S("plain")});
        std::printf("\nEditing the %s (%.0f paragraphs) against QPlainTextEdit on the same text; CPU, with "
                    "painting and the idle work after it, median of 4-5:\n",
                    c.name, get(mine, "blocks"));
        if (mine.count("timeout"))
            std::printf("  (the note's case was stopped after %.0f s)\n", mine.at("timeout"));
        const double ctrlEnd = get(mine, "ctrlend.first"), peerEnd = get(peer, "ctrlend.first");
        if (ctrlEnd < 0 || peerEnd < 0)
            std::printf("  %-38s no figure (target <= 10 ms and <= 2x: NOT met, case did not finish)\n",
                        "Ctrl+End right after opening, painted");
        else
            std::printf("  %-38s %9.2f ms  QPlainTextEdit     %9.2f ms  (target <= 10 ms and <= 2x: %s)\n",
                        "Ctrl+End right after opening, painted", ctrlEnd * 1e3, peerEnd * 1e3,
                        verdict(ctrlEnd <= 0.010 && ctrlEnd <= 2 * peerEnd));
        std::printf("  %-38s %9.2f ms  QPlainTextEdit     %9.2f ms  (no target)\n",
                    "  with the rest of the open's idle work", get(mine, "ctrlend.whole") * 1e3,
                    get(peer, "ctrlend.whole") * 1e3);
        for (const char* op : {"type", "enter", "backspace", "bold", "align", "undo"})
            for (const char* place : {"start", "middle", "end"}) {
                const std::string name = std::string(op) + "." + place;
                row(name, get(mine, name + ".whole"), get(peer, name + ".whole"), "QPlainTextEdit", 2.0, true);
            }
        // The median hides a single slow repetition; the slowest one is named.
        std::string slowest;
        double slowestTime = -1;
        for (const auto& [name, value] : mine)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".max") == 0 && value > slowestTime) {
                slowest = name.substr(0, name.size() - 4);
                slowestTime = value;
            }
        if (slowestTime >= 0)
            std::printf("  slowest single repetition: %s, %.2f ms with the idle work\n", slowest.c_str(),
                        slowestTime * 1e3);
        std::printf("  until the first paint only (ms), note / QPlainTextEdit:");
        for (const char* op : {"type", "enter", "backspace", "bold", "align", "undo"})
            for (const char* place : {"start", "end"}) {
                const std::string name = std::string(op) + "." + place + ".first";
                std::printf(" %s.%s %.2f/%.2f", op, place, get(mine, name) * 1e3, get(peer, name) * 1e3);
            }
        std::printf("\n");
        row("undo of select all + delete", get(mine, "undodelete.whole"), get(peer, "undodelete.whole"),
            "QPlainTextEdit", 2.0, true);
        limitRow("word wrap on, first page painted", get(mine, "wrap.first"), 0.2);
        row("word wrap on, whole layout", get(mine, "wrap.whole"), get(peer, "wrap.whole"), "QPlainTextEdit", 2.0,
            true);
        limitRow("word wrap off, first page painted", get(mine, "unwrap.first"), 0.2);
        row("word wrap off, whole layout", get(mine, "unwrap.whole"), get(peer, "unwrap.whole"), "QPlainTextEdit",
            2.0, true);
        std::printf("  (QPlainTextEdit wrap on / off until the first paint: %.2f / %.2f ms)\n",
                    get(peer, "wrap.first") * 1e3, get(peer, "unwrap.first") * 1e3);
        std::fflush(stdout);
    }

    // Many lines.
    const Figures few = run(self, {S("lines"), path("few.txt"), S("note")});
    const Figures fewPlain = run(self, {S("lines"), path("few.txt"), S("plain")});
    const Figures paste = run(self, {S("paste"), path("few.txt"), S("note")});
    const Figures many = run(self, {S("lines"), path("many.txt"), S("note")});
    const Figures manyPlain = run(self, {S("lines"), path("many.txt"), S("plain")});
    for (const auto& [label, mine, peer] : {std::tuple{"few", &few, &fewPlain}, std::tuple{"many", &many, &manyPlain}}) {
        std::printf("\n%lld lines (%s) against QPlainTextEdit (CPU; its save is toPlainText written and "
                    "synced, it has no file format of its own):\n",
                    (long long)(std::string(label) == "few" ? fewLines : manyLines),
                    std::string(label) == "few" ? "about 53 bytes each" : "about 16 bytes each");
        row("open, whole layout", get(*mine, "open.whole"), get(*peer, "open.whole"), "QPlainTextEdit", 2.0);
        row("open, first paint", get(*mine, "open.first"), get(*peer, "open.first"), "QPlainTextEdit", 2.0);
        row("Ctrl+End and a key, with idle work", get(*mine, "endkey.whole"), get(*peer, "endkey.whole"),
            "QPlainTextEdit", 2.0, true);
        row("save", get(*mine, "save"), get(*peer, "save"), "QPlainTextEdit", 2.0);
    }
    std::printf("\nPaste of the %lld lines through the clipboard into an empty note (Ctrl+V), against opening "
                "the same file (CPU):\n",
                (long long)fewLines);
    row("paste, whole layout", get(paste, "paste.whole"), get(few, "open.whole"), "open, whole layout", 2.0);
    row("paste, first paint", get(paste, "paste.first"), get(few, "open.first"), "open, first paint", 2.0);
    std::printf("  (peak memory: paste %.0f MB)\n", get(paste, "peak"));

    std::printf("\nThe tall note: 9300 paragraphs in 100 pt, word wrap on, Ctrl+End right after opening, "
                "before the idle layout (CPU):\n");
    for (int width : {200, 438, 900}) {
        const Figures tall = run(self, {S("wide"), path("tall.rtf"), S("note"), QString::number(width)}, 300);
        limitRow("width " + std::to_string(int(get(tall, "width"))) + " px, Ctrl+End painted",
                 get(tall, "ctrlend.first"), 0.05);
        std::printf("  %-38s %9.2f ms  (open %.2f ms until the first paint)\n",
                    "  with the open's idle work after it", get(tall, "ctrlend.whole") * 1e3,
                    get(tall, "open.first") * 1e3);
    }
    return 0;
}
