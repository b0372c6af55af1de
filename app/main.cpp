#include "app/alreadyrunningmessage.h"
#include "app/applicationsetup.h"
#include "app/applog.h"
#include "app/mainwindow.h"
#include "app/resources.h"
#include "app/selfrestart.h"
#include "app/singleinstancelock.h"
#include "app/snapshotrunner.h"
#include "app/terminationsignals.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char *argv[])
{
    const bool replacement = rigvane::takeReplacementMark();
    rigvane::registerResources();
    QApplication app(argc, argv);
    QTranslator translator;
    rigvane::setUpApplication(app, translator);

    rigvane::TerminationSignals terminationSignals;

    // Declared before the window so it is released after the window has shut down.
    rigvane::SingleInstanceLock lock;
    if (!rigvane::SnapshotRunner::requested()) {
        switch (lock.tryLock(rigvane::lockWaitMs(replacement))) {
        case rigvane::SingleInstanceLock::Acquired:
            break;
        case rigvane::SingleInstanceLock::HeldElsewhere:
            rigvane::showAlreadyRunningMessage();
            return 0;
        case rigvane::SingleInstanceLock::Unavailable:
            // Nothing else runs that we know of: refusing to start would leave the user with
            // no program and a false reason.
            qCWarning(rigvane::lcApp, "Quennel Cadrel: cannot write the lock file %s; starting "
                      "without the single-instance check.", qPrintable(lock.filePath()));
            break;
        }
    }

    MainWindow window;
    window.show();
    if (rigvane::SnapshotRunner::requested())
        rigvane::SnapshotRunner::start(&window, qEnvironmentVariable("VEQCADREL_SNAPSHOT_DIR"));
    return app.exec();
}
