// Preparing help with fake runtimes of several versions: the start-up messages, their order and text,
// and the warning at every request when the runtime is missing.
#include "FakeRuntime.h"
#include "HelpSetup.h"
#include "TApplication.h"
#include "Unit1.h"
#include "hh.h"
#include "hh_funcs.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The expected startup text is this prefix followed directly by the help file's path, for example
// program path /tmp/p giving "Hilfe-Datei konnte nicht gefunden
// werden\r/tmp/p/Hilfe/TolHilfe.chm".
const QString HelpFileMessage = QStringLiteral("Hilfe-Datei konnte nicht gefunden werden\r");
// Expected once at startup when the fake runtime is below 4.73, cannot be loaded or is missing, as
// the data rows below require.
const QString RuntimeMessage =
    QStringLiteral("Diese Anwendung erfordert die Installation der MS HTML Help 1.2 oder höher");
// The text of the warning that every help request raises while no usable runtime is loaded.
const QString NotInstalled = QStringLiteral("MS Html Help is not installed on this PC.");

// One recorded message box: Owned is true when the box had a parent widget, and Buttons holds the
// texts of all its buttons.
struct Box
{
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon;
    bool Owned;
    QStringList Buttons;
};

// Runs step while every message box it shows is recorded and confirmed.
QList<Box> Boxes(const std::function<void()>& step)
{
    // Filled from the timer's slot, which runs inside the box's own event loop while step is still
    // blocked in it.
    QList<Box> boxes;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only a visible QMessageBox that is the active modal widget is recorded; any other modal
        // widget is left alone.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        boxes.append({box->text(), box->windowTitle(), box->icon(), box->parentWidget() != nullptr, buttons});
        // Clicking OK ends the box's event loop, so step goes on and can show the next box, which
        // a later tick then records.
        box->button(QMessageBox::Ok)->click();
    });
    // The timer must run before step is called, because step does not return while a box is open;
    // polling every 5 ms catches each box soon after it appears.
    timer.start(5);
    step();
    // The timer is destroyed here, so no polling outlives the step.
    return boxes;
}

} // namespace

class TestHelpSetup : public QObject
{
    Q_OBJECT
    QTemporaryDir program;

    // Each row starts from a known folder: an empty Hilfe folder, with the built help file copied
    // in only when present is true.
    void placeHelpFile(bool present)
    {
        // removeRecursively also removes the temporary folder itself; mkpath on the Hilfe
        // subfolder creates both again.
        QDir(program.path()).removeRecursively();
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("Hilfe"))));
        if (present)
            QVERIFY(QFile::copy(QStringLiteral(TOLHILFE_CHM),
                                program.filePath(QStringLiteral("Hilfe/TolHilfe.chm"))));
    }

private slots:
    // Removes the hook after each test, so the next prepareHelp or THookHelpSystem starts with
    // none installed.
    void cleanup() { shutDownHelp(); }

    // Each row names a fake runtime, whether the help file is placed, and which of the two startup
    // messages must appear.
    void startupMessages_data()
    {
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<bool>("helpFile");
        QTest::addColumn<bool>("helpFileMessage");
        QTest::addColumn<bool>("runtimeMessage");

        QTest::newRow("version 5.0") << QByteArray("5.0") << true << false << false;
        QTest::newRow("version 4.73, the first good one") << QByteArray("4.73") << true << false << false;
        // 4.100 must pass because its minor 100 is compared as a number against 73; compared as
        // text, "100" would sort before "73".
        QTest::newRow("version 4.100: minor compared as a number")
            << QByteArray("4.100") << true << false << false;
        QTest::newRow("version 4.72") << QByteArray("4.72") << true << false << true;
        QTest::newRow("version 3.99: major below 4") << QByteArray("3.99") << true << false << true;
        QTest::newRow("runtime cannot be loaded") << QByteArray("broken") << true << false << true;
        QTest::newRow("runtime missing") << QByteArray("missing") << true << false << true;
        QTest::newRow("help file missing") << QByteArray("5.0") << false << true << false;
        // With both missing, the help-file message must come before the runtime message, since the
        // lists are compared in order.
        QTest::newRow("help file and runtime missing") << QByteArray("broken") << false << true << true;
    }
    void startupMessages()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(bool, helpFile);
        QFETCH(bool, helpFileMessage);
        QFETCH(bool, runtimeMessage);

        placeHelpFile(helpFile);
        // The runtime is probed and ProgrammPfad is set before prepareHelp runs, because
        // prepareHelp builds the help file's path from ProgrammPfad.
        probeHtmlHelpFrom(FakeRuntime::Path(runtime.constData()));
        ProgrammPfad = program.path();
        const QList<Box> boxes = Boxes([] { prepareHelp(nullptr); });

        QStringList expected;
        // The expected texts are built in the order the boxes must appear: help file first,
        // runtime second.
        if (helpFileMessage)
            expected << HelpFileMessage + program.path() + QStringLiteral("/Hilfe/TolHilfe.chm");
        if (runtimeMessage)
            expected << RuntimeMessage;
        QStringList texts;
        for (const Box& box : boxes) {
            texts << box.Text;
            QCOMPARE(box.Caption, QStringLiteral("Tolvane Notizen"));
            QCOMPARE(box.Icon, QMessageBox::NoIcon);
            QCOMPARE(box.Buttons.size(), 1);
        }
        // Comparing whole lists checks the count, the order and each text at once; no box at all
        // gives an empty list.
        QCOMPARE(texts, expected);
        // The hook is installed whatever was found.
        QVERIFY(HilfeSystem);
        // The path is set even when the file is missing or the runtime is unusable.
        QCOMPARE(HilfeSystem->HelpFile(), program.path() + QStringLiteral("/Hilfe/TolHilfe.chm"));
        QVERIFY(bool(Application->OnHelp));
    }

    // An empty ProgrammPfad still yields a rooted path, "/Hilfe/TolHilfe.chm"; no such file exists
    // there, so exactly one help-file box appears.
    void programAtTheRoot()
    {
        probeHtmlHelpFrom(FakeRuntime::Path("5.0"));
        ProgrammPfad = QString();
        const QList<Box> boxes = Boxes([] { prepareHelp(nullptr); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, HelpFileMessage + QStringLiteral("/Hilfe/TolHilfe.chm"));
        QCOMPARE(HilfeSystem->HelpFile(), QStringLiteral("/Hilfe/TolHilfe.chm"));
    }

    void notInstalledAtEveryRequest_data()
    {
        QTest::addColumn<QByteArray>("runtime");
        QTest::newRow("cannot be loaded") << QByteArray("broken");
        QTest::newRow("missing") << QByteArray("missing");
    }
    void notInstalledAtEveryRequest()
    {
        QFETCH(QByteArray, runtime);
        placeHelpFile(true);
        probeHtmlHelpFrom(FakeRuntime::Path(runtime.constData()));
        ProgrammPfad = program.path();
        // The startup boxes are confirmed and discarded; only the boxes raised by the requests
        // below are checked.
        Boxes([] { prepareHelp(nullptr); });

        // Two requests check that the warning comes back each time, not only at the first request.
        for (int request = 0; request < 2; ++request) {
            const QList<Box> boxes = Boxes([] { Application->HelpCommand(HELP_CONTEXT, 2000); });
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].Text, NotInstalled);
            QCOMPARE(boxes[0].Caption, QStringLiteral("Tolvane Notizen"));
            QCOMPARE(boxes[0].Icon, QMessageBox::Warning);
            // The warning has no parent widget.
            QVERIFY(!boxes[0].Owned);
            QCOMPARE(boxes[0].Buttons.size(), 1);
        }
        // Closing needs a loaded runtime: nothing to do, nothing shown.
        QCOMPARE(Boxes([] { shutDownHelp(); }).size(), 0);
        QVERIFY(!Application->OnHelp);
    }

    // HELP_QUIT and HELP_INDEX are given as plain numbers; the opens column says whether the fake
    // runtime must record an opening call.
    void hookCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<qintptr>("data");
        QTest::addColumn<bool>("opens");
        QTest::newRow("HELP_CONTEXT") << HELP_CONTEXT << qintptr(2000) << true;
        QTest::newRow("HELP_CONTEXTPOPUP") << HELP_CONTEXTPOPUP << qintptr(1070) << true;
        // The data packs x into the low 16 bits and y into the high 16 bits, so 0x00200010 gives
        // the point (0x10, 0x20) checked below.
        QTest::newRow("HELP_SETPOPUP_POS") << HELP_SETPOPUP_POS << qintptr(0x00200010) << false;
        QTest::newRow("HELP_QUIT") << 2 << qintptr(0) << false;
        QTest::newRow("HELP_INDEX") << 3 << qintptr(0) << false;
    }
    void hookCommands()
    {
        QFETCH(int, command);
        QFETCH(qintptr, data);
        QFETCH(bool, opens);
        probeHtmlHelpFrom(FakeRuntime::Path("5.0"));
        // Clears the calls recorded by the 5.0 fake runtime, so the list below holds only this
        // row's calls.
        FakeRuntime::Reset("5.0");
        const QString file = program.filePath(QStringLiteral("Hilfe/TolHilfe.chm"));
        {
            // Cleared before the hook is built, so the handler restored when the hook is freed is
            // none, as checked at the end.
            Application->OnHelp = nullptr;
            THookHelpSystem hook(file, QString(), 0);
            // Every command counts as handled.
            QVERIFY(Application->HelpCommand(command, data));
            QList<FakeRuntime::Call> expected;
            if (opens)
                expected << FakeRuntime::Call{false, file, 15, std::uintptr_t(data)};
            QCOMPARE(FakeRuntime::Calls("5.0"), expected);
            if (command == HELP_SETPOPUP_POS)
                QCOMPARE(hook.PopupPos(), QPoint(0x10, 0x20));
        }
        // Freed: the help windows are closed and the previous handler (none) is back.
        QCOMPARE(FakeRuntime::Calls("5.0").last(), (FakeRuntime::Call{false, QString(), 18, 0}));
        // The hook's destructor has put back the empty handler.
        QVERIFY(!Application->OnHelp);
    }

    // The runtime comes from the program's folder or the system's library folders, by full path: not
    // from the current folder, whatever LD_LIBRARY_PATH says.
    void runtimeIsLoadedByFullPathOnly_data()
    {
        // The probe program prints three fields; a runtime beside it yields "1 1 4.100", and any
        // row that finds no runtime yields "0 0 0.0".
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<QString>("found");
        QTest::newRow("beside the program") << true << QStringLiteral(":") << QStringLiteral("1 1 4.100");
        QTest::newRow("empty element in LD_LIBRARY_PATH")
            << false << QStringLiteral(":") << QStringLiteral("0 0 0.0");
        QTest::newRow("empty LD_LIBRARY_PATH") << false << QString() << QStringLiteral("0 0 0.0");
        QTest::newRow("empty element at the end")
            << false << QStringLiteral("/nirgends:") << QStringLiteral("0 0 0.0");
        QTest::newRow("current folder named") << false << QStringLiteral(".") << QStringLiteral("0 0 0.0");
        QTest::newRow("a folder with a runtime named")
            << false << FakeRuntime::Path("5.0").section(u'/', 0, -2) << QStringLiteral("0 0 0.0");
    }
    void runtimeIsLoadedByFullPathOnly()
    {
        QFETCH(bool, beside);
        QFETCH(QString, libraryPath);
        QFETCH(QString, found);
        // A runtime in the system's folders would be found legitimately and break the rows that
        // expect nothing, so the test is skipped then.
        for (const QString& folder : systemLibraryFolders()) {
            if (QFileInfo::exists(folder + QStringLiteral("/libhhctrl.so")))
                QSKIP("a help runtime is installed in the system's library folders");
        }
        QTemporaryDir work;
        const QString programDir = work.filePath(QStringLiteral("programm"));
        const QString currentDir = work.filePath(QStringLiteral("aktuell"));
        QVERIFY(QDir().mkpath(programDir) && QDir().mkpath(currentDir));
        const QString probe = programDir + QStringLiteral("/probe_runtime");
        QVERIFY(QFile::copy(QStringLiteral(PROBE_RUNTIME), probe));
        // A 4.72 runtime placed in the current folder as bait; if it were loaded, its version
        // would show in the output.
        QVERIFY(QFile::copy(FakeRuntime::Path("4.72"), currentDir + QStringLiteral("/libhhctrl.so")));
        if (beside)
            QVERIFY(QFile::copy(FakeRuntime::Path("4.100"), programDir + QStringLiteral("/libhhctrl.so")));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An empty element in LD_LIBRARY_PATH stands for the current folder to the dynamic loader,
        // which is why several rows use one.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
        process.setProcessEnvironment(environment);
        // The probe starts in the folder holding the bait.
        process.setWorkingDirectory(currentDir);
        process.start(probe, {});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(process.readAllStandardOutput()).trimmed(), found);
    }

    void previousHandlerComesBack()
    {
        probeHtmlHelpFrom(FakeRuntime::Path("5.0"));
        int before = 0;
        // The handler counts its calls and reports the request as not handled.
        Application->OnHelp = [&before](int, std::intptr_t) { return ++before, false; };
        {
            THookHelpSystem hook(QStringLiteral("/x/Hilfe/TolHilfe.chm"), QString(), 0);
            Application->HelpContext(2000);
            // While the hook lives, requests go to it, and the previous handler is not called.
            QCOMPARE(before, 0);
        }
        QVERIFY(!Application->HelpContext(2000));
        // Once the hook is freed, the earlier handler is back: it receives the request, so
        // HelpContext returns its false.
        QCOMPARE(before, 1);
        // Cleared so no later test calls a handler that refers to this test's local variable.
        Application->OnHelp = nullptr;
    }
};

QTEST_MAIN(TestHelpSetup)
#include "tst_helpsetup.moc"
