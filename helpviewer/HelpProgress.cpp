/*
 * Throttles progress reports: Tick calls the hook from setHook at most once per IntervalMs.
 * setHook restarts the clock, so the first report comes an interval later.
 */
#include "HelpProgress.h"

#include <QElapsedTimer>

#include <utility>

namespace {

std::function<void()>& Hook()
{
    static std::function<void()> hook;
    return hook;
}

QElapsedTimer& Since()
{
    static QElapsedTimer since;
    return since;
}

} // namespace

void HelpProgress::Tick()
{
    if (!Hook())
        return;
    if (!Since().isValid() || Since().elapsed() >= IntervalMs) {
        Since().start();
        Hook()();
    }
}

void HelpProgress::setHook(std::function<void()> hook)
{
    Hook() = std::move(hook);
    Since().start();
}
