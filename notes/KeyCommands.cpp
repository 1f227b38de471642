/*
 * Binds each key to its command through a QShortcut that window owns, so the binding lasts as long
 * as window.
 */
#include "KeyCommands.h"

#include <QShortcut>
#include <QWidget>

void addKeyCommands(QWidget* window, Qt::ShortcutContext context, std::initializer_list<KeyCommand> keys)
{
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(key, window, nullptr, nullptr, context);
        QObject::connect(shortcut, &QShortcut::activated, window, command);
    }
}
