#include "GermanTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void loadGermanTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Dates, sizes and file type names in Qt's dialogs follow the default locale, not the translator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}
