#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>

class QMdiSubWindow;
class QMouseEvent;
class QPainter;
class QWidget;
class TbsSkinData;

enum TbsBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4, biRollUp = 0x8 };
using TbsBorderIcons = int;

enum TbsPositionInMonitor { bspDefault, bspScreenCenter, bspDesktopCenter };

// Draws a form through the skin: frameless, with the skin's title band, borders, outline and title-bar
// buttons; moves the window by its title band and sizes it by its borders and corners. The form is a
// top-level window or the widget of a frameless QMdiSubWindow (which is then what moves and sizes).
class TbsBusinessSkinForm : public QObject
{
    Q_OBJECT
public:
    enum TbsCaptionButton { cbClose, cbMaximize, cbMinimize, cbRollUp, cbSystemMenu, cbCount };
    enum THitZone {
        hzNone,
        hzCaption,
        hzButton,
        hzLeft,
        hzRight,
        hzTop,
        hzBottom,
        hzTopLeft,
        hzTopRight,
        hzBottomLeft,
        hzBottomRight
    };

    explicit TbsBusinessSkinForm(QWidget* form);

    // Settings.
    bool HideCaptionButtons = false;
    TbsBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    bool ShowIcon = false;
    bool UseDefaultSysMenu = true;
    QFont DefCaptionFont;
    QColor DefCaptionColor;
    QFont DefInActiveCaptionFont;
    QColor DefInActiveCaptionColor;
    int DefMenuItemHeight = 20;
    QFont DefMenuItemFont;
    bool UseSkinFontInMenu = true;
    int MaxMenuItemsInWindow = 0;
    bool MaximizeOnFullScreen = false;
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    TbsPositionInMonitor PositionInMonitor = bspDefault;
    // A top-level form hands moving and sizing to the window manager where it supports that.
    bool UseSystemMoveResize = true;

    void SetSkinData(TbsSkinData* skin);
    TbsSkinData* SkinData() const { return m_skin; }
    void SetMenusSkinData(TbsSkinData* skin) { m_menusSkin = skin; }
    TbsSkinData* MenusSkinData() const { return m_menusSkin; }

    QWidget* Form() const { return m_form; }
    // What moves and sizes: the form's QMdiSubWindow, or the form itself.
    QWidget* WindowHost() const;

    // Geometry of the skinned frame, in form coordinates.
    int CaptionHeight() const;
    int BorderLeft() const;
    int BorderRight() const;
    int BorderBottom() const;
    QRect ButtonRect(TbsCaptionButton button) const;
    QRect CaptionTextRect() const;
    QFont CaptionFont() const;
    QColor CaptionColor() const;
    // The title as drawn: cut at its end and followed by "..." when too long.
    QString ShownCaption() const;
    bool IsActive() const;
    bool ButtonPressed(TbsCaptionButton button) const
    {
        return m_pressed == button && m_pressedInside && ButtonWorks(button);
    }
    THitZone HitTest(const QPoint& pos, TbsCaptionButton* button = nullptr) const;
    QSize MinimumSize() const;
    QSize MaximumSize() const;
    // The outline for a window of the given size, from the skin's mask picture.
    QRegion OutlineRegion(const QSize& size) const;

    // Cuts text to fit width pixels, ending in "..." when it had to be cut.
    static QString CutText(const QString& text, const QFontMetrics& metrics, int width);

signals:
    // The window moved, was sized, activated or deactivated: open drop-downs close.
    void WindowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySkin();
    void AttachHost();
    void UpdateLimits();
    void UpdateOutline();
    void Paint(QPainter& painter) const;
    void PaintPlain(QPainter& painter) const;
    bool ButtonWorks(TbsCaptionButton button) const;
    void RunButton(TbsCaptionButton button);
    // The pointer over the form: one handler per event, each answering whether the event was the
    // frame's (and so goes no further).
    bool FormMouseEvent(QEvent* event);
    bool mousePress(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    bool mouseDoubleClick(QMouseEvent* event);
    void mouseLeave();
    // The sizing cursor of a border or corner zone; none elsewhere.
    void showZoneCursor(THitZone zone);
    void hostEvent(QEvent::Type type);
    bool formEvent(QEvent* event);
    bool HandToWindowManager(THitZone zone);
    // The borders a sizing zone moves; none for the other zones.
    static Qt::Edges ZoneEdges(THitZone zone);
    QRect SizedGeometry(const QPoint& globalPos) const;

    QWidget* m_form;
    QPointer<QMdiSubWindow> m_host;
    TbsSkinData* m_skin = nullptr;
    TbsSkinData* m_menusSkin = nullptr;
    THitZone m_drag = hzNone;
    QPoint m_dragStart;
    QRect m_dragGeometry;
    int m_pressed = -1;
    bool m_pressedInside = false;
};
