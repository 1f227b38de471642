/*
 * Splits the command line into Qt's options and file arguments before any application object
 * exists, and answers help and version without needing a display. It then sets up the application
 * object and turns the file arguments into absolute paths. A running frame for this user and
 * display gets those files over the single-instance socket and this start ends; otherwise this
 * start listens itself, builds the frame and runs the event loop. Files sent later by other starts
 * open in this frame, and an empty list makes a new note.
 */
#include "Startup.h"

#include "GermanTranslation.h"
#include "NoteFile.h"
#include "ProgramIcon.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty argument is never a file; lstat lets a dangling symbolic link count as an existing name
// too.
bool namesExistingFile(const char* argument)
{
    struct stat st
    {
    };
    return *argument && ::lstat(argument, &st) == 0;
}

// Qt's options that take the next argument as their value.
bool takesValue(const char* option)
{
    // Any number of leading dashes is skipped, so "-style" and "--style" both match "style".
    while (*option == '-')
        ++option;
    static const char* const withValue[] = {"platform",        "platformpluginpath",
                                            "platformtheme",   "plugin",
                                            "qwindowgeometry", "geometry",
                                            "qwindowicon",     "icon",
                                            "qwindowtitle",    "title",
                                            "display",         "name",
                                            "session",         "style",
                                            "stylesheet"};
    for (const char* name : withValue) {
        if (std::strcmp(option, name) == 0)
            return true;
    }
    return false;
}

// The current folder with its bytes kept.
QString CurrentFolder()
{
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE while the buffer is too short, so it doubles (4096, 8192, …); any
    // other error falls back to Qt's own reading of the folder.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return localFileName(buffer.data());
}

const char HelpText[] = "Aufruf: tolvane-notizen [Optionen] [Datei …]\n"
                        "Notizeditor für RTF- und Textdateien\n"
                        "\n"
                        "Optionen:\n"
                        "  -h, --help     Zeigt diese Hilfe an.\n"
                        "  -v, --version  Zeigt die Version an.\n"
                        "  --             Alle folgenden Argumente sind Dateien.\n"
                        "\n"
                        "Argumente:\n"
                        "  Datei          Notizdatei, die geöffnet wird\n";

} // namespace

TCommandLine splitCommandLine(int argc, char* argv[])
{
    TCommandLine line;
    // Qt expects the program name first; a literal stands in when argc is 0.
    line.QtArguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("tolvane-notizen"));
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // The order decides: after "--", an existing name, anything not starting with "-", and a
        // lone "-" are all files. So "-x" that names no file goes on to the Qt branch below.
        if (onlyFiles || namesExistingFile(argument) || argument[0] != '-' || argument[1] == '\0') {
            line.Files << localFileName(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            onlyFiles = true;
        } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
                   std::strcmp(argument, "-?") == 0) {
            line.Action = TCommandLine::Help;
            return line;
        } else if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0) {
            line.Action = TCommandLine::Version;
            return line;
        } else {
            // An option Qt may know goes to Qt as it stands. One taking a value also takes the
            // next argument, unless that is "--" or an existing file: "-style Fusion" gives both
            // to Qt, while "-style notes.txt" with notes.txt present leaves notes.txt a file.
            line.QtArguments.push_back(argv[i]);
            if (takesValue(argument) && i + 1 < argc && std::strcmp(argv[i + 1], "--") != 0 &&
                !namesExistingFile(argv[i + 1]))
                line.QtArguments.push_back(argv[++i]);
        }
    }
    return line;
}

int runProgram(int argc, char* argv[])
{
    // Help and version need no display: they are answered before the application object exists.
    TCommandLine line = splitCommandLine(argc, argv);
    if (line.Action == TCommandLine::Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (line.Action == TCommandLine::Version) {
        std::fputs("tolvane-notizen " TOLVANE_VERSION "\n", stdout);
        return 0;
    }

    // The count is taken before the terminating null pointer is appended, so Qt sees only real
    // arguments; line outlives app, keeping the pointers valid.
    int qtArgc = int(line.QtArguments.size());
    line.QtArguments.push_back(nullptr);
    QApplication app(qtArgc, line.QtArguments.data());
    // What Qt left of the options is none of its own.
    const QStringList unknown = QApplication::arguments().mid(1);
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "tolvane-notizen: Unbekannte Option: %s\n", qPrintable(unknown.first()));
        std::fputs(HelpText, stderr);
        return 1;
    }
    loadGermanTranslation(app);
    Application->Title = QStringLiteral("Tolvane Notizen");
    QApplication::setApplicationName(QStringLiteral("tolvane-notizen"));
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    // Closing the last window does not end the loop by itself; the frame's close handling decides
    // whether to quit.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList files = CommandLineFiles(line.Files, CurrentFolder());

    // One frame per user and display: a running one takes the files and this start ends.
    TSingleInstance instance(TSingleInstance::ServerPath(TSingleInstance::ServerName()));
    // True means a running frame answered that it took the files, so this start ends with status
    // 0.
    if (instance.HandOver(files))
        return 0;
    // The result is not checked: without the socket this start still runs, only later starts
    // cannot reach it.
    instance.Listen();

    auto frame = std::make_unique<TForm1>();
    TForm1* form = frame.get();
    // A later start with no files gets a new note, as the New command makes one; with files, they
    // open as notes. Either way the frame comes to the front.
    QObject::connect(&instance, &TSingleInstance::FilesReceived, form, [form](const QStringList& received) {
        if (received.isEmpty())
            Application->Run([form] { form->Neu1Click(); });
        else
            form->OpenFiles(received);
        form->ComeToFront();
    });
    frame->show();
    // The files open after the first note, once the frame is up.
    if (!files.isEmpty())
        QTimer::singleShot(0, form, [form, files] { form->OpenFiles(files); });
    // The frame and instance are declared after app, so both are destroyed before the application
    // object when this returns.
    return app.exec();
}
