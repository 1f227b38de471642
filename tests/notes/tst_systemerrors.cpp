// System errors in the note's messages: the German wording users know where there is one, glibc's own
// German description otherwise, and a plain fallback when even that is missing.

#include "NoteFile.h"
#include "SystemMessages.h"
#include "TApplication.h"
#include "TRichEdit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <unistd.h>

namespace {
const QString GlibcCatalogue = QStringLiteral("/usr/share/locale/de/LC_MESSAGES/libc.mo");
}

// Every row of damagedCatalogueGivesNothing writes its bytes to the same libc.mo inside dir, a
// temporary folder that lives as long as the test object and is shared by all rows.
class TestSystemErrors : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void descriptions_data()
    {
        QTest::addColumn<int>("errnum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromGlibc");
        // ENOENT has the note's own wording, so this row runs even where glibc's German catalogue
        // is missing.
        QTest::newRow("own wording") << int(ENOENT)
                                     << QStringLiteral("Das System kann die angegebene Datei nicht finden")
                                     << false;
        QTest::newRow("no medium") << int(ENOMEDIUM) << QStringLiteral("Kein Medium gefunden") << true;
        QTest::newRow("links") << int(EMLINK) << QStringLiteral("Zu viele Links") << true;
        QTest::newRow("stale handle")
            << int(ESTALE) << QStringLiteral("Veraltete Dateizugriffsnummer (file handle)") << true;
        // 9999 is not a known error, so the expected text is the fallback, with the number itself
        // in it.
        QTest::newRow("unknown number") << 9999 << QStringLiteral("Unbekannter Systemfehler 9999") << false;
    }
    void descriptions()
    {
        QFETCH(int, errnum);
        QFETCH(QString, text);
        QFETCH(bool, fromGlibc);
        // The expected text of these rows is glibc's German description, which only that catalogue
        // can supply.
        if (fromGlibc && !QFile::exists(GlibcCatalogue))
            QSKIP("glibc's German messages (libc-l10n) are not installed");
        QCOMPARE(systemErrorText(errnum), text);
    }

    void damagedCatalogueGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // Plain text, 14 bytes repeated four times (56 bytes), with no catalogue header at all.
        QTest::newRow("not a catalogue") << QByteArray("Zu viele Links").repeated(4);
        // Right magic, one entry whose table lies far beyond the end of the file.
        QByteArray header(28, '\0');
        const quint32 words[] = {0x950412deu, 0, 1, 0x7ffffff0u, 0x7ffffff8u, 0, 0};
        // Seven 32-bit words take 28 bytes, which fills the header exactly.
        memcpy(header.data(), words, sizeof words);
        QTest::newRow("tables beyond the end") << header;
        // A string whose length runs past the end.
        QByteArray lengths = header;
        const quint32 inside[] = {0x950412deu, 0, 1, 28, 36, 0, 0, 0xfffffff0u, 44, 4, 44};
        // Eleven words take 44 bytes; the buffer grows to 48, so its last 4 bytes stay zero.
        lengths.resize(48);
        memcpy(lengths.data(), inside, sizeof inside);
        QTest::newRow("string beyond the end") << lengths;
    }
    void damagedCatalogueGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir.filePath(QStringLiteral("libc.mo"));
        QFile file(path);
        // Truncate matters because the rows reuse one file: without it, the 28-byte row would
        // leave the tail of the 56-byte row before it.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // For each damaged file the lookup must return an empty string rather than text read from
        // outside the file.
        QCOMPARE(catalogueLookup(path, "Too many links"), QString());
    }
};

QTEST_MAIN(TestSystemErrors)
#include "tst_systemerrors.moc"
