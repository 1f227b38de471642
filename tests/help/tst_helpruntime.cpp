// The real help runtime, loaded from beside the program, handing the built TolHilfe.chm to the help
// program; what the program shows comes from its trace file.
#include "HelpRuntimeTest.h"
#include "HelpSetup.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "hh.h"
#include "hh_funcs.h"

#include <QAction>
#include <QDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <link.h>
#include <sys/types.h>

namespace {

const QString Good = QStringLiteral(TOLHILFE_CHM);

// Reads one encoded integer of a directory entry (7 bits a byte, high bit: more follow).
int encInt(const QByteArray& bytes, qsizetype& pos)
{
    int value = 0;
    unsigned char byte;
    do {
        byte = uchar(bytes.at(pos++));
        value = value << 7 | (byte & 0x7F);
    } while (byte & 0x80);
    return value;
}

bool processExists(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

bool chmReaderLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && QByteArray(info->dlpi_name).contains("libmspack"))
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

} // namespace

class TestHelpRuntime : public HelpRuntimeTest
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;

    // The topic shown for a request of file at context.
    QString Shown(const QString& file, quint32 context)
    {
        trace->Mark();
        requestHelp(file, context);
        const auto line = trace->waitFor(QStringLiteral("shown"), file);
        return line ? line->Topic() : QStringLiteral("(nothing shown)");
    }

    QList<HelpErrorBox> WaitForBoxes(int timeoutMs = 30000)
    {
        QList<HelpErrorBox> boxes;
        (void)QTest::qWaitFor([&] { return !(boxes = HelpErrorBox::takeAll()).isEmpty(); }, timeoutMs);
        return boxes;
    }

private slots:
    void initTestCase()
    {
        startTrace();
        // The test program lies beside the runtime and the help program, as the editor does.
        const THtmlHelpRuntime& runtime = htmlHelpRuntime();
        QVERIFY(runtime.Loaded);
        QVERIFY(runtime.Installed);
        QCOMPARE(runtime.MajorVersion, quint16(5));
        QVERIFY(QFileInfo::exists(QStringLiteral(HHCTRL_PATH)));
        QVERIFY(QFileInfo(QFileInfo(QStringLiteral(HHCTRL_PATH)).absolutePath() +
                          QStringLiteral("/tolvane-hilfe"))
                    .isExecutable());
    }
    void cleanup()
    {
        frame.reset();
        hhCloseAll();
        QCOMPARE(HelpErrorBox::takeAll().size(), 0);
    }

    void frameOpensTheMappedTopics()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(helpFilePath(), Good);

        trace->Mark();
        frame->Notes().first()->Hilfe1->trigger();
        auto shown = trace->waitFor(QStringLiteral("shown"), Good);
        QVERIFY(shown);
        QCOMPARE(shown->Topic(), QStringLiteral("Das Notizfenster und seine Befehle"));
        QCOMPARE(shown->fields.value(4), QStringLiteral("Tolvane Notizen - Hilfe"));
        const qint64 program = trace->programPid();
        QVERIFY(processExists(program));

        trace->Mark();
        frame->activateWindow();
        QTest::keyClick(frame.get(), Qt::Key_F1);
        shown = trace->waitFor(QStringLiteral("shown"), Good);
        QVERIFY(shown);
        QCOMPARE(shown->Topic(), QStringLiteral("Das Rahmenfenster"));
        // The same program and the same window serve the same file.
        QCOMPARE(trace->programPid(), program);
        QCOMPARE(shown->fields.value(3), QStringLiteral("1"));

        // The editor itself never reads help files.
        QVERIFY(!chmReaderLoaded());

        // Closing the note that asked leaves the help open; the end of the frame ends the program.
        trace->Mark();
        frame->Notes().first()->close();
        QTest::qWait(200);
        QVERIFY(!trace->newLine(QStringLiteral("ended")));
        frame.reset();
        QVERIFY(trace->waitFor(QStringLiteral("ended")));
        QTRY_VERIFY(!processExists(program));
    }

    void unknownContextShowsTheDefaultTopic()
    {
        QCOMPARE(Shown(Good, 4711), QStringLiteral("Willkommen bei Tolvane Notizen"));
    }

    void otherCommandsDoNothing()
    {
        trace->Mark();
        QVERIFY(!HtmlHelpA(nullptr, TOLHILFE_CHM, 0x0001, 0));
        QVERIFY(!HtmlHelpA(nullptr, nullptr, HH_HELP_CONTEXT, 2000));
        QVERIFY(!HtmlHelpA(nullptr, ">main", HH_HELP_CONTEXT, 2000));
        // The window type after '>' is not part of the file name.
        requestHelp(Good + QStringLiteral(">main"), 1070);
        const auto shown = trace->waitFor(QStringLiteral("shown"));
        QVERIFY(shown);
        QCOMPARE(shown->File(), Good);
        QCOMPARE(shown->Topic(), QStringLiteral("Das Rahmenfenster"));
        // Only that request reached the program.
        QStringList done;
        for (const auto& line : trace->newLines()) {
            if (line.Kind() == u"shown" || line.Kind() == u"failed")
                done << line.Kind();
        }
        QCOMPARE(done, QStringList{QStringLiteral("shown")});
    }

    // A folder name may hold ">": only a ">" after ".chm" starts a window name.
    void folderWithGreaterThan()
    {
        const QString folder = dir.filePath(QStringLiteral("Pro>gramm>main/Hilfe"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/TolHilfe.chm");
        QVERIFY(QFile::copy(Good, file));
        for (const QString& suffix : {QString(), QStringLiteral(">main")}) {
            trace->Mark();
            requestHelp(file + suffix, 1070);
            const auto shown = trace->waitFor(QStringLiteral("shown"), file);
            QVERIFY(shown);
            QCOMPARE(shown->Topic(), QStringLiteral("Das Rahmenfenster"));
        }
        // A missing file is named whole in the box.
        const QString missing = folder + QStringLiteral("/Fehlt.chm");
        requestHelp(missing + QStringLiteral(">main"), 1070);
        const QList<HelpErrorBox> boxes = WaitForBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, HelpErrorBox::textFor(missing));
    }

    void unreadableFileIsReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("no help file") << QByteArray("ITSF, but nothing after it");
    }
    void unreadableFileIsReported()
    {
        QFETCH(QByteArray, content);
        const QString file = dir.filePath(QStringLiteral("kaputt.chm"));
        QFile::remove(file);
        if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        trace->Mark();
        requestHelp(file, 2000);
        const QList<HelpErrorBox> boxes = WaitForBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, HelpErrorBox::textFor(file));
        QCOMPARE(boxes[0].Caption, QStringLiteral("HTML-Hilfe"));
        QCOMPARE(boxes[0].Icon, QMessageBox::Warning);
        QVERIFY(boxes[0].Modal);
        QCOMPARE(boxes[0].Buttons, 1);
        QVERIFY(trace->newLine(QStringLiteral("failed"), file));
        QVERIFY(!trace->newLine(QStringLiteral("shown")));
        // The program goes on serving.
        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
    }

    void damagedContextTable_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("cut inside the length field") << 1 << 0 << 2;
        QTest::newRow("cut before the first whole pair") << 1 << 0 << 8;
        QTest::newRow("read from other data") << 1 << 20 << 120;
        QTest::newRow("outside its section") << 1 << 127 << 127;
        QTest::newRow("in the wrong section") << 0 << 100 << 100;
        QTest::newRow("empty") << 1 << 0 << 0;
    }
    void damagedContextTable()
    {
        QFETCH(int, space);
        QFETCH(int, start);
        QFETCH(int, length);

        QFile built(Good);
        QVERIFY(built.open(QIODevice::ReadOnly));
        QByteArray bytes = built.readAll();
        // The directory entry of #IVB: name length, name, then section, start and length as encoded
        // integers, each a single byte in this file.
        const qsizetype name = bytes.indexOf(QByteArray("\x05/#IVB", 6));
        QVERIFY(name > 0);
        qsizetype pos = name + 6;
        const qsizetype entry = pos;
        encInt(bytes, pos), encInt(bytes, pos), encInt(bytes, pos);
        QCOMPARE(pos - entry, 3);
        bytes[entry] = char(space);
        bytes[entry + 1] = char(start);
        bytes[entry + 2] = char(length);

        const QString damaged = dir.filePath(QStringLiteral("%1.chm").arg(QTest::currentDataTag()));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();

        for (quint32 context : {2000u, 1070u})
            QCOMPARE(Shown(damaged, context), QStringLiteral("Willkommen bei Tolvane Notizen"));
    }

    // A program that stops answering is ended, its request reported; the next request starts a new one.
    void hungProgramIsReplaced()
    {
        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
        const qint64 hung = trace->programPid();
        QVERIFY(processExists(hung));
        ::kill(pid_t(hung), SIGSTOP);

        requestHelp(Good, 1070);
        // The request has returned without waiting for the program to give up.
        QCOMPARE(HelpErrorBox::takeAll().size(), 0);
        const QList<HelpErrorBox> boxes = WaitForBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, HelpErrorBox::textFor(Good));
        QTRY_VERIFY(!processExists(hung));

        QCOMPARE(Shown(Good, 1070), QStringLiteral("Das Rahmenfenster"));
        QVERIFY(trace->programPid() != hung);
    }

    // A program that dies on a request gets that request reported at once; one that dies while idle
    // is replaced without a word.
    void deadProgramIsReplaced()
    {
        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
        qint64 program = trace->programPid();
        ::kill(pid_t(program), SIGSTOP);
        requestHelp(Good, 1070);
        ::kill(pid_t(program), SIGKILL);
        const QList<HelpErrorBox> boxes = WaitForBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, HelpErrorBox::textFor(Good));
        QTRY_VERIFY(!processExists(program));

        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
        program = trace->programPid();
        ::kill(pid_t(program), SIGKILL);
        QTRY_VERIFY(!processExists(program));
        QCOMPARE(Shown(Good, 1070), QStringLiteral("Das Rahmenfenster"));
        QVERIFY(trace->programPid() != program);
        QCOMPARE(HelpErrorBox::takeAll().size(), 0);
    }

    void closeAllEndsTheProgram()
    {
        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
        const qint64 program = trace->programPid();
        trace->Mark();
        hhCloseAll();
        QVERIFY(trace->waitFor(QStringLiteral("ended")));
        QTRY_VERIFY(!processExists(program));
        // Closing with no program running does nothing.
        hhCloseAll();
        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
        QVERIFY(trace->programPid() != program);
    }

    // A runtime without its help program beside it: every request is reported, the caller goes on.
    void missingProgramIsReported()
    {
        const QString alone = dir.filePath(QStringLiteral("allein"));
        QVERIFY(QDir().mkpath(alone));
        QVERIFY(QFile::copy(QStringLiteral(HHCTRL_PATH), alone + QStringLiteral("/libhhctrl.so")));
        QVERIFY(probeHtmlHelpFrom(alone + QStringLiteral("/libhhctrl.so")).Installed);
        for (int request = 0; request < 2; ++request) {
            requestHelp(Good, 2000);
            const QList<HelpErrorBox> boxes = WaitForBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].Text, HelpErrorBox::textFor(Good));
        }
        QVERIFY(probeHtmlHelpFrom(QStringLiteral(HHCTRL_PATH)).Installed);
        QCOMPARE(Shown(Good, 2000), QStringLiteral("Das Notizfenster und seine Befehle"));
    }
};

QTEST_MAIN(TestHelpRuntime)
#include "tst_helpruntime.moc"
