// Reading and writing note files: the German errors, and that a failed save never damages a file.

#include "ModalDriver.h"
#include "NoteFile.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "Unit2.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Returns the whole file, or the marker "<missing>" when it cannot be opened. This lets the save
// tests tell a file that is gone from an empty one with a single comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Creates or truncates the file. A failed open is recorded through QVERIFY, which returns only
// from this helper, so the caller goes on and its later comparisons show the damage.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// The names in a folder, as bytes.
QList<QByteArray> entriesOf(const QByteArray& folder)
{
    // Lists the folder through opendir and readdir, so each name comes back as its exact bytes;
    // names that are not UTF-8 can then be compared byte for byte.
    QList<QByteArray> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Only "." and ".." are dropped; hidden names such as leftover temporary files are
            // kept.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << entry->d_name;
        }
        ::closedir(dir);
    }
    return names;
}
// Runs the action and turns a thrown EError into its message text. When nothing is thrown it
// returns "<no error>", so success and failure are both checked with one QCOMPARE. Exceptions of
// any other type are not caught here and reach the test framework.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
} // namespace

// All slots share one QTemporaryDir for the object's lifetime, so each test uses its own file
// names in it. Tests that count a folder's entries make a fresh QTemporaryDir instead, so no other
// test's files are counted.
class TestNoteFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // The name may contain a subfolder such as "ro/notiz.txt"; the subfolder is not created here.
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // The rows pin down when ErrorBoxText adds a full stop. Text ending in a letter, umlaut or
    // digit gets one. An existing full stop or a closing bracket stays as it is, and empty text
    // stays empty. A question mark still gets a full stop after it.
    void errorBoxAppendsFullStopAfterLetters_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << "Zugriff verweigert"
                                                 << "Zugriff verweigert.";
        QTest::newRow("full stop stays single") << "Fertig."
                                                << "Fertig.";
        QTest::newRow("question mark comes after the full stop") << "Wirklich?"
                                                                 << "Wirklich?.";
        QTest::newRow("digit gets a full stop") << "Fehler 5"
                                                << "Fehler 5.";
        QTest::newRow("closing bracket kept") << "(leer)"
                                              << "(leer)";
        QTest::newRow("umlaut gets a full stop") << "Größe ä"
                                                 << "Größe ä.";
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void errorBoxAppendsFullStopAfterLetters()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorBoxText(message), shown);
    }

    // A failed read must leave the editor's current text in place. Opening a folder instead of a
    // file gives the access error, not "not found".
    void missingFileGivesOpenErrorAndKeepsContent()
    {
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("bisher"));
        const QString missing = path(QStringLiteral("fehlt.txt"));
        // The open error is the German sentence, then the system's reason, with no closing full
        // stop. Here the path is unquoted, unlike in the save errors below.
        QCOMPARE(errorOf([&] { readNoteFile(missing, edit); }),
                 QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene Datei "
                                "nicht finden")
                     .arg(missing));
        QCOMPARE(edit.toPlainText(), QStringLiteral("bisher"));
        // dir.path() is the shared folder itself, so this reads a directory.
        QCOMPARE(errorOf([&] { readNoteFile(dir.path(), edit); }),
                 QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(dir.path()));
    }

    // Nothing that could block or fill the memory is read: each gets its error at once.
    void unreadableFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // Each special file in these rows expects this access error, so readNoteFile must refuse
        // them by their type before reading.
        const QString denied = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert");
        const QString fifo = path(QStringLiteral("fifo"));
        // Without a writer, opening this FIFO for reading would block, so a refusal is the only
        // answer that returns at once.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("FIFO without a writer") << fifo << denied.arg(fifo);

        const QString socketPath = path(QStringLiteral("socket"));
        // Binding creates the socket's node in the folder. The node stays there after the
        // descriptor is closed, with nothing listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The encoded path is copied into sun_path, bounded by that field's size.
        qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
        QTest::newRow("socket") << socketPath << denied.arg(socketPath);

        // /dev/zero never reaches end of file, so reading it whole could not finish.
        QTest::newRow("endless device")
            << QStringLiteral("/dev/zero") << denied.arg(QStringLiteral("/dev/zero"));

        // Sparse: it takes no room on the disk, but would take 4 GiB of memory.
        const QString huge = path(QStringLiteral("riesig.txt"));
        writeFile(huge, QByteArray());
        // truncate grows the empty file to 4 << 30 = 4,294,967,296 bytes without writing any data.
        QVERIFY(::truncate(QFile::encodeName(huge).constData(), qint64(4) << 30) == 0);
        // This row expects the memory error rather than the access error. The size check is
        // therefore separate from the type check.
        QTest::newRow("too large") << huge
                                   << QStringLiteral("Datei %1 kann nicht geöffnet werden. Die Datei ist zu groß "
                                                     "für den freien Arbeitsspeicher")
                                          .arg(huge);
    }
    // Each row must give its exact error and leave "bisher" in the editor.
    void unreadableFilesAreRefusedAtOnce()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("bisher"));
        QCOMPARE(errorOf([&] { readNoteFile(file, edit); }), error);
        QCOMPARE(edit.toPlainText(), QStringLiteral("bisher"));
    }

    // A note far taller than Qt's own layout could place opens; one of very many short paragraphs
    // that would not fit into memory is refused before it is shown.
    void tallNoteOpens()
    {
        const QString file = path(QStringLiteral("hoch.rtf"));
        // "\fs2000" sets the font size in half-points, making each line very tall. Each "\par "
        // ends a paragraph.
        writeFile(file, "{\\rtf1\\fs2000 " + QByteArray("x\\par ").repeated(25'000) + "}");
        TRichEdit edit;
        readNoteFile(file, edit);
        // 25,000 "\par" give 25,000 ended paragraphs plus the empty last one: 25,001 blocks.
        QCOMPARE(edit.document()->blockCount(), 25'001);
    }

    void tooManyParagraphsForMemory()
    {
        const QString file = path(QStringLiteral("zeilen.txt"));
        // 64 << 20 = 67,108,864 newline bytes, each starting a new paragraph.
        writeFile(file, QByteArray(64 << 20, '\n'));
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_AS, &old), 0);
        // Room for the bytes eight times over, but not for 64 million paragraphs.
        rlimit low = old;
        // RLIMIT_AS caps the whole process's address space at 2 << 30 bytes (2 GiB). Allocations
        // beyond that fail instead of growing.
        low.rlim_cur = rlim_t(2) << 30;
        QCOMPARE(::setrlimit(RLIMIT_AS, &low), 0);
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("bisher"));
        const QString error = errorOf([&] { readNoteFile(file, edit); });
        // The old limit is restored before any comparison. A failing QCOMPARE returns from the
        // test, which would otherwise leave every later test under 2 GiB.
        QCOMPARE(::setrlimit(RLIMIT_AS, &old), 0);
        QCOMPARE(error, QStringLiteral("Datei %1 kann nicht geöffnet werden. Die Datei ist zu groß für den "
                                       "freien Arbeitsspeicher")
                            .arg(file));
        QCOMPARE(edit.toPlainText(), QStringLiteral("bisher"));
    }

    void damagedRtfIsReadAsPlainText()
    {
        const QString file = path(QStringLiteral("kaputt.rtf"));
        // "\rt1" is not the "\rtf1" header word, so the reader falls back to plain text and shows
        // the bytes unchanged.
        writeFile(file, "{\\rt1 Hallo}");
        TRichEdit edit;
        readNoteFile(file, edit);
        QCOMPARE(edit.toPlainText(), QStringLiteral("{\\rt1 Hallo}"));
        // A stray brace after the document (as Outlook writes) is no damage: the document ends first.
        writeFile(file, "{\\rtf1 Hallo}}\r\n");
        // The same editor is reused. Its text must now be only the document's text "Hallo", with
        // nothing kept from the earlier read.
        readNoteFile(file, edit);
        QCOMPARE(edit.toPlainText(), QStringLiteral("Hallo"));
    }

    void savedFileReadsBack()
    {
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("Grüße\nzweite Zeile"));
        const QString file = path(QStringLiteral("notiz.txt"));
        // The saved bytes are RTF even though the name ends in ".txt", as the next check shows.
        writeNoteFile(file, edit);
        QVERIFY(readFile(file).startsWith("{\\rtf"));
        TRichEdit again;
        readNoteFile(file, again);
        // A round trip keeps the umlaut and the line break.
        QCOMPARE(again.toPlainText(), edit.toPlainText());
    }

    void saveErrorsLeaveOldFileUntouched_data()
    {
        QTest::addColumn<QString>("name");
        // With 0, no old file is written, and the expected result afterwards is the "<missing>"
        // marker.
        QTest::addColumn<int>("fileMode");   // 0: the file does not exist
        // -1 means the folder is never created, which gives the "missing folder" row.
        QTest::addColumn<int>("folderMode"); // of the folder holding it
        QTest::addColumn<QString>("reason");
        // A read-only file in a writable folder must still refuse the save, even though a new file
        // could be created beside it.
        QTest::newRow("read-only file") << "ro/notiz.txt" << 0444 << 0755 << "Zugriff verweigert";
        QTest::newRow("read-only folder") << "rodir/neu.txt" << 0 << 0555 << "Zugriff verweigert";
        QTest::newRow("missing folder")
            << "gibtsnicht/neu.txt" << 0 << -1 << "Das System kann den angegebenen Pfad nicht finden";
    }
    void saveErrorsLeaveOldFileUntouched()
    {
        QFETCH(QString, name);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(QString, reason);
        const QString file = path(name);
        // absolutePath gives the subfolder part of the name, such as ".../ro".
        const QString folder = QFileInfo(file).absolutePath();
        if (folderMode >= 0)
            QDir().mkpath(folder);
        // The old file is written before the folder's mode is changed, because a 0555 folder would
        // refuse creating it.
        if (fileMode) {
            writeFile(file, "alt");
            ::chmod(QFile::encodeName(file).constData(), mode_t(fileMode));
        }
        // The folder gets its mode last, after everything inside it exists.
        if (folderMode >= 0)
            ::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode));

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        // Save errors put the path in quotes, unlike the open errors.
        QCOMPARE(errorOf([&] { writeNoteFile(file, edit); }),
                 QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(file, reason));
        // The folder goes back to 0755 before the checks. An early return from a failed QCOMPARE
        // would otherwise leave a folder the shared QTemporaryDir cannot clean out.
        if (folderMode >= 0)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(readFile(file), fileMode ? QByteArray("alt") : QByteArray("<missing>"));
        if (folderMode >= 0)
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fileMode ? 1 : 0);
    }

    void writeFailingHalfWayKeepsOldFile()
    {
        const QString file = path(QStringLiteral("gross.txt"));
        writeFile(file, "alter Inhalt");
        TRichEdit edit;
        // 200,000 characters is far more than the 4096-byte file-size limit set below allows, so
        // the write must fail part-way.
        edit.setPlainText(QString(200000, u'x'));

        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The limit applies only while this save runs and is restored at once.
        const QString error = errorOf([&] { writeNoteFile(file, edit); });
        ::setrlimit(RLIMIT_FSIZE, &old);

        // The error differs from the create error: the new file could be opened, but writing to it
        // failed.
        QCOMPARE(error, QStringLiteral("Das Speichern des Streams ist misslungen"));
        QCOMPARE(readFile(file), QByteArray("alter Inhalt"));
        // No temporary file matching ".tolvane-*" may be left in the shared folder.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".tolvane-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void saveKeepsPermissionsAndFollowsLinks()
    {
        const QString target = path(QStringLiteral("ziel.txt"));
        const QString link = path(QStringLiteral("verweis.txt"));
        writeFile(target, "alt");
        ::chmod(QFile::encodeName(target).constData(), 0640);
        // The note is saved through a symbolic link to the real file.
        QVERIFY(QFile::link(target, link));

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        writeNoteFile(link, edit);

        // The link is still a link, so the save replaced the target and not the link.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readFile(target).startsWith("{\\rtf"));
        struct stat st
        {
        };
        ::stat(QFile::encodeName(target).constData(), &st);
        // The target keeps its 0640 mode after being rewritten.
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

    // The longest names that ext4 and most other file systems allow.
    void namesOfFullLengthSave_data()
    {
        QTest::addColumn<QString>("name");
        // 251 letters plus ".txt" is 255 bytes.
        QTest::newRow("255 ASCII bytes") << QString(251, u'n') + QStringLiteral(".txt");
        // "ä" takes two bytes in UTF-8: 125 × 2 + "n.txt" (5) = 255 bytes.
        QTest::newRow("255 UTF-8 bytes") << QString(125, u'ä') + QStringLiteral("n.txt");
    }
    void namesOfFullLengthSave()
    {
        QFETCH(QString, name);
        // Makes sure the name really has the full length in the local encoding before anything is
        // saved.
        QCOMPARE(QFile::encodeName(name).size(), 255);
        QTemporaryDir folder;
        const QString file = folder.filePath(name);
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("lang"));
        writeNoteFile(file, edit);
        // The second save replaces an existing full-length name rather than creating one.
        writeNoteFile(file, edit); // over the existing file as well
        TRichEdit again;
        readNoteFile(file, again);
        QCOMPARE(again.toPlainText(), QStringLiteral("lang"));
        // Only the note itself is in the folder, so neither save left a temporary behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // A save killed half-way (here by the file-size limit's signal, whose default ends the process)
    // leaves its temporary file; the next save of the same note removes it, other notes' stay.
    void nextSaveRemovesWhatAnInterruptedSaveLeft()
    {
        // A folder of its own, so the temporary-file counts see only this test's saves.
        QTemporaryDir folder;
        const QString note = folder.filePath(QStringLiteral("notiz.txt"));
        const QString other = folder.filePath(QStringLiteral("andere.txt"));
        TRichEdit big;
        big.setPlainText(QString(200000, u'x'));
        TRichEdit small;
        small.setPlainText(QStringLiteral("klein"));
        writeNoteFile(note, small);

        auto killedSave = [&](const QString& file) {
            // Each save runs in a forked child, so being killed ends only the child and not the
            // test process.
            const pid_t child = ::fork();
            if (child == 0) {
                ::signal(SIGXFSZ, SIG_DFL);
                // Both the soft and hard file-size limits are 4096 bytes, which the
                // 200,000-character note must exceed.
                rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // If the save fails with an error instead of being killed, the child exits
                // normally and killedSave returns false.
                try {
                    writeNoteFile(file, big);
                } catch (...) {
                }
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // True only when the child was ended by SIGXFSZ.
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
        };
        // Matches ".tolvane-", 16 hexadecimal digits, "-", six word characters, then ".tmp", with
        // nothing before or after.
        const QRegularExpression pattern(QStringLiteral("^\\.tolvane-[0-9a-f]{16}-\\w{6}\\.tmp$"));
        auto temporaries = [&] {
            return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(pattern);
        };
        // After one killed save of each note, there is one temporary per note: two in all.
        QVERIFY(killedSave(note));
        QVERIFY(killedSave(other));
        const QStringList first = temporaries();
        QCOMPARE(first.size(), 2);
        // The third killed save removes the note's earlier temporary and leaves its own, so the
        // count stays at 2.
        QVERIFY(killedSave(note)); // even a save that dies removes the one before it
        const QStringList second = temporaries();
        QCOMPARE(second.size(), 2);
        QCOMPARE(
            (QSet<QString>(first.begin(), first.end()) & QSet<QString>(second.begin(), second.end())).size(),
            1);
        // The killed saves never replaced the note, which still holds the text of the first
        // complete save.
        QVERIFY(readFile(note).contains("klein"));

        writeNoteFile(note, small);
        // A completed save of the note removed its temporary; the other note's temporary remains.
        QCOMPARE(temporaries().size(), 1); // the other note's
        writeNoteFile(other, small);
        // After both notes are saved, only the two notes are left.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("andere.txt"), QStringLiteral("notiz.txt")}));
    }

    // A save over something that is not a regular file would replace it with one.
    void targetsThatAreNoFilesGetTheCreateError_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false << false;
        QTest::newRow("FIFO through a symbolic link") << false << true;
        QTest::newRow("device") << true << false;
        QTest::newRow("device through a symbolic link") << true << true;
    }
    void targetsThatAreNoFilesGetTheCreateError()
    {
        QFETCH(bool, device);
        QFETCH(bool, throughLink);
        QTemporaryDir folder;
        const QByteArray node = QFile::encodeName(folder.filePath(QStringLiteral("knoten")));
        // A device of our own (the null device's numbers), so that a failure cannot replace /dev/null.
        const int made = device ? ::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3))
                                : ::mkfifo(node.constData(), 0666);
        // Creating a character device needs privilege, so only the device rows may be skipped.
        // Creating a FIFO must succeed.
        if (made != 0 && device)
            QSKIP("making a device node is not permitted here");
        QCOMPARE(made, 0);
        struct stat before
        {
        };
        QCOMPARE(::stat(node.constData(), &before), 0);
        // The save goes either to the node directly or to a link pointing at it.
        QString file = QFile::decodeName(node);
        if (throughLink) {
            file = folder.filePath(QStringLiteral("verweis.txt"));
            QVERIFY(QFile::link(QFile::decodeName(node), file));
        }

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        // Saving to a node that is not a regular file gives the same create error as a read-only
        // file.
        QCOMPARE(errorOf([&] { writeNoteFile(file, edit); }),
                 QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Zugriff verweigert").arg(file));
        struct stat after
        {
        };
        QCOMPARE(::stat(node.constData(), &after), 0);
        // The same inode, mode and device numbers show the node was neither replaced nor changed.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_rdev, before.st_rdev);
        // The folder holds the node, plus the link in the link rows; any extra entry would be a
        // leftover temporary.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 throughLink ? 2 : 1);
    }

    // Another user saves a set-user-ID file in a shared folder: the file becomes theirs and loses its
    // set-ID bits, as a write by them would take them away; saved by its owner, it keeps them.
    void saveByAnotherUserDropsSetIdBits_data()
    {
        QTest::addColumn<bool>("byOther");
        QTest::newRow("saved by its owner") << false;
        QTest::newRow("saved by another user") << true;
    }
    void saveByAnotherUserDropsSetIdBits()
    {
        QFETCH(bool, byOther);
        // seteuid to another user and back needs root, so the test skips without it.
        if (::geteuid() != 0)
            QSKIP("giving a file another owner needs root");
        char folderName[] = "/tmp/tst_notefile-shared-XXXXXX";
        QVERIFY(::mkdtemp(folderName));
        ::chmod(folderName, 0777);
        const QString file = QFile::decodeName(folderName) + QStringLiteral("/programm.txt");
        writeFile(file, "alt");
        const QByteArray name = QFile::encodeName(file);
        // 06666 sets the set-user-ID and set-group-ID bits with read and write for everyone, so
        // the other user may write the file.
        QCOMPARE(::chmod(name.constData(), 06666), 0);

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        const uid_t other = 65534;
        if (byOther)
            QCOMPARE(::seteuid(other), 0);
        const QString error = errorOf([&] { writeNoteFile(file, edit); });
        // The effective ID goes back to root before any comparison can return early.
        if (byOther)
            QCOMPARE(::seteuid(0), 0);
        struct stat st
        {
        };
        QCOMPARE(::stat(name.constData(), &st), 0);
        // The folder is removed before the checks, so a failed check does not leave it in /tmp.
        QDir(QFile::decodeName(folderName)).removeRecursively();
        QCOMPARE(error, QStringLiteral("<no error>"));
        QCOMPARE(st.st_uid, byOther ? other : uid_t(0));
        // A save by the owner keeps 06666. A save by the other user leaves 0666, without the
        // set-ID bits.
        QCOMPARE(int(st.st_mode & 07777), byOther ? 0666 : 06666);
    }

    // The old file's access control list and extended attributes go to the new file.
    void saveKeepsAclAndExtendedAttributes()
    {
        const QString file = path(QStringLiteral("geteilt.txt"));
        writeFile(file, "alt");
        const QByteArray name = QFile::encodeName(file);
        ::chmod(name.constData(), 0640);
        // When user extended attributes cannot be set here, the test skips.
        if (::setxattr(name.constData(), "user.herkunft", "archiv", 6, 0) != 0)
            QSKIP("no extended attributes here");
        // u::rw-, u:65534:r--, g::r--, m::r--, o::--- in the kernel's format (version 2, little-endian).
        struct Entry
        {
            // Each entry is 2 + 2 + 4 = 8 bytes with no padding. With the 4-byte version field,
            // the whole list takes 4 + 5 × 8 = 44 bytes.
            quint16 tag, perm;
            quint32 id;
        };
        struct
        {
            quint32 version = 2;
            Entry entries[5] = {
                {0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
        } acl;
        // When the file system refuses an access list, the test skips.
        if (::setxattr(name.constData(), "system.posix_acl_access", &acl, sizeof acl, 0) != 0)
            QSKIP("no access control lists here");

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        writeNoteFile(file, edit);

        QVERIFY(readFile(file).startsWith("{\\rtf"));
        char value[64] = {};
        // The value is stored as exactly 6 bytes with no terminator. The zeroed buffer supplies
        // the end for QByteArray below.
        QCOMPARE(::getxattr(name.constData(), "user.herkunft", value, sizeof value), ssize_t(6));
        QCOMPARE(QByteArray(value), QByteArray("archiv"));
        // 256 bytes is more than the 44-byte list needs, so the whole list is read back.
        QByteArray read(256, '\0');
        const ssize_t size =
            ::getxattr(name.constData(), "system.posix_acl_access", read.data(), size_t(read.size()));
        // The new file's access list must match the one written, byte for byte.
        QCOMPARE(read.left(size), QByteArray(reinterpret_cast<const char*>(&acl), sizeof acl));
        struct stat st
        {
        };
        ::stat(name.constData(), &st);
        // The mode bits survive the save alongside the access list.
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

    // A name that is not UTF-8 (an old Latin-1 archive) is opened and saved under its own bytes.
    void namesThatAreNotUtf8KeepTheirBytes()
    {
        QTemporaryDir folder;
        // The name's bytes are appended raw to the encoded folder path, without any conversion.
        const QByteArray bytes = QFile::encodeName(folder.path()) + "/alt\xE4\xFF.rtf";
        {
            // The file is created with POSIX calls on the raw bytes; O_EXCL makes this fail if the
            // name already exists.
            const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            // "{\rtf1 alt}" is 11 bytes.
            QCOMPARE(::write(fd, "{\\rtf1 alt}", 11), ssize_t(11));
            ::close(fd);
        }
        const QString name = localFileName(bytes);
        // localFileName and localFileBytes must round-trip to the original bytes.
        QCOMPARE(localFileBytes(name), bytes);
        // For display, the two bytes appear as the Latin-1 letters "äÿ".
        QCOMPARE(fileNamePart(displayFileName(name)), QStringLiteral("altäÿ.rtf"));

        TRichEdit edit;
        readNoteFile(name, edit);
        QCOMPARE(edit.toPlainText(), QStringLiteral("alt"));
        edit.setPlainText(QStringLiteral("neu"));
        writeNoteFile(name, edit);
        // After the save, the folder holds exactly one entry under the original bytes: the same
        // name was replaced and no temporary was left.
        QCOMPARE(entriesOf(QFile::encodeName(folder.path())), QList<QByteArray>{"alt\xE4\xFF.rtf"});
        TRichEdit again;
        readNoteFile(name, again);
        QCOMPARE(again.toPlainText(), QStringLiteral("neu"));

        // The guard removes the file when the scope ends, even when a later check returns early.
        auto remove = qScopeGuard([&] { ::unlink(bytes.constData()); }); // a name Qt cannot remove
        // The file dialog shows the name with U+FFFD; the path it returns finds the file.
        QCOMPARE(resolveDialogPath(QFile::decodeName(bytes)), name);
        // Errors show the name as the user reads it.
        const QString missing = localFileName(QFile::encodeName(folder.path()) + "/fehlt\xE4.txt");
        // The error names the missing file in readable form, "fehltä.txt", not in the internal
        // form localFileName returns.
        QCOMPARE(
            errorOf([&] { readNoteFile(missing, edit); }),
            QStringLiteral("Datei %1/fehltä.txt kann nicht geöffnet werden. Das System kann die angegebene "
                           "Datei nicht finden")
                .arg(folder.path()));
    }

    void fileAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("file");
        // The rows cover file addresses. An empty host or "localhost" in any case gives a local
        // path. Another host or another scheme gives an empty QString.
        QTest::newRow("no host") << "file:///tmp/a.rtf"
                                 << "/tmp/a.rtf";
        QTest::newRow("localhost is this machine") << "file://localhost/tmp/a.rtf"
                                                   << "/tmp/a.rtf";
        QTest::newRow("LOCALHOST too") << "file://LOCALHOST/tmp/a.rtf"
                                       << "/tmp/a.rtf";
        QTest::newRow("another host is no local file") << "file://rechner/tmp/a.rtf" << QString();
        QTest::newRow("other schemes neither") << "http://localhost/tmp/a.rtf" << QString();
        // "%C3%A4" is the UTF-8 escape for "ä", and "%20" is a space.
        QTest::newRow("escaped UTF-8") << "file:///tmp/%C3%A4%20b.txt"
                                       << "/tmp/ä b.txt";
        // Escaped bytes that are not UTF-8 must give the same name localFileName makes from those
        // raw bytes.
        QTest::newRow("escaped bytes that are not UTF-8")
            << "file:///tmp/alt%E4%FF.rtf" << localFileName("/tmp/alt\xE4\xFF.rtf");
    }
    void fileAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, file);
        QCOMPARE(localFileFromUrl(QUrl(address)), file);
    }

    // A file on a hung mount: the program stays responsive, the user gives up, the note keeps its text.
    void hungReadCanBeGivenUp()
    {
#ifndef HANGFS
        // HANGFS is defined only when the FUSE test program was built, and holds its path.
        QSKIP("built without the FUSE test file system");
#else
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("no /dev/fuse");
        QTemporaryDir mount;
        QProcess server;
        server.start(QStringLiteral(HANGFS), {mount.path()});
        server.waitForStarted();
        // The guard kills the server, then detaches the mount with "umount -l", which does not
        // wait for the hung mount to become free.
        auto unmount = qScopeGuard([&] {
            server.kill();
            server.waitForFinished();
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount.path()});
        });
        const auto mounted = [&] {
            QFile mounts(QStringLiteral("/proc/self/mounts"));
            // The mount point is followed by a space in the mounts list, so a longer path that
            // begins with it does not count.
            return mounts.open(QIODevice::ReadOnly) &&
                   mounts.readAll().contains(QFile::encodeName(mount.path()) + ' ');
        };
        // Waits up to 100 × 50 ms = 5 s for the mount, stopping early if the server has exited.
        for (int i = 0; i < 100 && !mounted() && server.state() != QProcess::NotRunning; ++i)
            QTest::qWait(50);
        if (!mounted())
            QSKIP("mounting the test file system is not permitted here");

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("vorher"));
        // The 10 ms timer only ticks while the event loop runs, so the count shows the program
        // kept handling events during the hung read.
        int ticks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, [&] { ++ticks; });
        clock.start(10);
        QString window, label;
        // When the wait dialog appears, its object name and label text are recorded, and
        // "Abbrechen" is pressed 300 ms later.
        ModalDriver::whenModal([&](QWidget* modal) {
            window = modal->objectName();
            if (auto* text = modal->findChild<QLabel*>())
                label = text->text();
            QTimer::singleShot(300, modal,
                               [modal] { ModalDriver::Press(modal, QStringLiteral("Abbrechen")); });
        });
        const QString file = mount.filePath(QStringLiteral("haengt.rtf"));
        // Giving up on the read gives the stream-load error instead of blocking forever.
        QCOMPARE(errorOf([&] { readNoteFile(file, edit); }),
                 QStringLiteral("Das Laden des Streams ist misslungen"));
        QCOMPARE(window, QStringLiteral("ReadWait"));
        QCOMPARE(label, QStringLiteral("Die Datei %1 wird gelesen …").arg(file));
        // At least 20 ticks means at least 200 ms of running event loop, below the 300 ms wait
        // before the press.
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks))); // about 70 while the read hung
        // The cancelled read leaves the editor's earlier text untouched.
        QCOMPARE(edit.toPlainText(), QStringLiteral("vorher"));
#endif
    }
};

// QTEST_MAIN creates the application object and runs each private slot; each "_data" slot supplies
// the rows for the slot of the same name.
QTEST_MAIN(TestNoteFile)
#include "tst_notefile.moc"
