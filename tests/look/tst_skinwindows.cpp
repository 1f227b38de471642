// The skin on the program's own windows: the frame and its notes, their skinned menu bars.
#include "GermanTranslation.h"
#include "LookTestSupport.h"
#include "ModalDriver.h"
#include "SkinMenuBar.h"
#include "SkinPopup.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCompleter>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

// Qt Test cases for the skinned frame (TForm1) and its notes (TForm2): their skins and layout, the
// notes' menu bar and drop-downs, keyboard and mouse routing, accessibility, the close question,
// the file and font dialogs, and the caption buttons. Before each test, init builds a fresh frame,
// requires exactly one note, and keeps that note and its bar in m_note and m_bar; cleanup closes
// any open popups, clears the help hook and the notes' modified flags, then destroys the frame.
// Item and Press drive the note's bar by caption. Dialogs are answered through
// ModalDriver::whenModal, whose handler is registered before the call that opens the dialog.
class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWindowCarriesItsOwnSkin();
    void editFlagsFreshAtEveryOpening();
    void hilfeRunsWithoutDropDown();
    void openDropDownMovesToBearbeitenUntilPointerLeaves();
    void choosingAnEntryRunsItsHandler();
    void narrowNoteHidesItemsBehindMarker();
    void altKeysOpenTheNotesBarAndTypeNothing_data();
    void altKeysOpenTheNotesBarAndTypeNothing();
    void altLetterOnTheEmptyFrameOpensItsBar();
    void clickOnTheFrameLeavesTheKeysWithTheNote();
    void accessibleMenusAndEditor();
    void closeQuestionShowsItsNoteCentredOnScreen();
    void fileDialogLeavesNoWindowBehind();
    void fontDialogLabelsHaveBuddies();
    void noteTitleButtonsDoNothing_data();
    void noteTitleButtonsDoNothing();
    void frameClosesByCloseButtonAndSystemMenu_data();
    void frameClosesByCloseButtonAndSystemMenu();

private:
    // Finds an item by a linear search of the note's bar, comparing the action text exactly,
    // including the '&' mnemonic, so "Datei" without '&' gives -1, as does any caption not on the
    // bar.
    int Item(const QString& caption) const;
    // Clicks the centre of an item and returns the drop-down that was open while the button was
    // held; it is read between press and release and held in a QPointer, so it comes back null
    // when no drop-down opened or it was already destroyed.
    TbsSkinPopup* Press(const QString& caption);

    // Owns the frame; cleanup resets it, and init rebuilds it for every test.
    std::unique_ptr<TForm1> m_frame;
    // Not owned: the frame's first note, and the note's bar below, both set in init and valid only
    // until cleanup destroys the frame.
    TForm2* m_note = nullptr;
    TbsSkinMainMenuBar* m_bar = nullptr;
};

void TestWindows::initTestCase()
{
    // The German translation is loaded because captions, accessible names and shortcut texts such
    // as "Strg+C" are compared in German.
    quietMaskWarnings();
    loadGermanTranslation(*qApp);
    // Closing a note or the frame in a test must not end the application while later tests still
    // need it.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestWindows::init()
{
    m_frame = std::make_unique<TForm1>();
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    QApplication::setActiveWindow(m_frame.get());
    // Every test relies on the frame opening with exactly one note.
    QCOMPARE(m_frame->Notes().size(), 1);
    m_note = m_frame->Notes().first();
    m_bar = m_note->bsSkinMainMenuBar1;
    // The pointer is parked in the screen's bottom-right corner so that hover does not change the
    // bar's item states before a test moves it.
    QCursor::setPos(m_frame->screen()->geometry().bottomRight());
}

void TestWindows::cleanup()
{
    // Loops because activePopupWidget returns only the topmost popup, and a drop-down can sit on
    // top of another.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // The help hook set in hilfeRunsWithoutDropDown captures a local list by reference, so it must
    // not outlive that test.
    Application->OnHelp = nullptr;
    for (TForm2* note : m_frame->Notes())
        note->RichEdit1->SetModified(false);
    m_frame.reset();
}

int TestWindows::Item(const QString& caption) const
{
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        if (m_bar->ItemAction(i)->text() == caption)
            return i;
    return -1;
}

TbsSkinPopup* TestWindows::Press(const QString& caption)
{
    const QPoint at = m_bar->ItemRect(Item(caption)).center();
    QTest::mouseMove(m_bar, at);
    QTest::mousePress(m_bar, Qt::LeftButton, {}, at);
    // The popup is taken while the button is still down, before the release can act on it.
    QPointer<TbsSkinPopup> popup = m_bar->OpenPopup();
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, at);
    return popup;
}

void TestWindows::everyWindowCarriesItsOwnSkin()
{
    // Neu1Click adds a second note, so each note's skin can be checked against the frame's and
    // against the other note's.
    m_frame->Neu1Click();
    const QList<TForm2*> notes = m_frame->Notes();
    QCOMPARE(notes.size(), 2);
    // The list starts with the frame's skin data, so a note sharing it with the frame or with
    // another note fails the contains check.
    QList<TbsSkinData*> skins{m_frame->bsSkinData1};
    for (TForm2* note : notes) {
        QVERIFY(!note->bsSkinData1->Empty());
        QVERIFY(!skins.contains(note->bsSkinData1));
        skins << note->bsSkinData1;
        QCOMPARE(note->bsBusinessSkinForm1->SkinData(), note->bsSkinData1);
        QCOMPARE(note->bsBusinessSkinForm1->MenusSkinData(), note->bsSkinData1);
        QCOMPARE(note->bsSkinData1->CompressedStoredSkin(), note->bsXSystem);
        QCOMPARE(note->bsXSystem->Description, QStringLiteral("XSystem"));
        QVERIFY(note->bsBusinessSkinForm1->HideCaptionButtons);
        QCOMPARE(note->bsBusinessSkinForm1->WindowHost(), note->Host());
        QVERIFY(note->Host()->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(note->Host()->size(), note->size());
        // With margins of 5 left and right and 29 on top, the bar is at y 29 with width width-10,
        // and the editor starts at 29 + 20 = 49.
        QCOMPARE(note->contentsMargins(), QMargins(5, 29, 5, 8));
        // The bar sits on top of the client area, 20 pixels high, the editor below it.
        QCOMPARE(note->bsSkinMainMenuBar1->geometry(), QRect(5, 29, note->width() - 10, 20));
        QCOMPARE(note->RichEdit1->geometry().top(), 49);
        QCOMPARE(note->bsSkinMainMenuBar1->ItemCount(), 5);
    }
    QVERIFY(!m_frame->bsSkinData1->Empty());
    QVERIFY(!m_frame->bsBusinessSkinForm1->HideCaptionButtons);
    QVERIFY(m_frame->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_frame->contentsMargins(), QMargins(5, 29, 5, 8));
    QCOMPARE(m_frame->bsSkinMainMenuBar1->ItemCount(), 1);
    QCOMPARE(m_frame->bsSkinMainMenuBar1->ItemAction(0), m_frame->Datei1);
    // The area behind the notes: the skin's picture, no sunken border.
    QCOMPARE(m_frame->MdiArea->frameShape(), QFrame::NoFrame);
    const QImage background = m_frame->bsSkinData1->Content().pictures.value("background");
    // The texture is converted to the picture's pixel format first, so only pixel content is
    // compared, not the format.
    QCOMPARE(m_frame->MdiArea->background().textureImage().convertToFormat(background.format()), background);
}

void TestWindows::editFlagsFreshAtEveryOpening()
{
    TbsSkinPopup* popup = Press("&Bearbeiten");
    QVERIFY(popup);
    // Cut is the first entry whenever the drop-down has any entries.
    const int cut = popup->EntryCount() > 0 ? 0 : -1;
    QCOMPARE(popup->Entry(cut), m_note->Ausschneiden1);
    for (QAction* entry : {m_note->Ausschneiden1, m_note->Kopieren1, m_note->Loeschen1})
        QVERIFY2(!entry->isEnabled(), qPrintable(entry->objectName()));
    // The darkest pixel in the entry's rectangle shows how it is drawn: grey 128 while disabled
    // and black once enabled below.
    QCOMPARE(darkestPixel(popup->grab().toImage(), popup->EntryRect(cut)), QColor(128, 128, 128));
    QTest::keyClick(popup, Qt::Key_Escape);
    // QTRY is used because the drop-down may close only after events are processed.
    QTRY_VERIFY(!m_bar->OpenPopup());

    // Selecting text before the second opening shows that the enabled flags are worked out again
    // each time the drop-down opens, not once.
    m_note->RichEdit1->setPlainText("Einkaufsliste");
    m_note->RichEdit1->selectAll();
    popup = Press("&Bearbeiten");
    QVERIFY(popup);
    for (QAction* entry : {m_note->Ausschneiden1, m_note->Kopieren1, m_note->Loeschen1})
        QVERIFY2(entry->isEnabled(), qPrintable(entry->objectName()));
    QCOMPARE(darkestPixel(popup->grab().toImage(), popup->EntryRect(cut)), QColor(0, 0, 0));
    QCOMPARE(shortcutText(m_note->Kopieren1->shortcut()), QStringLiteral("Strg+C"));
    QCOMPARE(shortcutText(m_note->Einfuegen1->shortcut()), QStringLiteral("Einfg"));
    QCOMPARE(shortcutText(m_note->Loeschen1->shortcut()), QStringLiteral("Entf"));
}

void TestWindows::hilfeRunsWithoutDropDown()
{
    QList<std::pair<int, std::intptr_t>> calls;
    // Records each help call with its command and data; returning true reports the help as
    // handled.
    Application->OnHelp = [&](int command, std::intptr_t data) {
        calls.append({command, data});
        return true;
    };
    // "&Hilfe" has no drop-down, so Press returns null and the only effect is one help call with
    // HELP_CONTEXT and 2000.
    QVERIFY(!Press("&Hilfe"));
    QCOMPARE(calls, (QList<std::pair<int, std::intptr_t>>{{HELP_CONTEXT, 2000}}));
    QVERIFY(!QApplication::activePopupWidget());
}

void TestWindows::openDropDownMovesToBearbeitenUntilPointerLeaves()
{
    // Text is selected first so that Ausschneiden1 being enabled later proves Bearbeiten1Click ran
    // when the drop-down moved.
    m_note->RichEdit1->setPlainText("Text");
    m_note->RichEdit1->selectAll();
    TbsSkinPopup* popup = Press("&Datei");
    QVERIFY(popup);
    QCOMPARE(popup->Entry(0), m_note->Neu2);
    QCOMPARE(m_bar->ItemState(Item("&Datei")), TbsSkinMainMenuBar::isPressed);

    // The open drop-down has the pointer and reports it over "&Bearbeiten".
    m_bar->TrackPointer(m_bar->mapToGlobal(m_bar->ItemRect(Item("&Bearbeiten")).center()));
    popup = m_bar->OpenPopup();
    QVERIFY(popup);
    QCOMPARE(popup->Entry(0), m_note->Ausschneiden1);
    // Bearbeiten1Click ran before the entries opened.
    QVERIFY(m_note->Ausschneiden1->isEnabled());
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")), TbsSkinMainMenuBar::isPressed);
    QCOMPARE(m_bar->ItemState(Item("&Datei")), TbsSkinMainMenuBar::isNormal);

    // Into the drop-down: the bar is rebuilt by bsSkinMainMenuBar1MouseLeave, the drop-down stays.
    QMouseEvent move(QEvent::MouseMove, popup->EntryRect(0).center(),
                     popup->mapToGlobal(popup->EntryRect(0).center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The move event is sent directly to the drop-down with both local and global positions, the
    // pointer now being over its first entry.
    QApplication::sendEvent(popup, &move);
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        QCOMPARE(m_bar->ItemState(i), TbsSkinMainMenuBar::isNormal);
    QVERIFY(popup->isVisible());
}

void TestWindows::choosingAnEntryRunsItsHandler()
{
    TbsSkinPopup* popup = Press("&Zeichen");
    QVERIFY(popup);
    // Links1 is checked to start with; entry 1 of the "&Zeichen" drop-down is "Rechts", and
    // choosing it unchecks Links1.
    QVERIFY(m_note->Links1->isChecked());
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->EntryRect(1).center());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(m_note->Rechts1->isChecked());
    QVERIFY(!m_note->Links1->isChecked());
    // The next opening shows the check mark on "&Rechts".
    popup = Press("&Zeichen");
    const QImage shot = popup->grab().toImage();
    // The check mark is drawn in a 20 by 20 area at the entry's left edge: dark there for "Rechts"
    // (grey below 80), near white for "Links" (above 200).
    const QRect rightMark(popup->EntryRect(1).left(), popup->EntryRect(1).top(), 20, 20);
    const QRect leftMark(popup->EntryRect(0).left(), popup->EntryRect(0).top(), 20, 20);
    QVERIFY(qGray(darkestPixel(shot, rightMark).rgb()) < 80);
    QVERIFY(qGray(darkestPixel(shot, leftMark).rgb()) > 200);
}

void TestWindows::narrowNoteHidesItemsBehindMarker()
{
    // At 180 pixels wide the five items no longer fit, so the bar shows its marker and hides items
    // from the right, Hilfe1 being the last hidden one.
    m_note->Host()->resize(180, 200);
    QTRY_VERIFY(m_bar->MarkerVisible());
    QList<QAction*> hidden;
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        if (m_bar->ItemHidden(i))
            hidden << m_bar->ItemAction(i);
    QVERIFY(!hidden.isEmpty());
    QCOMPARE(hidden.last(), m_note->Hilfe1);
    // Clicking the marker opens a list holding exactly the hidden items, in bar order.
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, m_bar->MarkerRect().center());
    TbsSkinPopup* list = m_bar->OpenPopup();
    QVERIFY(list);
    QCOMPARE(list->EntryCount(), hidden.size());
    for (int i = 0; i < hidden.size(); ++i)
        QCOMPARE(list->Entry(i), hidden[i]);
}

void TestWindows::altKeysOpenTheNotesBarAndTypeNothing_data()
{
    // Each row gives the key, the text the key event carries, the modifiers, and the object name
    // of the expected drop-down's first entry.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("opens"); // the first entry of the drop-down, or none
    QTest::newRow("Alt+D opens Datei") << int(Qt::Key_D) << "d" << int(Qt::AltModifier) << "Neu2";
    QTest::newRow("Alt+B opens Bearbeiten")
        << int(Qt::Key_B) << "b" << int(Qt::AltModifier) << "Ausschneiden1";
    QTest::newRow("Alt+Shift+Z opens Zeichen")
        << int(Qt::Key_Z) << "Z" << int(Qt::AltModifier | Qt::ShiftModifier) << "Links1";
    QTest::newRow("F10 opens Datei") << int(Qt::Key_F10) << "" << int(Qt::NoModifier) << "Neu2";
    // Neither Q nor ü is the mnemonic of any item, so these rows open nothing and must still type
    // nothing.
    QTest::newRow("Alt+Q: no item, types nothing") << int(Qt::Key_Q) << "q" << int(Qt::AltModifier) << "";
    QTest::newRow("Alt+ü: types nothing") << int(Qt::Key_Udiaeresis) << "ü" << int(Qt::AltModifier) << "";
}

void TestWindows::altKeysOpenTheNotesBarAndTypeNothing()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QString, opens);
    m_note->RichEdit1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_note->RichEdit1);
    // The key goes straight to the editor, which must consume it in every row: it stays empty and
    // unmodified.
    QTest::sendKeyEvent(QTest::Click, m_note->RichEdit1, Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_note->RichEdit1->toPlainText(), QString());
    QVERIFY(!m_note->RichEdit1->Modified());
    TbsSkinPopup* popup = m_bar->OpenPopup();
    if (opens.isEmpty()) {
        QVERIFY(!QApplication::activePopupWidget());
        return;
    }
    QVERIFY(popup);
    QCOMPARE(popup->Entry(0)->objectName(), opens);
    // An entry is highlighted on opening, so the keyboard can move through the drop-down at once.
    QVERIFY(popup->Highlighted() >= 0);
    // The frame's own bar stays shut.
    QVERIFY(!m_frame->bsSkinMainMenuBar1->OpenPopup());
    QTest::keyClick(popup, Qt::Key_Escape);
    QVERIFY(!m_bar->OpenPopup());
}

void TestWindows::altLetterOnTheEmptyFrameOpensItsBar()
{
    m_note->Host()->close();
    // Flushing deferred deletes removes the closed note now, leaving the frame with no notes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Activating nothing and then the frame again gives the frame the focus the closed note's
    // editor had.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(m_frame.get());
    QTRY_VERIFY(m_frame->hasFocus());
    QTest::keyClick(m_frame.get(), Qt::Key_D, Qt::AltModifier);
    TbsSkinPopup* popup = m_frame->bsSkinMainMenuBar1->OpenPopup();
    QVERIFY(popup);
    // Alt+D opens the frame's own "Datei" with Neu1 highlighted; Down moves the highlight to
    // Oeffnen1.
    QCOMPARE(popup->Entry(popup->Highlighted()), m_frame->Neu1);
    QTest::keyClick(popup, Qt::Key_Down);
    QCOMPARE(popup->Entry(popup->Highlighted()), m_frame->Oeffnen1);
    QTest::keyClick(popup, Qt::Key_Escape);
}

void TestWindows::clickOnTheFrameLeavesTheKeysWithTheNote()
{
    m_note->RichEdit1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_note->RichEdit1);
    // The frame's title band, and the area behind the notes.
    QTest::mouseClick(m_frame.get(), Qt::LeftButton, {}, QPoint(150, 12));
    QCOMPARE(QApplication::focusWidget(), m_note->RichEdit1);
    QTest::mouseClick(m_frame->MdiArea->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(QApplication::focusWidget(), m_note->RichEdit1);
    // So Esc closes the note, not the program.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc closes the note by deferred deletion; the flush makes the empty Notes() list observable
    // at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_frame->isVisible());
    QCOMPARE(m_frame->Notes().size(), 0);
}

void TestWindows::accessibleMenusAndEditor()
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(m_bar);
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::MenuBar);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* item = bar->child(i);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->parent(), bar);
        QCOMPARE(bar->indexOfChild(item), i);
        // Item rectangles are reported in global coordinates, the bar-local rectangle shifted by
        // mapToGlobal.
        QCOMPARE(item->rect(),
                 QRect(m_bar->mapToGlobal(m_bar->ItemRect(i).topLeft()), m_bar->ItemRect(i).size()));
        // Every item except Hilfe1 reports a popup, since only Hilfe opens none.
        QCOMPARE(item->state().hasPopup, m_bar->ItemAction(i) != m_note->Hilfe1);
        names << item->text(QAccessible::Name);
    }
    // Accessible names drop the '&' mnemonic marker.
    QCOMPARE(names, (QStringList{"Datei", "Bearbeiten", "Zeichen", "Fenster", "Hilfe"}));
    // Hit-testing the centre of item 2 must return that same item.
    QCOMPARE(bar->childAt(bar->child(2)->rect().center().x(), bar->child(2)->rect().center().y()),
             bar->child(2));

    // Its press action opens the drop-down, a popup menu of the entries with their states.
    QAccessibleActionInterface* open = bar->child(1)->actionInterface();
    QVERIFY(open);
    open->doAction(QAccessibleActionInterface::showMenuAction());
    TbsSkinPopup* popup = m_bar->OpenPopup();
    QVERIFY(popup);
    QVERIFY(bar->child(1)->state().pressed);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QCOMPARE(menu->text(QAccessible::Name), QStringLiteral("Bearbeiten"));
    // The drop-down hangs below the item that opened it.
    QCOMPARE(bar->child(1)->childCount(), 1);
    QCOMPARE(bar->child(1)->child(0), menu);
    QCOMPARE(menu->parent(), bar->child(1));
    QCOMPARE(bar->child(0)->childCount(), 0);
    names.clear();
    for (int i = 0; i < menu->childCount(); ++i)
        names << menu->child(i)->text(QAccessible::Name);
    // The empty name at index 4 is the separator; Kopieren at index 1 is disabled because the
    // editor is empty, so it offers no actions.
    QCOMPARE(names, (QStringList{"Ausschneiden", "Kopieren", "Einfügen", "Löschen", "", "Alles auswählen"}));
    QCOMPARE(menu->child(4)->role(), QAccessible::Separator);
    QVERIFY(menu->child(1)->state().disabled);
    QVERIFY(menu->child(1)->actionInterface()->actionNames().isEmpty());
    QVERIFY(!menu->child(5)->state().disabled);
    QCOMPARE(menu->child(1)->text(QAccessible::Accelerator), QStringLiteral("Strg+C"));
    // The accessible focus follows the highlighted entry of the drop-down.
    QCOMPARE(menu->focusChild(), menu->child(popup->Highlighted()));
    QTest::keyClick(popup, Qt::Key_Escape);

    open = bar->child(2)->actionInterface();
    open->doAction(QAccessibleActionInterface::showMenuAction());
    menu = QAccessible::queryAccessibleInterface(m_bar->OpenPopup());
    QVERIFY(menu->child(0)->state().checkable);
    QVERIFY(menu->child(0)->state().checked);
    QVERIFY(menu->child(1)->state().checkable);
    QVERIFY(!menu->child(1)->state().checked);
    // Choosing "Rechts" through its press action.
    menu->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(m_note->Rechts1->isChecked());

    // The editor is named after its note.
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(m_note->RichEdit1);
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Ohne Namen"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brief.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Hallo");
    file.close();
    // Loading the file renames the note, and the editor's accessible name follows from "Ohne
    // Namen" to the file name.
    m_note->DateiLaden(path);
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("brief.txt"));
}

void TestWindows::closeQuestionShowsItsNoteCentredOnScreen()
{
    // The frame off the screen's centre, so that a box centred on it would be elsewhere.
    m_frame->move(m_frame->screen()->geometry().topLeft());
    TForm2* first = m_note;
    m_frame->Neu1Click();
    TForm2* second = m_frame->Notes().first();
    // Typing a character into each note marks both as changed, so closing the program asks about
    // each.
    for (TForm2* note : {first, second})
        QTest::sendKeyEvent(QTest::Click, note->RichEdit1, Qt::Key_unknown, QStringLiteral("x"),
                            Qt::NoModifier);
    // Notes() lists the newest note first.
    QCOMPARE(m_frame->Notes(), (QList<TForm2*>{second, first}));
    // Both are "ohne Namen": the user tells them apart by the note in front.
    QList<QWidget*> active;
    QList<QPoint> centres;
    auto answer = [&](QWidget* modal) {
        // Records which note is in front when each question appears and where the box is centred,
        // then answers "&Nein".
        active << m_frame->MdiArea->activeSubWindow()->widget();
        centres << modal->geometry().center();
        ModalDriver::Press(modal, QStringLiteral("&Nein"));
    };
    ModalDriver::whenModal(answer);
    // A second handler is registered 100 ms later for the second question, after the first has
    // been answered.
    QTimer::singleShot(100, [&] { ModalDriver::whenModal(answer); });
    m_frame->Beenden1Click();
    // The questions come in Notes() order, each with its note brought to the front.
    QCOMPARE(active, (QList<QWidget*>{second, first}));
    const QPoint screenCentre = m_frame->screen()->geometry().center();
    for (const QPoint& centre : centres)
        QVERIFY2((centre - screenCentre).manhattanLength() <= 6, qPrintable(QString("%1,%2 screen %3,%4")
                                                                                .arg(centre.x())
                                                                                .arg(centre.y())
                                                                                .arg(screenCentre.x())
                                                                                .arg(screenCentre.y())));
}

void TestWindows::fileDialogLeavesNoWindowBehind()
{
    QTemporaryDir dir;
    // The three names all start with "b"; the typed "brief" matches two of them, so a completion
    // list has something to show.
    for (const char* name : {"brief.txt", "briefe.txt", "bericht.txt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    bool completionShown = false;
    ModalDriver::whenModal([&](QWidget* modal) {
        auto* dialog = static_cast<QFileDialog*>(modal);
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        name->clear();
        // Typing lists the names that begin so; Enter takes the typed name.
        QTest::keyClicks(name, QStringLiteral("brief"));
        // qWaitFor polls until a completer's popup is visible or its default timeout runs out.
        completionShown = QTest::qWaitFor([&] {
            for (QCompleter* completer : dialog->findChildren<QCompleter*>())
                if (completer->popup() && completer->popup()->isVisible())
                    return true;
            return false;
        });
        // The full path is set and the dialog accepted directly, so the file opened does not
        // depend on completion.
        name->setText(dir.filePath(QStringLiteral("brief.txt")));
        static_cast<QDialog*>(dialog)->accept();
    });
    m_frame->Oeffnen1Click();
    QCOMPARE(m_frame->Notes().first()->Caption(), QStringLiteral("brief.txt"));
    QVERIFY(completionShown);
    // After a short wait, no top-level window except the frame may still be visible, the
    // completion list included.
    QTest::qWait(200);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(window == m_frame.get() || !window->isVisible(), window->metaObject()->className());
}

void TestWindows::fontDialogLabelsHaveBuddies()
{
    QStringList shown;
    ModalDriver::whenModal([&](QWidget* modal) {
        // Collects every label with a '&' mnemonic, marking those whose mnemonic has no buddy to
        // move to, then rejects the dialog.
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->text().contains(u'&'))
                shown << label->text() + (label->buddy() ? "" : " (without buddy)");
        static_cast<QDialog*>(modal)->reject();
    });
    m_note->Font1Click();
    // At least "&Farbe:" must be among the labels, so the check cannot pass on an empty list.
    QVERIFY(shown.contains(QStringLiteral("&Farbe:")));
    for (const QString& text : shown)
        QVERIFY2(!text.endsWith(QLatin1String("(without buddy)")), qPrintable(text));
}

void TestWindows::noteTitleButtonsDoNothing_data()
{
    QTest::addColumn<int>("button");
    // The system-menu row clicks once and then double-clicks; the others only click.
    QTest::addColumn<bool>("doubleClick");
    using B = TbsBusinessSkinForm;
    QTest::newRow("close") << int(B::cbClose) << false;
    QTest::newRow("system menu, double click") << int(B::cbSystemMenu) << true;
    QTest::newRow("maximise") << int(B::cbMaximize) << false;
    QTest::newRow("minimise") << int(B::cbMinimize) << false;
    QTest::newRow("roll-up") << int(B::cbRollUp) << false;
}

void TestWindows::noteTitleButtonsDoNothing()
{
    QFETCH(int, button);
    QFETCH(bool, doubleClick);
    // The note's caption buttons must do nothing: it stays open, alone in the frame, with the same
    // geometry and state.
    const QRect geometry = m_note->Host()->geometry();
    const QPoint at =
        m_note->bsBusinessSkinForm1->ButtonRect(TbsBusinessSkinForm::TbsCaptionButton(button)).center();
    QTest::mouseClick(m_note, Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(m_note, Qt::LeftButton, {}, at);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_frame->Notes().size(), 1);
    QVERIFY(m_note->Host()->isVisible());
    QCOMPARE(m_note->Host()->geometry(), geometry);
    // WindowActive is masked out because clicking may activate the window without minimising or
    // maximising it.
    QCOMPARE(m_note->Host()->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    QVERIFY(m_frame->isVisible());
}

void TestWindows::frameClosesByCloseButtonAndSystemMenu_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("closes");
    using B = TbsBusinessSkinForm;
    // On the frame the close button and a double click on the system menu close it; the other rows
    // must leave it as it was.
    QTest::newRow("close button runs the exit") << int(B::cbClose) << false << true;
    QTest::newRow("system menu, single click: nothing") << int(B::cbSystemMenu) << false << false;
    QTest::newRow("system menu, double click runs the exit") << int(B::cbSystemMenu) << true << true;
    QTest::newRow("maximise: nothing") << int(B::cbMaximize) << false << false;
    QTest::newRow("minimise: nothing") << int(B::cbMinimize) << false << false;
}

void TestWindows::frameClosesByCloseButtonAndSystemMenu()
{
    QFETCH(int, button);
    QFETCH(bool, doubleClick);
    QFETCH(bool, closes);
    const QRect geometry = m_frame->geometry();
    const QPoint at =
        m_frame->bsBusinessSkinForm1->ButtonRect(TbsBusinessSkinForm::TbsCaptionButton(button)).center();
    QTest::mouseClick(m_frame.get(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(m_frame.get(), Qt::LeftButton, {}, at);
    // closes is true exactly when the frame is no longer visible.
    QCOMPARE(!m_frame->isVisible(), closes);
    if (!closes) {
        QCOMPARE(m_frame->geometry(), geometry);
        QCOMPARE(m_frame->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    }
}

QTEST_MAIN(TestWindows)
#include "tst_skinwindows.moc"
