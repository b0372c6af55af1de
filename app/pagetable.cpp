#include "app/pagetable.h"

#include <QCoreApplication>

namespace rigvane {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("rigvane::PageTable", text);
}
} // namespace

PageEntry pageEntry(int index, int motionDof)
{
    switch (index) {
    case DashboardPage:
        return {QStringLiteral("dashboard"), tr("Dashboard"), QString(), 0, {}};
    case RcCarPage:
        return {QStringLiteral("rc-car"), tr("RC Car"), tr("Rigvane"), 2,
                TransmitterPill | WebPill | ProfilePill};
    case InfoPage:
        return {QStringLiteral("info"), tr("Info"), QString(), -1, {}};
    case VehicleChooserPage:
        return {QStringLiteral("vehicles"), tr("Rigvane"), QString(), 2, TransmitterPill | WebPill};
    case RcHelicopterPage:
        return {QStringLiteral("rc-heli"), tr("RC Helicopter"), tr("Rigvane"), 2,
                TransmitterPill | WebPill | ProfilePill};
    case MotionChooserPage:
        return {QStringLiteral("motion-chooser"), tr("VEQ Motion System"), QString(), 1,
                ControllerPill};
    case MotionPanelPage:
        return {QStringLiteral("motion-panel"),
                motionDof > 0 ? tr("%1DOF VEQ Motion System").arg(motionDof)
                              : tr("VEQ Motion System"),
                tr("Motion System"), 1, ControllerPill};
    case RaceControlPage:
        return {QStringLiteral("race-control"), tr("Race control"), QString(), 3, {}};
    default:
        return {QString(), QString(), QString(), 0, {}};
    }
}

} // namespace rigvane
