// The note window's print commands on a PDF-file printer made the current printer.
#include "PrintTestSupport.h"

#include "Printing.h"
#include "TFrame.h"
#include "TRichEdit.h"
#include "Unit2.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Hosts the notes in an 800 × 600 MDI area. Its other frame commands do nothing, as these tests
// use only the notes' print actions.
class Frame : public QWidget, public TFrame
{
public:
    Frame() : m_area(new QMdiArea(this)) { resize(800, 600); }
    QMdiArea* ClientArea() const override { return m_area; }
    void Neu1Click() override {}
    void Oeffnen1Click() override {}
    void Beenden1Click() override {}
    void Tile() override {}
    void Cascade() override {}

private:
    QMdiArea* m_area;
};

} // namespace

class TestPrintNotes : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets its own numbered PDF file, the PDF printer as the current printer, and a new,
    // shown frame for its notes.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("notiz-%1.pdf").arg(++m_count));
        printToPdf(m_pdf);
        m_frame = std::make_unique<Frame>();
        m_frame->show();
    }
    // The frame is dropped after each test, so the next test starts with a new one.
    void cleanup() { m_frame.reset(); }

    void jobTitleIsTheFileName_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("unsaved note: ohne Namen") << false;
        QTest::newRow("saved note: its full path") << true;
    }
    void jobTitleIsTheFileName()
    {
        QFETCH(bool, saved);
        auto* note = new TForm2(m_frame.get());
        QString title = QStringLiteral("ohne Namen");
        if (saved) {
            title = m_dir.filePath(QStringLiteral("Einkäufe für Montag.txt"));
            QFile file(title);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Milch\nBrot\n");
            file.close();
            // Loading from a file makes its full path the note's name, which the print must use as
            // the job title.
            note->DateiLaden(title);
        }
        // Armed before the trigger, because the print dialog the action opens is modal and trigger
        // returns only after it closes.
        Confirm();
        note->Drucken1->trigger();
        QCOMPARE(pdfInfo(m_pdf, QStringLiteral("Title")), title);
    }

    void cancellingThePrintDialogPrintsNothing()
    {
        auto* note = new TForm2(m_frame.get());
        note->RichEdit1->setPlainText(QStringLiteral("Text"));
        whenModal([](QWidget* dialog) {
            // Four copies are set and the dialog is cancelled: neither a file nor the copy count
            // may change.
            dialog->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(4);
            qobject_cast<QDialog*>(dialog)->reject();
        });
        note->Drucken1->trigger();
        QVERIFY(!QFile::exists(m_pdf));
        QCOMPARE(Printer()->copyCount(), 1);
    }

    void aPrinterChosenInOneNoteServesAnother()
    {
        auto* one = new TForm2(m_frame.get());
        auto* other = new TForm2(m_frame.get());
        other->RichEdit1->setPlainText(QStringLiteral("Andere Notiz"));

        // Landscape is chosen in the first note's printer setup, then three copies in its print
        // dialog; the other note must then see both.
        Confirm([](QWidget* d) { d->findChild<QRadioButton*>(QStringLiteral("Querformat"))->click(); });
        one->Druckereinrichten1->trigger();
        Confirm([](QWidget* d) { d->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(3); });
        one->Drucken1->trigger();

        int copiesOffered = 0;
        Confirm(
            [&](QWidget* d) { copiesOffered = d->findChild<QSpinBox*>(QStringLiteral("copies"))->value(); });
        other->Drucken1->trigger();
        // The second note's dialog offers the three copies set from the first note.
        QCOMPARE(copiesOffered, 3);
        const QStringList size = pdfInfo(m_pdf, QStringLiteral("Page size")).split(u' ');
        QVERIFY(size.size() > 2);
        QVERIFY2(size.at(0).toDouble() > size.at(2).toDouble(), "landscape page expected");
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("Andere Notiz")));
    }

    void noDefaultPrinter_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("Drucken") << QStringLiteral("Drucken1");
        QTest::newRow("Druckereinrichtung") << QStringLiteral("Druckereinrichten1");
    }
    void noDefaultPrinter()
    {
        QFETCH(QString, item);
        setPrinter(nullptr);
        setDefaultPrinterLookup([] { return QPrinterInfo(); });
        auto* note = new TForm2(m_frame.get());
        QString message;
        readMessageBox(&message); // a dialog that opens instead is reported by its class name
        note->findChild<QAction*>(item)->trigger();
        QCOMPARE(message, QStringLiteral("Zur Zeit ist kein Standard-Drucker gewählt."));
        QVERIFY(!QFile::exists(m_pdf));
    }

    // While a note prints, another note's print fails, the printing note refuses to close, edits to
    // it do not disturb the job, and the job completes; afterwards the note closes.
    void whileSpooling()
    {
        auto* printing = new TForm2(m_frame.get());
        printing->RichEdit1->setPlainText(Lines(120));
        auto* other = new TForm2(m_frame.get());
        other->RichEdit1->setPlainText(QStringLiteral("Zweite"));
        // The QPointer turns null once the sub-window is deleted, which the end of the test waits
        // for.
        QPointer<QMdiSubWindow> host = printing->Host();

        QString message;
        bool closed = true;
        // The timer starts when the print dialog is confirmed and fires while the job spools. It
        // tries to close the note, edits its text and prints the other note.
        Confirm([&](QWidget*) {
            QTimer::singleShot(0, [&] {
                closed = host->close();
                printing->RichEdit1->setPlainText(QStringLiteral("Während des Drucks geändert"));
                // The other note's print dialog is confirmed, and the message box that follows is
                // read.
                Confirm([&](QWidget*) { readMessageBox(&message); });
                other->Drucken1->trigger();
            });
        });
        printing->Drucken1->trigger();
        // The job prints the note as it was when the job began.
        QVERIFY(pdfPages(m_pdf) > 1);
        // The original last line is printed, not the text set during the job.
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("Zeile 120\n")));
        QVERIFY(!closed);
        QCOMPARE(message, QStringLiteral("Druckvorgang läuft."));

        // After the job the note closes; QTRY_VERIFY lets events run until the sub-window is gone.
        QVERIFY(host->close());
        QTRY_VERIFY(host.isNull());
    }

private:
    QTemporaryDir m_dir;
    QString m_pdf;
    int m_count = 0;
    // The frame that hosts the current test's notes, made anew for each test.
    std::unique_ptr<Frame> m_frame;
};

QTEST_MAIN(TestPrintNotes)
#include "tst_printnotes.moc"
