#pragma once

class QApplication;

// Loads Qt's German texts, whatever the locale.
void LoadGermanTranslation(QApplication& app);

// The whole run: application object, title, frame window, event loop.
int RunProgram(int argc, char* argv[]);
