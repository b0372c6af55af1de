#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace rigvane {

// The embedded translation file tried for one UI language such as "de-DE":
// ":/i18n/sim-to-rc_de_DE" (the translator adds the suffix and its fallbacks).
QString translationFileFor(const QString &uiLanguage);

// Tries the languages in order (QTranslator::load with its default directory, search delimiters
// and suffix) and installs the translator into the application after the first file that loads;
// returns whether one did.
bool installFirstTranslation(QCoreApplication &app, QTranslator &translator,
                             const QStringList &uiLanguages);

} // namespace rigvane
