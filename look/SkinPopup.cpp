#include "SkinPopup.h"

#include "SkinData.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScreen>

namespace {

const QString PopupSection = QStringLiteral("POPUPWINDOW");

// The mnemonic letter of a caption ("&Datei" -> 'd'), or a null character.
QChar Mnemonic(const QString& text)
{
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

QString WithoutMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString ShortcutText(const QKeySequence& shortcut)
{
    static const QHash<QString, QString> german = {
        {"Ctrl", "Strg"},           {"Shift", "Umschalt"},  {"Ins", "Einfg"},       {"Del", "Entf"},
        {"Backspace", "Rücktaste"}, {"Return", "Eingabe"},  {"Home", "Pos1"},       {"End", "Ende"},
        {"PgUp", "Bild auf"},       {"PgDown", "Bild ab"},  {"Left", "Links"},      {"Right", "Rechts"},
        {"Up", "Nach oben"},        {"Down", "Nach unten"}, {"Space", "Leertaste"}, {"Tab", "Tab"},
    };
    QStringList keys;
    for (int i = 0; i < shortcut.count(); ++i) {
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
    return keys.join(QLatin1String(", "));
}

TbsSkinPopup::TbsSkinPopup(const QList<QAction*>& actions, const TbsSkinData* skin, const QFont& font,
                           int itemHeight, TbsSkinPopup* parentPopup)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_skin(skin), m_font(font),
      m_parentPopup(parentPopup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFont(font);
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
        const bool separator = action->isSeparator() || action->text() == QLatin1String("-");
        const int h = separator ? dividerHeight : entryHeight;
        m_entries.append({action, separator, y, h});
        y += h;
        if (!separator) {
            captionWidth = std::max(captionWidth, metrics.horizontalAdvance(WithoutMnemonic(action->text())));
            if (!action->shortcut().isEmpty())
                shortcutWidth =
                    std::max(shortcutWidth, metrics.horizontalAdvance(ShortcutText(action->shortcut())));
        }
    }
    m_width = std::max(100, textLeft + captionWidth + (shortcutWidth ? gap + shortcutWidth : 0) + textRight);
    m_height = y + frame;
    resize(m_width, m_height);
}

QSize TbsSkinPopup::sizeHint() const
{
    return QSize(m_width, m_height);
}

QAction* TbsSkinPopup::Entry(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].action.data() : nullptr;
}

QRect TbsSkinPopup::EntryRect(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    return QRect(2, m_entries[index].top, width() - 4, m_entries[index].height);
}

void TbsSkinPopup::Popup(const QPoint& pos)
{
    QPoint at = pos;
    if (const QScreen* screen =
            QGuiApplication::screenAt(pos) ? QGuiApplication::screenAt(pos) : this->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - m_width)));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - m_height)));
    }
    move(at);
    show();
    setFocus(Qt::PopupFocusReason);
}

void TbsSkinPopup::CloseChain()
{
    QPointer<TbsSkinPopup> parent = m_parentPopup;
    if (m_child)
        m_child->close();
    close();
    if (parent)
        parent->CloseChain();
}

int TbsSkinPopup::EntryAt(const QPoint& pos) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (EntryRect(i).contains(pos))
            return i;
    return -1;
}

QColor TbsSkinPopup::TextColor(bool enabled) const
{
    if (!m_skin || m_skin->Empty())
        return palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    return enabled ? m_skin->Color(PopupSection, QStringLiteral("FontColor"))
                   : m_skin->Color(PopupSection, QStringLiteral("DisabledFontColor"), QColor(128, 128, 128));
}

void TbsSkinPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool skinned = m_skin && !m_skin->Empty();
    if (skinned) {
        DrawNinePart(p, rect(), m_skin->Picture(PopupSection, QStringLiteral("Picture")),
                     m_skin->Int(PopupSection, QStringLiteral("PictureEnds"), 3));
    } else {
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const int textLeft = skinned ? m_skin->Int(PopupSection, QStringLiteral("TextLeft"), 24) : 24;
    const int textRight = skinned ? m_skin->Int(PopupSection, QStringLiteral("TextRight"), 18) : 18;
    p.setFont(m_font);
    for (int i = 0; i < m_entries.size(); ++i) {
        const PopupEntry& entry = m_entries[i];
        const QRect r = EntryRect(i);
        if (entry.separator) {
            if (skinned)
                DrawStretched(p, r.adjusted(1, 0, -1, 0),
                              m_skin->Picture(PopupSection, QStringLiteral("DividerPicture")), 0);
            else
                p.fillRect(QRect(r.left() + 2, r.center().y(), r.width() - 4, 1),
                           palette().color(QPalette::Mid));
            continue;
        }
        QAction* action = entry.action;
        if (!action)
            continue;
        if (i == m_highlighted) {
            if (skinned)
                DrawStretched(p, r, m_skin->Picture(PopupSection, QStringLiteral("ItemActivePicture")), 3);
            else
                p.fillRect(r, palette().color(QPalette::Highlight));
        }
        if (action->isChecked()) {
            const QImage check =
                skinned ? m_skin->Picture(PopupSection, QStringLiteral("CheckPicture")) : QImage();
            if (!check.isNull()) {
                const QPoint at(r.left() + (textLeft - 2 - check.width()) / 2,
                                r.top() + (r.height() - check.height()) / 2);
                p.setCompositionMode(QPainter::CompositionMode_Multiply);
                p.drawImage(at, check);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            } else {
                p.drawText(QRect(r.left(), r.top(), textLeft - 2, r.height()), Qt::AlignCenter,
                           QStringLiteral("✓"));
            }
        }
        p.setPen(TextColor(action->isEnabled()));
        const QRect text(textLeft, r.top(), width() - textLeft - textRight, r.height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                   action->text());
        if (!action->shortcut().isEmpty())
            p.drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                       ShortcutText(action->shortcut()));
        if (action->menu()) {
            const QImage arrow =
                skinned ? m_skin->Picture(PopupSection, QStringLiteral("ArrowPicture")) : QImage();
            if (!arrow.isNull()) {
                p.setCompositionMode(QPainter::CompositionMode_Multiply);
                p.drawImage(QPoint(width() - textRight / 2 - arrow.width() / 2,
                                   r.top() + (r.height() - arrow.height()) / 2),
                            arrow);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        }
    }
}

void TbsSkinPopup::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit PointerMoved(event->globalPosition().toPoint());
    if (rect().contains(pos)) {
        const int index = EntryAt(pos);
        const int wanted = index >= 0 && !m_entries[index].separator && m_entries[index].action &&
                                   m_entries[index].action->isEnabled()
                               ? index
                               : -1;
        if (wanted != m_highlighted) {
            m_highlighted = wanted;
            update();
        }
    }
}

void TbsSkinPopup::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint()))
        CloseChain();
}

void TbsSkinPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = EntryAt(event->position().toPoint());
    if (index >= 0 && !m_entries[index].separator)
        Choose(index);
}

void TbsSkinPopup::leaveEvent(QEvent*)
{
    if (m_highlighted >= 0 && !m_child) {
        m_highlighted = -1;
        update();
    }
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
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlighted >= 0)
            Choose(m_highlighted);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].isLetterOrNumber()) {
        const QChar letter = text[0].toLower();
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].separator && m_entries[i].action &&
                Mnemonic(m_entries[i].action->text()) == letter) {
                Choose(i);
                return;
            }
        }
    }
}

void TbsSkinPopup::MoveHighlight(int step)
{
    const int n = int(m_entries.size());
    if (n == 0)
        return;
    int index = m_highlighted;
    for (int tries = 0; tries < n; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : n - 1) : (index + step + n) % n;
        const PopupEntry& entry = m_entries[index];
        if (!entry.separator && entry.action && entry.action->isEnabled()) {
            m_highlighted = index;
            update();
            return;
        }
    }
}

void TbsSkinPopup::Choose(int index)
{
    QPointer<QAction> action = m_entries[index].action;
    if (!action)
        return;
    if (QMenu* menu = action->menu()) {
        // An item of the menu bar listed behind its marker: its own handler first, then its entries.
        if (!action->isEnabled())
            return;
        m_highlighted = index;
        update();
        if (m_child)
            m_child->close();
        action->trigger();
        if (!menu->actions().isEmpty()) {
            m_child = new TbsSkinPopup(menu->actions(), m_skin, m_font, m_entries[index].height, this);
            connect(m_child, &TbsSkinPopup::PointerMoved, this, &TbsSkinPopup::PointerMoved);
            m_child->Popup(mapToGlobal(EntryRect(index).topRight() + QPoint(2, -3)));
        }
        return;
    }
    const bool enabled = action->isEnabled();
    CloseChain();
    if (action && enabled)
        action->trigger();
}
