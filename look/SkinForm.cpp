/*
 * Draws and drives a skinned frame for a form. The object filters the events of the form, and of
 * its QMdiSubWindow when it has one. It paints through the skin or a plain look, and turns pointer
 * events into moving, sizing and title-bar button clicks. Frame metrics come from the SKINFORM and
 * CAPTION sections of the assigned TbsSkinData, with fixed plain metrics while no skin, or an
 * empty one, is set. ApplySkin runs at construction and on each SkinChanged, setting the form's
 * margins and the host's size limits and mask. A press records the drag zone, start point and host
 * geometry; later moves use them until the release clears them.
 */
#include "SkinForm.h"

#include "ApplicationFilter.h"
#include "SkinData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Section names are in upper case because the decoded skin keeps its section and key names in
// upper case.
const QString SkinForm = QStringLiteral("SKINFORM");
const QString Caption = QStringLiteral("CAPTION");

// Indexed by TbsCaptionButton, so the order must follow cbClose, cbMaximize, cbMinimize, cbRollUp,
// cbSystemMenu, and there must be one entry for each value below cbCount.
const char* const ButtonSections[] = {"CLOSEBUTTON", "MAXIMIZEBUTTON", "MINIMIZEBUTTON", "ROLLUPBUTTON",
                                      "SYSMENUBUTTON"};

// Metrics of the plain look, used while no skin is loaded.
constexpr int PlainCaption = 29;
constexpr int PlainLeft = 5;
constexpr int PlainRight = 5;
constexpr int PlainBottom = 8;

// Alt+Space opens no system menu in a skinned window and goes no further. One filter of the
// application serves all skinned windows: a filter per window would see every event of the program
// once for each open note.
class AltSpaceFilter : public QObject
{
public:
    using QObject::QObject;

    // Swallows only Alt+Space presses and releases with exactly the Alt modifier, and only when a
    // skinned window sits on the way from the watched widget to its window. Every other event
    // passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::AltModifier)
            return false;
        // Walks from the focused widget up through its parents. It checks each one for a skin form
        // as a direct child and stops after the first window, so the check never crosses into an
        // outer window.
        for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
            if (widget->findChild<TbsBusinessSkinForm*>(QString(), Qt::FindDirectChildrenOnly))
                return true;
            if (widget->isWindow())
                break;
        }
        return false;
    }
};

QFont arialBold14()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

} // namespace

// The skin form is a QObject child of the form, so it is deleted with the form. That is also how
// AltSpaceFilter finds it with findChild. Only a top-level form is made frameless here; a
// subwindow is handled in AttachHost. Mouse tracking lets hover moves set the sizing cursor.
// AttachHost runs before ApplySkin so that limits and mask already go to a subwindow the form sits
// in.
TbsBusinessSkinForm::TbsBusinessSkinForm(QWidget* form) : QObject(form), m_form(form)
{
    DefCaptionFont = arialBold14();
    DefInActiveCaptionFont = arialBold14();
    DefCaptionColor = form->palette().color(QPalette::ButtonText);
    DefInActiveCaptionColor = form->palette().color(QPalette::Dark);
    DefMenuItemFont = QFont(QStringLiteral("Arial"));
    DefMenuItemFont.setPixelSize(14);
    if (form->isWindow())
        form->setWindowFlag(Qt::FramelessWindowHint);
    form->setMouseTracking(true);
    form->installEventFilter(this);
    installApplicationFilterOnce<AltSpaceFilter>();
    AttachHost();
    ApplySkin();
}

// Drops every connection from the old skin before connecting the new one, so assigning the same
// skin twice still runs ApplySkin once per SkinChanged. A null skin falls back to the plain look.
void TbsBusinessSkinForm::SetSkinData(TbsSkinData* skin)
{
    if (m_skin)
        disconnect(m_skin, nullptr, this, nullptr);
    m_skin = skin;
    if (skin)
        connect(skin, &TbsSkinData::SkinChanged, this, &TbsBusinessSkinForm::ApplySkin);
    ApplySkin();
}

QWidget* TbsBusinessSkinForm::WindowHost() const
{
    if (m_host)
        return m_host;
    return m_form;
}

// A skin without a CaptionHeight key keeps the plain height through the fallback; the three border
// methods below work the same way.
int TbsBusinessSkinForm::CaptionHeight() const
{
    return m_skin && !m_skin->Empty() ? m_skin->Int(SkinForm, QStringLiteral("CaptionHeight"), PlainCaption)
                                      : PlainCaption;
}

int TbsBusinessSkinForm::BorderLeft() const
{
    return m_skin && !m_skin->Empty() ? m_skin->Int(SkinForm, QStringLiteral("BorderLeft"), PlainLeft)
                                      : PlainLeft;
}

int TbsBusinessSkinForm::BorderRight() const
{
    return m_skin && !m_skin->Empty() ? m_skin->Int(SkinForm, QStringLiteral("BorderRight"), PlainRight)
                                      : PlainRight;
}

int TbsBusinessSkinForm::BorderBottom() const
{
    return m_skin && !m_skin->Empty() ? m_skin->Int(SkinForm, QStringLiteral("BorderBottom"), PlainBottom)
                                      : PlainBottom;
}

// Returns an empty rectangle, which no point hits, when there is no skin or the button is out of
// range. An Anchor other than "Right" (any case) measures Offset from the left edge. With "Right",
// a form 300 wide, Offset 5 and a 20-wide SkinRect give x = 300 - 5 - 20 = 275.
QRect TbsBusinessSkinForm::ButtonRect(TbsCaptionButton button) const
{
    if (!m_skin || m_skin->Empty() || button < 0 || button >= cbCount)
        return {};
    const QString section = QString::fromLatin1(ButtonSections[button]);
    const QRect source = m_skin->Rect(section, QStringLiteral("SkinRect"));
    const int offset = m_skin->Int(section, QStringLiteral("Offset"));
    const int x =
        m_skin->Value(section, QStringLiteral("Anchor")).compare(QLatin1String("Right"), Qt::CaseInsensitive)
            ? offset
            : m_form->width() - offset - source.width();
    return QRect(QPoint(x, m_skin->Int(section, QStringLiteral("Top"))), source.size());
}

// Plain look on a form 300 wide: QRect(7, 0, 286, 29). With a skin, TextLeft 30 and TextRight 80
// on the same form give width 190, clamped at 0 on narrow forms. TextBottom defaults to the
// caption height.
QRect TbsBusinessSkinForm::CaptionTextRect() const
{
    const int w = m_form->width();
    if (!m_skin || m_skin->Empty())
        return QRect(PlainLeft + 2, 0, w - 2 * PlainLeft - 4, PlainCaption);
    const int left = m_skin->Int(Caption, QStringLiteral("TextLeft"));
    const int right = m_skin->Int(Caption, QStringLiteral("TextRight"));
    const int top = m_skin->Int(Caption, QStringLiteral("TextTop"));
    const int bottom = m_skin->Int(Caption, QStringLiteral("TextBottom"), CaptionHeight());
    return QRect(left, top, std::max(0, w - left - right), bottom - top);
}

// Unlike CaptionColor, this asks any set skin, even an empty one, with the default for the current
// activation as fallback.
QFont TbsBusinessSkinForm::CaptionFont() const
{
    const QFont fallback = IsActive() ? DefCaptionFont : DefInActiveCaptionFont;
    return m_skin ? m_skin->Font(Caption, fallback) : fallback;
}

QColor TbsBusinessSkinForm::CaptionColor() const
{
    if (!m_skin || m_skin->Empty())
        return IsActive() ? DefCaptionColor : DefInActiveCaptionColor;
    return IsActive() ? m_skin->Color(Caption, QStringLiteral("ActiveFontColor"), DefCaptionColor)
                      : m_skin->Color(Caption, QStringLiteral("InActiveFontColor"), DefInActiveCaptionColor);
}

// Drops one character at a time from the end until the rest plus "..." fits, measuring each try.
// For example, "Shopping list" in a width that only holds "Shop..." gives "Shop...". At least one
// character is kept in the loop; if even that does not fit, "..." alone is returned, whether or
// not it fits.
QString TbsBusinessSkinForm::CutText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("...");
    for (qsizetype n = text.size() - 1; n > 0; --n) {
        const QString cut = text.left(n) + ellipsis;
        if (metrics.horizontalAdvance(cut) <= width)
            return cut;
    }
    return ellipsis;
}

QString TbsBusinessSkinForm::ShownCaption() const
{
    return CutText(m_form->windowTitle(), QFontMetrics(CaptionFont()), CaptionTextRect().width());
}

// A note counts as active only while it is the active subwindow of its area; a subwindow outside
// any area is inactive.
bool TbsBusinessSkinForm::IsActive() const
{
    if (m_host)
        return m_host->mdiArea() && m_host->mdiArea()->activeSubWindow() == m_host;
    return m_form->isActiveWindow();
}

// Buttons are tested before borders, so a button over a border wins. Corners are tested before
// edges, and they reach grip pixels along each edge. With the plain values (BorderLeft 5, grip
// 12), (3, 10) is hzTopLeft and (3, 40) is hzLeft. The caption is whatever lies inside the borders
// above CaptionHeight. *button is written only for hzButton.
TbsBusinessSkinForm::THitZone TbsBusinessSkinForm::HitTest(const QPoint& pos, TbsCaptionButton* button) const
{
    const int w = m_form->width();
    const int h = m_form->height();
    if (!m_form->rect().contains(pos))
        return hzNone;
    for (int b = 0; b < cbCount; ++b) {
        if (ButtonRect(TbsCaptionButton(b)).contains(pos)) {
            if (button)
                *button = TbsCaptionButton(b);
            return hzButton;
        }
    }
    const bool skinned = m_skin && !m_skin->Empty();
    const int grip = skinned ? m_skin->Int(SkinForm, QStringLiteral("CornerGrip"), 12) : 12;
    const int topBorder = skinned ? m_skin->Int(SkinForm, QStringLiteral("BorderTop"), 4) : 4;
    const bool left = pos.x() < BorderLeft();
    const bool right = pos.x() >= w - BorderRight();
    const bool top = pos.y() < topBorder;
    const bool bottom = pos.y() >= h - BorderBottom();
    const bool nearLeft = pos.x() < grip;
    const bool nearRight = pos.x() >= w - grip;
    const bool nearTop = pos.y() < grip;
    const bool nearBottom = pos.y() >= h - grip;
    if ((left && nearTop) || (top && nearLeft))
        return hzTopLeft;
    if ((right && nearTop) || (top && nearRight))
        return hzTopRight;
    if ((left && nearBottom) || (bottom && nearLeft))
        return hzBottomLeft;
    if ((right && nearBottom) || (bottom && nearRight))
        return hzBottomRight;
    if (left)
        return hzLeft;
    if (right)
        return hzRight;
    if (top)
        return hzTop;
    if (bottom)
        return hzBottom;
    if (pos.y() < CaptionHeight())
        return hzCaption;
    return hzNone;
}

// The frame's least size is the main picture less its client area: a 200x150 picture with a client
// height of 100 gives 200x50. expandedTo then applies MinWidth and MinHeight and lifts any
// negative size to 0.
QSize TbsBusinessSkinForm::MinimumSize() const
{
    QSize size(0, 0);
    if (m_skin && !m_skin->Empty()) {
        // The main picture less its client area.
        const QImage main = m_skin->Picture(SkinForm, QStringLiteral("Picture"));
        const QRect client = m_skin->Rect(SkinForm, QStringLiteral("ClientRect"));
        size = QSize(main.width(), main.height() - client.height());
    }
    return size.expandedTo(QSize(MinWidth, MinHeight));
}

// Starts from the screen's available area, then caps it by MaxWidth and MaxHeight when they are
// positive; 0 means no cap.
QSize TbsBusinessSkinForm::MaximumSize() const
{
    QSize size(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (const QScreen* screen = m_form->screen())
        size = screen->availableGeometry().size();
    if (MaxWidth > 0)
        size.setWidth(std::min(size.width(), MaxWidth));
    if (MaxHeight > 0)
        size.setHeight(std::min(size.height(), MaxHeight));
    return size;
}

void TbsBusinessSkinForm::ApplySkin()
{
    // The margins keep the form's layout and child widgets clear of the caption and borders.
    m_form->setContentsMargins(BorderLeft(), CaptionHeight(), BorderRight(), BorderBottom());
    UpdateLimits();
    UpdateOutline();
    m_form->update();
}

// Runs at construction and on each ParentChange. The early return keeps filters and connections
// from being added twice for the same subwindow. m_host is a QPointer, so it reads null once its
// subwindow is destroyed.
void TbsBusinessSkinForm::AttachHost()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(m_form->parentWidget());
    if (sub == m_host)
        return;
    if (m_host) {
        m_host->removeEventFilter(this);
        disconnect(m_host, nullptr, this, nullptr);
    }
    m_host = sub;
    if (!sub)
        return;
    // The caption shows whether the note is the active one. Only the notes that gain and lose the
    // activation hear of it: with a handler on the area, every note ran at each change.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        // Only a change of the WindowActive bit matters; other state changes of the subwindow are
        // ignored.
        if (!((before ^ now) & Qt::WindowActive))
            return;
        m_form->update();
        if (!QApplication::activePopupWidget())
            emit WindowChanged();
    });
    // A subwindow already in its area loses its own frame here; one that is not yet is made
    // frameless by whoever creates it.
    if (sub->parentWidget() && !(sub->windowFlags() & Qt::FramelessWindowHint))
        sub->setWindowFlags(Qt::FramelessWindowHint);
    sub->setSystemMenu(nullptr);
    sub->installEventFilter(this);
    // Limits and outline are set again because WindowHost now returns the subwindow rather than
    // the form.
    UpdateLimits();
    UpdateOutline();
}

void TbsBusinessSkinForm::UpdateLimits()
{
    QWidget* host = WindowHost();
    host->setMinimumSize(MinimumSize());
    host->setMaximumSize(MaximumSize());
}

// The mask is built for the host's current size, so it has to be set again after every resize of
// the host.
void TbsBusinessSkinForm::UpdateOutline()
{
    QWidget* host = WindowHost();
    if (!m_skin || m_skin->Empty())
        host->clearMask();
    else
        host->setMask(OutlineRegion(host->size()));
}

bool TbsBusinessSkinForm::ButtonWorks(TbsCaptionButton button) const
{
    // With the system-menu icon set, close and the system-menu button work; minimise, maximise and
    // roll-up are only drawn.
    return !HideCaptionButtons && (BorderIcons & biSystemMenu) &&
           (button == cbClose || button == cbSystemMenu);
}

// Only the close button acts, and only when ButtonWorks allows it.
void TbsBusinessSkinForm::RunButton(TbsCaptionButton button)
{
    // The system menu has no entries, so a single click on its button opens nothing.
    if (button == cbClose && ButtonWorks(button))
        WindowHost()->close();
}

Qt::Edges TbsBusinessSkinForm::ZoneEdges(THitZone zone)
{
    switch (zone) {
    case hzLeft:
        return Qt::LeftEdge;
    case hzRight:
        return Qt::RightEdge;
    case hzTop:
        return Qt::TopEdge;
    case hzBottom:
        return Qt::BottomEdge;
    case hzTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case hzTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case hzBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case hzBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// Works from the host geometry at the press and the pointer's travel since then, so rounding never
// builds up over moves. Left and top drags keep the far side fixed. Take x 100, width 300 (right
// 399) and the left edge dragged by -50: width 350, new left 399 + 1 - 350 = 50. The clamp stops
// growth at the limits without moving the far side.
QRect TbsBusinessSkinForm::SizedGeometry(const QPoint& globalPos) const
{
    const QPoint d = globalPos - m_dragStart;
    const QSize low = MinimumSize();
    const QSize high = MaximumSize();
    QRect g = m_dragGeometry;
    const Qt::Edges edges = ZoneEdges(m_drag);
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if (left || right) {
        const int width = std::clamp(g.width() + (left ? -d.x() : d.x()), low.width(), high.width());
        if (left)
            g.setLeft(g.right() + 1 - width);
        else
            g.setWidth(width);
    }
    if (top || bottom) {
        const int height = std::clamp(g.height() + (top ? -d.y() : d.y()), low.height(), high.height());
        if (top)
            g.setTop(g.bottom() + 1 - height);
        else
            g.setHeight(height);
    }
    return g;
}

bool TbsBusinessSkinForm::HandToWindowManager(THitZone zone)
{
    // A top-level window is moved and sized by the window manager where it can (snapping, tiling,
    // Wayland); it keeps the limits through the window's minimum and maximum size. A note inside the
    // frame, or a platform that cannot, is moved by hand.
    if (m_host || !m_form->isWindow() || !UseSystemMoveResize)
        return false;
    QWindow* window = m_form->windowHandle();
    if (!window)
        return false;
    // After a successful system move or resize no drag is recorded here, so the window manager
    // alone follows the pointer. Buttons and other zones without edges return false and are
    // handled by hand.
    if (zone == hzCaption)
        return window->startSystemMove();
    const Qt::Edges edges = ZoneEdges(zone);
    if (!edges)
        return false;
    return window->startSystemResize(edges);
}

bool TbsBusinessSkinForm::FormMouseEvent(QEvent* event)
{
    // The form's own context menu stays shut over the skinned frame.
    if (event->type() == QEvent::ContextMenu)
        return HitTest(static_cast<QContextMenuEvent*>(event)->pos()) != hzNone;
    if (event->type() == QEvent::Leave) {
        mouseLeave();
        return false;
    }
    // The cast is reached only for the four mouse event types, since formEvent sends nothing else
    // here besides ContextMenu and Leave.
    auto* me = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(me);
    case QEvent::MouseMove:
        return mouseMove(me);
    case QEvent::MouseButtonRelease:
        return mouseRelease(me);
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClick(me);
    default:
        return false;
    }
}

// Any press over the frame is consumed, but only a left press starts a drag. The button variable
// is filled only when the zone is hzButton.
bool TbsBusinessSkinForm::mousePress(QMouseEvent* event)
{
    TbsCaptionButton button = cbClose;
    const THitZone zone = HitTest(event->position().toPoint(), &button);
    if (event->button() != Qt::LeftButton || zone == hzNone)
        return zone != hzNone;
    if (HandToWindowManager(zone)) {
        emit WindowChanged();
        return true;
    }
    m_drag = zone;
    m_dragStart = event->globalPosition().toPoint();
    m_dragGeometry = WindowHost()->geometry();
    if (zone == hzButton) {
        m_pressed = button;
        m_pressedInside = true;
        m_form->update();
    }
    emit WindowChanged();
    return true;
}

bool TbsBusinessSkinForm::mouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    // During a caption drag the host follows the pointer's travel from the press point, and the
    // frame keeps the moves.
    if (m_drag == hzCaption) {
        WindowHost()->move(m_dragGeometry.topLeft() + (global - m_dragStart));
        return true;
    }
    if (m_drag == hzButton) {
        // For a held button, only crossing its rectangle changes the drawn pressed state, so the
        // form is repainted only on a change.
        const bool inside = ButtonRect(TbsCaptionButton(m_pressed)).contains(pos);
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            m_form->update();
        }
        return true;
    }
    if (m_drag != hzNone) {
        WindowHost()->setGeometry(SizedGeometry(global));
        return true;
    }
    // With nothing held, the move only sets the hover cursor and is consumed over the frame.
    const THitZone zone = HitTest(pos);
    showZoneCursor(zone);
    return zone != hzNone;
}

void TbsBusinessSkinForm::mouseLeave()
{
    // While a drag runs the sizing cursor stays, even with the pointer outside the form.
    if (m_drag == hzNone)
        m_form->unsetCursor();
}

void TbsBusinessSkinForm::showZoneCursor(THitZone zone)
{
    switch (zone) {
    case hzLeft:
    case hzRight:
        m_form->setCursor(Qt::SizeHorCursor);
        break;
    case hzTop:
    case hzBottom:
        m_form->setCursor(Qt::SizeVerCursor);
        break;
    case hzTopLeft:
    case hzBottomRight:
        m_form->setCursor(Qt::SizeFDiagCursor);
        break;
    case hzTopRight:
    case hzBottomLeft:
        m_form->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        m_form->unsetCursor();
    }
}

bool TbsBusinessSkinForm::mouseRelease(QMouseEvent* event)
{
    const THitZone zone = HitTest(event->position().toPoint());
    if (event->button() != Qt::LeftButton)
        return zone != hzNone;
    // The drag state is read and cleared before the button runs, so no event that follows sees a
    // drag, whatever the button does. The click counts only if the pointer was released inside the
    // pressed button.
    const THitZone drag = m_drag;
    const int pressed = m_pressed;
    const bool inside = m_pressedInside;
    m_drag = hzNone;
    m_pressed = -1;
    m_pressedInside = false;
    if (drag == hzButton) {
        m_form->update();
        if (inside)
            RunButton(TbsCaptionButton(pressed));
    }
    // Consumed when a drag ended, even if the pointer is now outside the frame.
    return drag != hzNone || zone != hzNone;
}

// A left double-click on a title-bar button is the only one that acts. On other frame zones it is
// consumed and ignored, so the caption does not maximise.
bool TbsBusinessSkinForm::mouseDoubleClick(QMouseEvent* event)
{
    TbsCaptionButton button = cbClose;
    const THitZone zone = HitTest(event->position().toPoint(), &button);
    if (event->button() != Qt::LeftButton || zone != hzButton)
        return zone != hzNone;
    // A double-click on the title band does nothing; on the system-menu button it closes.
    if (button == cbSystemMenu && ButtonWorks(cbSystemMenu)) {
        WindowHost()->close();
        return true;
    }
    // The second press of a double-click presses the button again.
    m_drag = hzButton;
    m_pressed = button;
    m_pressedInside = true;
    m_form->update();
    return true;
}

bool TbsBusinessSkinForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Events of the subwindow are only watched, never consumed.
    if (watched == m_host.data()) {
        hostEvent(type);
        return false;
    }
    if (watched != m_form)
        return false;
    return formEvent(event);
}

void TbsBusinessSkinForm::hostEvent(QEvent::Type type)
{
    // The subwindow drops its mask while it handles a resize: set the outline again afterwards.
    if (type == QEvent::Resize)
        QMetaObject::invokeMethod(this, &TbsBusinessSkinForm::UpdateOutline, Qt::QueuedConnection);
    if (type == QEvent::Resize || type == QEvent::Move)
        emit WindowChanged();
}

bool TbsBusinessSkinForm::formEvent(QEvent* event)
{
    // Returning false lets the form's own handler run after the filter; for Paint that handler
    // draws after the frame.
    switch (event->type()) {
    case QEvent::ParentChange:
        AttachHost();
        break;
    case QEvent::Paint: {
        QPainter painter(m_form);
        if (m_skin && !m_skin->Empty())
            Paint(painter);
        else
            PaintPlain(painter);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::Leave:
        return FormMouseEvent(event);
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        m_form->update();
        // A drop-down taking the pointer is no change of the window's activation.
        if (!QApplication::activePopupWidget())
            emit WindowChanged();
        break;
    case QEvent::WindowTitleChange:
        m_form->update();
        break;
    case QEvent::Show:
    // The maximum size depends on the screen's available area, so it is set again when the form
    // moves to another screen.
    case QEvent::ScreenChangeInternal:
        UpdateLimits();
        UpdateOutline();
        break;
    case QEvent::Resize:
        // With a subwindow, the outline and the move notice come from hostEvent instead, so they
        // are not applied twice.
        if (!m_host)
            UpdateOutline();
        emit WindowChanged();
        break;
    case QEvent::Move:
        if (!m_host)
            emit WindowChanged();
        break;
    default:
        break;
    }
    return false;
}
