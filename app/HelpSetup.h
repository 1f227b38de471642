#pragma once

#include <QString>

#include <memory>

class QWidget;
class THookHelpSystem;

// The help hook of the process: empty until the frame has prepared help, freed when it is destroyed.
extern std::unique_ptr<THookHelpSystem> HilfeSystem;

// The help file beside the program: ProgrammPfad + "/Hilfe/TolHilfe.chm".
QString helpFilePath();

// Help of the frame window: prepared at the end of its creation (after ProgrammPfad is set),
// shut down when it is destroyed.
void prepareHelp(QWidget* frame);
void shutDownHelp();
