// The editing and formatting commands of a note, through its menus and its font dialog.

#include "FontDialog.h"
#include "GermanTranslation.h"
#include "ModalDriver.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWindow>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QtTest>

#include <memory>

using namespace ModalDriver;

namespace {
// Each character goes out as its own key click with Key_unknown and no modifier, so only the
// event's text carries it. No shortcut or navigation key is involved, and the tests expect each
// character to land at the editor's caret.
void type(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, c, Qt::NoModifier);
}
// The anchor sits at position and the cursor one further on, and charFormat reports the character
// just before the cursor, so the result is the format of the character at position itself. For
// example, index 8 of "normal fett rot ende" is the first 'e' of "fett".
QTextCharFormat formatAt(TRichEdit* edit, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}
} // namespace

// Each test gets a fresh frame in init and works on its first note. cleanup destroys the frame, so
// no text, format or menu state carries over from one test to the next.
class TestEditing : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;
    // Owned by the frame; valid only between init and cleanup.
    TForm2* note = nullptr;
    TRichEdit* edit() { return note->RichEdit1; }

    // What the menu bar does when "&Bearbeiten" opens: its own handler runs first.
    void openBearbeiten() { note->Bearbeiten1->trigger(); }
    // Returns the enabled state of each action in the given order, so one QCOMPARE can check a
    // whole set of menu entries.
    QList<bool> flags(const QList<QAction*>& items)
    {
        QList<bool> result;
        for (QAction* a : items)
            result << a->isEnabled();
        return result;
    }

private slots:
    // Loaded once for the whole case. The tests find buttons and check texts by their German
    // wording, such as "Abbrechen", "Standard" and "Blau".
    void initTestCase() { loadGermanTranslation(*qApp); }
    void init()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        note = frame->Notes().first();
        // Clearing the clipboard makes any paste flag depend only on what the test itself offers.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { frame.reset(); }

    void enabledFlagsFollowSelectionAndClipboard_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("clipboard"); // "", "text", "html", "rtf"
        QTest::newRow("nothing selected, empty clipboard") << false << "";
        QTest::newRow("nothing selected, text offered") << false << "text";
        QTest::newRow("selection, empty clipboard") << true << "";
        QTest::newRow("selection, HTML offered") << true << "html";
        // This row offers text/rtf with no plain text or HTML alongside it, and the paste entries
        // are still expected to be enabled.
        QTest::newRow("selection, only RTF offered") << true << "rtf";
    }
    void enabledFlagsFollowSelectionAndClipboard()
    {
        QFETCH(bool, selected);
        QFETCH(QString, clipboard);
        type(edit(), QStringLiteral("Hallo Welt"));
        // SetSelection takes a start and an end position: (0, 5) selects "Hallo", while (0, 0)
        // leaves the caret at 0 with nothing selected.
        edit()->SetSelection(0, selected ? 5 : 0);
        auto* data = new QMimeData;
        if (clipboard == QLatin1String("text"))
            data->setText(QStringLiteral("x"));
        else if (clipboard == QLatin1String("html"))
            data->setHtml(QStringLiteral("<b>x</b>"));
        else if (clipboard == QLatin1String("rtf"))
            data->setData(QStringLiteral("text/rtf"), "{\\rtf1 x}");
        // The clipboard takes ownership of data here.
        QGuiApplication::clipboard()->setMimeData(data);

        openBearbeiten();
        // Any one of the three offered formats counts, so only the empty row expects the paste
        // entries to be disabled.
        const bool offers = !clipboard.isEmpty();
        // The five listed actions follow only the selection, Einfuegen1 and Einfuegen2 follow only
        // the clipboard, and Allesauswaehlen1 is expected to be enabled in every row.
        QCOMPARE(flags({note->Ausschneiden1, note->Kopieren1, note->Loeschen1, note->Ausschneiden2,
                        note->Kopieren2}),
                 QList<bool>(5, selected));
        QCOMPARE(note->Einfuegen1->isEnabled(), offers);
        QCOMPARE(note->Einfuegen2->isEnabled(), offers);
        QVERIFY(note->Allesauswaehlen1->isEnabled());
    }

    void contextMenuKeepsTheFlagsOfTheLastOpening()
    {
        // Before the first opening everything is enabled; copying nothing does nothing.
        QCOMPARE(flags(note->PopupMenu1->actions()), QList<bool>(3, true));
        // The clipboard is filled first, so that a Kopieren2 that did copy something would show up
        // as a changed text.
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        note->Kopieren2->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));

        type(edit(), QStringLiteral("Hallo"));
        edit()->SetSelection(0, 0);
        // The flags are set at this opening, while nothing is selected. The clipboard holds
        // "vorher", so only the third popup action ends up enabled.
        openBearbeiten();
        // Selecting after the opening does not update the flags; the popup keeps {false, false,
        // true} until the next openBearbeiten.
        edit()->SetSelection(0, 5);
        QCOMPARE(flags(note->PopupMenu1->actions()), (QList<bool>{false, false, true}));
        note->Ausschneiden2->trigger(); // disabled: runs nothing
        QCOMPARE(edit()->toPlainText(), QStringLiteral("Hallo"));
        openBearbeiten();
        QCOMPARE(flags(note->PopupMenu1->actions()), (QList<bool>{true, true, true}));
    }

    void commandsActOnTheEditor()
    {
        type(edit(), QStringLiteral("eins zwei"));
        // Cleared so that the next checks show that copying leaves the flag alone while cutting
        // sets it.
        edit()->SetModified(false);
        edit()->SetSelection(0, 5);
        note->Kopieren1->trigger();
        QVERIFY(!edit()->Modified());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("eins "));
        note->Ausschneiden1->trigger();
        QCOMPARE(edit()->toPlainText(), QStringLiteral("zwei"));
        QVERIFY(edit()->Modified());
        // "zwei" is all that is left, so SelLength is 4. Pasting over it then replaces it with
        // "eins " from the clipboard.
        note->Allesauswaehlen1->trigger();
        QCOMPARE(edit()->SelLength(), 4);
        note->Einfuegen1->trigger();
        QCOMPARE(edit()->toPlainText(), QStringLiteral("eins "));
        note->Allesauswaehlen1->trigger();
        // Deleting removes the text without touching the clipboard, which still holds "eins "
        // afterwards.
        note->Loeschen1->trigger();
        QVERIFY(edit()->toPlainText().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("eins "));
    }

    void pastedRtfKeepsBoldAndColour()
    {
        auto* data = new QMimeData;
        // Colour 1 of the table is red. \b\cf1 turns bold and that colour on for "fett rot", and
        // \b0\cf0 turns them off before " ende".
        data->setData(QStringLiteral("text/rtf"),
                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                      "\\f0 normal \\b\\cf1 fett rot\\b0\\cf0  ende}");
        // Plain text is offered as well, so the checks below show that the paste takes the RTF
        // form rather than the text.
        data->setText(QStringLiteral("normal fett rot ende"));
        QGuiApplication::clipboard()->setMimeData(data);
        note->Einfuegen1->trigger();
        QCOMPARE(edit()->toPlainText(), QStringLiteral("normal fett rot ende"));
        const QTextCharFormat bold = formatAt(edit(), 8);
        QVERIFY(bold.fontWeight() > QFont::Normal);
        QCOMPARE(bold.foreground().color(), QColor(255, 0, 0));
        // Index 1 lies in "normal", which must stay at normal weight.
        QVERIFY(formatAt(edit(), 1).fontWeight() <= QFont::Normal);
    }

    void alignmentOverSelectionAndAtCaret()
    {
        // This builds four blocks: "eins" at 0–3, "zwei" at 5–8, "drei" at 10–13 and "vier" at
        // 15–18. Positions 4, 9 and 14 are the separators between them.
        type(edit(), QStringLiteral("eins"));
        QTest::keyClick(edit(), Qt::Key_Return);
        type(edit(), QStringLiteral("zwei"));
        QTest::keyClick(edit(), Qt::Key_Return);
        type(edit(), QStringLiteral("drei"));
        QTest::keyClick(edit(), Qt::Key_Return);
        type(edit(), QStringLiteral("vier"));
        auto alignments = [this] {
            QList<Qt::Alignment> result;
            for (QTextBlock b = edit()->document()->begin(); b.isValid(); b = b.next())
                result << (b.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
            return result;
        };
        const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;

        // The range from 2 to 12 touches the first three blocks, so all three are centred while
        // "vier" stays left.
        edit()->SetSelection(2, 12); // from inside "eins" to inside "drei"
        note->Zentriert1->trigger();
        QCOMPARE(alignments(), (QList<Qt::Alignment>{C, C, C, L}));
        // All three alignment entries stay enabled, and only the one just chosen carries the check
        // mark.
        QCOMPARE(flags({note->Links1, note->Rechts1, note->Zentriert1}), (QList<bool>{true, true, true}));
        QVERIFY(note->Zentriert1->isChecked() && !note->Links1->isChecked() && !note->Rechts1->isChecked());

        // With no selection, only the block that holds the caret changes.
        edit()->SetSelection(16, 16); // caret in "vier"
        note->Rechts1->trigger();
        QCOMPARE(alignments(), (QList<Qt::Alignment>{C, C, C, R}));

        // Choosing the checked item again still sends the request; the mark does not follow the caret.
        edit()->SetSelection(0, 0);
        note->Rechts1->trigger();
        QVERIFY(note->Rechts1->isChecked());
        QCOMPARE(alignments(), (QList<Qt::Alignment>{R, C, C, R}));
        // Position 6 lies in the centred "zwei" block.
        edit()->SetSelection(6, 6);
        QVERIFY(note->Rechts1->isChecked());
    }

    void wordWrapTogglesKeepFormatsAndModifiedFlag_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("unmodified note") << false;
        QTest::newRow("modified note") << true;
    }
    void wordWrapTogglesKeepFormatsAndModifiedFlag()
    {
        QFETCH(bool, modified);
        type(edit(), QStringLiteral("fett und normal"));
        // "fett" (0–4) is made bold and its block centred, so that the wrap toggles can be seen to
        // keep both.
        edit()->SetSelection(0, 4);
        edit()->SetSelStyle(true, false, false, false);
        note->Zentriert1->trigger();
        // Each row sets its own value; both toggles must leave the flag exactly as it was, whether
        // true or false.
        edit()->SetModified(modified);

        // Wrapping on is expected to leave only the vertical scrollbar; wrapping off brings both
        // back.
        note->Zeilenumbruch1->trigger();
        QVERIFY(edit()->WordWrap());
        QCOMPARE(edit()->ScrollBars(), TRichEdit::ssVertical);
        QVERIFY(note->Zeilenumbruch1->isChecked());
        QCOMPARE(edit()->Modified(), modified);

        note->Zeilenumbruch1->trigger();
        QVERIFY(!edit()->WordWrap());
        QCOMPARE(edit()->ScrollBars(), TRichEdit::ssBoth);
        QVERIFY(!note->Zeilenumbruch1->isChecked());
        QCOMPARE(edit()->Modified(), modified);
        QCOMPARE(edit()->toPlainText(), QStringLiteral("fett und normal"));
        QVERIFY(formatAt(edit(), 1).fontWeight() > QFont::Normal);
        QCOMPARE(edit()->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
    }

    void fontDialogOpensOnBaseFontAndMakesTextRegularAutomatic()
    {
        type(edit(), QStringLiteral("rot fett"));
        edit()->SelectAllText();
        // The selection is made bold and red first, yet the dialog is expected to open on the base
        // font (MS Sans Serif, 8, Standard) and not on the selection's format.
        edit()->SetSelStyle(true, false, false, false);
        edit()->SetSelColor(QColor(255, 0, 0));

        QString face, size, style;
        // This is armed before the trigger because Font1 blocks in the modal dialog. The timer's
        // callback then runs inside that dialog's event loop, and trigger returns only once the
        // dialog is closed.
        whenModal([&](QWidget* modal) {
            face = modal->findChild<QLineEdit*>(QStringLiteral("face"))->text();
            size = modal->findChild<QLineEdit*>(QStringLiteral("size"))->text();
            style = modal->findChild<QComboBox*>(QStringLiteral("style"))->currentText();
            Press(modal, QStringLiteral("OK"));
        });
        note->Font1->trigger();
        QCOMPARE(face, QStringLiteral("MS Sans Serif"));
        QCOMPARE(size, QStringLiteral("8"));
        QCOMPARE(style, QStringLiteral("Standard"));
        const QTextCharFormat f = formatAt(edit(), 1);
        QVERIFY(f.fontWeight() <= QFont::Normal);
        QCOMPARE(f.foreground().style(), Qt::NoBrush); // the automatic colour
        // Pressing OK with the base font applies regular weight, no brush (which is the automatic
        // colour) and 8 points to the whole selection.
        QCOMPARE(f.fontPointSize(), 8.0);
    }

    // Each use starts in the face field, typed keys reach the fields: Tab Tab Tab goes from the face
    // to the size, whatever closed the dialog last time. Closed, it is no window of the program.
    void fontDialogStartsInTheFaceFieldEveryTime()
    {
        type(edit(), QStringLiteral("Text"));
        edit()->SelectAllText();
        // The first use types 10 and closes the dialog with Return on OK; the second use checks
        // that the focus is back in the face field anyway, then types 12.
        for (int use = 0; use < 2; ++use) {
            QString focused, sizeName, facesName;
            whenModal([&](QWidget* modal) {
                // The dialog takes the keys as the window system activates it.
                const bool keys = QTest::qWaitFor([modal] {
                    return QApplication::focusWidget() && modal->isAncestorOf(QApplication::focusWidget());
                });
                focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                facesName = modal->findChild<QWidget*>(QStringLiteral("faces"))->accessibleName();
                sizeName = modal->findChild<QWidget*>(QStringLiteral("sizes"))->accessibleName();
                QWidget* at = QApplication::focusWidget();
                // If the focus never reaches the dialog, it is rejected so that trigger returns
                // and the QCOMPAREs below fail, instead of the test hanging.
                if (!keys || !at) {
                    static_cast<QDialog*>(modal)->reject();
                    return;
                }
                for (int tab = 0; tab < 3; ++tab) {
                    QTest::keyClick(at, Qt::Key_Tab);
                    at = QApplication::focusWidget();
                }
                // The typed keys go to whichever widget the third Tab left focused.
                QTest::keyClicks(at, use == 0 ? QStringLiteral("10") : QStringLiteral("12"));
                // Closed from its OK button, which Qt would give the focus at the next use.
                modal->findChild<QDialogButtonBox*>()->buttons().first()->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            note->Font1->trigger();
            QCOMPARE(focused, QStringLiteral("face"));
            QCOMPARE(facesName, QStringLiteral("Schriftart"));
            QCOMPARE(sizeName, QStringLiteral("Größe"));
            QCOMPARE(formatAt(edit(), 1).fontPointSize(), use == 0 ? 10.0 : 12.0);
            // Once closed, the dialog must be hidden and have no native window, and no top-level
            // window may carry its title.
            QVERIFY(!note->FontDialog1->isVisible());
            QVERIFY(!note->FontDialog1->windowHandle());
            for (const QWindow* window : QGuiApplication::topLevelWindows())
                QVERIFY(window->title() != QStringLiteral("Schriftart"));
        }
    }

    void cancelledFontDialogChangesNothing()
    {
        type(edit(), QStringLiteral("fett"));
        edit()->SelectAllText();
        edit()->SetSelStyle(true, false, false, false);
        whenModal([](QWidget* modal) {
            // A different style is picked before cancelling; the text must keep its bold weight
            // and gain no italic.
            modal->findChild<QComboBox*>(QStringLiteral("style"))->setCurrentIndex(1);
            Press(modal, QStringLiteral("Abbrechen"));
        });
        note->Font1->trigger();
        QVERIFY(formatAt(edit(), 1).fontWeight() > QFont::Normal);
        QVERIFY(!formatAt(edit(), 1).fontItalic());
    }

    void fontAtCaretAppliesToTextTypedNext()
    {
        // The caret stands after "vorher " with nothing selected, so the dialog's choices apply to
        // what is typed next.
        type(edit(), QStringLiteral("vorher "));
        whenModal([](QWidget* modal) {
            auto* faceEdit = modal->findChild<QLineEdit*>(QStringLiteral("face"));
            // This face name is longer than 31 characters. The check below expects the first 31 to
            // be kept: "Eine sehr lange Schriftart mit " with its trailing space.
            faceEdit->setText(QStringLiteral("Eine sehr lange Schriftart mit mehr als einunddreißig Zeichen"));
            modal->findChild<QLineEdit*>(QStringLiteral("size"))->setText(QStringLiteral("12"));
            // The check below expects index 3 to give bold and italic.
            modal->findChild<QComboBox*>(QStringLiteral("style"))->setCurrentIndex(3);
            modal->findChild<QCheckBox*>(QStringLiteral("underline"))->setChecked(true);
            auto* color = modal->findChild<QComboBox*>(QStringLiteral("color"));
            color->setCurrentIndex(color->findText(QStringLiteral("Blau")));
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so
            // the signal is emitted by hand as a pick from the list would send it.
            emit color->activated(color->currentIndex());
            Press(modal, QStringLiteral("OK"));
        });
        note->Font1->trigger();
        type(edit(), QStringLiteral("danach"));
        // "vorher " takes positions 0–6, so position 8 is the 'a' of "danach" and position 1 lies
        // in "vorher".
        const QTextCharFormat after = formatAt(edit(), 8);
        QCOMPARE(after.fontFamilies().toStringList().value(0), QStringLiteral("Eine sehr lange Schriftart mit "));
        QCOMPARE(after.fontPointSize(), 12.0);
        QVERIFY(after.fontWeight() > QFont::Normal && after.fontItalic() && after.fontUnderline());
        QCOMPARE(after.foreground().color(), QColor(0, 0, 255));
        QVERIFY(formatAt(edit(), 1).fontWeight() <= QFont::Normal);
    }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
