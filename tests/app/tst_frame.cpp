// The frame and its notes as a user meets them: start-up, closing with and without saving, the exit
// order and its cancellation, opening files, tiling.

#include "FileDialogs.h"
#include "GermanTranslation.h"
#include "ModalDriver.h"
#include "SkinMenuBar.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace ModalDriver;

namespace {
// Sends one key click per character with Qt::Key_unknown as the key code, so each character
// travels only in the event's text; this lets characters such as ä reach the editor, and the typed
// text is what marks the note modified in the tests below.
void type(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, c, Qt::NoModifier);
}
// Gives an empty array when the file cannot be opened, so a check such as startsWith simply fails
// when nothing was written.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// QtTest creates this object once and runs every private slot on it, with init and cleanup around
// each test, so each test gets a fresh frame while dir and its files last for the whole run.
class TestFrame : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;
    // One temporary folder for all tests; it is removed with the test object, so a test that makes
    // it unwritable must give the rights back.
    QTemporaryDir dir;

    // Relies on Notes() listing the most recently activated note first, as
    // exitAsksMostRecentFirstAndStopsAtAbbrechen shows, so the note just made by Neu1Click is the
    // first entry.
    TForm2* newNote()
    {
        frame->Neu1Click();
        return frame->Notes().first();
    }
    // Counts the MDI area's sub-windows, so a note whose window is closed but not yet deleted may
    // still count; callers call settle() first.
    int noteCount() { return int(frame->MdiArea->subWindowList().size()); }
    // Delivers only the pending deferred deletes, so notes closed through deleteLater are gone
    // before noteCount() or a QPointer is checked; other posted events stay queued.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // Loaded once for the run, so captions, menu texts, message boxes and key names compare
    // against their German texts.
    void initTestCase() { loadGermanTranslation(*qApp); }
    // Waiting for the window to be exposed gives the frame its real geometry and lets focus and
    // key tests reach it.
    void init()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }
    void cleanup()
    {
        frame.reset();
    }

    // A fresh frame holds exactly one unmodified, empty note; its editor is 438 wide and 343 high
    // less the note's menu bar, so a 24-pixel bar leaves 319.
    void startShowsOneEmptyUnnamedNote()
    {
        QCOMPARE(frame->windowTitle(), QStringLiteral("Tolvane Notizen"));
        QCOMPARE(frame->MdiArea->size(), QSize(560, 405));
        QCOMPARE(noteCount(), 1);
        TForm2* note = frame->Notes().first();
        QCOMPARE(note->Caption(), QStringLiteral("Ohne Namen"));
        // The file name is lower-case "ohne Namen" while the caption reads "Ohne Namen"; the close
        // question quotes the file name.
        QCOMPARE(note->DateiName, QStringLiteral("ohne Namen"));
        QVERIFY(!note->RichEdit1->Modified());
        QVERIFY(note->RichEdit1->toPlainText().isEmpty());
        QCOMPARE(note->RichEdit1->size(), QSize(438, 343 - note->bsSkinMainMenuBar1->height()));
    }

    // ProgramDirectory drops the last path element: "/opt/tolvane/tolvane-notizen" gives
    // "/opt/tolvane", and a program at the root gives an empty string, not "/".
    void programDirectory_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("directory");
        QTest::newRow("nested") << "/opt/tolvane/tolvane-notizen" << "/opt/tolvane";
        QTest::newRow("root gives empty") << "/tolvane-notizen" << "";
    }
    void programDirectory()
    {
        QFETCH(QString, program);
        QFETCH(QString, directory);
        QCOMPARE(ProgramDirectory(program), directory);
        // The help path is the directory with "/Hilfe/TolHilfe.chm" appended, so at the root it
        // becomes "/Hilfe/TolHilfe.chm" without a doubled slash.
        QCOMPARE(ProgramDirectory(program) + QStringLiteral("/Hilfe/TolHilfe.chm"),
                 directory + QStringLiteral("/Hilfe/TolHilfe.chm"));
    }

    // The top-level menu entries keep their & mnemonics, and shortcuts show in the platform's
    // German key names (Strg, Einfg, Entf).
    void menusCarryTheirNamesAndShortcutTexts()
    {
        TForm2* note = frame->Notes().first();
        const QStringList top = {"&Datei", "&Bearbeiten", "&Zeichen", "&Fenster", "&Hilfe"};
        QStringList shown;
        for (QAction* a : note->MainMenu1->actions())
            shown << a->text();
        QCOMPARE(shown, top);
        QCOMPARE(note->findChild<QAction*>("Speichernals1")->text(), QStringLiteral("Sp&eichern unter"));
        QCOMPARE(note->Kopieren1->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Strg+C"));
        QCOMPARE(note->Einfuegen1->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Einfg"));
        QCOMPARE(note->Loeschen1->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Entf"));
        QVERIFY(note->Links1->isChecked());
        QCOMPARE(note->PopupMenu1->actions().size(), 3);
    }

    // The answer is the button text as the box shows it, & mnemonic included.
    void closeQueryAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Abbrechen keeps the note") << "Abbrechen" << false;
        QTest::newRow("Nein drops the changes") << "&Nein" << true;
    }
    void closeQueryAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        TForm2* note = frame->Notes().first();
        type(note->RichEdit1, QStringLiteral("ä"));
        QVERIFY(note->RichEdit1->Modified());
        QString text, caption;
        // The answer is set before the trigger because the question is modal and would otherwise
        // block the test; the box's text and caption are captured for the checks below.
        answerMessageBox(answer, &text, &caption);
        note->Schliessen1->trigger();
        settle();
        QCOMPARE(text, QStringLiteral("Änderungen speichern in ohne Namen?"));
        QCOMPARE(caption, QStringLiteral("Bestätigung"));
        QCOMPARE(noteCount(), closes ? 0 : 1);
        // A cancelled close must leave the text's modified state as it was.
        if (!closes)
            QVERIFY(note->RichEdit1->Modified());
    }

    // A first Esc in a modified note asks; Esc in the question cancels, so the note and the frame
    // stay. Once the note is unmodified, Esc closes it at once and no answer is needed.
    void escInNoteAsksAndEscInQuestionCancels()
    {
        TForm2* note = frame->Notes().first();
        type(note->RichEdit1, QStringLiteral("x"));
        whenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QTest::keyClick(note->RichEdit1, Qt::Key_Escape);
        settle();
        QCOMPARE(noteCount(), 1);
        QVERIFY(note->RichEdit1->Modified());
        QVERIFY(frame->isVisible()); // Esc in a note never reaches the frame

        note->RichEdit1->SetModified(false);
        QTest::keyClick(note->RichEdit1, Qt::Key_Escape);
        settle();
        QCOMPARE(noteCount(), 0);
    }

    void jaSavesUnderTheNameTheDialogShows()
    {
        TForm2* note = frame->Notes().first();
        type(note->RichEdit1, QStringLiteral("Grüße"));
        QString prefilled;
        answerMessageBox(QStringLiteral("&Ja"));
        // The file dialog comes only after the question is answered, so its answer is set from a
        // timer that fires while the close's modal loops run; it records the name the dialog was
        // filled with.
        QTimer::singleShot(50, [&] { answerFileDialog(dir.filePath(QStringLiteral("ohne Namen")), &prefilled); });
        QPointer<TForm2> watched = note;
        note->Schliessen1->trigger();
        settle();
        QCOMPARE(prefilled, QStringLiteral("ohne Namen"));
        // The name chosen has no extension and the file written is "ohne Namen.txt", whose content
        // is RTF; the QPointer clears once the closed note is deleted.
        QVERIFY(readFile(dir.filePath(QStringLiteral("ohne Namen.txt"))).startsWith("{\\rtf"));
        QVERIFY(!watched);
    }

    void jaThenCancelledSaveKeepsTheNoteOpen()
    {
        // Nothing was saved, so closing would lose the text: the note stays open and modified.
        TForm2* note = frame->Notes().first();
        type(note->RichEdit1, QStringLiteral("wichtig"));
        answerMessageBox(QStringLiteral("&Ja"));
        // An empty answer cancels the file dialog.
        QTimer::singleShot(50, [] { answerFileDialog(QString()); });
        note->Schliessen1->trigger();
        settle();
        QCOMPARE(noteCount(), 1);
        QVERIFY(note->RichEdit1->Modified());
        QCOMPARE(note->RichEdit1->toPlainText(), QStringLiteral("wichtig"));
    }

    // With three modified notes, Beenden asks in Notes() order: second is answered &Nein, third is
    // answered Abbrechen by the timer, so first is never asked and, with the exit cancelled, all
    // three notes stay open, the one answered &Nein included.
    void exitAsksMostRecentFirstAndStopsAtAbbrechen()
    {
        TForm2* first = frame->Notes().first();
        TForm2* second = newNote();
        TForm2* third = newNote();
        for (TForm2* n : {first, second, third})
            type(n->RichEdit1, QStringLiteral("x"));
        frame->MdiArea->setActiveSubWindow(second->Host()); // focus order now: second, third, first
        QCOMPARE(frame->Notes(), (QList<TForm2*>{second, third, first}));

        QStringList asked;
        answerMessageBox(QStringLiteral("&Nein"));
        QTimer::singleShot(100, [&] { answerMessageBox(QStringLiteral("Abbrechen")); });
        frame->Beenden1Click();
        settle();
        QCOMPARE(noteCount(), 3);
        QVERIFY(frame->isVisible());
        QVERIFY(first->RichEdit1->Modified()); // never asked

        // Then all agree: the run ends.
        for (TForm2* n : {first, second, third})
            n->RichEdit1->SetModified(false);
        // With nothing modified no question comes, and the frame is hidden.
        frame->Beenden1Click();
        QVERIFY(!frame->isVisible());
    }

    // The keys of other editors: Ctrl+W and Ctrl+F4 close the note as Esc does, asking first; Ctrl+Q
    // ends the run as "Beenden" does.
    void closeAndExitKeys_data()
    {
        // The key is pressed with Ctrl held; exits tells whether it ends the run or only closes
        // the note.
        QTest::addColumn<int>("key"); // with Ctrl
        QTest::addColumn<bool>("exits");
        QTest::newRow("Ctrl+W closes the note") << int(Qt::Key_W) << false;
        QTest::newRow("Ctrl+F4 closes the note") << int(Qt::Key_F4) << false;
        QTest::newRow("Ctrl+Q ends the run") << int(Qt::Key_Q) << true;
    }
    void closeAndExitKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, exits);
        TForm2* note = frame->Notes().first();
        // The frame is made the active window and focus is awaited each time, since the keys act
        // only when the note's editor has focus.
        const auto press = [&] {
            QApplication::setActiveWindow(frame.get());
            note->RichEdit1->setFocus();
            QTRY_VERIFY(note->RichEdit1->hasFocus());
            QTest::keyClick(note->RichEdit1, Qt::Key(key), Qt::ControlModifier);
            settle();
        };
        type(note->RichEdit1, QStringLiteral("x"));
        QString text;
        // The first press is answered Abbrechen: the same question as for Esc is asked and nothing
        // closes; the second press is answered &Nein.
        answerMessageBox(QStringLiteral("Abbrechen"), &text);
        press();
        QCOMPARE(text, QStringLiteral("Änderungen speichern in ohne Namen?"));
        QCOMPARE(noteCount(), 1);
        QVERIFY(frame->isVisible());
        answerMessageBox(QStringLiteral("&Nein"));
        press();
        QCOMPARE(noteCount(), exits ? 1 : 0); // the frame's notes go down with it
        QCOMPARE(frame->isVisible(), !exits);
    }

    // The unmodified note closes without a question; with no note left, Ctrl+Q must be taken by
    // the frame itself, so focus is put on the frame and awaited first.
    void ctrlQOnTheEmptyFrameEndsTheRun()
    {
        frame->Notes().first()->Host()->close();
        settle();
        QApplication::setActiveWindow(frame.get());
        frame->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), frame.get());
        QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!frame->isVisible());
    }

    // A save into a folder that does not exist fails; the next "Speichern unter" pre-fills the name
    // alone, not a path relative to the folder the dialog shows.
    void saveAsAfterAMissingFolderPrefillsTheName()
    {
        TForm2* note = frame->Notes().first();
        type(note->RichEdit1, QStringLiteral("x"));
        const QString folder = dir.filePath(QStringLiteral("leer"));
        QDir().mkpath(folder);
        const QString missing = folder + QStringLiteral("/fehlt/brief.txt");
        // The dialog is pointed at folder while the typed name is the full path into the subfolder
        // fehlt, which does not exist, so the save cannot create the file.
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->setDirectory(folder);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(missing);
            static_cast<QDialog*>(dialog)->accept();
        });
        QString error;
        // The failure's message box is answered OK from a timer, after the file dialog's handler
        // has run.
        QTimer::singleShot(100, [&] { answerMessageBox(QStringLiteral("OK"), &error); });
        note->Speichernals1->trigger();
        // The note takes the chosen path as its name even though writing failed.
        QCOMPARE(note->DateiName, missing);
        QVERIFY2(error.startsWith(QStringLiteral("Datei \"%1\"").arg(missing)), qPrintable(error));
        QString prefilled;
        answerFileDialog(QString(), &prefilled);
        note->Speichernals1->trigger();
        // The next dialog is filled with "brief.txt" alone, not "fehlt/brief.txt" relative to the
        // folder shown.
        QCOMPARE(prefilled, QStringLiteral("brief.txt"));
        note->RichEdit1->SetModified(false);
    }

    // Qt's dialogs show dates, sizes and file types in German whatever the session's language.
    void germanIsTheDefaultLocale()
    {
        // The default locale is German, so the long date format names the month Dezember.
        QCOMPARE(QLocale().language(), QLocale::German);
        QVERIFY(QLocale().toString(QDate(2026, 12, 13), QLocale::LongFormat).contains(QStringLiteral("Dezember")));
    }

    void exitIsAbandonedWhenASaveFails()
    {
        TForm2* note = frame->Notes().first();
        const QString folder = dir.filePath(QStringLiteral("schreibgeschuetzt"));
        QDir().mkpath(folder);
        note->DateiName = folder + QStringLiteral("/n.txt");
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        type(note->RichEdit1, QStringLiteral("x"));
        QString error;
        answerMessageBox(QStringLiteral("&Ja"));
        QTimer::singleShot(100, [&] { answerMessageBox(QStringLiteral("OK"), &error); });
        // Exit with &Ja tries to save into the read-only folder; the error box is answered OK by
        // the timer.
        frame->Beenden1Click();
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // The rights are given back before any check, so a failing check cannot leave a folder the
        // temporary directory cannot remove; the failed save keeps the frame shown and the note
        // open.
        QVERIFY(frame->isVisible());
        QCOMPARE(noteCount(), 1);
        QCOMPARE(error, QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Zugriff verweigert.")
                            .arg(note->DateiName));
    }

    void openDialog()
    {
        const QString file = dir.filePath(QStringLiteral("brief.txt"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each of the three line ends \n, \r and \r\n ends a paragraph, so "erste", "zweite",
            // "dritte" and the empty paragraph after the last \r\n give 4 blocks.
            f.write("erste\nzweite\rdritte\r\n");
        }
        // Cancel creates nothing.
        answerFileDialog(QString());
        frame->Oeffnen1Click();
        // Opening from the menu keeps the first empty note, so a successful open raises the count
        // to 2.
        QCOMPARE(noteCount(), 1);

        answerFileDialog(file);
        frame->Oeffnen1Click();
        QCOMPARE(noteCount(), 2);
        TForm2* opened = frame->Notes().first();
        QCOMPARE(opened->Caption(), QStringLiteral("brief.txt"));
        QCOMPARE(opened->RichEdit1->document()->blockCount(), 4);
        QVERIFY(!opened->RichEdit1->Modified());
        // The opened note is first in Notes(), unmodified, with the cursor at the start.
        QCOMPARE(opened->RichEdit1->SelStart(), 0);

        // The second use shows the chosen path; the same file again gives a second note. A name typed
        // without an extension gets ".txt"; the filter entry chosen last is selected at the next use.
        QString prefilled, filter;
        // The dialog shows the last chosen path by its name, gets the second filter selected, and
        // is given "brief" without an extension; the default suffix makes it brief.txt again,
        // which opens as a third note.
        whenModal([&](QWidget* modal) {
            auto* dialog = static_cast<QFileDialog*>(modal);
            prefilled = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog->selectNameFilter(dialog->nameFilters().at(1));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("brief"));
            static_cast<QDialog*>(dialog)->accept();
        });
        frame->Oeffnen1Click();
        QCOMPARE(prefilled, QStringLiteral("brief.txt"));
        QCOMPARE(noteCount(), 3);
        QCOMPARE(frame->Notes().first()->DateiName, file);

        answerFileDialog(QString(), nullptr, &filter);
        frame->Oeffnen1Click();
        // The filter chosen in the previous use is selected again.
        QCOMPARE(filter, QStringLiteral("Alle Files(*.*)"));
    }

    // A missing file still gets its note, bound to the name and unmodified, next to the first
    // note; the error box is answered OK by the timer.
    void openingAMissingFileKeepsTheNote()
    {
        const QString missing = dir.filePath(QStringLiteral("fehlt.txt"));
        QString error;
        answerFileDialog(missing);
        QTimer::singleShot(100, [&] { answerMessageBox(QStringLiteral("OK"), &error); });
        frame->Oeffnen1->trigger();
        QCOMPARE(error, QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene "
                                       "Datei nicht finden.")
                            .arg(missing));
        QCOMPARE(noteCount(), 2);
        TForm2* note = frame->Notes().first();
        QCOMPARE(note->Caption(), QStringLiteral("fehlt.txt"));
        QCOMPARE(note->DateiName, missing);
        QVERIFY(!note->RichEdit1->Modified());

        // A later save creates the file at that path.
        type(note->RichEdit1, QStringLiteral("neu"));
        note->Speichern1->trigger();
        // Saving writes RTF to the path that was missing and clears the modified flag.
        QVERIFY(readFile(missing).startsWith("{\\rtf"));
        QVERIFY(!note->RichEdit1->Modified());
    }

    void filterShowsExactTextsAndAllFilesMeansEveryFile()
    {
        // The dialog is filled by setDialogFilter and then rejected, so only the texts of the file
        // type combo box are read.
        QFileDialog* dialog = OpenDialog1();
        setDialogFilter(*dialog, NoteFileFilter, QStringLiteral("txt"));
        QStringList shown;
        whenModal([&](QWidget* modal) {
            auto* combo = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            static_cast<QDialog*>(modal)->reject();
        });
        runFileDialog(*dialog);
        QCOMPARE(shown, (QStringList{"Text Files (*.txt)", "Alle Files(*.*)"}));
        // The second entry shows "Alle Files(*.*)" but its filter ends with "(*)", so files
        // without an extension are listed too.
        QCOMPARE(dialog->nameFilters().at(1).endsWith(QStringLiteral("(*)")), true);
    }

    // One tiled note fills the viewport; after Neben1 two notes share it as full-width bands, top
    // area.height()/2 high and bottom the rest, so a 401-pixel area gives 200 and 201.
    void tileMakesFullWidthBands()
    {
        const QRect area = frame->MdiArea->viewport()->rect();
        frame->Tile();
        QCOMPARE(frame->Notes().first()->Host()->geometry(), area);
        TForm2* second = newNote();
        second->Neben1->trigger();
        QRect top = frame->Notes().at(0)->Host()->geometry();
        QRect bottom = frame->Notes().at(1)->Host()->geometry();
        // Notes() order follows activation, not position, so the higher band is picked by its y.
        if (top.y() > bottom.y())
            std::swap(top, bottom);
        QCOMPARE(top, QRect(0, 0, area.width(), area.height() / 2));
        QCOMPARE(bottom, QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));
        second->Hinter->trigger(); // cascade keeps both notes
        QCOMPARE(noteCount(), 2);
    }

    // With no note open, Shift+Esc on the frame hides it.
    void escOnFrameExits()
    {
        frame->Notes().first()->Host()->close();
        settle();
        QTest::keyClick(frame.get(), Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(!frame->isVisible());
    }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
