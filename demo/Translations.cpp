#include "demo/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

std::unique_ptr<QTranslator> InstallToolkitTranslations()
{
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the widgets' and dialogs' texts; the meta catalogue "qt" would also pull
    // in modules the window does not use.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}
