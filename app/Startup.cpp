#include "Startup.h"

#include "ProgramIcon.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <memory>

void LoadGermanTranslation(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    // Dates, sizes and file type names in Qt's dialogs follow the default locale, not the translator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

int RunProgram(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LoadGermanTranslation(app);
    Application->Title = QStringLiteral("Tolvane Notizen");
    QApplication::setApplicationName(QStringLiteral("tolvane-notizen"));
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Notizeditor für RTF- und Textdateien"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("Datei"), QStringLiteral("Notizdatei, die geöffnet wird"),
                                 QStringLiteral("[Datei …]"));
    parser.process(app);
    const QStringList files = CommandLineFiles(parser.positionalArguments(), QDir::currentPath());

    // One frame per user and display: a running one takes the files and this start ends.
    TSingleInstance instance(TSingleInstance::ServerPath(TSingleInstance::ServerName()));
    if (instance.HandOver(files))
        return 0;
    instance.Listen();

    auto frame = std::make_unique<TForm1>();
    TForm1* form = frame.get();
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
    return app.exec();
}
