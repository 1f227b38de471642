#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The help runtime: a shared library beside the program (else in the system library path) that shows
// .chm files. It is loaded once at start-up; HtmlHelpA stays null when it could not be loaded.

using THtmlHelpA = void* (*)(void* owner, const char* file, unsigned command, std::uintptr_t data);
using THtmlHelpFileVersion = void (*)(std::uint32_t* mostSignificant, std::uint32_t* leastSignificant);

constexpr unsigned HH_HELP_CONTEXT = 0x000F;
constexpr unsigned HH_CLOSE_ALL = 0x0012;

// The runtime's file name.
extern const char* const HHCtrlName;

extern THtmlHelpA HtmlHelpA;
extern THtmlHelpFileVersion HtmlHelpFileVersion;

// Loads the runtime from the program's folder, else from the first of the system's library folders
// that holds it, always by full path: neither LD_LIBRARY_PATH nor the current folder is a source.
// Answers whether its entry HtmlHelpA was taken.
bool loadHtmlHelp();
// The system's library folders, as the dynamic linker's configuration and defaults name them.
QStringList systemLibraryFolders();
// Loads the runtime from one file; a runtime loaded before is let go.
bool loadHtmlHelpFrom(const QString& fileName);
