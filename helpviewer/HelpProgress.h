#pragma once

#include <functional>

// Long work of the help reader and window (sitemaps, trees, big pages) calls Tick in its loops; a
// caller that wants to hear that the work goes on sets a hook, which Tick calls at most every
// IntervalMs. Only for the thread of the application object.
namespace HelpProgress {

constexpr int IntervalMs = 250;

void Tick();
// An empty hook stops the reports.
void setHook(std::function<void()> hook);

} // namespace HelpProgress
