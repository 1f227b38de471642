// Reading and writing note files: the German errors, and that a failed save never damages a file.

#include "NoteFile.h"
#include "TApplication.h"
#include "TRichEdit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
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

class TestNoteFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void errorBoxAppendsFullStopAfterLetters_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << "Zugriff verweigert" << "Zugriff verweigert.";
        QTest::newRow("full stop stays single") << "Fertig." << "Fertig.";
        QTest::newRow("question mark comes after the full stop") << "Wirklich?" << "Wirklich?.";
        QTest::newRow("digit gets a full stop") << "Fehler 5" << "Fehler 5.";
        QTest::newRow("closing bracket kept") << "(leer)" << "(leer)";
        QTest::newRow("umlaut gets a full stop") << "Größe ä" << "Größe ä.";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void errorBoxAppendsFullStopAfterLetters()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorBoxText(message), shown);
    }

    void missingFileGivesOpenErrorAndKeepsContent()
    {
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("bisher"));
        const QString missing = path(QStringLiteral("fehlt.txt"));
        QCOMPARE(errorOf([&] { ReadNoteFile(missing, edit); }),
                 QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene Datei "
                                "nicht finden")
                     .arg(missing));
        QCOMPARE(edit.toPlainText(), QStringLiteral("bisher"));
        QCOMPARE(errorOf([&] { ReadNoteFile(dir.path(), edit); }),
                 QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(dir.path()));
    }

    // Nothing that could block or fill the memory is read: each gets its error at once.
    void unreadableFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        const QString denied = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert");
        const QString fifo = path(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("FIFO without a writer") << fifo << denied.arg(fifo);

        const QString socketPath = path(QStringLiteral("socket"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
        QTest::newRow("socket") << socketPath << denied.arg(socketPath);

        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << denied.arg(QStringLiteral("/dev/zero"));

        // Sparse: it takes no room on the disk, but would take 4 GiB of memory.
        const QString huge = path(QStringLiteral("riesig.txt"));
        writeFile(huge, QByteArray());
        QVERIFY(::truncate(QFile::encodeName(huge).constData(), qint64(4) << 30) == 0);
        QTest::newRow("too large") << huge << QStringLiteral("Das Laden des Streams ist misslungen");
    }
    void unreadableFilesAreRefusedAtOnce()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("bisher"));
        QCOMPARE(errorOf([&] { ReadNoteFile(file, edit); }), error);
        QCOMPARE(edit.toPlainText(), QStringLiteral("bisher"));
    }

    // A note laid out taller than the control can place is refused with the load error.
    void tooTallNoteGivesLoadError()
    {
        const QString file = path(QStringLiteral("hoch.rtf"));
        writeFile(file, "{\\rtf1\\fs2000 " + QByteArray("x\\par ").repeated(25'000) + "}");
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("bisher"));
        QCOMPARE(errorOf([&] { ReadNoteFile(file, edit); }), QStringLiteral("Das Laden des Streams ist misslungen"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("bisher"));
    }

    void damagedRtfIsReadAsPlainText()
    {
        const QString file = path(QStringLiteral("kaputt.rtf"));
        writeFile(file, "{\\rtf1 Hallo}}");
        TRichEdit edit;
        ReadNoteFile(file, edit);
        QCOMPARE(edit.toPlainText(), QStringLiteral("{\\rtf1 Hallo}}"));
    }

    void savedFileReadsBack()
    {
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("Grüße\nzweite Zeile"));
        const QString file = path(QStringLiteral("notiz.txt"));
        WriteNoteFile(file, edit);
        QVERIFY(readFile(file).startsWith("{\\rtf"));
        TRichEdit again;
        ReadNoteFile(file, again);
        QCOMPARE(again.toPlainText(), edit.toPlainText());
    }

    void saveErrorsLeaveOldFileUntouched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fileMode");   // 0: the file does not exist
        QTest::addColumn<int>("folderMode"); // of the folder holding it
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "ro/notiz.txt" << 0444 << 0755 << "Zugriff verweigert";
        QTest::newRow("read-only folder") << "rodir/neu.txt" << 0 << 0555 << "Zugriff verweigert";
        QTest::newRow("missing folder") << "gibtsnicht/neu.txt" << 0 << -1
                                        << "Das System kann den angegebenen Pfad nicht finden";
    }
    void saveErrorsLeaveOldFileUntouched()
    {
        QFETCH(QString, name);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(QString, reason);
        const QString file = path(name);
        const QString folder = QFileInfo(file).absolutePath();
        if (folderMode >= 0)
            QDir().mkpath(folder);
        if (fileMode) {
            writeFile(file, "alt");
            ::chmod(QFile::encodeName(file).constData(), mode_t(fileMode));
        }
        if (folderMode >= 0)
            ::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode));

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        QCOMPARE(errorOf([&] { WriteNoteFile(file, edit); }),
                 QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(file, reason));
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
        edit.setPlainText(QString(200000, u'x'));

        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const QString error = errorOf([&] { WriteNoteFile(file, edit); });
        ::setrlimit(RLIMIT_FSIZE, &old);

        QCOMPARE(error, QStringLiteral("Das Speichern des Streams ist misslungen"));
        QCOMPARE(readFile(file), QByteArray("alter Inhalt"));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".gross.txt*")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    void saveKeepsPermissionsAndFollowsLinks()
    {
        const QString target = path(QStringLiteral("ziel.txt"));
        const QString link = path(QStringLiteral("verweis.txt"));
        writeFile(target, "alt");
        ::chmod(QFile::encodeName(target).constData(), 0640);
        QVERIFY(QFile::link(target, link));

        TRichEdit edit;
        edit.setPlainText(QStringLiteral("neu"));
        WriteNoteFile(link, edit);

        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readFile(target).startsWith("{\\rtf"));
        struct stat st {};
        ::stat(QFile::encodeName(target).constData(), &st);
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }
};

QTEST_MAIN(TestNoteFile)
#include "tst_notefile.moc"
