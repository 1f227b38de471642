// End to end: a CUPS scheduler of the test's own with a PDF queue as the default printer; a note is
// printed through the real print dialog and the queue's PDF is read.
#include "PrintTestSupport.h"

#include "Printing.h"
#include "TRichEdit.h"

#include <QComboBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

class TestPrintCups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd")) ||
            !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            QSKIP("CUPS or its PDF queue (cups, printer-driver-cups-pdf) is not installed");
        if (geteuid() != 0)
            QSKIP("a CUPS scheduler with the PDF backend needs root");
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path();
        for (const char* sub : {"spool", "cache", "state", "log", "tmp"})
            QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
        m_socket = root + QStringLiteral("/cups.sock");
        WriteFile(QStringLiteral("cups-files.conf"),
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                 "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n")
                      .arg(root));
        WriteFile(QStringLiteral("cupsd.conf"),
                  QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nLogLevel warn\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                      .arg(m_socket));
        // The scheduler runs as lp and must reach its folders.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("root:lp"), root});
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("g+rwX,o+x"), root});
        m_cupsd.setWorkingDirectory(root);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                       QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            QSKIP("cupsd cannot start here");
        for (int i = 0; i < 100 && !QFile::exists(m_socket) && m_cupsd.state() == QProcess::Running; ++i)
            QTest::qWait(50);
        if (!QFile::exists(m_socket))
            QSKIP("cupsd did not open its socket: CUPS cannot run here");
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        if (Lpadmin({QStringLiteral("-p"), QStringLiteral("TolvanePDF"), QStringLiteral("-v"),
                     QStringLiteral("cups-pdf:/"), QStringLiteral("-E"), QStringLiteral("-P"),
                     QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")}) != 0 ||
            Lpadmin({QStringLiteral("-d"), QStringLiteral("TolvanePDF")}) != 0)
            QSKIP("the PDF queue cannot be set up in the test's CUPS scheduler");
    }

    void cleanupTestCase()
    {
        SetPrinter(nullptr);
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate(); // SIGTERM to the scheduler's own PID
            if (!m_cupsd.waitForFinished(5000))
                m_cupsd.kill();
        }
        for (const QString& pdf : std::as_const(m_written))
            QFile::remove(pdf);
    }

    void printsThroughThePrintDialogOnTheDefaultQueue()
    {
        SetPrinter(nullptr);
        SetDefaultPrinterLookup({});
        QCOMPARE(Printer()->printerName(), QStringLiteral("TolvanePDF"));

        TRichEdit edit;
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Zeile %1").arg(i);
        edit.setPlainText(lines.join(u'\n'));
        const int pages = CountPages(edit, *Printer());
        QVERIFY(pages > 1);

        QWidget owner;
        TPrintDialog dialog(&owner);
        QString chosen;
        WhenModal([&chosen](QWidget* w) {
            auto* print = qobject_cast<QPrintDialog*>(w);
            if (print)
                chosen = print->findChild<QComboBox*>(QStringLiteral("printers"))->currentText();
            qobject_cast<QDialog*>(w)->accept();
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(chosen, QStringLiteral("TolvanePDF"));

        // The queue writes into PDF/ in the home folder of the job's owner, as the user database has it.
        const passwd* account = getpwuid(geteuid());
        QVERIFY(account);
        const QDir out(QString::fromLocal8Bit(account->pw_dir) + QStringLiteral("/PDF"));
        const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        const QString title = QStringLiteral("tolvane-e2e-%1").arg(QCoreApplication::applicationPid());
        PrintRichEdit(edit, title);

        QString pdf;
        for (int i = 0; i < 300 && pdf.isEmpty(); ++i) {
            QTest::qWait(100);
            for (const QString& name : out.entryList({title + QStringLiteral("*.pdf")}, QDir::Files)) {
                if (!before.contains(name))
                    pdf = out.filePath(name);
            }
        }
        QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
        m_written << pdf;
        // The queue may still be writing the file.
        int printed = 0;
        for (int i = 0; i < 100 && printed != pages; ++i) {
            printed = PdfPages(pdf);
            if (printed != pages)
                QTest::qWait(100);
        }
        QCOMPARE(printed, pages);
    }

private:
    void WriteFile(const QString& name, const QString& text)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    int Lpadmin(const QStringList& arguments)
    {
        return QProcess::execute(QStringLiteral("lpadmin"), arguments);
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
    QStringList m_written;
};

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
