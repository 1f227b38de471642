#pragma once

#include <QFont>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAction;
class TbsBusinessSkinForm;
class TbsSkinData;
#include "SkinPopup.h"

// A skinned menu bar showing the top-level entries of a menu. Pressing an item with entries gives it
// the pressed look, triggers the item's own action and then opens a skinned drop-down of its entries;
// an item without entries is triggered at once. The pressed look lasts until RebuildItems().
class TbsSkinMainMenuBar : public QWidget
{
    Q_OBJECT
public:
    enum TItemState { isNormal, isHighlighted, isPressed };

    explicit TbsSkinMainMenuBar(QWidget* parent = nullptr);

    // Settings.
    int DefaultHeight = 22;
    int DefaultWidth = 0;
    QString SkinDataName = QStringLiteral("mainmenubar");
    bool ScrollMenu = true;
    bool UseSkinFont = true;
    QFont DefItemFont;
    bool PopupToUp = false;

    void SetSkinData(TbsSkinData* skin);
    void SetBusinessSkinForm(TbsBusinessSkinForm* form);
    void SetMainMenu(QMenu* menu);
    QMenu* MainMenu() const { return m_menu; }

    // Discards the items and builds them anew from the menu: nothing highlighted or pressed.
    void RebuildItems();

    int ItemCount() const { return int(m_items.size()); }
    QAction* ItemAction(int index) const;
    QRect ItemRect(int index) const;
    bool ItemHidden(int index) const;
    TItemState ItemState(int index) const;
    // Highlight strength of an item, 0 (none) to the skin's number of fade steps.
    int ItemFade(int index) const;
    int FadeSteps() const;
    bool MarkerVisible() const { return m_markerVisible; }
    QRect MarkerRect() const { return m_markerRect; }
    // The drop-down the bar opened last, while it is open.
    TbsSkinPopup* OpenPopup() const { return m_popup; }
    // The item whose drop-down is open, or -1 (also while the marker's list is open).
    int OpenPopupItem() const { return m_popup ? std::max(-1, m_popupItem) : -1; }
    // Follows the pointer while a drop-down has it (global position).
    void TrackPointer(const QPoint& globalPos);
    // Opens an item as its accelerator key does: its drop-down with the first entry highlighted, or
    // its command when it has no entries.
    void OpenItem(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Hands the keys of the bars to the bar of the window that has the focus.
    class KeyRouter;

    struct MenuItem
    {
        QPointer<QAction> action;
        int width = 0;
        QRect rect;
        bool hidden = false;
        int fade = 0;
    };

    void ApplySkin();
    void LayoutItems();
    int ItemAt(const QPoint& pos) const;
    bool HasEntries(int index) const;
    void HoverAt(const QPoint& pos);
    void PressItem(int index, bool byKey, bool buttonDown);
    void OpenMarkerList(bool buttonDown);
    void ShowPopup(TbsSkinPopup* popup, const QRect& below, int item, bool buttonDown);
    void ClosePopups();
    void PopupClosed(TbsSkinPopup* popup);
    void PressedOutside(const QPoint& globalPos);
    void StepItem(int step);
    bool HandleKey(QKeyEvent* key);
    void FadeStep();
    QFont ItemFont() const;
    QFont PopupFont() const;
    int PopupItemHeight() const;
    const TbsSkinData* PopupSkin() const;

    QPointer<TbsSkinData> m_skin;
    QPointer<TbsBusinessSkinForm> m_form;
    QPointer<QMenu> m_menu;
    QList<MenuItem> m_items;
    int m_highlighted = -1;
    int m_pressed = -1;
    bool m_pointerInside = false;
    bool m_markerVisible = false;
    QRect m_markerRect;
    QPointer<TbsSkinPopup> m_popup;
    // The item whose drop-down is open (MarkerItem for the marker's list), and the one closed last.
    int m_popupItem = -1;
    int m_closedItem = -1;
    static constexpr int MarkerItem = -2;
    QTimer m_fadeTimer;
};
