#pragma once

#include <QStringList>

#include <vector>

// A command line taken apart before the application object sees it. Files are everything after "--"
// and every argument that names an existing file, whatever it looks like; only the options left go to
// Qt, so that a file named "-stylesheet" is never read as one of Qt's options.
struct TCommandLine
{
    enum TAction { Run, Help, Version };
    TAction Action = Run;
    std::vector<char*> QtArguments; // the program's name first; points into argv
    QStringList Files;              // as given (bytes kept, see localFileName), not yet absolute
};
TCommandLine splitCommandLine(int argc, char* argv[]);

// The whole run: application object, title, frame window, event loop.
int runProgram(int argc, char* argv[]);
