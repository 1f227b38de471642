#include "Startup.h"

#include "ProgramIcon.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

void LoadGermanTranslation(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

int RunProgram(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LoadGermanTranslation(app);
    Application->Title = QStringLiteral("Tolvane Notizen");
    QApplication::setApplicationName(QStringLiteral("tolvane-notizen"));
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    auto frame = std::make_unique<TForm1>();
    frame->show();
    return app.exec();
}
