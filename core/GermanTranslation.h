#pragma once

class QCoreApplication;

// Loads Qt's German texts and makes German the default locale, whatever the session's language: the
// start of the editor and of the help program.
void loadGermanTranslation(QCoreApplication& app);
