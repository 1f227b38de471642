#include "HelpSetup.h"

#include "HelpRouting.h"
#include "TApplication.h"
#include "Unit1.h"
#include "hh_funcs.h"

#include <QFileInfo>

std::unique_ptr<THookHelpSystem> HilfeSystem;

QString helpFilePath()
{
    return ProgrammPfad + QStringLiteral("/Hilfe/TolHilfe.chm");
}

void prepareHelp(QWidget*)
{
    // The runtime is loaded and probed, and context help routed, at the first preparation; this runs
    // before any window of the program can ask for help.
    const THtmlHelpRuntime& runtime = htmlHelpRuntime();
    installContextHelpRouting();

    const QString helpFile = helpFilePath();
    HilfeSystem.reset();
    if (!QFileInfo(helpFile).isFile())
        Application->ShowMessage(QStringLiteral("Hilfe-Datei konnte nicht gefunden werden\r") + helpFile);
    if (!runtime.Loaded || runtime.MajorVersion < 4 ||
        (runtime.MajorVersion == 4 && runtime.MinorVersion < 73))
        Application->ShowMessage(
            QStringLiteral("Diese Anwendung erfordert die Installation der MS HTML Help 1.2 oder höher"));
    HilfeSystem = std::make_unique<THookHelpSystem>(helpFile, QString(), 0);
}

void shutDownHelp()
{
    hhCloseAll();
    HilfeSystem.reset();
}
