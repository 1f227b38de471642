/*
 * Builds a row of items from a QMenu's visible, non-separator top-level actions, sized by text
 * width, with items past the right edge hidden behind a marker that lists them. Hovering
 * highlights an item, faded in by a timer when the skin enables effects; pressing one triggers its
 * action and, when it has entries, opens a TbsSkinPopup whose pointer, outside-press, step and
 * closing signals come back into the bar. One application event filter hands F10 and Alt keys to
 * the focused window's bar. PressedOutside relies on PopupClosed having stored the closed item in
 * m_closedItem first.
 */
#include "SkinMenuBar.h"

#include "ApplicationFilter.h"
#include "SkinAccessible.h"
#include "SkinData.h"
#include "SkinForm.h"
#include "SkinPopup.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Skin section for every bar setting and picture.
const QString Bar = QStringLiteral("MAINMENUBAR");

// F10 alone, or Alt without Ctrl and Meta: the only keys the bar takes.
bool isBarKey(const QKeyEvent* key)
{
    // The keypad flag is dropped so it neither blocks F10 nor counts against the Alt test.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F10)
        return modifiers == Qt::NoModifier;
    // Shift may join Alt; a bare Alt press also passes and HandleKey lets it go on, since it has
    // no text.
    return (modifiers & Qt::AltModifier) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

// One filter of the application serves all bars: a filter per bar would see every event of the
// program once for each open note.
class TbsSkinMainMenuBar::KeyRouter : public QObject
{
public:
    using QObject::QObject;

    // Called from each bar's constructor; the once-helper is what keeps it to a single filter.
    static void install() { installApplicationFilterOnce<KeyRouter>(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets the event go on to its receiver untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        // Every key press of the program passes here: the keys the bars never take leave at once.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isBarKey(key))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees a key again at each receiver it propagates to; taking it only at the
        // focus widget handles each press once.
        if (!widget || widget != QApplication::focusWidget())
            return false;
        // The bar of the nearest window holding the focus; a window of its own inside the bar's
        // window (a note in the frame) has its own bar or none.
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            // Only a bar that is a direct child of the widget counts.
            if (auto* bar = w->findChild<TbsSkinMainMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
                return bar->HandleKey(key);
            // A window or MDI sub-window ends the search, so a note's keys never reach the frame's
            // bar.
            if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
                return false;
        }
        return false;
    }
};

TbsSkinMainMenuBar::TbsSkinMainMenuBar(QWidget* parent) : QWidget(parent)
{
    // Set before ApplySkin, whose item measuring falls back to this font.
    DefItemFont = QFont(QStringLiteral("Arial"));
    DefItemFont.setPixelSize(14);
    setAccessibleName(QStringLiteral("Menüleiste"));
    installSkinAccessibility();
    // Needed so hover highlighting gets move events without a button held.
    setMouseTracking(true);
    // The height is fixed by ApplySkin, so layouts only stretch the width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TbsSkinMainMenuBar::FadeStep);
    KeyRouter::install();
    ApplySkin();
}

void TbsSkinMainMenuBar::SetSkinData(TbsSkinData* skin)
{
    // Drops the old skin's connections so its later SkinChanged no longer rebuilds this bar.
    if (m_skin)
        disconnect(m_skin, nullptr, this, nullptr);
    m_skin = skin;
    if (skin)
        connect(skin, &TbsSkinData::SkinChanged, this, &TbsSkinMainMenuBar::ApplySkin);
    ApplySkin();
}

void TbsSkinMainMenuBar::SetBusinessSkinForm(TbsBusinessSkinForm* form)
{
    if (m_form)
        disconnect(m_form, nullptr, this, nullptr);
    m_form = form;
    // Moving, sizing, activating or deactivating the window closes the drop-down.
    if (form)
        connect(form, &TbsBusinessSkinForm::WindowChanged, this, &TbsSkinMainMenuBar::ClosePopups);
}

void TbsSkinMainMenuBar::SetMainMenu(QMenu* menu)
{
    // Later changes to the menu's actions show only after the next RebuildItems; nothing here
    // watches the menu.
    m_menu = menu;
    RebuildItems();
}

void TbsSkinMainMenuBar::ApplySkin()
{
    const bool skinned = m_skin && !m_skin->Empty();
    // Without a usable skin the height is DefaultHeight.
    setFixedHeight(skinned ? m_skin->Int(Bar, QStringLiteral("Height"), DefaultHeight) : DefaultHeight);
    // Fonts and margins may change with the skin, so the items are measured again.
    RebuildItems();
}

QFont TbsSkinMainMenuBar::ItemFont() const
{
    if (UseSkinFont && m_skin)
        return m_skin->Font(Bar, DefItemFont);
    return DefItemFont;
}

const TbsSkinData* TbsSkinMainMenuBar::PopupSkin() const
{
    // Menus of the form get their own skin first, the bar's skin otherwise.
    if (m_form && m_form->MenusSkinData())
        return m_form->MenusSkinData();
    return m_skin;
}

QFont TbsSkinMainMenuBar::PopupFont() const
{
    const QFont fallback = m_form ? m_form->DefMenuItemFont : DefItemFont;
    const TbsSkinData* skin = PopupSkin();
    // The skin's POPUPWINDOW font is used unless the form turns skin fonts off for menus; the
    // form's default menu font, or the bar's item font without a form, is the fallback.
    if ((!m_form || m_form->UseSkinFontInMenu) && skin)
        return skin->Font(QStringLiteral("POPUPWINDOW"), fallback);
    return fallback;
}

int TbsSkinMainMenuBar::PopupItemHeight() const
{
    return m_form ? m_form->DefMenuItemHeight : 20;
}

int TbsSkinMainMenuBar::FadeSteps() const
{
    // Never below 1: it divides the fade in paintEvent and is the highlighted item's fade target.
    return std::max(1, m_skin ? m_skin->Int(Bar, QStringLiteral("FadeSteps"), 1) : 1);
}

void TbsSkinMainMenuBar::RebuildItems()
{
    // Item indices change, so highlight, press and fade animation are reset with them; a drop-down
    // already open is left as it is.
    m_items.clear();
    m_highlighted = -1;
    m_pressed = -1;
    m_fadeTimer.stop();
    if (m_menu) {
        const QFontMetrics metrics(ItemFont());
        const int margin = m_skin ? m_skin->Int(Bar, QStringLiteral("ItemTextMargin"), 20) : 20;
        for (QAction* action : m_menu->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            MenuItem item;
            item.action = action;
            // The mnemonic ampersand is not measured, so "&File" counts as "File"; the margin, 20
            // by default, is split around the centred text.
            item.width = metrics.horizontalAdvance(withoutMnemonic(action->text())) + margin;
            m_items.append(item);
        }
    }
    LayoutItems();
    updateGeometry();
    update();
}

// The result tells the filter whether the key is consumed.
bool TbsSkinMainMenuBar::HandleKey(QKeyEvent* key)
{
    // F10 opens the first item that has entries.
    if (key->key() == Qt::Key_F10) {
        for (int i = 0; i < m_items.size(); ++i) {
            // Hidden, disabled and empty items are skipped; with none left F10 passes on.
            if (!m_items[i].hidden && m_items[i].action && m_items[i].action->isEnabled() && HasEntries(i)) {
                OpenItem(i);
                return true;
            }
        }
        return false;
    }
    // Alt and an item's letter open that item.
    for (int i = 0; i < m_items.size(); ++i) {
        QAction* action = m_items[i].action;
        if (!action || !action->isEnabled() || m_items[i].hidden)
            continue;
        // QKeySequence::mnemonic gives Alt plus the letter after the ampersand; only the key part
        // is compared, so an added Shift does not matter.
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        if (!mnemonic.isEmpty() && mnemonic[0].key() == Qt::Key(key->key())) {
            OpenItem(i);
            return true;
        }
    }
    // Alt with any other character types nothing.
    const QString text = key->text();
    // Swallowed so Alt with a printable character types nothing into the focus widget; keys
    // without text, such as Alt+F4, go on.
    return !text.isEmpty() && text[0].isPrint();
}

void TbsSkinMainMenuBar::OpenItem(int index)
{
    if (index < 0 || index >= m_items.size() || !m_items[index].action || !m_items[index].action->isEnabled())
        return;
    // Any open drop-down closes first; byKey opens the new one with its first entry highlighted
    // and without waiting for a release.
    ClosePopups();
    PressItem(index, true, false);
}

void TbsSkinMainMenuBar::LayoutItems()
{
    const bool skinned = m_skin && !m_skin->Empty();
    const int left = skinned ? m_skin->Int(Bar, QStringLiteral("ItemLeft"), 2) : 2;
    const int top = skinned ? m_skin->Int(Bar, QStringLiteral("ItemTop"), 1) : 1;
    // Without a skin the items fill the bar's height less one pixel above and below.
    const int h = skinned ? m_skin->Int(Bar, QStringLiteral("ItemHeight"), 18) : height() - 2;
    const QImage marker = skinned ? m_skin->Picture(Bar, QStringLiteral("MarkerPicture")) : QImage();
    const int markerWidth = marker.isNull() ? 14 : marker.width();
    int total = left;
    for (const MenuItem& item : m_items)
        total += item.width;
    // total starts at the left margin, so it is where the last item would end.
    m_markerVisible = ScrollMenu && total > width();
    const int limit = m_markerVisible ? width() - markerWidth - 2 : width();
    int x = left;
    for (MenuItem& item : m_items) {
        item.rect = QRect(x, top, item.width, h);
        // Example: width 200 and a 14-pixel marker give a limit of 184; an item at x 150 of width
        // 40 has right() 189 and is hidden, as is every item after it.
        item.hidden = m_markerVisible && item.rect.right() >= limit;
        x += item.width;
    }
    // The marker sits one pixel in from the right edge.
    m_markerRect = m_markerVisible ? QRect(width() - markerWidth - 1, top, markerWidth, h) : QRect();
}

QSize TbsSkinMainMenuBar::sizeHint() const
{
    // With DefaultWidth 0 the hint is the sum of the item widths.
    int w = DefaultWidth;
    if (w <= 0)
        for (const MenuItem& item : m_items)
            w += item.width;
    return QSize(w, height());
}

QSize TbsSkinMainMenuBar::minimumSizeHint() const
{
    // Width 0 lets layouts shrink the bar below its items' total width.
    return QSize(0, height());
}

QAction* TbsSkinMainMenuBar::ItemAction(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].action.data() : nullptr;
}

QRect TbsSkinMainMenuBar::ItemRect(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].rect : QRect();
}

bool TbsSkinMainMenuBar::ItemHidden(int index) const
{
    return index >= 0 && index < m_items.size() && m_items[index].hidden;
}

TbsSkinMainMenuBar::TItemState TbsSkinMainMenuBar::ItemState(int index) const
{
    // Pressed outranks highlighted.
    if (index == m_pressed)
        return isPressed;
    return index == m_highlighted ? isHighlighted : isNormal;
}

int TbsSkinMainMenuBar::ItemFade(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].fade : 0;
}

int TbsSkinMainMenuBar::ItemAt(const QPoint& pos) const
{
    // Hidden items are never hit.
    for (int i = 0; i < m_items.size(); ++i)
        if (!m_items[i].hidden && m_items[i].rect.contains(pos))
            return i;
    return -1;
}

bool TbsSkinMainMenuBar::HasEntries(int index) const
{
    QAction* action = ItemAction(index);
    // Counts any action of the submenu, separators and invisible ones included.
    return action && action->menu() && !action->menu()->actions().isEmpty();
}

void TbsSkinMainMenuBar::resizeEvent(QResizeEvent*)
{
    // The hidden set and the marker depend on the width.
    LayoutItems();
}

void TbsSkinMainMenuBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool skinned = m_skin && !m_skin->Empty();
    if (skinned)
        drawStretched(p, rect(), m_skin->Picture(Bar, QStringLiteral("Picture")), 0);
    else
        p.fillRect(rect(), palette().color(QPalette::Button));
    const int ends = skinned ? m_skin->Int(Bar, QStringLiteral("ItemPictureEnds"), 3) : 3;
    p.setFont(ItemFont());
    for (int i = 0; i < m_items.size(); ++i) {
        const MenuItem& item = m_items[i];
        if (item.hidden || !item.action)
            continue;
        if (i == m_pressed) {
            if (skinned)
                drawStretched(p, item.rect, m_skin->Picture(Bar, QStringLiteral("ItemDownPicture")), ends);
            else
                p.fillRect(item.rect, palette().color(QPalette::Dark));
        } else if (item.fade > 0) {
            // Partial highlight: fade 2 of 4 steps draws the active look at half opacity; opacity
            // is reset before the text so the text stays solid.
            p.setOpacity(double(item.fade) / FadeSteps());
            if (skinned)
                drawStretched(p, item.rect, m_skin->Picture(Bar, QStringLiteral("ItemActivePicture")), ends);
            else
                p.fillRect(item.rect, palette().color(QPalette::Highlight));
            p.setOpacity(1);
        }
        const bool enabled = item.action->isEnabled();
        // The palette's text colour, from the disabled group for a disabled action, is the
        // fallback for the skin's colours.
        QColor color = palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        if (skinned)
            color = m_skin->Color(
                Bar, enabled ? QStringLiteral("FontColor") : QStringLiteral("DisabledFontColor"), color);
        p.setPen(color);
        // TextShowMnemonic underlines the letter after the ampersand instead of showing the
        // ampersand.
        p.drawText(item.rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                   item.action->text());
    }
    // A marker picture from the skin, or the » glyph when there is none or no skin.
    if (m_markerVisible) {
        const QImage marker = skinned ? m_skin->Picture(Bar, QStringLiteral("MarkerPicture")) : QImage();
        if (!marker.isNull())
            p.drawImage(m_markerRect.topLeft(), marker);
        else
            p.drawText(m_markerRect, Qt::AlignCenter, QStringLiteral("»"));
    }
}

void TbsSkinMainMenuBar::FadeStep()
{
    // Each tick moves every item one step toward its target, full steps for the highlighted item
    // and 0 for the rest; the timer stops once all have arrived. With 4 steps, the step HoverAt
    // takes at once plus three ticks bring an item to full.
    bool moving = false;
    for (int i = 0; i < m_items.size(); ++i) {
        int& fade = m_items[i].fade;
        const int target = i == m_highlighted ? FadeSteps() : 0;
        if (fade != target) {
            fade += fade < target ? 1 : -1;
            moving = moving || fade != target;
        }
    }
    if (!moving)
        m_fadeTimer.stop();
    update();
}

void TbsSkinMainMenuBar::HoverAt(const QPoint& pos)
{
    int index = ItemAt(pos);
    // A disabled item is treated as no item.
    if (index >= 0 && (!m_items[index].action || !m_items[index].action->isEnabled()))
        index = -1;
    // While a drop-down of the bar is open, the pointer takes it along onto other items with entries.
    const bool open = m_popup && m_popup->isVisible() && m_popupItem != MarkerItem;
    // Marker lists are not switched this way; the left button state is passed on so a drag keeps
    // the new drop-down waiting for the release.
    if (open && index >= 0 && index != m_popupItem && HasEntries(index)) {
        ClosePopups();
        PressItem(index, false, QGuiApplication::mouseButtons() & Qt::LeftButton);
        return;
    }
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    if (m_skin && m_skin->EnableSkinEffects) {
        // Restarting the timer and stepping at once starts the change without waiting a whole
        // interval.
        m_fadeTimer.start(std::max(1, m_skin->Int(Bar, QStringLiteral("FadeInterval"), 20)));
        FadeStep();
    } else {
        // Without skin effects every fade jumps straight to its target.
        for (int i = 0; i < m_items.size(); ++i)
            m_items[i].fade = i == m_highlighted ? FadeSteps() : 0;
        update();
    }
}

void TbsSkinMainMenuBar::mouseMoveEvent(QMouseEvent* event)
{
    m_pointerInside = true;
    HoverAt(event->position().toPoint());
}

void TbsSkinMainMenuBar::TrackPointer(const QPoint& globalPos)
{
    // Move events go to the drop-down while it has the pointer, so it forwards global positions
    // here.
    const QPoint pos = mapFromGlobal(globalPos);
    if (rect().contains(pos)) {
        m_pointerInside = true;
        HoverAt(pos);
    } else if (m_pointerInside) {
        m_pointerInside = false;
        emit MouseLeave();
    }
}

void TbsSkinMainMenuBar::leaveEvent(QEvent*)
{
    // While a drop-down has the pointer, the drop-down reports where it goes.
    if (m_popup && m_popup->isVisible())
        return;
    // Clears the highlight through HoverAt, so any fade runs out as it does when moving off an
    // item.
    if (m_highlighted >= 0)
        HoverAt(QPoint(-1, -1));
    if (m_pointerInside) {
        m_pointerInside = false;
        emit MouseLeave();
    }
}

void TbsSkinMainMenuBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_pointerInside = true;
    // A direct press means no drop-down was just closed, so a value left from an earlier closing
    // must not apply.
    m_closedItem = -1;
    if (m_markerVisible && m_markerRect.contains(pos)) {
        ClosePopups();
        OpenMarkerList(true);
        return;
    }
    const int index = ItemAt(pos);
    if (index < 0 || !m_items[index].action || !m_items[index].action->isEnabled())
        return;
    ClosePopups();
    PressItem(index, false, true);
}

void TbsSkinMainMenuBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Tells the open drop-down that a release happened; the counterpart of WaitForRelease in
    // ShowPopup.
    if (event->button() == Qt::LeftButton && m_popup)
        m_popup->ReleaseSeen();
}

void TbsSkinMainMenuBar::PressItem(int index, bool byKey, bool buttonDown)
{
    // Guarded pointer: the action's own handler may delete it, which is checked after the trigger
    // below.
    QPointer<QAction> action = m_items[index].action;
    if (!HasEntries(index)) {
        // An item without entries is a plain command: no pressed look, no drop-down.
        action->trigger();
        return;
    }
    // Only the pressed item stands out while its drop-down is open.
    m_pressed = index;
    m_highlighted = -1;
    m_fadeTimer.stop();
    for (MenuItem& item : m_items)
        item.fade = 0;
    // repaint, not update, so the pressed look is on screen before the handler below runs.
    repaint();
    // Copied before the trigger, since a handler that rebuilds the items invalidates
    // m_items[index].
    const QRect item = m_items[index].rect;
    // The item's own handler first, so the drop-down shows the entries as it left them.
    action->trigger();
    // A deleted action, a removed menu or a changed m_pressed (RebuildItems resets it) means the
    // handler changed things, so no drop-down opens.
    if (!action || !action->menu() || m_pressed != index)
        return;
    auto* popup = new TbsSkinPopup(action->menu()->actions(), PopupSkin(), PopupFont(), PopupItemHeight());
    popup->setAccessibleName(withoutMnemonic(action->text()));
    // Only a mouse press still held waits for its release.
    ShowPopup(popup, item, index, buttonDown && !byKey);
    // Opened from the keyboard, the first entry is highlighted.
    if (byKey)
        popup->HighlightFirst();
}

void TbsSkinMainMenuBar::OpenMarkerList(bool buttonDown)
{
    QList<QAction*> hidden;
    // The hidden items' own actions make up the list; with none hidden nothing opens.
    for (const MenuItem& item : m_items)
        if (item.hidden && item.action)
            hidden.append(item.action);
    if (!hidden.isEmpty())
        ShowPopup(new TbsSkinPopup(hidden, PopupSkin(), PopupFont(), PopupItemHeight()), m_markerRect,
                  MarkerItem, buttonDown);
}

void TbsSkinMainMenuBar::ShowPopup(TbsSkinPopup* popup, const QRect& item, int index, bool buttonDown)
{
    // m_popup is guarded, so a deleted drop-down reads as none.
    m_popup = popup;
    m_popupItem = index;
    popup->SetOpener(this, index);
    // The bar itself decides what a press outside the drop-down means for it.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    connect(popup, &TbsSkinPopup::PointerMoved, this, &TbsSkinMainMenuBar::TrackPointer);
    connect(popup, &TbsSkinPopup::PressedOutside, this, &TbsSkinMainMenuBar::PressedOutside);
    connect(popup, &TbsSkinPopup::StepRequested, this, &TbsSkinMainMenuBar::StepItem);
    // The lambda names the drop-down so PopupClosed can ignore one that was already replaced.
    connect(popup, &TbsSkinPopup::Closed, this, [this, popup] { PopupClosed(popup); });
    // The release of the press that opened it must not choose the entry that comes to lie under the
    // pointer.
    if (buttonDown)
        popup->WaitForRelease();
    // The item rectangle in global coordinates, where the drop-down is placed.
    const QRect anchor(mapToGlobal(item.topLeft()), item.size());
    if (PopupToUp)
        popup->Popup(QPoint(anchor.left(), anchor.top() - popup->height()));
    else
        popup->PopupBelow(anchor);
}

void TbsSkinMainMenuBar::PopupClosed(TbsSkinPopup* popup)
{
    // A late Closed from a drop-down that was replaced changes nothing; otherwise the item whose
    // drop-down closed is kept in m_closedItem for PressedOutside.
    if (m_popup && m_popup != popup)
        return;
    // Back to rest: nothing pressed, the item under the pointer highlighted.
    m_closedItem = m_popupItem;
    m_popup = nullptr;
    m_popupItem = -1;
    m_pressed = -1;
    const QPoint pos = mapFromGlobal(QCursor::pos());
    int index = rect().contains(pos) ? ItemAt(pos) : -1;
    if (index >= 0 && (!m_items[index].action || !m_items[index].action->isEnabled()))
        index = -1;
    m_highlighted = index;
    // Fades jump to their targets here; there is no animation after closing.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i].fade = i == m_highlighted ? FadeSteps() : 0;
    update();
}

void TbsSkinMainMenuBar::PressedOutside(const QPoint& globalPos)
{
    // A press on the bar while a drop-down was open: on the item that opened it, the drop-down just
    // closes; on another item, that item opens.
    const QPoint pos = mapFromGlobal(globalPos);
    // Read and cleared at once so it applies to one press only. Example: with File's drop-down
    // just closed, a press on File leaves everything closed and a press on Edit opens Edit.
    const int closed = m_closedItem;
    m_closedItem = -1;
    if (!isVisible() || !rect().contains(pos))
        return;
    m_pointerInside = true;
    if (m_markerVisible && m_markerRect.contains(pos)) {
        // Pressing the marker right after its own list closed only closes it.
        if (closed != MarkerItem)
            OpenMarkerList(true);
        return;
    }
    const int index = ItemAt(pos);
    if (index < 0 || index == closed || !m_items[index].action || !m_items[index].action->isEnabled())
        return;
    PressItem(index, false, true);
}

void TbsSkinMainMenuBar::StepItem(int step)
{
    if (m_popupItem < 0 || m_items.isEmpty())
        return;
    const int n = int(m_items.size());
    for (int i = 1; i < n; ++i) {
        // Cyclic search that skips the current item: with n 5, item 0 and step -1 it checks 4
        // first, as ((0 - 1) % 5 + 5) % 5 is 4; with no other usable item nothing changes, and the
        // marker's list, at -2, returns above.
        const int index = ((m_popupItem + step * i) % n + n) % n;
        if (!m_items[index].hidden && m_items[index].action && m_items[index].action->isEnabled() &&
            HasEntries(index)) {
            OpenItem(index);
            return;
        }
    }
}

void TbsSkinMainMenuBar::ClosePopups()
{
    // Cleared whether or not a drop-down was open.
    if (m_popup)
        m_popup->CloseChain();
    m_popup = nullptr;
    m_popupItem = -1;
}
