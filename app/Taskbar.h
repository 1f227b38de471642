#pragma once

class QWidget;

// Asks the window manager to show no taskbar button for the top-level window.
void SkipTaskbar(QWidget* window);

// Hands the keyboard back to the frame when it is shown and whenever another window of the program
// (a dialog, a message box, the help window) is hidden: window managers that give windows off the
// taskbar no focus of their own (openbox) would otherwise leave the keys with nobody.
void keepKeyboardFocus(QWidget* frame);
