#pragma once

#include <QCoreApplication>
#include <QPointer>

// Installs one filter of type Filter on the application object, once while that object lives: one
// filter serves every window, so no event passes a filter per open note.
template <class Filter>
void installApplicationFilterOnce()
{
    static QPointer<Filter> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new Filter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}
