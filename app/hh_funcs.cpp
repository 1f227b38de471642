/*
 * Probes the help runtime once and routes the application's help commands to it. Runtime and
 * Probed are function-local statics shared by htmlHelpRuntime, which probes lazily, and
 * probeHtmlHelpFrom, which probes a given file and marks the probe done. THookHelpSystem swaps its
 * own handler into Application->OnHelp on construction and restores the previous one on
 * destruction.
 */
#include "hh_funcs.h"

#include "hh.h"

#include <QFile>
#include <QMessageBox>
#include <QThread>

namespace {

THtmlHelpRuntime& Runtime()
{
    static THtmlHelpRuntime runtime;
    return runtime;
}

bool& Probed()
{
    static bool probed = false;
    return probed;
}

void readVersion(bool loaded)
{
    THtmlHelpRuntime& runtime = Runtime();
    // Reset first, so a version found by an earlier probe does not outlive a failed one.
    runtime = {};
    runtime.Loaded = loaded;
    if (!loaded || !HtmlHelpFileVersion)
        return;
    std::uint32_t mostSignificant = 0;
    std::uint32_t leastSignificant = 0;
    HtmlHelpFileVersion(&mostSignificant, &leastSignificant);
    runtime.Installed = true;
    // The high and low halves of the first word: 0x00040049 gives major 4, minor 73.
    runtime.MajorVersion = quint16(mostSignificant >> 16);
    runtime.MinorVersion = quint16(mostSignificant & 0xFFFF);
}

} // namespace

const THtmlHelpRuntime& htmlHelpRuntime()
{
    if (!Probed()) {
        // Set before loading, so a failed load is not retried.
        Probed() = true;
        readVersion(loadHtmlHelp());
    }
    return Runtime();
}

const THtmlHelpRuntime& probeHtmlHelpFrom(const QString& runtimeFile)
{
    Probed() = true;
    readVersion(loadHtmlHelpFrom(runtimeFile));
    return Runtime();
}

void hhCloseAll()
{
    if (!HtmlHelpA)
        return;
    HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
    QThread::yieldCurrentThread();
}

THookHelpSystem::THookHelpSystem(const QString& helpFile, const QString& windowType, int hostKind)
    : m_helpFile(helpFile), m_windowType(windowType), m_hostKind(hostKind)
{
    m_oldHelpEvent = std::move(Application->OnHelp);
    // The lambda captures this, so the object must live as long as it stays installed.
    Application->OnHelp = [this](int command, std::intptr_t data) { return HelpHook(command, data); };
}

THookHelpSystem::~THookHelpSystem()
{
    if (m_hostKind == 0)
        hhCloseAll();
    Application->OnHelp = std::move(m_oldHelpEvent);
}

bool THookHelpSystem::HelpHook(int command, std::intptr_t data)
{
    switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
        HelpContext(int(data));
        break;
    case HELP_SETPOPUP_POS:
        // The position comes packed as two 16-bit halves, x low and y high.
        m_popupPos = QPoint(qint16(data & 0xFFFF), qint16((data >> 16) & 0xFFFF));
        break;
    default:
        break;
    }
    return true;
}

void THookHelpSystem::HelpContext(int context)
{
    if (!htmlHelpRuntime().Installed || !HtmlHelpA) {
        QMessageBox box(QMessageBox::Warning, Application->Title,
                        QStringLiteral("MS Html Help is not installed on this PC."), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("HelpWarning"));
        box.exec();
        return;
    }
    // With a window type the name becomes "file>type".
    QString file = m_helpFile;
    if (!m_windowType.isEmpty())
        file += u'>' + m_windowType;
    // The help window belongs to the help program, which brings it to the front itself; what the
    // runtime returns is no window of this process.
    HtmlHelpA(nullptr, QFile::encodeName(file).constData(), HH_HELP_CONTEXT,
              std::uintptr_t(std::uint32_t(context)));
}
