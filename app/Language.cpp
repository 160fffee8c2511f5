// Loading Qt's translations for the user's locale.
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace Language {

std::unique_ptr<QTranslator> follow(const QLocale &locale)
{
    auto translator = std::make_unique<QTranslator>();
    // The locale's languages in the user's order of preference (LANGUAGE included), each tried
    // with and without its country, so zh_CN finds qtbase_zh_CN and de_AT finds qtbase_de.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace Language
