// Find and replace: the search over a note's document, and the "Suchen" / "Ersetzen" dialog with its
// keys, in a real frame.

#include "FindDialog.h"
#include "GermanTranslation.h"
#include "ModalDriver.h"
#include "TRichEdit.h"
#include "TextSearch.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

#include <memory>

using namespace ModalDriver;

namespace {

// Each character is sent as a Key_unknown click carrying only text, so it is inserted at the caret
// as typed input.
void type(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, c, Qt::NoModifier);
}

QString selected(const QTextDocument& doc, int start, int length)
{
    // The QTextCursor constructor needs a non-const document; this cursor only reads from it.
    // selectedText returns paragraph breaks as U+2029, not as '\n'.
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Paragraphs of filler, more text than the search reads paragraph by paragraph near its start.
QString filler(int paragraphs)
{
    QStringList lines;
    for (int i = 0; i < paragraphs; ++i)
        lines << QStringLiteral("Zeile %1 mit etwas Text zum Überlesen").arg(i);
    // Joined with '\n', which the document splits into separate paragraphs.
    return lines.join(u'\n');
}

} // namespace

// Every test builds its own frame and waits until it is exposed, because the shortcuts and the
// active-window checks need a real shown window.
class TestFindReplace : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;
    TForm2* note = nullptr;
    TRichEdit* edit() { return note->RichEdit1; }
    TFindDialog* dialog() { return note->FindDialog(); }
    // Looks up a child of the find dialog by its object name; it returns null when there is no
    // such child.
    template <class T> T* in(const char* name) { return dialog()->findChild<T*>(QLatin1String(name)); }

private slots:
    void initTestCase() { loadGermanTranslation(*qApp); }
    void init()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        note = frame->Notes().first();
        // The shortcuts only reach the note once its frame is the active window and its editor has
        // the focus.
        backToNote(note);
    }
    // The keys of the note work while its frame is the active window and the editor has the focus.
    void backToNote(TForm2* which)
    {
        QApplication::setActiveWindow(frame.get());
        which->RichEdit1->setFocus();
        // Focus can arrive asynchronously, so this waits until the editor has it.
        QTRY_VERIFY(which->RichEdit1->hasFocus());
    }
    void cleanup() { frame.reset(); }

    void findText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("found"); // -1: none
        // Matches of "köln" with case ignored start at 10 (Köln), 15 (KÖLN), 24 (köln) and 29
        // (Kölner). The separators are at 14 and 28.
        const QString koeln = QStringLiteral("Grüße aus Köln\nKÖLN und köln\nKölner Dom");
        QTest::newRow("forward, case ignored, umlauts too") << koeln << 0 << "köln" << false << false << false << 10;
        // The match at 10 starts before from = 11, so the next one found is at 15.
        QTest::newRow("forward from after the first match") << koeln << 11 << "köln" << false << false << false << 15;
        QTest::newRow("match case skips the other spellings") << koeln << 0 << "köln" << true << false << false << 24;
        QTest::newRow("whole word skips Kölner") << koeln << 25 << "köln" << false << true << false << -1;
        QTest::newRow("part of a word without whole word") << koeln << 25 << "köln" << false << false << false << 29;
        // Backward, a match may end exactly at from: the match at 24 ends at 28. From 27 it
        // reaches past, so the search goes back to 15. From 3, no match ends early enough.
        QTest::newRow("backward ends before from") << koeln << 28 << "köln" << false << false << true << 24;
        QTest::newRow("backward skips a match reaching past from") << koeln << 27 << "köln" << false << false << true << 15;
        QTest::newRow("backward to the first") << koeln << 14 << "köln" << false << false << true << 10;
        QTest::newRow("backward at the start finds nothing") << koeln << 3 << "köln" << false << false << true << -1;
        // From 1 the first "Dom" is behind the start, and the second, at 4, ends at the text's
        // end, which counts as a word edge.
        QTest::newRow("whole word at the text's edges") << QStringLiteral("Dom Dom") << 1 << "dom" << false << true << false << 4;
        // "dom" at 2 follows an underscore, so it counts as part of a word and is skipped in
        // favour of 6.
        QTest::newRow("underscore joins words") << QStringLiteral("a_dom dom") << 0 << "dom" << false << true << false << 6;
        QTest::newRow("not there") << koeln << 0 << "Bonn" << false << false << false << -1;
        QTest::newRow("empty needle finds nothing") << koeln << 0 << "" << false << false << false << -1;
    }
    void findText()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, backward);
        QFETCH(int, found);
        QTextDocument doc;
        doc.setPlainText(text);
        int at = -1;
        // at is only set on success, so it is checked only when a position is expected.
        const TSearchResult result = FindText(doc, from, {needle, matchCase, wholeWord, backward}, &at);
        QCOMPARE(result, found < 0 ? TSearchResult::NotFound : TSearchResult::Found);
        if (found >= 0) {
            QCOMPARE(at, found);
            // Compared in lower case because the match may differ from the needle in case.
            QCOMPARE(selected(doc, at, int(needle.size())).toLower(), needle.toLower());
        }
    }

    // Far from the start the search reads the whole text at once; its positions are the document's,
    // also behind a table (whose cells and frame count as positions).
    void farMatchesAtDocumentPositions_data()
    {
        QTest::addColumn<bool>("backward");
        QTest::newRow("forward to the end") << false;
        QTest::newRow("backward to the start") << true;
    }
    void farMatchesAtDocumentPositions()
    {
        QFETCH(bool, backward);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        // "Ziel" here occupies positions 7–10, which is the expected position for the backward
        // search.
        cursor.insertText(QStringLiteral("Anfang Ziel\n"));
        // The table's cells and frame take up positions, so every match after the table must still
        // be reported at its document position.
        QTextTable* table = cursor.insertTable(2, 2);
        table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("Zelle"));
        cursor.movePosition(QTextCursor::End);
        // The last "Ziel" lies in the final line, behind more than 500000 positions of filler.
        cursor.insertText(filler(14000) + QStringLiteral("\nEnde Ziel Schluss"));
        QVERIFY(doc.characterCount() > 500000);
        // from - 20 is 30 before the end, ahead of the final line's 17 characters and closing
        // separator. A backward search from there skips the last "Ziel" and has to cross all the
        // filler and the table to reach 7.
        const int from = backward ? doc.characterCount() - 10 : 0;
        // The match close to the start is the one looked for in the other direction.
        const int expected = 7;
        int at = -1;
        TSearchOptions options{QStringLiteral("ziel"), false, true, backward};
        if (!backward) {
            // Searching forward from 12 skips the "Ziel" at 7 and must reach the one in the final
            // line.
            QCOMPARE(FindText(doc, 12, options, &at), TSearchResult::Found);
            QCOMPARE(selected(doc, at, 4), QStringLiteral("Ziel"));
            QVERIFY(at > 500000);
            const int far = at;
            QCOMPARE(FindText(doc, 12, {QStringLiteral("zelle"), false, true, false}, &at), TSearchResult::Found);
            QCOMPARE(selected(doc, at, 5), QStringLiteral("Zelle"));
            // The text read for that search is not used once the document has changed.
            QTextCursor middle(&doc);
            middle.setPosition(300000);
            middle.movePosition(QTextCursor::StartOfBlock);
            // "Mitte Ziel\n" is inserted at the start of a block near the middle. Afterwards the
            // cursor stands just after its '\n', 11 positions past the insertion point, and "Ziel"
            // began 6 past it, which is middle.position() - 5.
            middle.insertText(QStringLiteral("Mitte Ziel\n"));
            QCOMPARE(FindText(doc, 12, options, &at), TSearchResult::Found);
            QCOMPARE(at, middle.position() - 5);
            QVERIFY(at < far);
        } else {
            QCOMPARE(FindText(doc, from - 20, options, &at), TSearchResult::Found);
            QCOMPARE(at, expected);
            QCOMPARE(selected(doc, at, 4), QStringLiteral("Ziel"));
        }
        // Stopped by its progress report: nothing found, and it says so.
        int reports = 0;
        // Returns false at its first call, which tells the search to stop. The two arguments are
        // not used here.
        const auto stop = [&reports](qint64, qint64) { return ++reports < 1; };
        QCOMPARE(FindText(doc, backward ? from - 20 : 12, options, &at, stop), TSearchResult::Stopped);
        // Exactly one report is expected: the search stops at the first one.
        QCOMPARE(reports, 1);
    }

    // "Alle ersetzen" keeps each match's formatting, is one undo step, and a stopped one changes nothing.
    void replaceAllKeepsFormatsInOneUndoStep()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        // Builds "Köln ist KÖLN, Kölner köln", with KÖLN at 9–12 in bold and the last "köln" at
        // 22–25 in red.
        cursor.insertText(QStringLiteral("Köln ist "));
        cursor.insertText(QStringLiteral("KÖLN"), bold);
        cursor.insertText(QStringLiteral(", Kölner "), QTextCharFormat());
        cursor.insertText(QStringLiteral("köln"), red);
        const QString before = doc.toPlainText();

        // A progress callback that returns false stops the replacement, which reports -1 and must
        // leave the text untouched.
        QCOMPARE(ReplaceAll(doc, {QStringLiteral("köln"), false, true, false}, QStringLiteral("Bonn am Rhein"),
                            [](qint64, qint64) { return false; }),
                 -1);
        QCOMPARE(doc.toPlainText(), before);

        // With whole words and case ignored there are 3 matches; "Kölner" is skipped.
        QCOMPARE(ReplaceAll(doc, {QStringLiteral("köln"), false, true, false}, QStringLiteral("Bonn am Rhein")), 3);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Bonn am Rhein ist Bonn am Rhein, Kölner Bonn am Rhein"));
        // With no selection, charFormat reports the character before the cursor, so setting the
        // cursor to position + 1 reads the format of the character at position.
        const auto formatAt = [&doc](int position) {
            QTextCursor c(&doc);
            c.setPosition(position + 1);
            return c.charFormat();
        };
        QVERIFY(formatAt(0).fontWeight() <= QFont::Normal);
        // The replacements take 0–12, 18–30 and 40–52. Positions 18 and 30 are the first and last
        // characters of the bold one, 32 lies in ", Kölner ", and 46 lies in the red one.
        QVERIFY(formatAt(18).fontWeight() == QFont::Bold && formatAt(30).fontWeight() == QFont::Bold);
        QVERIFY(formatAt(32).fontWeight() <= QFont::Normal);
        QCOMPARE(formatAt(46).foreground().color(), QColor(Qt::red));
        // One undo takes back every replacement, and nothing before them.
        doc.undo();
        QCOMPARE(doc.toPlainText(), before);
        // After the undo, 9 is the 'K' of the restored bold "KÖLN".
        QVERIFY(formatAt(9).fontWeight() == QFont::Bold);
        doc.redo();
        QCOMPARE(doc.toPlainText(), QStringLiteral("Bonn am Rhein ist Bonn am Rhein, Kölner Bonn am Rhein"));

        // Nothing to replace: nothing changes.
        QCOMPARE(ReplaceAll(doc, {QStringLiteral("köln"), false, true, false}, QStringLiteral("x")), 0);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Bonn am Rhein ist Bonn am Rhein, Kölner Bonn am Rhein"));
    }

    void progressWindowStopsOnEsc()
    {
        TSearchProgressWindow progress(frame.get());
        // The progress window is called like the search's progress callback. Its first call asks
        // to go on and shows no window yet.
        QVERIFY(progress(0, 100));
        QVERIFY(!QApplication::activeModalWidget());
        // A search still running after a moment shows its progress; Esc there stops it.
        QTRY_VERIFY_WITH_TIMEOUT((progress(10, 100), QApplication::activeModalWidget() != nullptr), 5000);
        auto* window = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        QVERIFY(window);
        QCOMPARE(window->labelText(), QStringLiteral("Suchen …"));
        QTest::keyClick(window, Qt::Key_Escape);
        // After Esc, the next report asks the search to stop.
        QVERIFY(!progress(20, 100));
    }

    void ctrlFOpensSuchenWithTheSelection()
    {
        type(edit(), QStringLiteral("eins zwei drei zwei"));
        // Positions 5 to 9 hold the first "zwei", and the selection is expected to be offered as
        // the text to find.
        edit()->SetSelection(5, 9);
        QTest::keyClick(edit(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog()->isVisible());
        QVERIFY(!dialog()->isModal());
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Suchen"));
        QCOMPARE(in<QLineEdit>("findText")->text(), QStringLiteral("zwei"));
        QVERIFY(!in<QLineEdit>("replaceText")->isVisible());
        QVERIFY(in<QRadioButton>("down")->isChecked());
        QTRY_COMPARE(QApplication::focusWidget(), in<QLineEdit>("findText"));
        QCOMPARE(in<QLineEdit>("findText")->selectedText(), QStringLiteral("zwei"));

        // "Weitersuchen" (Enter) selects the next one after the selection.
        QTest::keyClick(in<QLineEdit>("findText"), Qt::Key_Return);
        // The next "zwei" after the selection starts at 15.
        QCOMPARE(edit()->SelStart(), 15);
        QCOMPARE(edit()->SelLength(), 4);
        // The note stays usable beside it: typing replaces the match.
        edit()->setFocus();
        type(edit(), QStringLiteral("vier"));
        QCOMPARE(edit()->toPlainText(), QStringLiteral("eins zwei drei vier"));
        QVERIFY(dialog()->isVisible());
        // Esc closes it.
        dialog()->activateWindow();
        QTest::keyClick(in<QLineEdit>("findText"), Qt::Key_Escape);
        QVERIFY(!dialog()->isVisible());
    }

    void f3FindsNextAndShiftF3Previous()
    {
        type(edit(), QStringLiteral("ab Ab ab"));
        // In "ab Ab ab" with case matched, only 0 and 6 match; the "Ab" at 3 is skipped.
        edit()->SetSelection(0, 0);
        // Without a text to find, F3 opens "Suchen".
        QTest::keyClick(edit(), Qt::Key_F3);
        QVERIFY(dialog()->isVisible());
        in<QLineEdit>("findText")->setText(QStringLiteral("ab"));
        in<QCheckBox>("matchCase")->setChecked(true);
        // The dialog is hidden and the note made active again, so that F3 reaches the editor.
        dialog()->hide();
        backToNote(note);
        QTest::keyClick(edit(), Qt::Key_F3);
        // With only the caret at 0, a match starting at the caret counts, so the first F3 selects
        // 0.
        QCOMPARE(edit()->SelStart(), 0);
        QTest::keyClick(edit(), Qt::Key_F3);
        QCOMPARE(edit()->SelStart(), 6);
        QTest::keyClick(edit(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(edit()->SelStart(), 0);
        // Nothing further: a message says so and the selection stays.
        QString text, caption;
        // Armed before the key, because the not-found message is modal and the key click returns
        // only after it has been answered.
        answerMessageBox(QStringLiteral("OK"), &text, &caption);
        QTest::keyClick(edit(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(text, QStringLiteral("Der Suchtext \"ab\" wurde nicht gefunden."));
        QCOMPARE(caption, QStringLiteral("Tolvane Notizen"));
        QCOMPARE(edit()->SelStart(), 0);
        QCOMPARE(edit()->SelLength(), 2);
        // "Nach oben" in the dialog searches backwards.
        backToNote(note);
        // From the end (8), searching upward finds the "ab" at 6, which ends exactly at 8.
        edit()->SetSelection(8, 8);
        QTest::keyClick(edit(), Qt::Key_F, Qt::ControlModifier);
        in<QRadioButton>("up")->setChecked(true);
        in<QPushButton>("findNext")->click();
        QCOMPARE(edit()->SelStart(), 6);
    }

    void replaceAndReplaceAllThroughTheDialog()
    {
        type(edit(), QStringLiteral("Rot, rot und rotweiß"));
        edit()->SetModified(false);
        edit()->SetSelection(0, 0);
        QTest::keyClick(edit(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Ersetzen"));
        QVERIFY(in<QLineEdit>("replaceText")->isVisible());
        in<QLineEdit>("findText")->setText(QStringLiteral("rot"));
        in<QLineEdit>("replaceText")->setText(QStringLiteral("Blau"));
        in<QCheckBox>("wholeWord")->setChecked(true);
        // The first "Ersetzen" finds, the second replaces what it found and finds the next.
        in<QPushButton>("replace")->click();
        // The first click only selects "Rot" at 0 and leaves the text as it was.
        QCOMPARE(edit()->SelStart(), 0);
        QCOMPARE(edit()->toPlainText(), QStringLiteral("Rot, rot und rotweiß"));
        in<QPushButton>("replace")->click();
        QCOMPARE(edit()->toPlainText(), QStringLiteral("Blau, rot und rotweiß"));
        // After "Rot" becomes "Blau", the next whole-word "rot" starts at 6; "rotweiß" is never a
        // match.
        QCOMPARE(edit()->SelStart(), 6);
        QVERIFY(edit()->Modified());

        in<QPushButton>("replaceAll")->click();
        QCOMPARE(edit()->toPlainText(), QStringLiteral("Blau, Blau und rotweiß"));
        // Undone in one step, back to before "Alle ersetzen".
        backToNote(note);
        // One undo takes back everything "replaceAll" did, but not the single replacement made
        // before it.
        QTest::keyClick(edit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit()->toPlainText(), QStringLiteral("Blau, rot und rotweiß"));
        // Ctrl+Y does it again.
        QTest::keyClick(edit(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(edit()->toPlainText(), QStringLiteral("Blau, Blau und rotweiß"));
    }

    // A dialog that covers the match moves off it.
    void dialogMovesOffTheMatch()
    {
        type(edit(), QStringLiteral("Ziel"));
        edit()->SetSelection(0, 0);
        const QRect caret = edit()->cursorRect();
        // A strip 30 pixels wide and one caret high, in global coordinates, at the start of
        // "Ziel".
        const QRect line(edit()->viewport()->mapToGlobal(caret.topLeft()), QSize(30, caret.height()));
        QTest::keyClick(edit(), Qt::Key_F, Qt::ControlModifier);
        // Placed 10 pixels to the left of and 5 above the strip, so the dialog's frame covers it;
        // QTRY waits until the window system has applied the move.
        dialog()->move(line.topLeft() - QPoint(10, 5));
        QTRY_VERIFY(dialog()->frameGeometry().intersects(line));
        in<QLineEdit>("findText")->setText(QStringLiteral("ziel"));
        in<QPushButton>("findNext")->click();
        QCOMPARE(edit()->SelLength(), 4);
        // After the match is found, the dialog is expected to have moved so that its frame no
        // longer meets the strip.
        QTRY_VERIFY(!dialog()->frameGeometry().intersects(line));
    }

    // The dialog works on the note in front: the one the frame shows active.
    void dialogFollowsTheNoteInFront()
    {
        type(edit(), QStringLiteral("erste Notiz"));
        frame->Neu1Click();
        // The test expects the new note to be the first in Notes().
        TForm2* second = frame->Notes().first();
        QVERIFY(second != note);
        type(second->RichEdit1, QStringLiteral("zweite Notiz"));
        second->RichEdit1->SetSelection(0, 0);
        QTest::keyClick(second->RichEdit1, Qt::Key_F, Qt::ControlModifier);
        in<QLineEdit>("findText")->setText(QStringLiteral("notiz"));
        in<QPushButton>("findNext")->click();
        // "Notiz" in "zweite Notiz" starts at 7.
        QCOMPARE(second->RichEdit1->SelStart(), 7);
        frame->MdiArea->setActiveSubWindow(note->Host());
        edit()->SetSelection(0, 0);
        in<QPushButton>("findNext")->click();
        // Once the first note's subwindow is active, the same search runs in "erste Notiz" and
        // finds "Notiz" at 6.
        QCOMPARE(edit()->SelStart(), 6);
        for (TForm2* n : frame->Notes())
            n->RichEdit1->SetModified(false);
    }
};

QTEST_MAIN(TestFindReplace)
#include "tst_findreplace.moc"
