#pragma once

class QWidget;

// Help of the frame window: prepared at the end of its creation (after ProgrammPfad is set),
// shut down when it is destroyed.
void PrepareHelp(QWidget* frame);
void ShutDownHelp();
