#include "app/applicationsetup.h"

#include "app/logrouting.h"
#include "app/translationloader.h"

#include "cadrelui/fileiconengine.h"
#include "cadrelui/screenfit.h"
#include "cadrelui/theme/theme.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

namespace rigvane {

void setUpApplication(QApplication &app, QTranslator &translator)
{
    // These two names select the settings store every QSettings() of the program opens.
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel"));
    QApplication::setWindowIcon(cadrel::FileIconEngine::icon(QStringLiteral(":/images/quennel-logo.png")));
    // Everything from here on, the already-running box included, is styled.
    cadrel::installTheme(app);
    // Every window, the main one first, fits the screen it opens on.
    cadrel::ScreenFit::install(app);
    // The router is created here so it lives on the GUI thread.
    installLogRouting();
    installFirstTranslation(app, translator, QLocale::system().uiLanguages());
}

} // namespace rigvane
