// Qt's own texts in the user's language: the descriptions of transport and decoding failures
// that the notice line shows as the platform gives them, and the platform's other texts. Only
// these follow the desktop's locale; the program's own texts are Chinese whatever it is.
#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

namespace Language {

// Installs Qt's translation for `locale` (from the folder where Qt keeps its translations) in
// the application and returns it; it leaves the application with the returned object. Null
// when Qt has none for that language, English for one: Qt's texts then stay as Qt wrote them.
std::unique_ptr<QTranslator> follow(const QLocale &locale = QLocale());

} // namespace Language
