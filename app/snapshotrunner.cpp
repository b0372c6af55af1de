#include "app/snapshotrunner.h"

#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "car/axisconfigdialog.h"
#include "car/buttonconfigdialog.h"
#include "car/disclaimerdialog.h"
#include "car/escconfigdialog.h"
#include "car/ledconfigdialog.h"
#include "car/onboardingwizard.h"
#include "car/pedalverificationdialog.h"
#include "car/radiocalibrationdialog.h"
#include "car/wheelffbdialog.h"
#include "core/rigvanecontroller.h"
#include "profiles/axissettings.h"
#include "profiles/profilemanagerdialog.h"

#include "cadrelui/sidebar.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace rigvane {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("rigvane::SnapshotRunner", text);
}

int showTimeMs(int position)
{
    return SnapshotRunner::FirstShowMs + SnapshotRunner::StepMs * position;
}

QString twoDigits(int position)
{
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

void save(QWidget *widget, const QString &fileName)
{
    // The format follows the ".png" suffix; a folder that could not be made simply fails here.
    widget->grab().save(fileName);
}

} // namespace

void SnapshotRunner::start(MainWindow *window, const QString &folder)
{
    // An empty value still means snapshot mode; its images go to the working folder rather
    // than to the root of the file system.
    const QString out = folder.isEmpty() ? QStringLiteral(".") : folder;
    QDir().mkpath(out);

    if (const std::optional<QSize> size = parseSize(qEnvironmentVariable("VEQCADREL_SNAPSHOT_SIZE"))) {
        window->showNormal();
        window->resize(*size);
    }

    const QList<int> pages = pageSchedule();
    for (int position = 0; position < pages.size(); ++position) {
        const int page = pages.at(position);
        const QString key = pageEntry(page).key;
        QTimer::singleShot(showTimeMs(position), window, [window, page, key, out, position] {
            window->goToPage(page);
            QTimer::singleShot(GrabDelayMs, window, [window, key, out, position] {
                grabPageSnapshot(window, key, out, position);
            });
        });
    }

    QTimer::singleShot(showTimeMs(CollapsedSidebarPosition), window, [window, out] {
        window->goToPage(Page::RcCar);
        if (auto *sidebar = window->findChild<cadrel::Sidebar *>())
            sidebar->setCollapsed(true, false);
        QTimer::singleShot(GrabDelayMs, window, [window, out] {
            grabCollapsedSidebarSnapshot(window, out, CollapsedSidebarPosition);
        });
    });

    const bool withDialogs = qEnvironmentVariableIsSet("VEQCADREL_SNAPSHOT_DIALOGS");
    if (withDialogs) {
        const QList<DialogShot> shots = dialogShots(window);
        for (int k = 0; k < shots.size(); ++k) {
            const DialogShot &shot = shots.at(k);
            // A dialog that is not part of the program yet keeps its slot, so every other image
            // keeps its name and its time.
            if (!shot.factory)
                continue;
            const int position = FirstDialogPosition + k;
            QTimer::singleShot(showTimeMs(position), window, [window, shot, out, position] {
                QWidget *dialog = shot.factory();
                if (!dialog)
                    return;
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
                // The dialog may be gone by the time of the grab (closed by itself or by the
                // user); then there is nothing to photograph.
                const QPointer<QWidget> guard(dialog);
                QTimer::singleShot(GrabDelayMs, window, [guard, name = shot.name, out, position] {
                    if (guard)
                        grabDialogSnapshot(guard, name, out, position);
                });
            });
        }
    }

    QTimer::singleShot(quitTimeMs(withDialogs), QCoreApplication::instance(),
                       &QCoreApplication::quit);
}

std::optional<QSize> SnapshotRunner::parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool widthOk = false;
    bool heightOk = false;
    const int width = parts.at(0).toInt(&widthOk);
    const int height = parts.at(1).toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

QList<int> SnapshotRunner::pageSchedule()
{
    return {Page::Dashboard,     Page::VehicleChooser, Page::RcCar,       Page::RcHelicopter,
            Page::MotionChooser, Page::MotionPanel,    Page::RaceControl, Page::Info};
}

QList<SnapshotRunner::DialogShot> SnapshotRunner::dialogShots(MainWindow *window)
{
    RigvaneController *controller = window->controller();
    // An empty factory marks a dialog the program does not have yet; it gets its factory here
    // when it is built. A dialog that keeps a pointer to the example record it shows gets a
    // record that lives as long as the dialog (one it owns), never a local of its factory.
    const auto none = DialogFactory();
    return {
        {QStringLiteral("axis"),
         [window, controller] {
             auto *dialog = new AxisConfigDialog(controller, window);
             dialog->setConfig(controller->axisSettings());
             return dialog;
         }},
        {QStringLiteral("drive"),
         [window, controller] {
             auto *dialog = new EscConfigDialog(controller, window);
             dialog->setConfig(controller->axisSettings());
             return dialog;
         }},
        {QStringLiteral("buttons"),
         [window, controller] {
             auto *dialog = new ButtonConfigDialog(controller, window);
             dialog->setMappings(controller->buttonMappings());
             return dialog;
         }},
        {QStringLiteral("led"),
         [window, controller] {
             auto *dialog = new LedConfigDialog(controller, window);
             dialog->setConfig(controller->ledSettings());
             return dialog;
         }},
        {QStringLiteral("transmission"), none},
        {QStringLiteral("ffb"),
         [window, controller] { return new WheelFfbDialog(controller, window); }},
        {QStringLiteral("motion-output"), none},
        {QStringLiteral("radio-cal"),
         [window, controller] { return new RadioCalibrationDialog(controller, window); }},
        {QStringLiteral("pedal-verify"),
         [window, controller] { return new PedalVerificationDialog(controller, window); }},
        {QStringLiteral("onboarding"),
         [window, controller] { return new OnboardingWizard(controller, window); }},
        {QStringLiteral("fw-receiver"), none},
        {QStringLiteral("fw-receiver-v4"), none},
        {QStringLiteral("fw-soc-v2"), none},
        {QStringLiteral("web-status"), none},
        {QStringLiteral("profiles"),
         [window, controller] {
             return new ProfileManagerDialog(controller->profileManager(), window);
         }},
        {QStringLiteral("disclaimer"), [window] { return new DisclaimerDialog(window); }},
        {QStringLiteral("heli-config"), none},
        {QStringLiteral("heli-fly"), none},
        {QStringLiteral("heli-curves"), none},
        {QStringLiteral("heli-arming"), none},
        {QStringLiteral("dash-settings"), none},
        {QStringLiteral("motion-web"), none},
        {QStringLiteral("msgbox"),
         [window] {
             return new QMessageBox(QMessageBox::Information, tr("About Input Monitor"),
                                    tr("View real-time input values from your connected devices."),
                                    QMessageBox::Ok, window);
         }},
    };
}

int SnapshotRunner::quitTimeMs(bool withDialogs)
{
    const int positions = withDialogs ? FirstDialogPosition + DialogCount : FirstDialogPosition;
    return showTimeMs(positions) + QuitDelayMs;
}

// The folder is substituted in the same pass as the other parts, so a folder name holding
// "%2" stays what it is.
QString SnapshotRunner::pageFileName(const QString &folder, int position, const QString &pageKey)
{
    return QStringLiteral("%1/%2-%3.png").arg(folder, twoDigits(position), pageKey);
}

QString SnapshotRunner::collapsedSidebarFileName(const QString &folder, int position)
{
    return QStringLiteral("%1/%2-sidebar-collapsed.png").arg(folder, twoDigits(position));
}

QString SnapshotRunner::dialogFileName(const QString &folder, int position,
                                       const QString &dialogName)
{
    return QStringLiteral("%1/%2-dlg-%3.png").arg(folder, twoDigits(position), dialogName);
}

void SnapshotRunner::grabPageSnapshot(QWidget *window, const QString &pageKey,
                                      const QString &folder, int position)
{
    save(window, pageFileName(folder, position, pageKey));
}

void SnapshotRunner::grabCollapsedSidebarSnapshot(MainWindow *window, const QString &folder,
                                                  int position)
{
    save(window, collapsedSidebarFileName(folder, position));
    if (auto *sidebar = window->findChild<cadrel::Sidebar *>())
        sidebar->setCollapsed(false, false);
}

void SnapshotRunner::grabDialogSnapshot(QWidget *dialog, const QString &dialogName,
                                        const QString &folder, int position)
{
    save(dialog, dialogFileName(folder, position, dialogName));
    dialog->close();
}

} // namespace rigvane
