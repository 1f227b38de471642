#pragma once

class QWidget;

// Asks the window manager to show no taskbar button for the top-level window.
void SkipTaskbar(QWidget* window);
