#pragma once

#include "TApplication.h"

#include <QPoint>
#include <QString>

#include <cstdint>

// What the probe of the help runtime found at program start.
struct THtmlHelpRuntime
{
    bool Loaded = false;    // the runtime was loaded and its entry taken
    bool Installed = false; // the runtime's file was found and tells its version
    quint16 MajorVersion = 0;
    quint16 MinorVersion = 0;
};

// Loads and probes the runtime once; later calls only answer what was found.
const THtmlHelpRuntime& htmlHelpRuntime();
// Loads and probes the runtime from one file instead (for a runtime kept elsewhere).
const THtmlHelpRuntime& probeHtmlHelpFrom(const QString& runtimeFile);

// Closes every help window when the runtime is loaded.
void hhCloseAll();

// The help hook: takes over the application's help handler and opens its help file at context numbers
// through the runtime. Freeing it closes the help windows and puts the previous handler back.
class THookHelpSystem
{
public:
    // hostKind 0: the runtime works inside the program's own process (the only kind there is here).
    THookHelpSystem(const QString& helpFile, const QString& windowType, int hostKind);
    ~THookHelpSystem();
    THookHelpSystem(const THookHelpSystem&) = delete;
    THookHelpSystem& operator=(const THookHelpSystem&) = delete;

    // The application help handler: every command counts as handled.
    bool HelpHook(int command, std::intptr_t data);
    // Opens the help file at a context number.
    void HelpContext(int context);

    const QString& HelpFile() const { return m_helpFile; }
    QPoint PopupPos() const { return m_popupPos; }

private:
    QString m_helpFile;
    QString m_windowType;
    int m_hostKind;
    TApplication::THelpEvent m_oldHelpEvent;
    QPoint m_popupPos;
};
