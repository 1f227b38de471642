// The exported entries of the help runtime.
#include "ChmHelpFile.h"
#include "HelpWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QPointer>

#include <cstdint>

#define HH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned HH_HELP_CONTEXT = 0x000F;
constexpr unsigned HH_CLOSE_ALL = 0x0012;

// The runtime's file version: 5.2.0.0.
constexpr std::uint32_t VersionMs = 5u << 16 | 2u;
constexpr std::uint32_t VersionLs = 0;

QList<QPointer<HelpWindow>>& Windows()
{
    static QList<QPointer<HelpWindow>> windows;
    return windows;
}

HelpWindow* WindowFor(const QString& fileName)
{
    auto& windows = Windows();
    windows.removeAll(nullptr);
    for (const auto& window : windows) {
        if (window->FileName() == fileName)
            return window;
    }
    auto help = ChmHelpFile::Open(fileName);
    if (!help) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("HTML-Hilfe"),
                        QStringLiteral("Die Hilfe-Datei \"%1\" kann nicht geöffnet werden.").arg(fileName),
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("HtmlHelpError"));
        box.exec();
        return nullptr;
    }
    auto* window = new HelpWindow(std::move(help), fileName);
    windows.append(window);
    return window;
}

void* HelpContext(const char* file, std::uintptr_t context)
{
    if (!file || !*file)
        return nullptr;
    // "file.chm>window": the window type is not used.
    QString name = QString::fromUtf8(file);
    if (const qsizetype window = name.indexOf(u'>'); window >= 0)
        name.truncate(window);
    HelpWindow* window = WindowFor(QFileInfo(name).absoluteFilePath());
    if (!window)
        return nullptr;
    window->ShowContext(quint32(context));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CloseAll()
{
    auto& windows = Windows();
    const auto open = windows;
    windows.clear();
    for (const auto& window : open) {
        if (window)
            window->close();
    }
}

} // namespace

// The help request of the program: HH_HELP_CONTEXT opens a file at a context number and returns its
// window; HH_CLOSE_ALL closes every help window. Other commands do nothing.
HH_EXPORT void* HtmlHelpA(void* /*owner*/, const char* file, unsigned command, std::uintptr_t data)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    switch (command) {
    case HH_HELP_CONTEXT:
        return HelpContext(file, data);
    case HH_CLOSE_ALL:
        CloseAll();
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
