/*
 * Holds two window helpers for X11 desktops. SkipTaskbar marks a top-level window so that it gets
 * no taskbar button. It sets the window-state property for managers that read it at mapping, and
 * sends the same request to the root window for a window already mapped. FocusKeeper watches the
 * whole application for hidden top-level windows and dialogs, then on the next pass of the event
 * loop activates the open modal window or else the frame. keepKeyboardFocus finds or makes the
 * single keeper of a frame and requests one activation.
 */
#include "Taskbar.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {
// Interning with only_if_exists set to 0 creates the atom when needed; a failed request gives
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}
} // namespace

void SkipTaskbar(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Acts only on the xcb platform and only for top-level windows; elsewhere the call does
    // nothing.
    if (!x11 || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    xcb_connection_t* connection = x11->connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;

    // The property for window managers that read it at mapping, and the request for a mapped window.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1; // add
    message.data.data32[1] = skipTaskbar;
    message.data.data32[3] = 1; // from a normal application
    // The request goes to the first screen's root window with both substructure masks, the form
    // window managers listen for.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

namespace {

class FocusKeeper : public QObject
{
public:
    explicit FocusKeeper(QWidget* frame) : QObject(frame), m_frame(frame)
    {
        setObjectName(QStringLiteral("FocusKeeper"));
        qApp->installEventFilter(this);
        m_timer.setSingleShot(true);
        // A zero-interval single shot runs Activate after the hide has finished, and several hides
        // in one pass start it only once.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &FocusKeeper::Activate);
    }

    void ActivateLater() { m_timer.start(); }

protected:
    // The frame's own hiding and non-widget objects are ignored; the event is never consumed, so
    // the hidden window handles it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || watched == m_frame || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet))
            ActivateLater();
        return false;
    }

private:
    void Activate()
    {
        // Nothing happens when the frame is gone (the QPointer is null), hidden, or a popup menu
        // is open.
        if (!m_frame || !m_frame->isVisible() || QApplication::activePopupWidget())
            return;
        // A modal window still open (the save dialog after the close question) keeps the keys.
        QWidget* target = QApplication::activeModalWidget();
        if (!target)
            target = m_frame;
        if (!target->isVisible())
            return;
        target->raise();
        target->activateWindow();
    }

    QPointer<QWidget> m_frame;
    QTimer m_timer;
};

} // namespace

void keepKeyboardFocus(QWidget* frame)
{
    // The object name lets a second call find the existing keeper instead of installing another
    // filter; the keeper is a child of the frame and goes with it.
    auto* keeper = static_cast<FocusKeeper*>(
        frame->findChild<QObject*>(QStringLiteral("FocusKeeper"), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new FocusKeeper(frame);
    keeper->ActivateLater();
}
