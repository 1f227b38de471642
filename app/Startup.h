#pragma once

class QApplication;

// Loads Qt's German texts and makes German the default locale, whatever the session's language.
void LoadGermanTranslation(QApplication& app);

// The whole run: application object, title, frame window, event loop.
int RunProgram(int argc, char* argv[]);
