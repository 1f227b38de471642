#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QKeySequence;
class QPainter;
class TbsSkinData;

// The German key names of a shortcut ("Strg+C", "Einfg", "Entf").
QString shortcutText(const QKeySequence& shortcut);

// A caption as shown: its '&' marks removed, "&&" kept as one '&'.
QString withoutMnemonic(QString text);

// A skinned drop-down: one line per action, dividers for separators. Choosing an entry closes every
// open drop-down first and then triggers the entry if it is enabled. An entry that has a menu of its
// own (the list behind the menu bar's marker) runs its handler and opens that menu beside it.
class TbsSkinPopup : public QWidget
{
    Q_OBJECT
public:
    TbsSkinPopup(const QList<QAction*>& actions, const TbsSkinData* skin, const QFont& font, int itemHeight,
                 TbsSkinPopup* parentPopup = nullptr);

    // Shows the drop-down with its top-left corner at pos, kept inside the work area.
    void Popup(const QPoint& pos);
    // Shows the drop-down below anchor (global), or above it when it does not fit below; never over
    // the anchor while the work area has room on either side.
    void PopupBelow(const QRect& anchor);
    // Shows the drop-down right of anchor (global), or left of it when it does not fit on the right.
    void PopupBeside(const QRect& anchor);

    // The left button that opened the drop-down is still down: its release chooses nothing where it
    // was pressed, but chooses the entry it was dragged to.
    void WaitForRelease();
    void ReleaseSeen() { m_waitRelease = false; }
    bool WaitingForRelease() const { return m_waitRelease; }

    int EntryCount() const { return int(m_entries.size()); }
    QAction* Entry(int index) const;
    QRect EntryRect(int index) const;
    int Highlighted() const { return m_highlighted; }
    void HighlightFirst()
    {
        SetHighlighted(-1);
        MoveHighlight(1);
    }
    TbsSkinPopup* ChildPopup() const { return m_child; }
    TbsSkinPopup* ParentPopup() const { return m_parentPopup; }
    int ChildPopupIndex() const { return m_child ? m_childIndex : -1; }
    // The bar or drop-down whose line (index) opened this drop-down.
    void SetOpener(QWidget* opener, int index)
    {
        m_opener = opener;
        m_openerIndex = index;
    }
    QWidget* Opener() const { return m_opener; }
    int OpenerIndex() const { return m_openerIndex; }
    // Chooses an entry as a click would; an entry with entries of its own opens them beside it.
    void ChooseEntry(int index);
    void SetHighlighted(int index);
    QSize sizeHint() const override;

    // Closes this drop-down, the ones it opened and the ones that opened it.
    void CloseChain();

signals:
    // The pointer moved while a drop-down has it (global position), inside the drop-down or not.
    void PointerMoved(const QPoint& globalPos);
    // A press outside every drop-down closed them (global position).
    void PressedOutside(const QPoint& globalPos);
    // Left or Right with nothing to open or close here: the bar moves to a neighbouring item.
    void StepRequested(int step);
    void HighlightChanged(int index);
    void Closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct PopupEntry
    {
        QPointer<QAction> action;
        bool separator;
        int top;
        int height;
    };

    int EntryAt(const QPoint& pos) const;
    void HoverAt(const QPoint& globalPos);
    void MoveHighlight(int step);
    void Choose(int index, bool byKey = false);
    void OpenChild(int index, bool byKey);
    QColor TextColor(bool enabled) const;
    // The parts of the drop-down's picture: through the skin, or plain in the palette's colours.
    void paintBackground(QPainter& p, bool skinned);
    void paintDivider(QPainter& p, const QRect& r, bool skinned);
    void paintItem(QPainter& p, int index, const QRect& r, int textLeft, int textRight, bool skinned);
    void paintCheck(QPainter& p, const QRect& r, int textLeft, bool skinned);

    const TbsSkinData* m_skin;
    QFont m_font;
    QList<PopupEntry> m_entries;
    int m_highlighted = -1;
    int m_width = 0;
    int m_height = 0;
    QPointer<TbsSkinPopup> m_parentPopup;
    QPointer<TbsSkinPopup> m_child;
    int m_childIndex = -1;
    QPointer<QWidget> m_opener;
    int m_openerIndex = -1;
    bool m_waitRelease = false;
    bool m_dragged = false;
    QPoint m_pressAt; // global
};
