// tolvane-hilfe: shows the help of Tolvane Notizen. The help runtime inside the editor starts it and
// talks to it over the socket it hands over; the program reads the .chm files, so that a damaged file
// can take down only this process.
#include "GermanTranslation.h"
#include "HelpServer.h"
#include "ProgramIcon.h"

#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool parseNumber(const char* text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char* argv[])
{
    long channel = -1;
    long parent = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--channel") == 0 && !parseNumber(argv[i + 1], channel))
            channel = -1;
        else if (std::strcmp(argv[i], "--parent") == 0 && !parseNumber(argv[i + 1], parent))
            parent = -1;
    }
    struct stat channelStat;
    if (channel < 0 || parent <= 0 || fstat(int(channel), &channelStat) != 0 ||
        !S_ISSOCK(channelStat.st_mode)) {
        std::fputs("tolvane-hilfe zeigt die Hilfe von Tolvane Notizen und wird von dessen Hilfe gestartet.\n",
                   stderr);
        return 2;
    }
    fcntl(int(channel), F_SETFD, FD_CLOEXEC);
    // The program ends with the editor that started it, also when it hangs.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(parent))
        return 0;
    // A help file that crashes the reader leaves no core file in the user's folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (chdir("/") != 0)
        return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvane-hilfe"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    loadGermanTranslation(app);

    // TOLVANE_HELP_TRACE names a file that gets a line for each request done (used by the tests).
    HelpServer server(int(channel), qEnvironmentVariable("TOLVANE_HELP_TRACE"));
    if (!server.Start())
        return 1;
    return app.exec();
}
