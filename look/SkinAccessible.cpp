/*
 * Gives the skinned menu bar and its drop-downs accessible interfaces through a factory that Qt
 * calls for each widget. Each bar or popup gets a LinesAccessible subclass that answers the
 * LineOwner calls from the widget's own item methods. Each line is a LineAccessible, created on
 * first request, registered with QAccessible and cached by its action, and deleted together with
 * the owner's interface. A line looks up its index by its action on every call, so it follows
 * changes to the lines and turns invalid once its action is no longer among them. A popup names
 * the line that opened it as its parent, and that line names the open popup as its only child.
 */
#include "SkinAccessible.h"

#include "SkinMenuBar.h"
#include "SkinPopup.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace {

// What bars and drop-downs have in common for their children: lines that stand for actions.
class LineOwner
{
public:
    virtual ~LineOwner() = default;
    virtual QWidget* Widget() const = 0;
    virtual int Count() const = 0;
    virtual QAction* Action(int index) const = 0;
    virtual QRect lineRect(int index) const = 0; // widget coordinates
    virtual bool Hidden(int index) const = 0;
    virtual bool Pressed(int index) const = 0;
    virtual bool Focused(int index) const = 0;
    virtual void Press(int index) = 0;
    virtual QString ShortcutOf(int index) const = 0;
    // The open drop-down of a line, if it has one.
    virtual QWidget* PopupOf(int index) const = 0;

    // Linear search over the current lines; -1 when the action is not among them, which
    // LineAccessible treats as invalid.
    int IndexOf(const QAction* action) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Action(i) == action)
                return i;
        return -1;
    }
};

// One line of a bar or drop-down. The widget and action are QPointers, so a deleted widget or
// action makes the line invalid instead of leaving it dangling. The owner is a raw pointer, and
// that owner deletes its lines in its own destructor.
class LineAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    LineAccessible(LineOwner* owner, QWidget* widget, QAction* action)
        : m_owner(owner), m_widget(widget), m_action(action)
    {
    }

    // Every getter below checks this first and returns empty values when it fails.
    bool isValid() const override { return m_widget && m_action && Index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // The bar or popup that shows the line.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_widget); }
    // A line's open drop-down is its one child, as with the platform's own menus.
    QAccessibleInterface* child(int index) const override
    {
        // Only index 0 can be a child, and only while the owner reports an open drop-down for this
        // line.
        QWidget* popup = index == 0 && isValid() ? m_owner->PopupOf(Index()) : nullptr;
        return popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
    }
    int childCount() const override { return isValid() && m_owner->PopupOf(Index()) ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares pointers with the current child, so a popup that has since closed gives -1.
        return child && child == this->child(0) ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_action->isSeparator() ? QString() : withoutMnemonic(m_action->text());
        case QAccessible::Accelerator:
            return m_owner->ShortcutOf(Index());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_owner->lineRect(Index());
        // lineRect is in widget coordinates; only the corner is mapped to the screen. For example,
        // a line at (10,0) in a bar whose origin is at (100,50) on screen gives (110,50).
        return QRect(m_widget->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        // An action whose text is "-" counts as a separator too. This needs only the action, so it
        // works even on an invalid line.
        return m_action && (m_action->isSeparator() || m_action->text() == QLatin1String("-"))
                   ? QAccessible::Separator
                   : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const int index = Index();
        s.disabled = !m_action->isEnabled();
        // A line is also reported invisible whenever its bar or popup is hidden.
        s.invisible = m_owner->Hidden(index) || !m_widget->isVisible();
        s.focusable = !s.disabled && role() == QAccessible::MenuItem;
        s.focused = m_owner->Focused(index);
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        s.pressed = m_owner->Pressed(index);
        s.hasPopup = m_action->menu() != nullptr;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        // Disabled lines and separators offer no action.
        if (!isValid() || !m_action->isEnabled() || role() != QAccessible::MenuItem)
            return {};
        // One name per line: show-menu for lines with a submenu, press for the rest. Both run the
        // same Press call.
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        // Names that were not offered are ignored, so disabled lines and separators never press.
        if (actionNames().contains(name))
            m_owner->Press(Index());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Recomputed on each call; -1 once the widget is gone.
    int Index() const { return m_widget ? m_owner->IndexOf(m_action) : -1; }

    LineOwner* m_owner;
    QPointer<QWidget> m_widget;
    QPointer<QAction> m_action;
};

// A widget whose lines are children; their interfaces live as long as the widget's.
class LinesAccessible : public QAccessibleWidget, public LineOwner
{
public:
    LinesAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~LinesAccessible() override
    {
        // Only interfaces created through child() are in m_ids, and each of them is deleted here.
        for (QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    QWidget* Widget() const override { return widget(); }
    int childCount() const override { return Count(); }
    QAccessibleInterface* child(int index) const override
    {
        QAction* action = index >= 0 && index < Count() ? Action(index) : nullptr;
        if (!action)
            return nullptr;
        // A missing entry reads as 0 and leads to creation. An id whose interface no longer
        // resolves is replaced by a new line.
        if (const QAccessible::Id id = m_ids.value(action)) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(id))
                return known;
        }
        // child() is const but has to fill the cache. That is why m_ids is mutable, and why the
        // owner passed to the line is cast from const.
        auto* line = new LineAccessible(const_cast<LinesAccessible*>(this), widget(), action);
        m_ids.insert(action, QAccessible::registerAccessibleInterface(line));
        return line;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only finds lines whose interface was made by child(). Any other interface gives -1.
        for (int i = 0; i < Count(); ++i)
            if (m_ids.value(Action(i)) && QAccessible::accessibleInterface(m_ids.value(Action(i))) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt passes screen coordinates. Hidden lines are skipped and the first line containing the
        // point wins.
        const QPoint pos = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < Count(); ++i)
            if (!Hidden(i) && lineRect(i).contains(pos))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        for (int i = 0; i < Count(); ++i)
            if (Focused(i))
                return child(i);
        return nullptr;
    }

private:
    // Registered line interfaces by action. An action that stops being a line keeps its entry
    // until this interface is destroyed.
    mutable QHash<const QAction*, QAccessible::Id> m_ids;
};

class BarAccessible : public LinesAccessible
{
public:
    // The main menu bar. Its lines never report focus or shortcuts, and pressing a line opens its
    // item.
    explicit BarAccessible(TbsSkinMainMenuBar* bar) : LinesAccessible(bar, QAccessible::MenuBar) {}

    int Count() const override { return Bar()->ItemCount(); }
    QAction* Action(int index) const override { return Bar()->ItemAction(index); }
    QRect lineRect(int index) const override { return Bar()->ItemRect(index); }
    bool Hidden(int index) const override { return Bar()->ItemHidden(index); }
    bool Pressed(int index) const override
    {
        return Bar()->ItemState(index) == TbsSkinMainMenuBar::isPressed;
    }
    bool Focused(int) const override { return false; }
    void Press(int index) override { Bar()->OpenItem(index); }
    QString ShortcutOf(int) const override { return {}; }
    QWidget* PopupOf(int index) const override
    {
        // Only the item whose popup is open has a child.
        return index >= 0 && Bar()->OpenPopupItem() == index ? Bar()->OpenPopup() : nullptr;
    }

private:
    TbsSkinMainMenuBar* Bar() const { return static_cast<TbsSkinMainMenuBar*>(widget()); }
};

class PopupAccessible : public LinesAccessible
{
public:
    // A drop-down whose lines are never hidden or pressed. Focus follows the highlighted entry and
    // pressing chooses it.
    explicit PopupAccessible(TbsSkinPopup* popup) : LinesAccessible(popup, QAccessible::PopupMenu) {}

    int Count() const override { return Popup()->EntryCount(); }
    QAction* Action(int index) const override { return Popup()->Entry(index); }
    QRect lineRect(int index) const override { return Popup()->EntryRect(index); }
    bool Hidden(int) const override { return false; }
    bool Pressed(int) const override { return false; }
    bool Focused(int index) const override { return Popup()->Highlighted() == index; }
    void Press(int index) override { Popup()->ChooseEntry(index); }
    QString ShortcutOf(int index) const override
    {
        QAction* action = Action(index);
        return action && !action->shortcut().isEmpty() ? shortcutText(action->shortcut()) : QString();
    }
    QWidget* PopupOf(int index) const override
    {
        return index >= 0 && Popup()->ChildPopupIndex() == index ? Popup()->ChildPopup() : nullptr;
    }
    // Inside the line that opened it.
    QAccessibleInterface* parent() const override
    {
        // The opener's interface hands out the line at OpenerIndex, which joins this popup to the
        // tree. If there is no opener or any lookup fails, the widget's usual parent is used.
        if (QWidget* opener = Popup()->Opener())
            if (QAccessibleInterface* owner = QAccessible::queryAccessibleInterface(opener))
                if (QAccessibleInterface* line = owner->child(Popup()->OpenerIndex()))
                    return line;
        return LinesAccessible::parent();
    }

private:
    TbsSkinPopup* Popup() const { return static_cast<TbsSkinPopup*>(widget()); }
};

// Both the class name and a successful qobject_cast are required. Any other object gets nullptr,
// so Qt moves on to its other factories.
QAccessibleInterface* skinFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TbsSkinMainMenuBar"))
        if (auto* bar = qobject_cast<TbsSkinMainMenuBar*>(object))
            return new BarAccessible(bar);
    if (className == QLatin1String("TbsSkinPopup"))
        if (auto* popup = qobject_cast<TbsSkinPopup*>(object))
            return new PopupAccessible(popup);
    return nullptr;
}

} // namespace

void installSkinAccessibility()
{
    // A static local is set up once even with threads, so the factory is installed once however
    // often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(skinFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
