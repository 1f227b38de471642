// Placeholder until the help runtime is wired in.
#include "HelpSetup.h"

void PrepareHelp(QWidget*) {}
void ShutDownHelp() {}
