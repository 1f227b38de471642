// End to end: a CUPS scheduler of the test's own with two queues, a PDF queue as the default printer and
// one whose driver reports margins; notes are printed through the real dialogs, and the jobs as spooled
// (and the PDF queue's output) are read.
#include "PrintTestSupport.h"

#include "Printing.h"
#include "QtPrintDialogParts.h"
#include "TRichEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

// initTestCase starts a private cupsd in m_dir with the queues TolvanePDF and TolvaneRand, and
// every test talks to it. m_spooled counts the jobs printed through PrintAndSpool, so that
// cleanupTestCase can wait for the PDF queue's files and delete them along with those in
// m_written.
class TestPrintCups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both the scheduler and the cups-pdf backend must be present, or no test here can run.
        if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd")) ||
            !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            QSKIP("CUPS or its PDF queue (cups, printer-driver-cups-pdf) is not installed");
        // cups-files.conf hands the scheduler over to the lp user, which takes root to start.
        if (geteuid() != 0)
            QSKIP("a CUPS scheduler with the PDF backend needs root");
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path();
        // These folders are named in cups-files.conf and must exist before cupsd starts.
        for (const char* sub : {"spool", "cache", "state", "log", "tmp"})
            QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
        // Listening on a file path gives the scheduler a local socket inside the temporary folder,
        // apart from any system scheduler.
        m_socket = root + QStringLiteral("/cups.sock");
        WriteFile(QStringLiteral("cups-files.conf"),
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                 "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n")
                      .arg(root));
        // Job files are kept, so that a test can read what the program sent.
        WriteFile(
            QStringLiteral("cupsd.conf"),
            QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nLogLevel warn\nPreserveJobFiles Yes\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                .arg(m_socket));
        // The scheduler runs as lp and must reach its folders.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("root:lp"), root});
        // g+rwX gives the lp group read and write access, with X setting execute only on folders;
        // o+x lets others traverse the folders.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("g+rwX,o+x"), root});
        m_cupsd.setWorkingDirectory(root);
        // -f keeps cupsd in the foreground, so m_cupsd holds the scheduler's own process; -c and
        // -s point it at the two files written above.
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                       QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            QSKIP("cupsd cannot start here");
        // Waits at most 100 × 50 ms = 5 s for the socket, and stops early if cupsd has already
        // exited.
        for (int i = 0; i < 100 && !QFile::exists(m_socket) && m_cupsd.state() == QProcess::Running; ++i)
            QTest::qWait(50);
        if (!QFile::exists(m_socket))
            QSKIP("cupsd did not open its socket: CUPS cannot run here");
        // Must come before the lpadmin calls: they, and Qt's CUPS support in this process, reach
        // the scheduler through CUPS_SERVER.
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        // -E enables the queue and lets it accept jobs; -d makes it the default, which the later
        // tests expect Printer() to be after init has reset everything.
        if (Lpadmin({QStringLiteral("-p"), QStringLiteral("TolvanePDF"), QStringLiteral("-v"),
                     QStringLiteral("cups-pdf:/"), QStringLiteral("-E"), QStringLiteral("-P"),
                     QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")}) != 0 ||
            Lpadmin({QStringLiteral("-d"), QStringLiteral("TolvanePDF")}) != 0)
            QSKIP("the PDF queue cannot be set up in the test's CUPS scheduler");

        // The same queue with a driver that cannot print within 18 pt of the paper's sides and 36 pt of
        // its top and bottom, on A4 and A5.
        QFile ppd(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
        QVERIFY(ppd.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(ppd.readAll());
        // Changes the margins to 18 pt at the sides and 36 pt at top and bottom. The imageable
        // areas follow from that: for A4, 595 − 18 = 577 and 842 − 36 = 806; for A5, 421 − 18 =
        // 403 and 595 − 36 = 559.
        text.replace(QStringLiteral("*HWMargins: 0 0 0 0"), QStringLiteral("*HWMargins: 18 36 18 36"));
        text.replace(QStringLiteral("*ImageableArea A4/A4: \"0 0 595 842\""),
                     QStringLiteral("*ImageableArea A4/A4: \"18 36 577 806\""));
        text.replace(QStringLiteral("*ImageableArea A5/A5: \"0 0 421 595\""),
                     QStringLiteral("*ImageableArea A5/A5: \"18 36 403 559\""));
        // The check fails if the PPD's text did not match the string being replaced, which would
        // leave the copy without margins.
        QVERIFY(text.contains(QStringLiteral("\"18 36 403 559\"")));
        WriteFile(QStringLiteral("margins.ppd"), text);
        // A second queue with the same backend but with the margin PPD, so that two queues differ
        // only in their printable area.
        QCOMPARE(Lpadmin({QStringLiteral("-p"), QStringLiteral("TolvaneRand"), QStringLiteral("-v"),
                          QStringLiteral("cups-pdf:/"), QStringLiteral("-E"), QStringLiteral("-P"),
                          m_dir.filePath(QStringLiteral("margins.ppd"))}),
                 0);
    }

    // Each test starts with no current printer and the outside-test default lookup, so that a
    // printer chosen earlier (such as TolvaneRand) does not carry over.
    void init()
    {
        setPrinter(nullptr);
        setDefaultPrinterLookup({});
    }

    void cleanupTestCase()
    {
        setPrinter(nullptr);
        // The PDF queue's files of the spooled jobs, once it has written them.
        if (m_spooled > 0) {
            const QDir out = QueueOutput();
            const QStringList pattern{SpoolTitle() + QStringLiteral("*.pdf")};
            for (int i = 0; i < 100 && out.entryList(pattern, QDir::Files).size() < m_spooled; ++i)
                QTest::qWait(100);
            for (const QString& name : out.entryList(pattern, QDir::Files))
                m_written << out.filePath(name);
        }
        // The queue's files are gathered first, because the scheduler is stopped here; after 5 s
        // it is killed.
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
        QCOMPARE(Printer()->printerName(), QStringLiteral("TolvanePDF"));

        TRichEdit edit;
        edit.setPlainText(Lines(150));
        // Counted on the current printer, to compare with the page count of the PDF the queue
        // writes.
        const int pages = countPages(edit, *Printer());
        QVERIFY(pages > 1);

        QWidget owner;
        TPrintDialog dialog(&owner);
        QString chosen;
        // Records the printer the Qt dialog preselects, then confirms it.
        whenModal([&chosen](QWidget* w) {
            auto* print = qobject_cast<QPrintDialog*>(w);
            if (print)
                chosen = print->findChild<QComboBox*>(QStringLiteral("printers"))->currentText();
            qobject_cast<QDialog*>(w)->accept();
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(chosen, QStringLiteral("TolvanePDF"));

        // QueueOutput falls back to a folder that does not exist when there is no account, so an
        // account must exist.
        QVERIFY(getpwuid(geteuid()));
        const QDir out = QueueOutput();
        // Only a PDF that is not already there counts; the title carries the process ID, so output
        // of other runs is not matched.
        const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        const QString title = QStringLiteral("tolvane-e2e-%1").arg(QCoreApplication::applicationPid());
        printRichEdit(edit, title);

        QString pdf;
        // Waits up to 300 × 100 ms = 30 s for the queue's new file.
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
        // pdfPages yields 0 while pdfinfo cannot read the file yet, so this polls for up to 10 s
        // until the count matches.
        for (int i = 0; i < 100 && printed != pages; ++i) {
            printed = pdfPages(pdf);
            if (printed != pages)
                QTest::qWait(100);
        }
        QCOMPARE(printed, pages);
    }

    // The job as spooled holds every line of a 300-line note once, also the lines at page breaks.
    void aSpooledJobHoldsEachLineOnce()
    {
        // "Zeile1" has no space, so splitting on whitespace gives exactly one word per line;
        // Lines() would give "Zeile" and "1".
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines << QStringLiteral("Zeile%1").arg(i);
        const QString job = PrintAndSpool(lines.join(u'\n'));
        QVERIFY(!job.isEmpty());
        QVERIFY(pdfPages(job) > 1);
        // Comparing the whole list in order catches a line that is lost or doubled at a page
        // break.
        QCOMPARE(pdfText(job).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts), lines);
    }

    // The paper chosen in the printer setup is printed on, whatever the print dialog shows of the queue's
    // own default, and the setup shows it again afterwards.
    void thePaperChosenInTheSetupSurvivesThePrintDialog_data()
    {
        QTest::addColumn<int>("properties"); // 0: not opened; 1: opened and confirmed; 2: cancelled
        QTest::newRow("the dialog's page settings not opened") << 0;
        QTest::newRow("its page settings opened and confirmed unchanged") << 1;
        QTest::newRow("its page settings opened and cancelled") << 2;
    }
    void thePaperChosenInTheSetupSurvivesThePrintDialog()
    {
        QFETCH(int, properties);
        PrinterDialogs dialogs;
        Confirm([](QWidget* w) {
            auto* paper = w->findChild<QComboBox*>(QStringLiteral("Papier"));
            paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
            w->findChild<QRadioButton*>(QStringLiteral("Querformat"))->click();
        });
        QVERIFY(dialogs.setup.Execute());

        QString shown;
        // The inner whenModal is armed before the click, because the page-settings dialog runs its
        // own modal loop inside click(); its timer fires there, and the outer dialog is accepted
        // only after that dialog closes.
        whenModal([properties, &shown](QWidget* w) {
            if (properties != 0) {
                whenModal([properties, &shown](QWidget* settings) {
                    shown = pageSizeCombo(*settings)->currentText();
                    properties == 1 ? qobject_cast<QDialog*>(settings)->accept()
                                    : qobject_cast<QDialog*>(settings)->reject();
                });
                w->findChild<QPushButton*>(QStringLiteral("properties"))->click();
            }
            qobject_cast<QDialog*>(w)->accept();
        });
        QVERIFY(dialogs.print.Execute());
        if (properties != 0)
            QCOMPARE(shown, QStringLiteral("A5"));

        const QString job = PrintAndSpool(QStringLiteral("Querformat auf A5"));
        QVERIFY(!job.isEmpty());
        // Landscape A5: 595 wide and 420 high, the reverse of the portrait 420 x 595 further on.
        QCOMPARE(pdfInfo(job, QStringLiteral("Page size")), QStringLiteral("595 x 420 pts (A5)"));

        QString again;
        bool landscape = false;
        // Rejecting only reads the setup dialog, so its Execute returns false and nothing changes.
        whenModal([&](QWidget* w) {
            again = w->findChild<QComboBox*>(QStringLiteral("Papier"))->currentText();
            landscape = w->findChild<QRadioButton*>(QStringLiteral("Querformat"))->isChecked();
            qobject_cast<QDialog*>(w)->reject();
        });
        QVERIFY(!dialogs.setup.Execute());
        QCOMPARE(again, QStringLiteral("A5"));
        QVERIFY(landscape);
    }

    void aCancelledPrintDialogKeepsTheCurrentPrinter()
    {
        QCOMPARE(Printer()->printerName(), QStringLiteral("TolvanePDF"));
        PrinterDialogs dialogs;
        whenModal([](QWidget* w) {
            auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
            printers->setCurrentIndex(printers->findText(QStringLiteral("TolvaneRand")));
            QCOMPARE(printers->currentText(), QStringLiteral("TolvaneRand"));
            qobject_cast<QDialog*>(w)->reject();
        });
        // A rejected dialog must leave the current printer as it was, even though its combo box
        // showed TolvaneRand.
        QVERIFY(!dialogs.print.Execute());
        QCOMPARE(Printer()->printerName(), QStringLiteral("TolvanePDF"));

        QString shown;
        whenModal([&shown](QWidget* w) {
            // The setup dialog's printer box shows the current printer.
            shown = w->findChild<QComboBox*>(QStringLiteral("Drucker"))->currentText();
            qobject_cast<QDialog*>(w)->reject();
        });
        QVERIFY(!dialogs.setup.Execute());
        QCOMPARE(shown, QStringLiteral("TolvanePDF"));

        // Confirmed, the other printer becomes the current one.
        Confirm([](QWidget* w) {
            auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
            printers->setCurrentIndex(printers->findText(QStringLiteral("TolvaneRand")));
        });
        QVERIFY(dialogs.print.Execute());
        QCOMPARE(Printer()->printerName(), QStringLiteral("TolvaneRand"));
    }

    // The print dialog, with its options shown, offers no page range, page set, selection or current page;
    // it does offer the copies.
    void thePrintDialogOffersNoPageRange()
    {
        QWidget owner;
        TPrintDialog print(&owner);
        QStringList offered;
        bool copiesOffered = false;
        whenModal([&](QWidget* w) {
            for (QPushButton* button : w->findChildren<QPushButton*>()) {
                // Clicks each button whose text contains ">>", so that the option widgets are
                // shown before their visibility is checked.
                if (button->text().contains(QStringLiteral(">>")))
                    button->click(); // shows the options
            }
            copiesOffered = w->findChild<QWidget*>(QStringLiteral("copies"))->isVisible();
            // A widget counts only if it exists and is visible; a missing name adds nothing.
            for (const QString& name : qtPageRangeWidgets()) {
                const QWidget* widget = w->findChild<QWidget*>(name);
                if (widget && widget->isVisible())
                    offered << name;
            }
            qobject_cast<QDialog*>(w)->accept();
        });
        QVERIFY(print.Execute());
        QVERIFY(copiesOffered);
        QCOMPARE(offered, QStringList());
    }

    // The text starts at the top-left corner of the printable area: the paper's corner on the PDF queue,
    // the driver's margins on the other; the page is the paper, A5 here.
    void theTextStartsAtThePrintableArea_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::newRow("a queue without hardware margins") << QStringLiteral("TolvanePDF") << 0.0 << 0.0;
        QTest::newRow("a queue with hardware margins") << QStringLiteral("TolvaneRand") << 18.0 << 36.0;
    }
    void theTextStartsAtThePrintableArea()
    {
        QFETCH(QString, queue);
        QFETCH(double, left);
        QFETCH(double, top);
        PrinterDialogs dialogs;
        Confirm([queue](QWidget* w) {
            auto* printers = w->findChild<QComboBox*>(QStringLiteral("Drucker"));
            printers->setCurrentIndex(printers->findText(queue));
            auto* paper = w->findChild<QComboBox*>(QStringLiteral("Papier"));
            paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
        });
        QVERIFY(dialogs.setup.Execute());
        QCOMPARE(Printer()->printerName(), queue);

        const QString job = PrintAndSpool(QStringLiteral("Ecke"));
        QVERIFY(!job.isEmpty());
        QCOMPARE(pdfInfo(job, QStringLiteral("Page size")), QStringLiteral("420 x 595 pts (A5)"));
        const std::optional<QPointF> corner = wordCorner(job, QStringLiteral("Ecke"));
        QVERIFY2(corner, qPrintable(pdfText(job)));
        const double x = corner->x();
        const double y = corner->y();
        // Allows the box to start up to 3 pt right of and 4 pt below the expected corner, never
        // before it; for TolvaneRand that means 18 ≤ x < 21 and 36 ≤ y < 40.
        QVERIFY2(x >= left && x < left + 3 && y >= top && y < top + 4,
                 qPrintable(QStringLiteral("text at %1, %2 pt").arg(x).arg(y)));
    }

    // Qt's CUPS engine keeps a job's further options under the property that printing copies them by.
    void theCupsEngineKeepsJobOptionsUnderItsProperty()
    {
        // A printer made from a CUPS queue's info has the native output format, so its engine is
        // Qt's CUPS engine, the one this test is about.
        QPrinter printer(QPrinterInfo::printerInfo(QStringLiteral("TolvanePDF")), QPrinter::HighResolution);
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        const QStringList options = {QStringLiteral("job-priority"), QStringLiteral("60")};
        printer.printEngine()->setProperty(cupsOptionsProperty(), options);
        QVERIFY2(printer.printEngine()->property(cupsOptionsProperty()).toStringList() == options,
                 "Qt's CUPS print engine no longer keeps job options under PPK_CupsOptions (0xfe00)");
    }

private:
    // Writes text as UTF-8 to a file of that name in m_dir; used for both configuration files and
    // the margin PPD.
    void WriteFile(const QString& name, const QString& text)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // Prints a note of text on the current printer and returns the job file that the scheduler kept.
    QString PrintAndSpool(const QString& text)
    {
        TRichEdit edit;
        edit.setPlainText(text);
        const QDir spool(m_dir.filePath(QStringLiteral("spool")));
        // With PreserveJobFiles the scheduler keeps each job's data as a d* file in the spool; the
        // list taken before printing tells a new file from old ones.
        const QStringList before = spool.entryList({QStringLiteral("d*")}, QDir::Files);
        printRichEdit(edit, SpoolTitle());
        // Counted even when no file turns up, so that cleanupTestCase waits for that many of the
        // queue's PDFs.
        ++m_spooled;
        // A new file is returned only once pdfinfo finds pages in it, that is, once it is
        // readable; this tries for up to 100 × 100 ms = 10 s.
        for (int i = 0; i < 100; ++i) {
            for (const QString& name : spool.entryList({QStringLiteral("d*")}, QDir::Files)) {
                if (!before.contains(name) && pdfPages(spool.filePath(name)) > 0)
                    return spool.filePath(name);
            }
            QTest::qWait(100);
        }
        // Empty when no readable job file appeared; callers check for that.
        return {};
    }

    static QString SpoolTitle()
    {
        // The process ID keeps this run's spooled files apart from those of any other run in the
        // same output folder.
        return QStringLiteral("tolvane-spool-%1").arg(QCoreApplication::applicationPid());
    }

    // The PDF queue writes into PDF/ in the home folder of the job's owner, as the user database has it.
    static QDir QueueOutput()
    {
        // "/nonexistent" is used when the user database has no account, and no PDF is then found
        // there.
        const passwd* account = getpwuid(geteuid());
        return QDir(QString::fromLocal8Bit(account ? account->pw_dir : "/nonexistent") +
                    QStringLiteral("/PDF"));
    }

    int Lpadmin(const QStringList& arguments)
    {
        // Returns lpadmin's exit code; per QProcess::execute, -2 if it could not start and -1 if
        // it crashed, both counted as failure by the callers' != 0 checks.
        return QProcess::execute(QStringLiteral("lpadmin"), arguments);
    }

    // Holds the scheduler's configuration, spool, logs, socket and PPD; all of it goes away with
    // the test object.
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
    QStringList m_written;
    // The number of PrintAndSpool jobs, that is, how many SpoolTitle PDFs the queue should write
    // by cleanup.
    int m_spooled = 0;
};

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
