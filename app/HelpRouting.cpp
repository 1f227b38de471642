#include "HelpRouting.h"

#include "TApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The first non-zero help context from the widget up to its window; 0 when there is none.
int contextOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property("NoteWindow").toBool())
            return 0;
        if (const int context = w->property("HelpContext").toInt(); context != 0)
            return context;
        if (w->isWindow())
            return 0;
    }
    return 0;
}

class ContextHelpFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Taken at its first widget, so that it does not travel on to the parents as unhandled.
        if (const int context = contextOf(static_cast<QWidget*>(watched)); context != 0)
            Application->HelpContext(context);
        return true;
    }
};

} // namespace

void installContextHelpRouting()
{
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new ContextHelpFilter(qApp);
    qApp->installEventFilter(filter);
}
