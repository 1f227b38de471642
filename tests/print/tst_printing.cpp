// Printing a bare control on a PDF-file printer made the current printer.
#include "PrintTestSupport.h"

#include "Printing.h"
#include "TApplication.h"
#include "TRichEdit.h"

#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Converts the printer's page from device pixels to twips, 1440 per inch, through its logical
// resolution. A page 4800 pixels wide at 600 dpi gives 4800 * 1440 / 600 = 11520 twips, and the
// integer division drops any fraction of a twip.
QRect PageTwips(const QPrinter& printer)
{
    return QRect(0, 0, printer.width() * 1440 / printer.logicalDpiX(),
                 printer.height() * 1440 / printer.logicalDpiY());
}

// How many one-word lines the printer's first page holds.
int linesPerPage(QPrinter& printer)
{
    TRichEdit edit;
    edit.setPlainText(Lines(200));
    // FormatRange from offset 0 with no painter returns the character offset at which the first
    // page ends. The newlines before that offset are the whole lines the page took.
    const int end = edit.FormatRange(nullptr, &printer, PageTwips(printer), 0);
    // Each measuring pass with FormatRange in these tests is closed by ReleaseFormatRange before
    // the edit is used for anything else.
    edit.ReleaseFormatRange();
    // A line counts only when its newline lies before the page end, so a line cut by the page
    // break is not counted.
    return edit.toPlainText().left(end).count(u'\n');
}

} // namespace

// Each test prints TRichEdit content to a PDF file and reads the written file back for its page
// count, its text, the position of a word or its metadata.
class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. Each row therefore writes its own
    // numbered file (druck-1.pdf, druck-2.pdf, …), and no file from an earlier row can satisfy a
    // later check that the file is absent.
    void init()
    {
        // The temporary directory is made once with the test object; if that failed, every test
        // stops here.
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("druck-%1.pdf").arg(++m_count));
        // Each test starts with a PDF printer for its own file as the current printer, whatever an
        // earlier test set.
        printToPdf(m_pdf);
    }

    // The awkward cases are given as negative codes because how many lines fill a page depends on
    // the fonts and page of the machine; pageCount turns each code into a line count after
    // measuring.
    void pageCount_data()
    {
        QTest::addColumn<int>("lines"); // 0: empty; -1: exactly a page; -2: a page and one line
        QTest::addColumn<int>("pages");
        QTest::newRow("an empty note prints one blank page") << 0 << 1;
        QTest::newRow("one line fits one page") << 1 << 1;
        QTest::newRow("text ending at the bottom of a page gives no extra page") << -1 << 1;
        QTest::newRow("one line more starts a second page") << -2 << 2;
        QTest::newRow("text ending at the bottom of the third page") << -3 << 3;
    }
    void pageCount()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        // Measured with the same current printer that the print below uses.
        const int perPage = linesPerPage(*Printer());
        // With more than three lines to a page, each code gives a distinct count. With 50 lines to
        // a page, for example, -1 gives 50 lines, -2 gives 51 and -3 gives 150.
        QVERIFY(perPage > 3);
        const int count = lines == -1   ? perPage
                          : lines == -2 ? perPage + 1
                          : lines == -3 ? 3 * perPage
                                        : lines;
        TRichEdit edit;
        edit.setPlainText(Lines(count));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        QCOMPARE(pdfPages(m_pdf), pages);
        // Once printRichEdit has returned, the edit must no longer count as printing.
        QVERIFY(!isPrinting(&edit));
        // The last line must be in the file, so no text of the final page was dropped. An empty
        // note has no line to look for.
        if (count > 0)
            QVERIFY(pdfText(m_pdf).contains(QStringLiteral("Zeile %1\n").arg(count)));
    }

    // A font sized in screen pixels prints at the same size as its equivalent in points.
    void pixelSizedFontsKeepTheirSize()
    {
        QFont pixels(QStringLiteral("Liberation Sans"));
        pixels.setPixelSize(16);
        QFont points(QStringLiteral("Liberation Sans"));
        TRichEdit edit;
        // The point size equal to 16 pixels on this screen: at 96 dpi, 16 * 72 / 96 = 12 points.
        points.setPointSizeF(16 * 72.0 / edit.logicalDpiY());
        edit.setPlainText(Lines(80));
        QTextCursor cursor(edit.document());
        // Selects the whole document, so the format below reaches every character.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFont(pixels);
        cursor.mergeCharFormat(format);
        // The offset where the first printed page ends with the pixel-sized font.
        const int byPixels = edit.FormatRange(nullptr, Printer(), PageTwips(*Printer()), 0);
        edit.ReleaseFormatRange();
        format.setFont(points);
        // setCharFormat replaces the format instead of merging into it, so no pixel size from the
        // first pass is left beside the point size.
        cursor.setCharFormat(format);
        const int byPoints = edit.FormatRange(nullptr, Printer(), PageTwips(*Printer()), 0);
        edit.ReleaseFormatRange();
        // The 80 lines must overflow the first page; if both passes reached the end of the text,
        // the equality below would prove nothing.
        QVERIFY(byPixels < edit.GetTextLen());
        QCOMPARE(byPixels, byPoints);

        // setPlainText drops the character formats, so this pass checks a pixel-sized base font
        // rather than a pixel-sized character format.
        edit.setPlainText(Lines(80));
        edit.SetBaseFont(pixels);
        QCOMPARE(edit.FormatRange(nullptr, Printer(), PageTwips(*Printer()), 0), byPoints);
        edit.ReleaseFormatRange();
    }

    // A line taller than the page gets a page of its own, cut at the bottom; the job still ends.
    void linesTallerThanAPageStillMakeProgress()
    {
        TRichEdit edit;
        // The first "ii" is at offsets 0 and 1 with its newline at 2, the second "ii" at 3 and 4
        // with its newline at 5, and "klein" starts at 6.
        edit.setPlainText(QStringLiteral("ii\nii\nklein"));
        QTextCursor cursor(edit.document());
        // Selects offsets 0 to 5, both "ii" lines, for the 400-point size; "klein" keeps its size.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        QTextCharFormat huge;
        huge.setFontPointSize(400);
        cursor.mergeCharFormat(huge);
        const QRect page = PageTwips(*Printer());
        // Each page must move forward: the first ends after the first "ii" and its newline (3),
        // the second after the second (6), and the third takes "klein" up to the end.
        QCOMPARE(edit.FormatRange(nullptr, Printer(), page, 0), 3);
        QCOMPARE(edit.FormatRange(nullptr, Printer(), page, 3), 6);
        QCOMPARE(edit.FormatRange(nullptr, Printer(), page, 6), edit.GetTextLen());
        edit.ReleaseFormatRange();
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        // The real print must give the same three pages.
        QCOMPARE(pdfPages(m_pdf), 3);
    }

    void longLinesBreakAtThePrintableWidth()
    {
        QStringList words;
        // Padding to three digits gives every word the same length: 7 becomes Wort007.
        for (int i = 1; i <= 120; ++i)
            words << QStringLiteral("Wort%1").arg(i, 3, 10, QLatin1Char('0'));
        TRichEdit edit;
        // Wrapping is off on screen, yet the print must still break the long paragraph.
        edit.SetWordWrap(false);
        edit.setPlainText(words.join(u' '));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        const QString text = pdfText(m_pdf);
        const QStringList printedLines = text.split(u'\n', Qt::SkipEmptyParts);
        // More than ten printed lines show that the 120 words were broken across lines; on failure
        // the extracted text is shown.
        QVERIFY2(printedLines.size() > 10, qPrintable(text));
        // Every word arrives whole and in order; lines break only between words.
        QCOMPARE(text.simplified().remove(QChar(u'\f')).trimmed(), words.join(u' '));
    }

    // Lines at a page break are printed on one page only: the text of the printed file holds each once.
    void eachLinePrintedOnce_data()
    {
        QTest::addColumn<bool>("oneParagraph");
        QTest::newRow("300 lines") << false;
        QTest::newRow("one paragraph wrapped over several pages") << true;
    }
    void eachLinePrintedOnce()
    {
        QFETCH(bool, oneParagraph);
        QStringList words;
        // Either 1500 words in one paragraph or 300 lines, each made unique by its number, so a
        // doubled or lost word shows in the comparison.
        for (int i = 1; i <= (oneParagraph ? 1500 : 300); ++i)
            words << QStringLiteral("Zeile%1").arg(i);
        TRichEdit edit;
        edit.setPlainText(words.join(oneParagraph ? u' ' : u'\n'));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        // More than three pages means that several page breaks are crossed.
        QVERIFY(pdfPages(m_pdf) > 3);
        // Splitting on any whitespace ignores where lines and pages broke; the list must equal the
        // words, in order.
        QStringList printed =
            pdfText(m_pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QCOMPARE(printed, words);
    }

    // A PDF file has no hardware margins: the page is the whole paper, whatever margins the printer had
    // when it became the current one.
    void theTextStartsAtThePapersCorner()
    {
        auto printer = pdfPrinter(m_pdf);
        // 20 mm is about 57 points, far more than the 3 and 4 points allowed below, so text placed
        // inside these margins fails the check.
        printer->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        setPrinter(std::move(printer));
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("Ecke"));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        // Empty when the word is not found; the failure message then shows the extracted text.
        const std::optional<QPointF> corner = wordCorner(m_pdf, QStringLiteral("Ecke"));
        QVERIFY2(corner, qPrintable(pdfText(m_pdf)));
        QVERIFY2(corner->x() < 3 && corner->y() < 4,
                 qPrintable(QStringLiteral("text at %1, %2 pt").arg(corner->x()).arg(corner->y())));
    }

    void aSelectionDoesNotLimitThePrint()
    {
        TRichEdit edit;
        edit.setPlainText(Lines(40));
        // Selects offsets 20 to 30; the checks below read this back as start 20 and length 10.
        edit.SetSelection(20, 30);
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        const QString text = pdfText(m_pdf);
        // The first and the last line are both in the file, so the whole note was printed and not
        // the selection.
        QVERIFY(text.contains(QStringLiteral("Zeile 1\n")));
        QVERIFY(text.contains(QStringLiteral("Zeile 40\n")));
        // Printing leaves the selection as it was.
        QCOMPARE(edit.SelStart(), 20);
        QCOMPARE(edit.SelLength(), 10);
    }

    void jobTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("unsaved note") << QStringLiteral("ohne Namen");
        // A full path with spaces and non-ASCII letters, which must reach the PDF title unchanged.
        QTest::newRow("saved note: its full path")
            << QStringLiteral("/home/anna/Notizen/Einkauf für Größe.rtf");
    }
    void jobTitle()
    {
        QFETCH(QString, title);
        TRichEdit edit;
        edit.setPlainText(QStringLiteral("Text"));
        printRichEdit(edit, title);
        QCOMPARE(pdfInfo(m_pdf, QStringLiteral("Title")), title);
    }

    // The test's PDF printer stands for a printer whose device cannot be opened.
    void anInvalidPrinterFailsAndLaterJobsStillRun()
    {
        // The subdirectory "fehlt" is never created in the temporary directory, so this printer's
        // file cannot be written.
        setPrinter(pdfPrinter(m_dir.filePath(QStringLiteral("fehlt/druck.pdf"))));
        TRichEdit edit;
        edit.setPlainText(Lines(3));
        QString message;
        readMessageBox(&message);
        Application->Run([&] { printRichEdit(edit, QStringLiteral("ohne Namen")); });
        // The failure is reported through a message box with this text.
        QCOMPARE(message, QStringLiteral("Ausgewählter Drucker ist ungültig."));
        // The failed job must leave the edit not printing, or the job below could not start.
        QVERIFY(!isPrinting(&edit));

        // A working printer again: the one failed job must not block later ones.
        setPrinter(pdfPrinter(m_pdf));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        QCOMPARE(pdfPages(m_pdf), 1);
    }

    void noDefaultPrinter_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("print dialog") << 0;
        QTest::newRow("printer setup dialog") << 1;
        QTest::newRow("print") << 2;
    }
    void noDefaultPrinter()
    {
        QFETCH(int, command);
        // No current printer, and a default-printer lookup that returns an empty QPrinterInfo, so
        // there is no printer to fall back on.
        setPrinter(nullptr);
        setDefaultPrinterLookup([] { return QPrinterInfo(); });
        PrinterDialogs dialogs;
        TRichEdit edit;
        QString message;
        readMessageBox(&message); // a dialog opening instead is reported as such
        Application->Run([&] {
            // Command 0 opens the print dialog, 1 the printer setup and 2 prints directly; each
            // must show the same message and write no file.
            if (command == 0)
                dialogs.print.Execute();
            else if (command == 1)
                dialogs.setup.Execute();
            else
                printRichEdit(edit, QStringLiteral("ohne Namen"));
        });
        QCOMPARE(message, QStringLiteral("Zur Zeit ist kein Standard-Drucker gewählt."));
        QVERIFY(!QFile::exists(m_pdf));
    }

    // While a job spools, input is dispatched between pages; another job or a confirmed printer
    // choice then fails, and the first job completes.
    void secondActionWhileSpooling_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("a second print") << 0;
        QTest::newRow("the print dialog confirmed") << 1;
        QTest::newRow("the printer setup confirmed") << 2;
    }
    void secondActionWhileSpooling()
    {
        QFETCH(int, command);
        PrinterDialogs dialogs;
        TRichEdit first;
        // Three pages' worth of lines, so the job has page boundaries at which events are
        // dispatched.
        first.setPlainText(Lines(3 * linesPerPage(*Printer())));
        TRichEdit second;
        second.setPlainText(QStringLiteral("Zweite Notiz"));
        QString message;
        bool wasPrinting = false;
        // A zero timer fires the first time events are dispatched, which happens while the first
        // job spools.
        QTimer::singleShot(0, [&] {
            // Records that the timer fired during the first job and that the second edit was not
            // printing.
            wasPrinting = isPrinting(&first) && !isPrinting(&second);
            if (command != 0) {
                // For the dialogs, the message box is awaited only once the dialog is open and
                // accepted, so the message comes from confirming it and not from opening it.
                whenModal([&](QWidget* dialog) {
                    readMessageBox(&message);
                    qobject_cast<QDialog*>(dialog)->accept();
                });
            } else {
                readMessageBox(&message);
            }
            Application->Run([&] {
                if (command == 0)
                    printRichEdit(second, QStringLiteral("zweite"));
                else if (command == 1)
                    dialogs.print.Execute();
                else
                    dialogs.setup.Execute();
            });
        });
        // Starts the first job; the timer above runs inside this call.
        printRichEdit(first, QStringLiteral("erste"));
        QVERIFY(wasPrinting);
        QCOMPARE(message, QStringLiteral("Druckvorgang läuft."));
        // Three pages titled "erste": the refused action added nothing to the first job's file.
        QCOMPARE(pdfPages(m_pdf), 3);
        QCOMPARE(pdfInfo(m_pdf, QStringLiteral("Title")), QStringLiteral("erste"));
        QVERIFY(!isPrinting(&first));
    }

    void printerSetupChangesTheCurrentPrinter_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed: landscape for every later job") << true;
        QTest::newRow("cancelled: nothing changes") << false;
    }
    void printerSetupChangesTheCurrentPrinter()
    {
        QFETCH(bool, confirm);
        // The setup dialog belongs to one widget and the printed edit to another, so the landscape
        // choice must hold for the printer they share.
        QWidget one;
        QWidget other;
        TPrinterSetupDialog setup(&one);
        whenModal([confirm](QWidget* dialog) {
            dialog->findChild<QRadioButton*>(QStringLiteral("Querformat"))->click();
            if (confirm)
                qobject_cast<QDialog*>(dialog)->accept();
            else
                qobject_cast<QDialog*>(dialog)->reject();
        });
        // Execute returns true only when the dialog was accepted.
        QCOMPARE(setup.Execute(), confirm);
        TRichEdit edit(&other);
        edit.setPlainText(QStringLiteral("Text"));
        printRichEdit(edit, QStringLiteral("ohne Namen"));
        // The first and third space-separated fields are read as width and height; the first being
        // larger means a landscape page.
        const QStringList size = pdfInfo(m_pdf, QStringLiteral("Page size")).split(u' ');
        QVERIFY(size.size() > 2);
        QCOMPARE(size.at(0).toDouble() > size.at(2).toDouble(), confirm);
    }

    void printDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void printDialog()
    {
        QFETCH(bool, confirm);
        QWidget owner;
        TPrintDialog print(&owner);
        // These start as true, so the checks below fail if the modal callback never ran.
        bool rangeOffered = true;
        bool selectionOffered = true;
        bool fileOffered = true;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            QVERIFY(dialog);
            rangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            selectionOffered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
            fileOffered = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
            QVERIFY(copies);
            // The two copies set in the dialog may reach the printer only if the dialog is
            // accepted.
            copies->setValue(2);
            confirm ? dialog->accept() : dialog->reject();
        });
        QCOMPARE(print.Execute(), confirm);
        QVERIFY(!rangeOffered);
        QVERIFY(!selectionOffered);
        QVERIFY(!fileOffered);
        // The dialog must keep the PDF file as the printer's output.
        QCOMPARE(Printer()->outputFileName(), m_pdf);
        QCOMPARE(Printer()->copyCount(), confirm ? 2 : 1);
    }

private:
    // One temporary directory for the whole test object; it is removed, with its PDF files,
    // together with the object.
    QTemporaryDir m_dir;
    QString m_pdf;
    int m_count = 0;
};

// The moc include after it is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
