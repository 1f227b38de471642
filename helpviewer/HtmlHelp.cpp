// The exported entries of the help runtime. Help files are read and shown by the help program; these
// entries only hand requests to it and never wait for it.
#include "HelpClient.h"
#include "HelpRequest.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdint>

#define HH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned HH_HELP_CONTEXT = 0x000F;
constexpr unsigned HH_CLOSE_ALL = 0x0012;

// The runtime's file version: 5.2.0.0.
constexpr std::uint32_t VersionMs = 5u << 16 | 2u;
constexpr std::uint32_t VersionLs = 0;

} // namespace

// The help request of the program: HH_HELP_CONTEXT opens a file at a context number, HH_CLOSE_ALL
// closes every help window. Other commands do nothing. The help window belongs to another process,
// so no window is returned; the help program brings its window to the front itself.
HH_EXPORT void* HtmlHelpA(void* /*owner*/, const char* file, unsigned command, std::uintptr_t data)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    switch (command) {
    case HH_HELP_CONTEXT: {
        if (!file || !*file)
            return nullptr;
        // "file.chm>window": the window type is not used.
        const QByteArray name = helpFileOfRequest(file);
        if (name.isEmpty())
            return nullptr;
        const QString path = QFileInfo(QFile::decodeName(name)).absoluteFilePath();
        HelpClient::Instance().Open(QFile::encodeName(path), std::uint32_t(data));
        return nullptr;
    }
    case HH_CLOSE_ALL:
        HelpClient::Instance().CloseAll();
        return nullptr;
    default:
        return nullptr;
    }
}

// The file version, as the most and the least significant 32 bits (major.minor, build.revision).
HH_EXPORT void HtmlHelpFileVersion(std::uint32_t* ms, std::uint32_t* ls)
{
    if (ms)
        *ms = VersionMs;
    if (ls)
        *ls = VersionLs;
}
