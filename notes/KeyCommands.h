#pragma once

#include <QKeySequence>

#include <functional>
#include <initializer_list>
#include <utility>

class QWidget;

// The keys of the file commands, the same in the frame and in every note.
namespace FileKeys {
inline const QKeySequence New{Qt::CTRL | Qt::Key_N};
inline const QKeySequence Open{Qt::CTRL | Qt::Key_O};
inline const QKeySequence Save{Qt::CTRL | Qt::Key_S};
inline const QKeySequence Print{Qt::CTRL | Qt::Key_P};
inline const QKeySequence Quit{Qt::CTRL | Qt::Key_Q};
} // namespace FileKeys

using KeyCommand = std::pair<QKeySequence, std::function<void()>>;

// Keys that run their commands while window (or, by context, a child of it) has the keyboard; no menu
// shows them.
void addKeyCommands(QWidget* window, Qt::ShortcutContext context, std::initializer_list<KeyCommand> keys);
