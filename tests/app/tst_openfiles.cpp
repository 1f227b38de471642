// Opening notes from outside the menus: files named at start, handed over by a later start, dropped on
// a window; and the usual file keys in notes and the frame.

#include "GermanTranslation.h"
#include "ModalDriver.h"
#include "NoteFile.h"
#include "SingleInstance.h"
#include "Startup.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QFileDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ModalDriver;

namespace {
// QVERIFY returns from this helper only: a failed open fails the test, and the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Gives an empty array for a file that cannot be opened, so content checks fail rather than stop.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Drags data over widget and drops it there, as a drag from another program would.
bool drop(QWidget* widget, QMimeData* data)
{
    // All three events are sent straight to widget at its centre, offering copy and move, with no
    // platform drag machinery involved.
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // A widget that refuses the enter event would get no drop, so the drop counts as refused.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &dropped);
    // The result is whether the widget accepted the drop itself.
    return dropped.isAccepted();
}
} // namespace

// The test object lives for the whole run; a.rtf and b.txt are written once in initTestCase and
// read by several tests, while frame is rebuilt for each test.
class TestOpenFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Lists the captions in creation order, which stays fixed while Notes() reorders with each
    // activation.
    QStringList captions() const
    {
        QStringList list;
        for (QMdiSubWindow* w : frame->MdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* note = qobject_cast<TForm2*>(w->widget()))
                list << note->Caption();
        return list;
    }
    // With two notes of the same caption, the one earlier in Notes(), the more recently active, is
    // returned; nullptr when none matches.
    TForm2* note(const QString& caption) const
    {
        for (TForm2* n : frame->Notes())
            if (n->Caption() == caption)
                return n;
        return nullptr;
    }
    // Pending events run first, so opens queued by a drop or a handed-over file list take place,
    // then the closed notes' deferred deletes.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        loadGermanTranslation(*qApp);
        // The RTF holds a font table and a bold group; its text reads "Erste fett", and \par ends
        // that paragraph, giving "Erste fett\n".
        writeFile(path(QStringLiteral("a.rtf")),
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Erste {\\b fett}\\par}");
        writeFile(path(QStringLiteral("b.txt")), "Zweite\nZeile");
    }
    void init()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }
    void cleanup() { frame.reset(); }

    void filesOpenInOrderAndReplaceTheEmptyNote()
    {
        // A missing file gets the open command's error and keeps its note, bound to the name.
        const QString missing = path(QStringLiteral("fehlt.txt"));
        QString text;
        answerMessageBox(QStringLiteral("OK"), &text);
        // The one error box is answered OK and its text captured; the untouched empty first note
        // is replaced, so only the three files' notes remain.
        frame->OpenFiles({path(QStringLiteral("a.rtf")), missing, path(QStringLiteral("b.txt"))});
        settle();
        QCOMPARE(text, QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene "
                                      "Datei nicht finden.")
                           .arg(missing));
        QCOMPARE(captions(), QStringList({"a.rtf", "fehlt.txt", "b.txt"}));
        QCOMPARE(note("a.rtf")->RichEdit1->toPlainText(), QStringLiteral("Erste fett\n"));
        QCOMPARE(note("b.txt")->RichEdit1->toPlainText(), QStringLiteral("Zweite\nZeile"));
        QCOMPARE(note("fehlt.txt")->DateiName, missing);
        for (TForm2* n : frame->Notes())
            QVERIFY(!n->RichEdit1->Modified());
        // The last one opened is the active note.
        QCOMPARE(frame->MdiArea->activeSubWindow()->widget(), note("b.txt"));
        // Opened together, they are cascaded: a title band apart, each caption in sight, all inside the
        // area.
        const int band = note("a.rtf")->contentsMargins().top();
        // The band is the note's top contents margin, the height of its title band, so cascaded
        // note i sits at (band*i, band*i): with 20, the notes start at 0, 20 and 40.
        QVERIFY(band > 0);
        const QRect area = frame->MdiArea->viewport()->rect();
        const QStringList names{"a.rtf", "fehlt.txt", "b.txt"};
        for (int i = 0; i < names.size(); ++i) {
            const QRect r = note(names[i])->Host()->geometry();
            QCOMPARE(r.topLeft(), QPoint(band * i, band * i));
            QVERIFY2(area.contains(r), qPrintable(names[i]));
        }

        // Later files never close a note.
        frame->Neu1Click();
        frame->OpenFiles({path(QStringLiteral("b.txt"))});
        settle();
        QCOMPARE(captions(), QStringList({"a.rtf", "fehlt.txt", "b.txt", "Ohne Namen", "b.txt"}));
    }

    // A first note with typed text is not replaced by opened files.
    void touchedFirstNoteStays()
    {
        TForm2* first = frame->Notes().first();
        QTest::keyClicks(first->RichEdit1, QStringLiteral("x"));
        frame->OpenFiles({path(QStringLiteral("b.txt"))});
        settle();
        QCOMPARE(captions(), QStringList({"Ohne Namen", "b.txt"}));
    }

    // Each argument is read against a base folder: relative names and ".." resolve in it, file
    // addresses are decoded (%20 becomes a space) with or without localhost, while "file:x" and
    // "-" stay plain file names; a name with a byte that is not UTF-8 must survive through
    // localFileName.
    void commandLineFiles_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("file");
        QTest::newRow("relative") << "notiz.txt"
                                  << "/home/anna/notiz.txt";
        QTest::newRow("up a folder") << "../b/c.rtf"
                                     << "/home/b/c.rtf";
        QTest::newRow("absolute") << "/tmp/x.rtf"
                                  << "/tmp/x.rtf";
        QTest::newRow("file address") << "file:///tmp/mit%20Leerzeichen.txt"
                                      << "/tmp/mit Leerzeichen.txt";
        QTest::newRow("name with colon") << "file:x"
                                         << "/home/anna/file:x";
        QTest::newRow("dash") << "-"
                              << "/home/anna/-";
        QTest::newRow("file address on localhost") << "file://localhost/tmp/x.rtf"
                                                   << "/tmp/x.rtf";
        QTest::newRow("name that is not UTF-8")
            << localFileName("alt\xE4.rtf") << localFileName("/home/anna/alt\xE4.rtf");
    }
    void commandLineFiles()
    {
        QFETCH(QString, argument);
        QFETCH(QString, file);
        QCOMPARE(CommandLineFiles({argument}, QStringLiteral("/home/anna")), QStringList({file}));
    }

    // Files dropped on a note's text open as notes while the text stays "x"; the drop data also
    // carries text, which must not be inserted.
    void droppedFilesOpenAndTextDragsStayText()
    {
        // Files dropped on a note's text: opened, the note's text untouched (a touched first note stays).
        TForm2* first = frame->Notes().first();
        QTest::keyClicks(first->RichEdit1, QStringLiteral("x"));
        auto files = std::make_unique<QMimeData>();
        files->setUrls({QUrl::fromLocalFile(path(QStringLiteral("a.rtf"))),
                        QUrl::fromLocalFile(path(QStringLiteral("b.txt")))});
        files->setText(QStringLiteral("file:///wird/nicht/eingefügt"));
        QVERIFY(drop(first->RichEdit1->viewport(), files.get()));
        // The drop may open its files later, so the count is awaited.
        QTRY_COMPARE(captions().size(), 3);
        settle();
        QCOMPARE(first->RichEdit1->toPlainText(), QStringLiteral("x"));
        QCOMPARE(captions(), QStringList({"Ohne Namen", "a.rtf", "b.txt"}));

        // On the frame's empty area.
        auto one = std::make_unique<QMimeData>();
        one->setUrls({QUrl::fromLocalFile(path(QStringLiteral("b.txt")))});
        QVERIFY(drop(frame->MdiArea->viewport(), one.get()));
        QTRY_COMPARE(captions().size(), 4);

        // Text, and a web address, go into the note as text.
        TForm2* target = note("a.rtf");
        auto text = std::make_unique<QMimeData>();
        text->setText(QStringLiteral("Hallo"));
        QVERIFY(drop(target->RichEdit1->viewport(), text.get()));
        QVERIFY(target->RichEdit1->toPlainText().contains(QStringLiteral("Hallo")));
        QVERIFY(target->RichEdit1->Modified());
        auto web = std::make_unique<QMimeData>();
        web->setUrls({QUrl(QStringLiteral("https://example.org/"))});
        web->setText(QStringLiteral("https://example.org/"));
        QVERIFY(drop(target->RichEdit1->viewport(), web.get()));
        QVERIFY(target->RichEdit1->toPlainText().contains(QStringLiteral("https://example.org/")));
        settle();
        QCOMPARE(captions().size(), 4);
    }

    // File keys act while the menus show no shortcut texts for them.
    void fileKeysWorkWithoutShortcutTexts()
    {
        TForm2* first = frame->Notes().first();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        first->RichEdit1->setFocus();
        QCOMPARE(QApplication::focusWidget(), first->RichEdit1);

        // Ctrl+S in a bound, modified note writes its file.
        const QString saved = path(QStringLiteral("gespeichert.rtf"));
        writeFile(saved, "alt");
        frame->OpenFiles({saved});
        settle();
        TForm2* bound = note("gespeichert.rtf");
        bound->RichEdit1->setFocus();
        // The cursor is at the start after opening, so "neu" lands before "alt"; the saved RTF
        // then contains "neu".
        QTest::keyClicks(bound->RichEdit1, QStringLiteral("neu"));
        QTest::keyClick(bound->RichEdit1, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!bound->RichEdit1->Modified());
        QVERIFY(readFile(saved).startsWith("{\\rtf"));
        QVERIFY(readFile(saved).contains("neu"));

        // Ctrl+N: a new note. Ctrl+O: the open dialog.
        const qsizetype before = captions().size();
        QTest::keyClick(bound->RichEdit1, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(captions().size(), before + 1);
        bool asked = false;
        whenModal([&](QWidget* modal) {
            asked = qobject_cast<QFileDialog*>(modal) != nullptr;
            static_cast<QDialog*>(modal)->reject();
        });
        // The file dialog is rejected, so the note count stays one above before.
        QTest::keyClick(frame->Notes().first()->RichEdit1, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(asked);
        QCOMPARE(captions().size(), before + 1);

        // The menus show no shortcut texts for them.
        for (QAction* item :
             {bound->Speichern1, bound->Oeffnen1, bound->Neu2, bound->Drucken1, frame->Neu1, frame->Oeffnen1})
            QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->objectName()));

        // With no note left, the frame takes Ctrl+N itself.
        for (TForm2* n : frame->Notes()) {
            n->RichEdit1->SetModified(false);
            n->Host()->close();
        }
        settle();
        QCOMPARE(captions().size(), 0);
        // (After the dialog the offscreen platform leaves it the active window; the frame takes it back.)
        QApplication::setActiveWindow(frame.get());
        frame->setFocus();
        QCOMPARE(QApplication::focusWidget(), frame.get());
        QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
        // With no note left, the frame itself turns Ctrl+N into a new empty note.
        QCOMPARE(captions(), QStringList({"Ohne Namen"}));

        // The frame's Ctrl+S saves the active note.
        frame->OpenFiles({saved});
        settle();
        TForm2* again = note("gespeichert.rtf");
        QTest::keyClicks(again->RichEdit1, QStringLiteral("z"));
        frame->setFocus();
        QCOMPARE(QApplication::focusWidget(), frame.get());
        QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!again->RichEdit1->Modified());
        // The reopened file shows "neu" first with the cursor at the start, so typing "z" makes
        // "zneu" in the file the frame's Ctrl+S writes.
        QVERIFY(readFile(saved).contains("zneu"));
    }

    // HandOver runs on another thread through std::async, since the receiving server needs this
    // thread's event loop, which QTRY_VERIFY keeps running while the future is polled.
    void laterStartHandsOverItsFiles()
    {
        const QString server = path(QStringLiteral("instanz"));
        TSingleInstance running(server);
        QVERIFY(running.Listen());
        QSignalSpy received(&running, &TSingleInstance::FilesReceived);
        const QStringList files = {path(QStringLiteral("a.rtf")), QStringLiteral("/tmp/ä ö.txt")};
        auto later = std::async(std::launch::async, [&] { return TSingleInstance(server).HandOver(files); });
        QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(later.get());
        QTRY_COMPARE(received.size(), 1);
        // The signal carries the list unchanged, a path with umlauts and a space included.
        QCOMPARE(received.first().first().toStringList(), files);

        // Without files: the same, an empty list.
        auto empty = std::async(std::launch::async, [&] { return TSingleInstance(server).HandOver({}); });
        QTRY_VERIFY(empty.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(empty.get());
        QTRY_COMPARE(received.size(), 2);
        QVERIFY(received.last().first().toStringList().isEmpty());
    }

    // With no server, and with a server that takes the connection and never answers, HandOver
    // returns false; both calls get 500 as their second argument.
    void laterStartRunsAloneWhenNoFrameAnswers()
    {
        // Nobody there.
        QVERIFY(!TSingleInstance(path(QStringLiteral("niemand"))).HandOver({QStringLiteral("/tmp/x")}, 500));

        // A frame that takes the connection and never answers.
        const QString hung = path(QStringLiteral("haengt"));
        QLocalServer silent;
        QVERIFY(silent.listen(hung));
        auto later = std::async(std::launch::async, [&] {
            return TSingleInstance(hung).HandOver({QStringLiteral("/tmp/x")}, 500);
        });
        QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(!later.get());

        // A socket left behind by a frame that ended without removing it is taken over.
        const QString stale = path(QStringLiteral("verwaist"));
        // A raw bind creates the socket file, and closing the descriptor leaves it behind without
        // a listener, as a frame that ended abruptly would.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(stale).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        TSingleInstance next(stale);
        // Listen must succeed on that leftover path, and a later start must reach the new server
        // through it.
        QVERIFY(next.Listen());
        QSignalSpy received(&next, &TSingleInstance::FilesReceived);
        auto after = std::async(std::launch::async,
                                [&] { return TSingleInstance(stale).HandOver({QStringLiteral("/tmp/y")}); });
        QTRY_VERIFY(after.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(after.get());
        QTRY_COMPARE(received.size(), 1);
    }

    // Files are taken out of the command line before Qt sees it: everything after "--" and every
    // argument that names an existing file, so that no file name is read as one of Qt's options.
    void commandLineSplit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("qt");
        QTest::addColumn<int>("action");
        const int run = TCommandLine::Run;
        QTest::newRow("files named like Qt options")
            << QStringList{"-stylesheet", "evil.qss"} << QStringList{"-stylesheet", "evil.qss"}
            << QStringList{} << run;
        QTest::newRow("everything after --")
            << QStringList{"--", "-platformpluginpath", "/tmp", "--help"}
            << QStringList{"-platformpluginpath", "/tmp", "--help"} << QStringList{} << run;
        QTest::newRow("Qt's options with their values")
            << QStringList{"-style", "Fusion", "a.txt", "-reverse"} << QStringList{"a.txt"}
            << QStringList{"-style", "Fusion", "-reverse"} << run;
        QTest::newRow("an option's value that names a file is a file")
            << QStringList{"-style", "evil.qss"} << QStringList{"evil.qss"} << QStringList{"-style"} << run;
        QTest::newRow("missing files and a dash")
            << QStringList{"neu.txt", "-"} << QStringList{"neu.txt", "-"} << QStringList{} << run;
        QTest::newRow("help") << QStringList{"a.txt", "--help"} << QStringList{"a.txt"} << QStringList{}
                              << int(TCommandLine::Help);
        QTest::newRow("version") << QStringList{"-v"} << QStringList{} << QStringList{}
                                 << int(TCommandLine::Version);
    }
    void commandLineSplit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(QStringList, qt);
        QFETCH(int, action);
        // The working folder is switched so the relative arguments name the files made here, and
        // switched back before any check so a failing comparison leaves it as before.
        QTemporaryDir folder;
        writeFile(folder.filePath(QStringLiteral("-stylesheet")), "");
        writeFile(folder.filePath(QStringLiteral("evil.qss")), "QWidget { background: red }");
        writeFile(folder.filePath(QStringLiteral("a.txt")), "");
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path());
        // The argument vector starts with a program name, as main receives it, and holds the
        // arguments as UTF-8 bytes.
        std::vector<QByteArray> bytes{"tolvane-notizen"};
        for (const QString& a : arguments)
            bytes.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        const TCommandLine line = splitCommandLine(int(argv.size()), argv.data());
        QDir::setCurrent(before);
        QStringList qtGot;
        // The first Qt argument is the program name, so comparing starts at index 1.
        for (size_t i = 1; i < line.QtArguments.size(); ++i)
            qtGot << QString::fromUtf8(line.QtArguments[i]);
        QCOMPARE(int(line.Action), action);
        QCOMPARE(line.Files, files);
        QCOMPARE(qtGot, qt);
    }

    // A file that failed to load is never written over by Ctrl+S: the save goes through the dialog.
    // A missing file is still created by the save.
    void failedLoadDoesNotSaveOverTheFile()
    {
        const QString big = path(QStringLiteral("riesig.txt"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // qint64(3) << 30 is 3221225472 bytes; resizing makes a sparse file that uses no disk
            // space yet is too big to load.
            QVERIFY(f.resize(qint64(3) << 30)); // sparse: above the size any note may have
        }
        QString text;
        answerMessageBox(QStringLiteral("OK"), &text);
        frame->OpenFiles({big});
        settle();
        // The load fails with the out-of-memory message, yet the note is created under the file's
        // name.
        QCOMPARE(text, QStringLiteral("Datei %1 kann nicht geöffnet werden. Die Datei ist zu groß für den freien "
                                      "Arbeitsspeicher.")
                           .arg(big));
        TForm2* failed = note(QStringLiteral("riesig.txt"));
        QVERIFY(failed);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QString offered;
        // Ctrl+S on the failed note opens the save dialog filled with "riesig.txt", which is
        // cancelled, so the file keeps its full size.
        answerFileDialog(QString(), &offered); // the user cancels the save dialog
        failed->RichEdit1->setFocus();
        QTest::keyClick(failed->RichEdit1, Qt::Key_S, Qt::ControlModifier);
        settle();
        QCOMPARE(offered, QStringLiteral("riesig.txt"));
        QCOMPARE(QFileInfo(big).size(), qint64(3) << 30);
        QFile::remove(big);

        // A missing file, by contrast, is saved by Ctrl+S directly and created with RTF content.
        const QString missing = path(QStringLiteral("kommt.txt"));
        answerMessageBox(QStringLiteral("OK"));
        frame->OpenFiles({missing});
        settle();
        TForm2* created = note(QStringLiteral("kommt.txt"));
        QVERIFY(created);
        QTest::keyClicks(created->RichEdit1, QStringLiteral("neu"));
        QTest::keyClick(created->RichEdit1, Qt::Key_S, Qt::ControlModifier);
        settle();
        QVERIFY(readFile(missing).startsWith("{\\rtf"));
    }

    // The socket lies in a folder of the user's own; one that someone else made is not used.
    void serverFolderIsPrivate()
    {
        // The scope guard puts the environment back even when a check fails.
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR"), oldRuntime = qgetenv("XDG_RUNTIME_DIR"),
                         oldCache = qgetenv("XDG_CACHE_HOME");
        auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", oldTemp);
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
            qputenv("XDG_CACHE_HOME", oldCache);
        });
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(temp.filePath(QStringLiteral("cache"))));
        // A runtime folder open to others is not ours to use.
        QDir().mkpath(temp.filePath(QStringLiteral("run")));
        ::chmod(QFile::encodeName(temp.filePath(QStringLiteral("run"))).constData(), 0755);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.filePath(QStringLiteral("run"))));

        const QString own = temp.filePath(QStringLiteral("tolvane-notizen-%1").arg(::getuid()));
        QCOMPARE(TSingleInstance::ServerPath(QStringLiteral("s")), own + QStringLiteral("/s"));
        // 0x0077 masks the group and other bits of QFileDevice::Permissions, so an empty result
        // means only the owner has rights.
        QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFileDevice::Permissions()); // 0700
        QCOMPARE(int(QFileInfo(own).ownerId()), int(::getuid()));

        // Someone else took the name first: the cache folder of our home instead.
        QDir(own).removeRecursively();
        // Only root can hand the folder to another owner, so that case is tested only as root;
        // then the cache folder is used instead.
        if (::getuid() == 0) {
            QVERIFY(QDir().mkdir(own));
            QCOMPARE(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
            QCOMPARE(TSingleInstance::ServerPath(QStringLiteral("s")),
                     temp.filePath(QStringLiteral("cache/tolvane-notizen/s")));
        }
        // A symbolic link in its place is no folder of ours either.
        QDir(own).removeRecursively();
        // A symbolic link in place of the folder is also refused, and the cache folder is used.
        QVERIFY(QFile::link(temp.path(), own));
        QCOMPARE(TSingleInstance::ServerPath(QStringLiteral("s")),
                 temp.filePath(QStringLiteral("cache/tolvane-notizen/s")));
    }

    // The server name ignores the screen part of DISPLAY, so ":7.1" and ":7" give the same name;
    // it contains the user id and differs for ":8".
    void serverNamePerUserAndDisplay()
    {
        qputenv("DISPLAY", ":7.1");
        const QString seven = TSingleInstance::ServerName();
        qputenv("DISPLAY", ":7");
        QCOMPARE(TSingleInstance::ServerName(), seven);
        QVERIFY(seven.contains(QString::number(::getuid())));
        qputenv("DISPLAY", ":8");
        QVERIFY(TSingleInstance::ServerName() != seven);
        qunsetenv("DISPLAY");
    }
};

QTEST_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
