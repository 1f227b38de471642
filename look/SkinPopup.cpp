/*
 * Implements a frameless popup list that lays its visible actions out top to bottom, paints them
 * through the skin's POPUPWINDOW settings or the palette, and handles hover, presses, releases and
 * keys itself. The constructor records each entry's row top and height once, and painting, hit
 * testing and keyboard moves all read that list. An entry with a menu opens a child popup beside
 * it, kept in m_child, whose PointerMoved, StepRequested and PressedOutside signals are forwarded,
 * so whoever listens to the first popup hears the whole chain. QPointer guards cover popups that
 * delete themselves on close and actions deleted by their handlers.
 */
#include "SkinPopup.h"

#include "SkinAccessible.h"
#include "SkinData.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScreen>

namespace {

// Settings section that every popup metric, colour and picture below is read from.
const QString PopupSection = QStringLiteral("POPUPWINDOW");

// The mnemonic letter of a caption ("&Datei" -> 'd'), or a null character.
QChar Mnemonic(const QString& text)
{
    // Stops one short of the end because a trailing '&' has no letter after it; "&&" is skipped as
    // a literal ampersand, so "A&&B &C" yields 'c'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

} // namespace

QString withoutMnemonic(QString text)
{
    // Each "&&" pair is parked as \x01 so that removing single '&' marks leaves it, then restored
    // as one '&': "Save && &Exit" becomes "Save & Exit".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString shortcutText(const QKeySequence& shortcut)
{
    // Maps Qt's portable English key names to German ones; names not in the table, such as letters
    // or function keys, pass through unchanged.
    static const QHash<QString, QString> german = {
        {"Ctrl", "Strg"},           {"Shift", "Umschalt"},  {"Ins", "Einfg"},       {"Del", "Entf"},
        {"Backspace", "Rücktaste"}, {"Return", "Eingabe"},  {"Home", "Pos1"},       {"End", "Ende"},
        {"PgUp", "Bild auf"},       {"PgDown", "Bild ab"},  {"Left", "Links"},      {"Right", "Rechts"},
        {"Up", "Nach oben"},        {"Down", "Nach unten"}, {"Space", "Leertaste"}, {"Tab", "Tab"},
    };
    QStringList keys;
    for (int i = 0; i < shortcut.count(); ++i) {
        // Each key of a multi-key sequence is formatted alone in portable text, so the lookup
        // always sees English names whatever the system locale.
        const QString portable = QKeySequence(shortcut[i]).toString(QKeySequence::PortableText);
        QStringList parts;
        // "Ctrl++" ends in the plus key itself.
        const bool plusKey = portable.endsWith(QLatin1String("++")) || portable == QLatin1String("+");
        const QString body = plusKey ? portable.left(portable.size() - 1) : portable;
        for (const QString& part : body.split(u'+', Qt::SkipEmptyParts))
            parts.append(german.value(part, part));
        if (plusKey)
            parts.append(QStringLiteral("+"));
        keys.append(parts.join(u'+'));
    }
    // Keys of a chord are separated by a comma, e.g. "Strg+K, Strg+C".
    return keys.join(QLatin1String(", "));
}

// Measures all visible actions once: rows stack downward from the frame inset, separators taking
// the divider height and other entries the item height, and the width fits the widest caption
// plus, if any entry has a shortcut, the gap and the widest shortcut.
TbsSkinPopup::TbsSkinPopup(const QList<QAction*>& actions, const TbsSkinData* skin, const QFont& font,
                           int itemHeight, TbsSkinPopup* parentPopup)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_skin(skin), m_font(font),
      m_parentPopup(parentPopup)
{
    installSkinAccessibility();
    // Each popup deletes itself when closed, which is why code that closes one keeps QPointer
    // copies of what it still needs.
    setAttribute(Qt::WA_DeleteOnClose);
    // Tracking gives hover highlighting without a pressed button.
    setMouseTracking(true);
    setFont(font);
    // With no skin or an empty one, each metric uses the same default that the skin lookup is
    // given.
    const bool skinned = skin && !skin->Empty();
    const int frame = skinned ? skin->Int(PopupSection, QStringLiteral("PictureEnds"), 3) : 3;
    const int entryHeight =
        skinned ? skin->Int(PopupSection, QStringLiteral("ItemHeight"), itemHeight) : itemHeight;
    const int dividerHeight = skinned ? skin->Int(PopupSection, QStringLiteral("DividerHeight"), 9) : 9;
    const int textLeft = skinned ? skin->Int(PopupSection, QStringLiteral("TextLeft"), 24) : 24;
    const int gap = skinned ? skin->Int(PopupSection, QStringLiteral("ShortcutGap"), 24) : 24;
    const int textRight = skinned ? skin->Int(PopupSection, QStringLiteral("TextRight"), 18) : 18;
    const QFontMetrics metrics(font);
    int captionWidth = 0;
    int shortcutWidth = 0;
    int y = frame;
    for (QAction* action : actions) {
        if (!action->isVisible())
            continue;
        // An action whose text is a single "-" is drawn as a divider too.
        const bool separator = action->isSeparator() || action->text() == QLatin1String("-");
        const int h = separator ? dividerHeight : entryHeight;
        // Hidden actions get no entry, so entry indices count visible actions only and can differ
        // from indices into actions.
        m_entries.append({action, separator, y, h});
        y += h;
        if (!separator) {
            // Captions are measured without their '&' marks, as they are drawn.
            captionWidth = std::max(captionWidth, metrics.horizontalAdvance(withoutMnemonic(action->text())));
            if (!action->shortcut().isEmpty())
                shortcutWidth =
                    std::max(shortcutWidth, metrics.horizontalAdvance(shortcutText(action->shortcut())));
        }
    }
    // With defaults, captions up to 80 px and shortcuts up to 40 px give 24 + 80 + 24 + 40 + 18 =
    // 186; with no shortcut the gap drops too, giving 122; 100 is the floor.
    m_width = std::max(100, textLeft + captionWidth + (shortcutWidth ? gap + shortcutWidth : 0) + textRight);
    // The frame inset is added again below the last row; an empty list gives twice the frame.
    m_height = y + frame;
    resize(m_width, m_height);
}

QSize TbsSkinPopup::sizeHint() const
{
    return QSize(m_width, m_height);
}

QAction* TbsSkinPopup::Entry(int index) const
{
    // Returns null for an index out of range or an action already deleted.
    return index >= 0 && index < m_entries.size() ? m_entries[index].action.data() : nullptr;
}

QRect TbsSkinPopup::EntryRect(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    // Rows are inset 2 px at each side and use the live width(), so hit testing follows any
    // resize.
    return QRect(2, m_entries[index].top, width() - 4, m_entries[index].height);
}

namespace {

QRect WorkArea(const QPoint& at, const QWidget* widget)
{
    // Prefers the screen under the point, then the widget's own screen; an invalid rect means
    // Popup does no clamping.
    if (const QScreen* screen = QGuiApplication::screenAt(at))
        return screen->availableGeometry();
    return widget->screen() ? widget->screen()->availableGeometry() : QRect();
}

int Clamp(int value, int low, int high)
{
    // When the popup is larger than the area, high falls below low and low wins, so the top-left
    // corner stays visible.
    return std::max(low, std::min(value, high));
}

} // namespace

void TbsSkinPopup::Popup(const QPoint& pos)
{
    QPoint at = pos;
    const QRect area = WorkArea(pos, this);
    if (area.isValid()) {
        // right() is inclusive, hence the +1: a 1920-wide area and a 186-wide popup allow x up to
        // 1734.
        at.setX(Clamp(at.x(), area.left(), area.right() + 1 - m_width));
        at.setY(Clamp(at.y(), area.top(), area.bottom() + 1 - m_height));
    }
    move(at);
    show();
    // Focus makes keyPressEvent receive the arrow, Enter, Escape and mnemonic keys.
    setFocus(Qt::PopupFocusReason);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::PopupMenuStart);
        QAccessible::updateAccessibility(&event);
    }
}

void TbsSkinPopup::PopupBelow(const QRect& anchor)
{
    const QRect area = WorkArea(anchor.center(), this);
    const int below = anchor.bottom() + 2;
    const int above = anchor.top() - m_height;
    // Example: area bottom 1079, anchor bottom 1000, height 200: below starts at 1002 and would
    // end at 1201, so the popup goes above if anchor top minus 200 is still inside the area.
    int y = below;
    if (area.isValid() && below + m_height - 1 > area.bottom()) {
        // Not below the item: above it, or where the room is larger, but never over the item while
        // either side has room.
        if (above >= area.top())
            y = above;
        else if (anchor.top() - area.top() > area.bottom() - anchor.bottom())
            y = above;
    }
    Popup(QPoint(anchor.left(), y));
}

void TbsSkinPopup::PopupBeside(const QRect& anchor)
{
    const QRect area = WorkArea(anchor.center(), this);
    int x = anchor.right() + 1;
    // Flips left only when the right side overflows and the left side fits completely; otherwise
    // Popup clamps the right-hand position.
    if (area.isValid() && x + m_width - 1 > area.right() && anchor.left() - m_width >= area.left())
        x = anchor.left() - m_width;
    Popup(QPoint(x, anchor.top()));
}

void TbsSkinPopup::CloseChain()
{
    // The parent pointer is taken before close() because this popup deletes itself on close; the
    // child closes first, then the walk continues upward.
    QPointer<TbsSkinPopup> parent = m_parentPopup;
    if (m_child)
        m_child->close();
    close();
    if (parent)
        parent->CloseChain();
}

int TbsSkinPopup::EntryAt(const QPoint& pos) const
{
    // Separators are returned too and callers filter them; -1 means the frame or outside.
    for (int i = 0; i < m_entries.size(); ++i)
        if (EntryRect(i).contains(pos))
            return i;
    return -1;
}

QColor TbsSkinPopup::TextColor(bool enabled) const
{
    if (!m_skin || m_skin->Empty())
        return palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    // Only the disabled colour is given a fallback here, a mid grey.
    return enabled ? m_skin->Color(PopupSection, QStringLiteral("FontColor"))
                   : m_skin->Color(PopupSection, QStringLiteral("DisabledFontColor"), QColor(128, 128, 128));
}

void TbsSkinPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool skinned = m_skin && !m_skin->Empty();
    paintBackground(p, skinned);
    // Same TextLeft and TextRight lookups and defaults as the constructor, so drawn text matches
    // the measured width.
    const int textLeft = skinned ? m_skin->Int(PopupSection, QStringLiteral("TextLeft"), 24) : 24;
    const int textRight = skinned ? m_skin->Int(PopupSection, QStringLiteral("TextRight"), 18) : 18;
    p.setFont(m_font);
    for (int i = 0; i < m_entries.size(); ++i) {
        const PopupEntry& entry = m_entries[i];
        const QRect r = EntryRect(i);
        // An entry whose action was deleted keeps its row but is left blank.
        if (entry.separator)
            paintDivider(p, r, skinned);
        else if (entry.action)
            paintItem(p, i, r, textLeft, textRight, skinned);
    }
}

void TbsSkinPopup::paintBackground(QPainter& p, bool skinned)
{
    if (skinned) {
        // Nine-part drawing keeps the PictureEnds border fixed while the middle stretches; the
        // same value gave the constructor's frame inset.
        drawNinePart(p, rect(), m_skin->Picture(PopupSection, QStringLiteral("Picture")),
                     m_skin->Int(PopupSection, QStringLiteral("PictureEnds"), 3));
    } else {
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Dark));
        // Shrinking by one keeps the outline on the widget's last row and column instead of
        // outside them.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TbsSkinPopup::paintDivider(QPainter& p, const QRect& r, bool skinned)
{
    if (skinned)
        drawStretched(p, r.adjusted(1, 0, -1, 0),
                      m_skin->Picture(PopupSection, QStringLiteral("DividerPicture")), 0);
    else
        p.fillRect(QRect(r.left() + 2, r.center().y(), r.width() - 4, 1), palette().color(QPalette::Mid));
}

void TbsSkinPopup::paintItem(QPainter& p, int index, const QRect& r, int textLeft, int textRight,
                             bool skinned)
{
    QAction* action = m_entries[index].action;
    // The highlight goes down first so check, text and arrow are drawn over it.
    if (index == m_highlighted) {
        if (skinned)
            drawStretched(p, r, m_skin->Picture(PopupSection, QStringLiteral("ItemActivePicture")), 3);
        else
            p.fillRect(r, palette().color(QPalette::Highlight));
    }
    if (action->isChecked())
        paintCheck(p, r, textLeft, skinned);
    p.setPen(TextColor(action->isEnabled()));
    // Caption and shortcut share one rect, one aligned left and one right; only the constructor's
    // gap keeps them apart.
    const QRect text(textLeft, r.top(), width() - textLeft - textRight, r.height());
    // TextShowMnemonic underlines the letter after '&' instead of printing the mark.
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
               action->text());
    if (!action->shortcut().isEmpty())
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   shortcutText(action->shortcut()));
    if (action->menu()) {
        const QImage arrow =
            skinned ? m_skin->Picture(PopupSection, QStringLiteral("ArrowPicture")) : QImage();
        if (!arrow.isNull()) {
            // Multiply lets light pixels of the picture show the row beneath, highlighted or not;
            // the default mode is restored for the following draws. Without a skin no arrow is
            // drawn.
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.drawImage(QPoint(width() - textRight / 2 - arrow.width() / 2,
                               r.top() + (r.height() - arrow.height()) / 2),
                        arrow);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

void TbsSkinPopup::paintCheck(QPainter& p, const QRect& r, int textLeft, bool skinned)
{
    const QImage check = skinned ? m_skin->Picture(PopupSection, QStringLiteral("CheckPicture")) : QImage();
    if (!check.isNull()) {
        // Centres the picture in the left margin less 2 px: TextLeft 24 and a 16 px check put it 3
        // px in.
        const QPoint at(r.left() + (textLeft - 2 - check.width()) / 2,
                        r.top() + (r.height() - check.height()) / 2);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.drawImage(at, check);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Without a check picture a text tick fills the same margin.
        p.drawText(QRect(r.left(), r.top(), textLeft - 2, r.height()), Qt::AlignCenter, QStringLiteral("✓"));
    }
}

void TbsSkinPopup::WaitForRelease()
{
    m_waitRelease = true;
    m_dragged = false;
    // Global position, compared with the pointer in mouseMoveEvent and mouseReleaseEvent.
    m_pressAt = QCursor::pos();
}

void TbsSkinPopup::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Once the pointer has moved the drag distance from the opening press, the release chooses,
    // even if it ends back near the start.
    if (m_waitRelease && (global - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    // Emitted for every move, before any hit testing.
    emit PointerMoved(global);
    // Outside this popup, hover goes to a visible parent under the pointer, so moving back onto it
    // switches its highlight while this popup still gets the mouse events.
    if (rect().contains(event->position().toPoint()))
        HoverAt(global);
    else if (m_parentPopup && m_parentPopup->isVisible() && m_parentPopup->geometry().contains(global))
        m_parentPopup->HoverAt(global);
}

void TbsSkinPopup::HoverAt(const QPoint& global)
{
    const int index = EntryAt(mapFromGlobal(global));
    const bool usable = index >= 0 && !m_entries[index].separator && m_entries[index].action &&
                        m_entries[index].action->isEnabled();
    // Separators, disabled entries and gaps all give -1, which clears the highlight.
    const int wanted = usable ? index : -1;
    // Staying on the entry whose child is open returns early, so the child is not reopened on
    // every move.
    if (wanted >= 0 && wanted == m_childIndex && m_child)
        return;
    // A -1 keeps an open child; only another usable entry closes it.
    if (wanted != m_highlighted)
        SetHighlighted(wanted);
    // An entry with entries of its own opens them on hover; another entry closes them.
    if (wanted >= 0 && m_entries[wanted].action->menu())
        OpenChild(wanted, false);
    else if (wanted >= 0 && m_child)
        m_child->close();
}

void TbsSkinPopup::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (rect().contains(event->position().toPoint())) {
        // A press inside: its release may choose.
        m_waitRelease = false;
        return;
    }
    // On a drop-down that opened this one: this one closes, that one takes the press.
    if (m_parentPopup && m_parentPopup->isVisible() && m_parentPopup->geometry().contains(global)) {
        // The parent is kept because close() deletes this popup; it then takes the press as a
        // fresh hover, its wait cleared so a release there chooses.
        QPointer<TbsSkinPopup> parent = m_parentPopup;
        close();
        if (parent) {
            parent->m_waitRelease = false;
            parent->HoverAt(global);
        }
        return;
    }
    // PressedOutside is emitted only if this object still exists after CloseChain.
    QPointer<TbsSkinPopup> self(this);
    CloseChain();
    if (self)
        emit PressedOutside(global);
}

void TbsSkinPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // Other buttons never choose or close.
    if (event->button() != Qt::LeftButton)
        return;
    // The release of the press that opened the drop-down chooses nothing where it was pressed; dragged
    // to an entry, it chooses that entry, as in every desktop's menus.
    if (m_waitRelease) {
        m_waitRelease = false;
        const QPoint global = event->globalPosition().toPoint();
        // A release near the opening press with no drag is swallowed and the popup stays open.
        if (!m_dragged && (global - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
    }
    const int index = EntryAt(event->position().toPoint());
    // The rect() check stops a release outside the popup from choosing; disabled entries still
    // reach Choose, which then closes the chain without triggering.
    if (index >= 0 && !m_entries[index].separator && rect().contains(event->position().toPoint()))
        Choose(index);
}

void TbsSkinPopup::leaveEvent(QEvent*)
{
    // The highlight stays while a child is open, marking the entry it belongs to.
    if (m_highlighted >= 0 && !m_child)
        SetHighlighted(-1);
}

void TbsSkinPopup::hideEvent(QHideEvent*)
{
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&event);
    }
    // Emitted on every hide; a parent uses it to forget its child.
    emit Closed();
}

void TbsSkinPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        MoveHighlight(1);
        return;
    case Qt::Key_Up:
        MoveHighlight(-1);
        return;
    case Qt::Key_Right:
        // Right opens the highlighted entry's child with its first entry highlighted; with nothing
        // to open, the bar is asked to step forward.
        if (m_highlighted >= 0 && m_entries[m_highlighted].action && m_entries[m_highlighted].action->menu())
            OpenChild(m_highlighted, true);
        else
            emit StepRequested(1);
        return;
    case Qt::Key_Left:
        // Left in a child closes only that child; in the first popup the bar is asked to step
        // back.
        if (m_parentPopup)
            close();
        else
            emit StepRequested(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlighted >= 0)
            Choose(m_highlighted, true);
        return;
    case Qt::Key_Escape:
        // Escape closes this popup only, not its parent.
        close();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // A letter or digit chooses the first entry whose '&' letter matches in lower case; no match
    // does nothing.
    if (text.size() == 1 && text[0].isLetterOrNumber()) {
        const QChar letter = text[0].toLower();
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].separator && m_entries[i].action &&
                Mnemonic(m_entries[i].action->text()) == letter) {
                Choose(i, true);
                return;
            }
        }
    }
}

void TbsSkinPopup::SetHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    // The whole widget repaints, since both the old and new rows change.
    m_highlighted = index;
    update();
    if (index >= 0 && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
    // Also emitted for -1, when the highlight is cleared.
    emit HighlightChanged(index);
}

void TbsSkinPopup::MoveHighlight(int step)
{
    const int n = int(m_entries.size());
    if (n == 0)
        return;
    int index = m_highlighted;
    // At most n tries, so a list with no usable entry ends without looping; from no highlight Down
    // starts at 0 and Up at n-1, and steps wrap: with 4 entries, 3 + 1 goes to 0 and 0 - 1 to 3.
    for (int tries = 0; tries < n; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : n - 1) : (index + step + n) % n;
        const PopupEntry& entry = m_entries[index];
        if (!entry.separator && entry.action && entry.action->isEnabled()) {
            SetHighlighted(index);
            return;
        }
    }
}

void TbsSkinPopup::ChooseEntry(int index)
{
    // Out-of-range indices and separators are ignored; the choice counts as by key.
    if (index >= 0 && index < m_entries.size() && !m_entries[index].separator)
        Choose(index, true);
}

void TbsSkinPopup::OpenChild(int index, bool byKey)
{
    QPointer<QAction> action = m_entries[index].action;
    if (!action || !action->isEnabled() || !action->menu())
        return;
    // The same entry again keeps the open child; by key it only moves that child's highlight to
    // its first entry.
    if (m_child && m_childIndex == index) {
        if (byKey)
            m_child->HighlightFirst();
        return;
    }
    SetHighlighted(index);
    if (m_child)
        m_child->close();
    // An item of the menu bar listed behind its marker: its own handler first, then its entries.
    QPointer<TbsSkinPopup> self(this);
    // The checks after trigger() cover a handler that deleted this popup or the action, removed or
    // emptied the menu, or hid this popup.
    action->trigger();
    if (!self || !action || !action->menu() || action->menu()->actions().isEmpty() || !isVisible())
        return;
    // The entry's own height is the child's default row height, and this popup as its parent
    // receives the child's forwarded hover and presses.
    auto* child = new TbsSkinPopup(action->menu()->actions(), m_skin, m_font, m_entries[index].height, this);
    m_child = child;
    m_childIndex = index;
    child->SetOpener(this, index);
    connect(child, &TbsSkinPopup::PointerMoved, this, &TbsSkinPopup::PointerMoved);
    connect(child, &TbsSkinPopup::StepRequested, this, &TbsSkinPopup::StepRequested);
    connect(child, &TbsSkinPopup::PressedOutside, this, &TbsSkinPopup::PressedOutside);
    // The child is forgotten only if it is still the current one, so a child closing late cannot
    // clear a newer one.
    connect(child, &TbsSkinPopup::Closed, this, [this, child] {
        if (m_child == child || !m_child) {
            m_child = nullptr;
            m_childIndex = -1;
        }
    });
    // Opened by mouse with the button still held, the child waits for the release just as the
    // first popup does.
    if (!byKey && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        child->WaitForRelease();
    // Beside this drop-down, its first entry level with the chosen one.
    const QRect row(mapToGlobal(QPoint(0, EntryRect(index).top() - 3)),
                    QSize(width(), EntryRect(index).height()));
    child->PopupBeside(row);
    if (byKey)
        child->HighlightFirst();
}

void TbsSkinPopup::Choose(int index, bool byKey)
{
    QPointer<QAction> action = m_entries[index].action;
    if (!action)
        return;
    if (action->menu()) {
        OpenChild(index, byKey);
        return;
    }
    // Enabled is read before CloseChain, and the action is checked again afterwards, because
    // closing can delete it.
    const bool enabled = action->isEnabled();
    CloseChain();
    if (action && enabled)
        action->trigger();
}
