#include "hh.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

const char* const HHCtrlName = "libhhctrl.so";

THtmlHelpA HtmlHelpA = nullptr;
THtmlHelpFileVersion HtmlHelpFileVersion = nullptr;

namespace {

// Only a name with a slash is taken as a path by dlopen; a bare name goes through the library path.
bool Load(const QByteArray& name)
{
    void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    auto entry = reinterpret_cast<THtmlHelpA>(dlsym(handle, "HtmlHelpA"));
    if (!entry) {
        dlclose(handle);
        return false;
    }
    // The runtime keeps windows and Qt types alive, so it is never unloaded.
    HtmlHelpA = entry;
    HtmlHelpFileVersion = reinterpret_cast<THtmlHelpFileVersion>(dlsym(handle, "HtmlHelpFileVersion"));
    return true;
}

} // namespace

bool LoadHtmlHelp()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(HHCtrlName));
    if (QFileInfo(beside).isAbsolute() && QFileInfo::exists(beside) && LoadHtmlHelpFrom(beside))
        return true;
    HtmlHelpA = nullptr;
    HtmlHelpFileVersion = nullptr;
    return Load(HHCtrlName);
}

bool LoadHtmlHelpFrom(const QString& fileName)
{
    HtmlHelpA = nullptr;
    HtmlHelpFileVersion = nullptr;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    return Load(QFile::encodeName(path));
}
