#include "app/alreadyrunningmessage.h"
#include "app/logrouting.h"
#include "app/mainwindow.h"
#include "app/resources.h"
#include "app/selfrestart.h"
#include "app/singleinstancelock.h"
#include "app/snapshotrunner.h"
#include "app/terminationsignals.h"
#include "app/translationloader.h"
#include "core/snapshotmode.h"
#include "core/version.h"

#include "cadrelui/screenfit.h"
#include "cadrelui/theme/theme.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    const bool replacement = rigvane::takeReplacementMark();
    rigvane::registerResources();
    QApplication app(argc, argv);
    // These two names select the settings store every QSettings() of the program opens.
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/quennel-logo.png")));
    // Everything from here on, the already-running box included, is styled.
    cadrel::installTheme(app);
    // Every window, the main one first, fits the screen it opens on.
    cadrel::ScreenFit::install(app);
    // The router is created here so it lives on the GUI thread.
    rigvane::installLogRouting();

    QTranslator translator;
    rigvane::installFirstTranslation(app, translator, QLocale::system().uiLanguages());

    rigvane::TerminationSignals terminationSignals;

    // Declared before the window so it is released after the window has shut down.
    rigvane::SingleInstanceLock lock;
    if (!rigvane::snapshotModeRequested()) {
        switch (lock.tryLock(rigvane::lockWaitMs(replacement))) {
        case rigvane::SingleInstanceLock::Acquired:
            break;
        case rigvane::SingleInstanceLock::HeldElsewhere:
            rigvane::showAlreadyRunningMessage();
            return 0;
        case rigvane::SingleInstanceLock::Unavailable:
            // Nothing else runs that we know of: refusing to start would leave the user with
            // no program and a false reason.
            qWarning("Quennel Cadrel: cannot write the lock file %s; starting without the "
                     "single-instance check.", qPrintable(lock.filePath()));
            break;
        }
    }

    MainWindow window;
    window.show();
    if (rigvane::snapshotModeRequested())
        rigvane::SnapshotRunner::start(&window, qEnvironmentVariable("VEQCADREL_SNAPSHOT_DIR"));
    // One line in the log says the program is up (and which build), as opposed to refused above.
    qInfo("Quennel Cadrel v%s started", qPrintable(rigvane::applicationVersion()));
    return app.exec();
}
