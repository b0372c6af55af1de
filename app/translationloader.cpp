/*
 * Maps UI languages to embedded translation files and installs the first that loads.
 */
#include "app/translationloader.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace rigvane {

QString translationFileFor(const QString &uiLanguage)
{
    return QStringLiteral(":/i18n/sim-to-rc_") + QLocale(uiLanguage).name();
}

bool installFirstTranslation(QCoreApplication &app, QTranslator &translator,
                             const QStringList &uiLanguages)
{
    for (const QString &language : uiLanguages) {
        if (translator.load(translationFileFor(language))) {
            // The application stores only the pointer, so the translator must outlive its use
            // there.
            app.installTranslator(&translator);
            return true;
        }
    }
    return false;
}

} // namespace rigvane
