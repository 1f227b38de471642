// Prints what the probe of the help runtime finds ("loaded installed major.minor"), from whatever folder
// the tests start it in.
#include "hh_funcs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const THtmlHelpRuntime& runtime = htmlHelpRuntime();
    std::printf("%d %d %u.%u\n", int(runtime.Loaded), int(runtime.Installed), unsigned(runtime.MajorVersion),
                unsigned(runtime.MinorVersion));
    return 0;
}
