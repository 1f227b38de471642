// The skinned menu bar on a note-like window, walked with a test menu shaped like the note's.
#include "LookTestSupport.h"
#include "SkinMenuBar.h"
#include "SkinPopup.h"

#include <QAction>
#include <QMenu>
#include <QScreen>

namespace {

// A menu like the note's. "&Bearbeiten" has a handler of its own that sets the editing entries from
// `selection`; every entry records whether a drop-down was still open when it ran.
struct MenuModel : QObject
{
    // The bar is given this menu through SetMainMenu, and its top-level actions become the bar's
    // items.
    QMenu menu;
    QMenu* datei;
    QMenu* bearbeiten;
    QMenu* zeichen;
    QMenu* fenster;
    QAction* hilfe;
    // Entries that the tests look up or change directly.
    QAction *ausschneiden, *kopieren, *einfuegen, *loeschen, *allesAuswaehlen, *links;
    // Read each time the Bearbeiten handler runs; it decides whether cut, copy and delete are
    // enabled.
    bool selection = false;
    // Raised once for each run of the Bearbeiten handler, which is once for each opening of its
    // drop-down.
    int editHandlerRuns = 0;
    // Set from the last handler run; the tests expect false, so the handler must run before the
    // drop-down exists.
    bool popupDuringEditHandler = false;
    // Texts of the entries that ran, in order and with their ampersands.
    QStringList triggered;
    // Sticky: once any entry has run while a popup was open, it stays true.
    bool popupDuringEntry = false;

    MenuModel()
    {
        datei = menu.addMenu("&Datei");
        Add(datei, "&Neu");
        Add(datei, "&Öffnen");
        Add(datei, "&Schließen");
        datei->addSeparator();
        Add(datei, "S&peichern");
        bearbeiten = menu.addMenu("&Bearbeiten");
        ausschneiden = Add(bearbeiten, "&Ausschneiden");
        kopieren = Add(bearbeiten, "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C));
        einfuegen = Add(bearbeiten, "&Einfügen", QKeySequence(Qt::Key_Insert));
        loeschen = Add(bearbeiten, "&Löschen", QKeySequence(Qt::Key_Delete));
        bearbeiten->addSeparator();
        allesAuswaehlen = Add(bearbeiten, "Alles a&uswählen");
        // The handler is tied to the submenu's own action, so the bar must trigger that action
        // whenever it opens the drop-down.
        connect(bearbeiten->menuAction(), &QAction::triggered, this, [this] {
            ++editHandlerRuns;
            popupDuringEditHandler = QApplication::activePopupWidget() != nullptr;
            // Einfügen and Alles auswählen are left alone and so stay enabled.
            for (QAction* a : {ausschneiden, kopieren, loeschen})
                a->setEnabled(selection);
        });
        zeichen = menu.addMenu("&Zeichen");
        links = Add(zeichen, "&Links");
        links->setCheckable(true);
        // Links starts checked and Rechts unchecked; dropDownLines compares the two lines.
        links->setChecked(true);
        Add(zeichen, "&Rechts")->setCheckable(true);
        fenster = menu.addMenu("&Fenster");
        Add(fenster, "&Nebeneinander");
        Add(fenster, "&Untereinander");
        // Hilfe is a plain action with no submenu, which makes it the bar item without entries.
        hilfe = menu.addAction("&Hilfe");
        connect(hilfe, &QAction::triggered, this, [this] { triggered << "&Hilfe"; });
    }

    // Records the text with its ampersand when the entry runs. The shortcut defaults to an empty
    // sequence.
    QAction* Add(QMenu* to, const QString& text, const QKeySequence& shortcut = {})
    {
        QAction* a = to->addAction(text);
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, [this, text] {
            triggered << text;
            // The OR keeps the flag true once any entry has run while a popup was open.
            popupDuringEntry = popupDuringEntry || QApplication::activePopupWidget() != nullptr;
        });
        return a;
    }
};

// A pointer move delivered straight to a drop-down, as the pointer grab of an open drop-down does.
void moveOver(QWidget* popup, const QPoint& pos)
{
    // A button-less move sent directly to the popup stands for hover, because the open popup
    // receives all pointer events.
    QMouseEvent move(QEvent::MouseMove, pos, popup->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
}

// Linear search by exact text, skipping null entries. Returns -1 when nothing matches, which later
// QVERIFY(index >= 0) checks catch.
int entryIndex(TbsSkinPopup* popup, const QString& text)
{
    for (int i = 0; i < popup->EntryCount(); ++i)
        if (popup->Entry(i) && popup->Entry(i)->text() == text)
            return i;
    return -1;
}

} // namespace

class TestMenuBar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void itemsFollowTheMenu();
    void editFlagsFreshAtEveryOpening();
    void itemWithoutEntriesRunsAtOnce();
    void disabledItemDoesNothing();
    void escLeavesTheBarAtRest();
    void pointerTakesOpenDropDownAlong();
    void releaseOfTheOpeningPress_data();
    void releaseOfTheOpeningPress();
    void pressDragRelease_data();
    void pressDragRelease();
    void leavingIntoDropDownRebuildsAndKeepsItOpen();
    void keysInDropDown_data();
    void keysInDropDown();
    void mouseInDropDown_data();
    void mouseInDropDown();
    void dropDownLines();
    void shortcutTexts_data();
    void shortcutTexts();
    void highlightFades();
    void movingWindowClosesDropDown();
    void dropDownStaysInWorkArea();
    void overflowMarkerListsHiddenItems();

private:
    int Item(const QString& caption) const;
    TbsSkinPopup* Press(const QString& caption);

    std::unique_ptr<SkinnedFrame> m_frame;
    std::unique_ptr<MenuModel> m_model;
    SkinnedForm m_note;
    // Owned by the note's layout once inserted in init.
    TbsSkinMainMenuBar* m_bar = nullptr;
    // Counts MouseLeave signals, each of which also rebuilds the items.
    int m_leaves = 0;
};

void TestMenuBar::init()
{
    quietMaskWarnings();
    m_frame = std::make_unique<SkinnedFrame>();
    m_model = std::make_unique<MenuModel>();
    m_note = m_frame->addNote("Ohne Namen");
    m_bar = new TbsSkinMainMenuBar;
    m_bar->SetSkinData(m_note.skin);
    m_bar->SetBusinessSkinForm(m_note.skinForm);
    m_bar->SetMainMenu(&m_model->menu);
    // Inserting at index 0 of the note's vertical layout puts the bar at the top of the client
    // area, which itemsFollowTheMenu expects at (5, 29).
    static_cast<QVBoxLayout*>(m_note.form->layout())->insertWidget(0, m_bar);
    // As the note does: leaving the bar rebuilds its items.
    m_leaves = 0;
    // Each leave both counts and rebuilds, so tests can check that a rebuild happened.
    connect(m_bar, &TbsSkinMainMenuBar::MouseLeave, m_bar, [this] {
        ++m_leaves;
        m_bar->RebuildItems();
    });
    QApplication::setActiveWindow(m_frame->window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame->window.get()));
    // Pointer moves go through the cursor: start away from every window.
    QCursor::setPos(m_frame->window->screen()->geometry().bottomRight());
}

void TestMenuBar::cleanup()
{
    // Closing the active popup can leave another one active, so the loop runs until none is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // The frame, which holds the bar, goes before the model whose menu the bar was given.
    m_frame.reset();
    m_model.reset();
}

// Matches the caption with its ampersand, as the bar's item actions hold it; -1 when no item
// matches.
int TestMenuBar::Item(const QString& caption) const
{
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        if (m_bar->ItemAction(i)->text() == caption)
            return i;
    return -1;
}

// The move first highlights the item, the press opens its drop-down, and the popup is read before
// the release. The QPointer returns null when nothing opened or the popup has since been deleted.
TbsSkinPopup* TestMenuBar::Press(const QString& caption)
{
    QTest::mouseMove(m_bar, m_bar->ItemRect(Item(caption)).center());
    QTest::mousePress(m_bar, Qt::LeftButton, {}, m_bar->ItemRect(Item(caption)).center());
    QPointer<TbsSkinPopup> popup = m_bar->OpenPopup();
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, m_bar->ItemRect(Item(caption)).center());
    return popup;
}

void TestMenuBar::itemsFollowTheMenu()
{
    // Height 20 and item height 18 follow the MAINMENUBAR section, and (5, 29) is the note's
    // client origin.
    QCOMPARE(m_bar->height(), 20);
    QCOMPARE(m_bar->geometry().topLeft(), QPoint(5, 29));
    QCOMPARE(m_bar->ItemCount(), 5);
    const QStringList captions{"&Datei", "&Bearbeiten", "&Zeichen", "&Fenster", "&Hilfe"};
    QFont font("Arial");
    font.setPixelSize(14);
    int x = m_bar->ItemRect(0).left();
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(m_bar->ItemAction(i)->text(), captions[i]);
        QString plain = captions[i];
        plain.remove('&');
        // Width is the text width without '&' plus ItemTextMargin 20. The 18-pixel item sits at y
        // = 1 in the 20-pixel bar, since (20 - 18) / 2 = 1.
        QCOMPARE(m_bar->ItemRect(i), QRect(x, 1, QFontMetrics(font).horizontalAdvance(plain) + 20, 18));
        // Items follow each other with no gap, starting at item 0's left edge.
        x += m_bar->ItemRect(i).width();
        QCOMPARE(m_bar->ItemState(i), TbsSkinMainMenuBar::isNormal);
        // Caption centred and black; its accelerator letter underlined below the text.
        const QImage shot = m_bar->grab(m_bar->ItemRect(i)).toImage();
        QCOMPARE(darkestPixel(shot, shot.rect()), QColor(0, 0, 0));
    }
    QVERIFY(!m_bar->MarkerVisible());
    // A hidden top-level entry gets no item.
    m_model->fenster->menuAction()->setVisible(false);
    m_bar->RebuildItems();
    QCOMPARE(m_bar->ItemCount(), 4);
}

void TestMenuBar::editFlagsFreshAtEveryOpening()
{
    TbsSkinPopup* popup = Press("&Bearbeiten");
    QVERIFY(popup);
    // The handler ran once and found no popup open yet.
    QCOMPARE(m_model->editHandlerRuns, 1);
    QVERIFY(!m_model->popupDuringEditHandler);
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")), TbsSkinMainMenuBar::isPressed);
    const int cut = entryIndex(popup, "&Ausschneiden");
    // With no selection the cut entry is disabled and drawn in grey 128, the disabled colour.
    QVERIFY(!popup->Entry(cut)->isEnabled());
    QCOMPARE(darkestPixel(popup->grab().toImage(), popup->EntryRect(cut)), QColor(128, 128, 128));
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!m_bar->OpenPopup());

    // The second opening runs the handler again and picks up the new selection, so entry states
    // are not kept from the first opening.
    m_model->selection = true;
    popup = Press("&Bearbeiten");
    QVERIFY(popup);
    QCOMPARE(m_model->editHandlerRuns, 2);
    for (const char* text : {"&Ausschneiden", "&Kopieren", "&Löschen"})
        QVERIFY2(popup->Entry(entryIndex(popup, text))->isEnabled(), text);
    QCOMPARE(darkestPixel(popup->grab().toImage(), popup->EntryRect(cut)), QColor(0, 0, 0));
}

void TestMenuBar::itemWithoutEntriesRunsAtOnce()
{
    // A null result means no drop-down opened; the action ran at once, and the item was not left
    // pressed.
    QVERIFY(!Press("&Hilfe"));
    QCOMPARE(m_model->triggered, QStringList{"&Hilfe"});
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(m_bar->ItemState(Item("&Hilfe")) != TbsSkinMainMenuBar::isPressed);
}

void TestMenuBar::disabledItemDoesNothing()
{
    // Disabling works at the level of the actions, and RebuildItems carries it over to the bar.
    m_model->bearbeiten->menuAction()->setEnabled(false);
    m_model->hilfe->setEnabled(false);
    m_bar->RebuildItems();
    QVERIFY(!Press("&Bearbeiten"));
    QVERIFY(!Press("&Hilfe"));
    QCOMPARE(m_model->editHandlerRuns, 0);
    QVERIFY(m_model->triggered.isEmpty());
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")), TbsSkinMainMenuBar::isNormal);
    const QImage shot = m_bar->grab(m_bar->ItemRect(Item("&Hilfe"))).toImage();
    // The caption of a disabled item is drawn in grey.
    QCOMPARE(darkestPixel(shot, shot.rect()), QColor(128, 128, 128));
}

void TestMenuBar::escLeavesTheBarAtRest()
{
    TbsSkinPopup* popup = Press("&Datei");
    QVERIFY(popup);
    QCOMPARE(m_bar->ItemState(Item("&Datei")), TbsSkinMainMenuBar::isPressed);
    QTest::keyClick(popup, Qt::Key_Escape);
    // Closing goes through events, so the check waits for it.
    QTRY_VERIFY(!m_bar->OpenPopup());
    // Nothing pressed any more; the item under the pointer is only highlighted.
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        QVERIFY(m_bar->ItemState(i) != TbsSkinMainMenuBar::isPressed);
    // The pointer is still over Datei from Press, so the item stays highlighted, not pressed.
    QCOMPARE(m_bar->ItemState(Item("&Datei")), TbsSkinMainMenuBar::isHighlighted);
    // Moving over the bar opens nothing.
    QTest::mouseMove(m_bar, m_bar->ItemRect(Item("&Bearbeiten")).center());
    QVERIFY(!m_bar->OpenPopup());
    QCOMPARE(m_model->editHandlerRuns, 0);
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")), TbsSkinMainMenuBar::isHighlighted);
    // The next click opens the drop-down, and only that item looks pressed.
    popup = Press("&Bearbeiten");
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(m_model->editHandlerRuns, 1);
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        QCOMPARE(m_bar->ItemState(i) == TbsSkinMainMenuBar::isPressed, i == Item("&Bearbeiten"));
    // Off the bar: rebuilt, every item normal again; the drop-down stays.
    QTest::mouseMove(m_note.client, QPoint(100, 100));
    // TrackPointer is called with a global point off the bar; this emits one MouseLeave, whose
    // handler rebuilds the items.
    m_bar->TrackPointer(m_note.client->mapToGlobal(QPoint(100, 100)));
    QCOMPARE(m_leaves, 1);
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        QCOMPARE(m_bar->ItemState(i), TbsSkinMainMenuBar::isNormal);
    // The highlight of the open item fades back to 0 over time, not at once.
    QTRY_COMPARE(m_bar->ItemFade(Item("&Bearbeiten")), 0);
    QCOMPARE(m_bar->OpenPopup(), popup);
}

void TestMenuBar::pointerTakesOpenDropDownAlong()
{
    TbsSkinPopup* popup = Press("&Datei");
    QVERIFY(popup);
    // While a drop-down is open, the pointer over another item opens that item's entries.
    m_bar->TrackPointer(m_bar->mapToGlobal(m_bar->ItemRect(Item("&Bearbeiten")).center()));
    popup = m_bar->OpenPopup();
    QVERIFY(popup);
    QVERIFY(entryIndex(popup, "&Kopieren") >= 0);
    // Switching to Bearbeiten ran its handler exactly once.
    QCOMPARE(m_model->editHandlerRuns, 1);
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")), TbsSkinMainMenuBar::isPressed);
    QCOMPARE(m_bar->ItemState(Item("&Datei")), TbsSkinMainMenuBar::isNormal);
    // A press on the item whose drop-down is open closes it; a press on another opens that one.
    QTest::mousePress(
        popup, Qt::LeftButton, {},
        popup->mapFromGlobal(m_bar->mapToGlobal(m_bar->ItemRect(Item("&Bearbeiten")).center())));
    QTRY_VERIFY(!m_bar->OpenPopup());
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")), TbsSkinMainMenuBar::isNormal);
    popup = Press("&Datei");
    // A press on a different item, Zeichen, closes Datei's drop-down and opens Zeichen's.
    QTest::mousePress(popup, Qt::LeftButton, {},
                      popup->mapFromGlobal(m_bar->mapToGlobal(m_bar->ItemRect(Item("&Zeichen")).center())));
    QVERIFY(m_bar->OpenPopup());
    QVERIFY(entryIndex(m_bar->OpenPopup(), "&Links") >= 0);
    // Left and Right go on to the neighbouring items with entries, past "&Hilfe".
    QTest::keyClick(m_bar->OpenPopup(), Qt::Key_Right);
    QVERIFY(entryIndex(m_bar->OpenPopup(), "&Nebeneinander") >= 0);
    QTest::keyClick(m_bar->OpenPopup(), Qt::Key_Right);
    QVERIFY(entryIndex(m_bar->OpenPopup(), "&Neu") >= 0);
    // A drop-down opened by keys starts with its first entry highlighted.
    QCOMPARE(m_bar->OpenPopup()->Highlighted(), 0);
    QTest::keyClick(m_bar->OpenPopup(), Qt::Key_Left);
    QVERIFY(entryIndex(m_bar->OpenPopup(), "&Nebeneinander") >= 0);
    QVERIFY(m_model->triggered.isEmpty());
    // Only the open item stands out: no other item keeps a highlight.
    for (int i = 0; i < m_bar->ItemCount(); ++i)
        if (i != Item("&Fenster"))
            QCOMPARE(m_bar->ItemFade(i), 0);
}

void TestMenuBar::releaseOfTheOpeningPress_data()
{
    QTest::addColumn<bool>("atBottom");
    QTest::newRow("drop-down below the item") << false;
    QTest::newRow("drop-down above the item, at the bottom of the screen") << true;
}

void TestMenuBar::releaseOfTheOpeningPress()
{
    QFETCH(bool, atBottom);
    // The work area: the screen's available geometry.
    const QRect area = m_frame->window->screen()->availableGeometry();
    if (atBottom) {
        // The note's bar a few pixels above the bottom of the work area.
        m_note.Host()->move(0, 0);
        const QPoint bar = m_bar->mapToGlobal(QPoint(0, 0));
        // The frame is moved so that the bar's top lands 30 pixels above the bottom of the work
        // area, too close for the drop-down to fit below.
        m_frame->window->move(m_frame->window->pos() + QPoint(0, area.bottom() - 30 - bar.y()));
        QTRY_COMPARE(m_bar->mapToGlobal(QPoint(0, 0)).y(), area.bottom() - 30);
    }
    const int datei = Item("&Datei");
    const QRect item(m_bar->mapToGlobal(m_bar->ItemRect(datei).topLeft()), m_bar->ItemRect(datei).size());
    QTest::mouseMove(m_bar, m_bar->ItemRect(datei).center());
    QTest::mousePress(m_bar, Qt::LeftButton, {}, m_bar->ItemRect(datei).center());
    QPointer<TbsSkinPopup> popup = m_bar->OpenPopup();
    QVERIFY(popup);
    // Either way the whole drop-down must stay inside the work area.
    QVERIFY(area.contains(popup->geometry()));
    // Never over the item that opened it: below it, or above it when it does not fit below.
    QVERIFY(!popup->geometry().intersects(item));
    // Above the item, its last row is one pixel over the item's top row; below it, its first row
    // is two under the item's last row, leaving a one-pixel gap.
    if (atBottom)
        QCOMPARE(popup->geometry().bottom(), item.top() - 1);
    else
        QCOMPARE(popup->geometry().top(), item.bottom() + 2);
    // The release of that press goes to the drop-down (it has the pointer) and chooses nothing where
    // the button went down.
    QTest::mouseRelease(popup, Qt::LeftButton, {}, popup->mapFromGlobal(item.center()));
    QVERIFY(popup && popup->isVisible());
    QVERIFY(m_model->triggered.isEmpty());
    // A click inside then chooses.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->EntryRect(entryIndex(popup, "&Schließen")).center());
    // The click runs exactly the entry under it.
    QCOMPARE(m_model->triggered, QStringList{"&Schließen"});
    // After the choice no popup is left open.
    QVERIFY(!QApplication::activePopupWidget());
}

void TestMenuBar::pressDragRelease_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("entry"); // empty: released back on the item
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("dragged to an entry runs it") << "&Datei" << "S&peichern" << QStringList{"S&peichern"} << false;
    QTest::newRow("dragged to a disabled entry closes, runs nothing")
        << "&Bearbeiten" << "&Kopieren" << QStringList{} << false;
    QTest::newRow("dragged away and back to the item runs nothing") << "&Datei" << "" << QStringList{} << true;
}

void TestMenuBar::pressDragRelease()
{
    QFETCH(QString, caption);
    QFETCH(QString, entry);
    QFETCH(QStringList, runs);
    QFETCH(bool, stillOpen);
    const QPoint item = m_bar->ItemRect(Item(caption)).center();
    QTest::mouseMove(m_bar, item);
    QTest::mousePress(m_bar, Qt::LeftButton, {}, item);
    QPointer<TbsSkinPopup> popup = m_bar->OpenPopup();
    QVERIFY(popup);
    // The pointer moves with the button held: over the drop-down's entries (the drop-down has it).
    const auto drag = [&](const QPoint& to) {
        QMouseEvent move(QEvent::MouseMove, to, popup->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
    };
    // The pointer first enters the drop-down at its last entry, so the release that follows comes
    // after a real drag into it.
    const QPoint last = popup->EntryRect(popup->EntryCount() - 1).center();
    drag(last);
    // An empty entry means releasing back on the item, mapped from the bar through global
    // coordinates into popup coordinates.
    const QPoint release = entry.isEmpty() ? popup->mapFromGlobal(m_bar->mapToGlobal(item))
                                           : popup->EntryRect(entryIndex(popup, entry)).center();
    if (entry.isEmpty())
        drag(release);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, release);
    QCOMPARE(m_model->triggered, runs);
    // The drop-down is still open only when the release is back on the item.
    QCOMPARE(bool(popup && popup->isVisible()), stillOpen);
    QCOMPARE(QApplication::activePopupWidget() != nullptr, stillOpen);
}

void TestMenuBar::leavingIntoDropDownRebuildsAndKeepsItOpen()
{
    TbsSkinPopup* popup = Press("&Datei");
    QVERIFY(popup);
    QTest::mouseMove(popup, popup->EntryRect(0).center());
    QCOMPARE(m_leaves, 1);
    QCOMPARE(m_bar->ItemState(Item("&Datei")), TbsSkinMainMenuBar::isNormal);
    QCOMPARE(m_bar->OpenPopup(), popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->Highlighted(), 0);
}

void TestMenuBar::keysInDropDown_data()
{
    // Nothing selected: "&Ausschneiden", "&Kopieren" and "&Löschen" are disabled.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<QString>("runs");
    // Bearbeiten holds Ausschneiden, Kopieren, Einfügen, Löschen, a divider and Alles auswählen.
    // With no selection, D goes to Einfügen, DD to Alles auswählen, and DDD wraps back to
    // Einfügen.
    QTest::newRow("Down goes to the first enabled entry") << "D"
                                                          << "&Einfügen"
                                                          << "";
    QTest::newRow("Down skips disabled entries and the divider") << "DD"
                                                                 << "Alles a&uswählen"
                                                                 << "";
    QTest::newRow("Down wraps from the last to the first") << "DDD"
                                                           << "&Einfügen"
                                                           << "";
    // U from nothing goes to the last enabled entry; UUU gives Alles auswählen, then Einfügen,
    // then wraps to Alles auswählen.
    QTest::newRow("Up starts at the last entry") << "U"
                                                 << "Alles a&uswählen"
                                                 << "";
    QTest::newRow("Up wraps from the first to the last") << "UUU"
                                                         << "Alles a&uswählen"
                                                         << "";
    QTest::newRow("Enter chooses the highlighted entry") << "DR"
                                                         << ""
                                                         << "&Einfügen";
    // The row value "none" means the drop-down stays open with nothing highlighted, while an empty
    // value means it has closed.
    QTest::newRow("Enter with nothing highlighted does nothing") << "R"
                                                                 << "none"
                                                                 << "";
    QTest::newRow("accelerator letter chooses") << "u"
                                                << ""
                                                << "Alles a&uswählen";
    QTest::newRow("accelerator letter of a disabled entry closes only") << "a"
                                                                        << ""
                                                                        << "";
    QTest::newRow("Esc closes") << "E"
                                << ""
                                << "";
}

void TestMenuBar::keysInDropDown()
{
    QFETCH(QString, keys);
    QFETCH(QString, highlighted);
    QFETCH(QString, runs);
    QPointer<TbsSkinPopup> popup = Press("&Bearbeiten");
    QVERIFY(popup);
    // D, U, R and E stand for Down, Up, Return and Escape; any other character is sent as that
    // key.
    for (QChar key : keys) {
        if (key == 'D')
            QTest::keyClick(popup, Qt::Key_Down);
        else if (key == 'U')
            QTest::keyClick(popup, Qt::Key_Up);
        else if (key == 'R')
            QTest::keyClick(popup, Qt::Key_Return);
        else if (key == 'E')
            QTest::keyClick(popup, Qt::Key_Escape);
        else
            QTest::keyClick(popup, key.toLatin1());
    }
    if (highlighted.isEmpty()) {
        QVERIFY(!popup || !popup->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
    } else if (highlighted == "none") {
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->Highlighted(), -1);
    } else {
        QCOMPARE(popup->Highlighted(), entryIndex(popup, highlighted));
    }
    // runs names at most one entry, so it becomes either an empty list or a list of one.
    QCOMPARE(m_model->triggered, runs.isEmpty() ? QStringList() : QStringList{runs});
    // No entry may run while a drop-down is still open.
    QVERIFY(!m_model->popupDuringEntry);
    // The item looks pressed while its drop-down is open, and no longer once it has closed.
    QCOMPARE(m_bar->ItemState(Item("&Bearbeiten")) == TbsSkinMainMenuBar::isPressed,
             popup && popup->isVisible());
}

void TestMenuBar::mouseInDropDown_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("runs");
    QTest::newRow("enabled entry runs after the drop-down closed") << "&Datei"
                                                                   << "S&peichern" << true << "S&peichern";
    QTest::newRow("disabled entry closes, runs nothing") << "&Bearbeiten"
                                                         << "&Kopieren" << true << "";
    QTest::newRow("divider does nothing") << "&Datei"
                                          << "-" << false << "";
}

void TestMenuBar::mouseInDropDown()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(bool, closes);
    QFETCH(QString, runs);
    QPointer<TbsSkinPopup> popup = Press(menu);
    QVERIFY(popup);
    int index = entryIndex(popup, entry);
    // Finds the first divider; Datei has one after Schließen, so the loop stops there.
    if (entry == "-")
        for (index = 0; !popup->Entry(index)->isSeparator(); ++index) {
        }
    QVERIFY(index >= 0);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->EntryRect(index).center());
    QCOMPARE(!popup || !popup->isVisible(), closes);
    QCOMPARE(m_model->triggered, runs.isEmpty() ? QStringList() : QStringList{runs});
    QVERIFY(!m_model->popupDuringEntry);
}

void TestMenuBar::dropDownLines()
{
    TbsSkinPopup* popup = Press("&Zeichen");
    QVERIFY(popup);
    const QImage shot = popup->grab().toImage();
    const int checked = entryIndex(popup, "&Links");
    const int unchecked = entryIndex(popup, "&Rechts");
    // Entry height 20 follows ItemHeight in POPUPWINDOW.
    QCOMPARE(popup->EntryRect(checked).height(), 20);
    // The check mark sits left of the caption.
    const QRect checkArea(popup->EntryRect(checked).left(), popup->EntryRect(checked).top(), 20, 20);
    // A gray level below 80 means the checked line has a dark mark in it.
    QVERIFY(qGray(darkestPixel(shot, checkArea).rgb()) < 80);
    // On the unchecked line the darkest pixel equals the square's top-left pixel, so nothing
    // darker is drawn there.
    QCOMPARE(darkestPixel(shot, checkArea.translated(0, popup->EntryRect(unchecked).top() - checkArea.top())),
             shot.pixelColor(
                 checkArea.translated(0, popup->EntryRect(unchecked).top() - checkArea.top()).topLeft()));
    QTest::keyClick(popup, Qt::Key_Escape);
    // Opens downwards, below its item.
    popup = Press("&Datei");
    // Two pixels below the item's last row, and left-aligned with the item.
    QCOMPARE(popup->geometry().top(), m_bar->mapToGlobal(m_bar->ItemRect(0).bottomLeft()).y() + 2);
    QCOMPARE(popup->geometry().left(), m_bar->mapToGlobal(m_bar->ItemRect(0).topLeft()).x());
}

void TestMenuBar::shortcutTexts_data()
{
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("text");
    // Each row pairs a key sequence with the text shortcutText must give for it; the plus key
    // itself appears as "++" after the modifier.
    QTest::newRow("copy") << QKeySequence(Qt::CTRL | Qt::Key_C) << "Strg+C";
    QTest::newRow("insert") << QKeySequence(Qt::Key_Insert) << "Einfg";
    QTest::newRow("delete") << QKeySequence(Qt::Key_Delete) << "Entf";
    QTest::newRow("shift and function key") << QKeySequence(Qt::SHIFT | Qt::Key_F3) << "Umschalt+F3";
    QTest::newRow("the plus key") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << "Strg++";
}

void TestMenuBar::shortcutTexts()
{
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, text);
    QCOMPARE(shortcutText(shortcut), text);
}

void TestMenuBar::highlightFades()
{
    const int datei = Item("&Datei");
    QCOMPARE(m_bar->ItemFade(datei), 0);
    QTest::mouseMove(m_bar, m_bar->ItemRect(datei).center());
    QCOMPARE(m_bar->ItemState(datei), TbsSkinMainMenuBar::isHighlighted);
    // Just after the move the fade has not yet reached FadeSteps, because the highlight builds up
    // over time.
    QVERIFY(m_bar->ItemFade(datei) < m_bar->FadeSteps());
    QTRY_COMPARE(m_bar->ItemFade(datei), m_bar->FadeSteps());
    QTest::mouseMove(m_bar, m_bar->ItemRect(Item("&Zeichen")).center());
    QTRY_COMPARE(m_bar->ItemFade(datei), 0);
    QTRY_COMPARE(m_bar->ItemFade(Item("&Zeichen")), m_bar->FadeSteps());
    // Without skin effects the highlight comes at once.
    m_note.skin->EnableSkinEffects = false;
    QTest::mouseMove(m_bar, m_bar->ItemRect(datei).center());
    QCOMPARE(m_bar->ItemFade(datei), m_bar->FadeSteps());
    QCOMPARE(m_bar->ItemFade(Item("&Zeichen")), 0);
}

void TestMenuBar::movingWindowClosesDropDown()
{
    QPointer<TbsSkinPopup> popup = Press("&Datei");
    QVERIFY(popup);
    // Moving the note by (5, 5) must close the open drop-down.
    m_note.Host()->move(m_note.Host()->pos() + QPoint(5, 5));
    QTRY_VERIFY(!popup || !popup->isVisible());
}

void TestMenuBar::dropDownStaysInWorkArea()
{
    const QRect area = m_frame->window->screen()->availableGeometry();
    // The frame sits 80 pixels from the work area's right edge and 90 from its bottom, so the
    // drop-down must be moved to stay inside.
    m_frame->window->move(area.right() - 80, area.bottom() - 90);
    m_note.Host()->move(0, 0);
    TbsSkinPopup* popup = Press("&Datei");
    QVERIFY(popup);
    QVERIFY2(
        area.contains(popup->geometry()),
        qPrintable(
            QString("%1,%2 %3x%4").arg(popup->x()).arg(popup->y()).arg(popup->width()).arg(popup->height())));
}

void TestMenuBar::overflowMarkerListsHiddenItems()
{
    // At 200 wide not all items fit, so the bar shows its overflow marker.
    m_note.Host()->resize(200, 200);
    QTRY_VERIFY(m_bar->MarkerVisible());
    const QRect marker = m_bar->MarkerRect();
    QVERIFY(marker.right() < m_bar->width());
    // The marker lies within the bar's last 30 pixels.
    QVERIFY(marker.left() > m_bar->width() - 30);
    QStringList hidden;
    for (int i = 0; i < m_bar->ItemCount(); ++i) {
        if (m_bar->ItemHidden(i))
            hidden << m_bar->ItemAction(i)->text();
        else
            QVERIFY(m_bar->ItemRect(i).right() < marker.left());
    }
    // The items that no longer fit are the trailing ones, in their menu order.
    QCOMPARE(hidden, (QStringList{"&Zeichen", "&Fenster", "&Hilfe"}));
    // Clicking the marker opens a list with one entry per hidden item.
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, marker.center());
    QPointer<TbsSkinPopup> list = m_bar->OpenPopup();
    QVERIFY(list);
    QStringList listed;
    for (int i = 0; i < list->EntryCount(); ++i)
        listed << list->Entry(i)->text();
    QCOMPARE(listed, hidden);
    // An item with entries opens them beside the list: on a click, on hover and with Right; Left
    // closes them again. An item without entries runs.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->EntryRect(entryIndex(list, "&Fenster")).center());
    // A click on Fenster opens its entries in a child popup beside the list, not over it.
    QVERIFY(list->ChildPopup());
    QCOMPARE(list->ChildPopup()->Entry(0)->text(), QStringLiteral("&Nebeneinander"));
    QVERIFY(!list->ChildPopup()->geometry().intersects(list->geometry()));
    // Esc on the child closes only the child, not the list.
    QTest::keyClick(list->ChildPopup(), Qt::Key_Escape);
    QVERIFY(!list->ChildPopup());
    // Hover opens Zeichen's child with nothing highlighted in it.
    moveOver(list, list->EntryRect(entryIndex(list, "&Zeichen")).center());
    QVERIFY(list->ChildPopup());
    QCOMPARE(list->ChildPopup()->Entry(0)->text(), QStringLiteral("&Links"));
    QCOMPARE(list->ChildPopup()->Highlighted(), -1);
    // Hovering over Hilfe, which has no entries, closes the child, and hover alone runs nothing.
    moveOver(list, list->EntryRect(entryIndex(list, "&Hilfe")).center());
    QTRY_VERIFY(!list->ChildPopup());
    QVERIFY(m_model->triggered.isEmpty());
    QTest::keyClick(list, Qt::Key_Up);
    // Up moves the list's highlight to Fenster, and Right opens its child with the first entry
    // highlighted.
    QTest::keyClick(list, Qt::Key_Right);
    QVERIFY(list->ChildPopup());
    QCOMPARE(list->ChildPopup()->Entry(list->ChildPopup()->Highlighted())->text(),
             QStringLiteral("&Nebeneinander"));
    // Left in the child closes it and leaves the list open.
    QTest::keyClick(list->ChildPopup(), Qt::Key_Left);
    QVERIFY(!list->ChildPopup());
    QVERIFY(list->isVisible());
    // Clicking Hilfe runs it and closes every popup.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->EntryRect(entryIndex(list, "&Hilfe")).center());
    QCOMPARE(m_model->triggered, QStringList{"&Hilfe"});
    QVERIFY(!QApplication::activePopupWidget());
    // Wide enough again: no marker.
    m_note.Host()->resize(600, 300);
    QTRY_VERIFY(!m_bar->MarkerVisible());
}

QTEST_MAIN(TestMenuBar)
#include "tst_skinmenubar.moc"
