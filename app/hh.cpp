/*
 * Finds and loads the help runtime's shared library, publishing its two entry points as the
 * globals HtmlHelpA and HtmlHelpFileVersion. loadHtmlHelp tries the program's folder, then each
 * folder from systemLibraryFolders, and hands every candidate to loadHtmlHelpFrom.
 * loadHtmlHelpFrom clears both globals and opens the library through Load. systemLibraryFolders
 * reads the dynamic linker's configuration file recursively and appends the default library
 * folders.
 */
#include "hh.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef TOLVANE_LIBRARY_ARCHITECTURE
// With an empty architecture only /lib and /usr/lib are added as defaults.
#define TOLVANE_LIBRARY_ARCHITECTURE ""
#endif

const char* const HHCtrlName = "libhhctrl.so";

THtmlHelpA HtmlHelpA = nullptr;
THtmlHelpFileVersion HtmlHelpFileVersion = nullptr;

namespace {

// Called with full paths only: dlopen would look up a bare name through LD_LIBRARY_PATH, where an
// empty element stands for the current folder.
bool Load(const QByteArray& name)
{
    void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    // A library without the HtmlHelpA entry is closed again and counts as not loaded.
    auto entry = reinterpret_cast<THtmlHelpA>(dlsym(handle, "HtmlHelpA"));
    if (!entry) {
        dlclose(handle);
        return false;
    }
    // The runtime keeps Qt objects alive, so it is never unloaded.
    HtmlHelpA = entry;
    // The version entry is optional; it stays null when the library lacks it.
    HtmlHelpFileVersion = reinterpret_cast<THtmlHelpFileVersion>(dlsym(handle, "HtmlHelpFileVersion"));
    return true;
}

// The folders named in the dynamic linker's configuration file, following its "include" lines.
void readLinkerConfiguration(const QString& fileName, QStringList& folders, int depth)
{
    QFile file(fileName);
    // The depth limit of 8 stops include files that name each other from recursing without end.
    if (depth > 8 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        // Text after '#' is a comment.
        line.truncate(line.indexOf(u'#') < 0 ? line.size() : line.indexOf(u'#'));
        line = line.trimmed();
        if (line.startsWith(QLatin1String("include")) && line.size() > 7 && line.at(7).isSpace()) {
            QString pattern = line.mid(8).trimmed();
            // A relative include pattern is resolved against the folder of the file that names it.
            // Its file part is matched as a wildcard, in name order.
            if (!QFileInfo(pattern).isAbsolute())
                pattern = QFileInfo(fileName).absolutePath() + u'/' + pattern;
            const QFileInfo where(pattern);
            QDir dir(where.absolutePath());
            const QStringList names = dir.entryList({where.fileName()}, QDir::Files, QDir::Name);
            for (const QString& name : names)
                readLinkerConfiguration(dir.filePath(name), folders, depth + 1);
        } else if (line.startsWith(u'/')) {
            // For example "/usr/local/lib/" becomes "/usr/local/lib", so a folder named twice is
            // kept once.
            const QString folder = QDir::cleanPath(line);
            if (!folders.contains(folder))
                folders << folder;
        }
    }
}

} // namespace

bool loadHtmlHelp()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    folders += systemLibraryFolders();
    for (const QString& folder : std::as_const(folders)) {
        const QString file = QDir(folder).filePath(QLatin1String(HHCtrlName));
        // The first folder whose file loads wins. A folder whose file fails to load is passed
        // over.
        if (QFileInfo(file).isAbsolute() && QFileInfo(file).isFile() && loadHtmlHelpFrom(file))
            return true;
    }
    HtmlHelpA = nullptr;
    HtmlHelpFileVersion = nullptr;
    return false;
}

QStringList systemLibraryFolders()
{
    QStringList folders;
    readLinkerConfiguration(QStringLiteral("/etc/ld.so.conf"), folders, 0);
    const QString arch = QString::fromLatin1(TOLVANE_LIBRARY_ARCHITECTURE);
    QStringList defaults;
    // Architecture folders come before the plain ones; any already named by the configuration keep
    // their earlier place.
    if (!arch.isEmpty())
        defaults << QStringLiteral("/lib/") + arch << QStringLiteral("/usr/lib/") + arch;
    defaults << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    for (const QString& folder : std::as_const(defaults)) {
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

bool loadHtmlHelpFrom(const QString& fileName)
{
    // Cleared first, so a failed load leaves both entries null.
    HtmlHelpA = nullptr;
    HtmlHelpFileVersion = nullptr;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    return Load(QFile::encodeName(path));
}
