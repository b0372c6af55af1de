/*
 * Builds a page's entry afresh from one switch on each call, so its texts follow the translator
 * installed at that moment, while an entry kept from earlier does not.
 */
#include "app/pagetable.h"

#include <QCoreApplication>

namespace rigvane {

namespace {
// The context is spelled out because a free function has no class to supply it; a translation is
// found only under this same string.
QString tr(const char *text)
{
    return QCoreApplication::translate("rigvane::PageTable", text);
}
} // namespace

PageEntry pageEntry(int index, int motionDof)
{
    switch (index) {
    case Page::Dashboard:
        return {QStringLiteral("dashboard"), tr("Dashboard"), QString(), 0, {}};
    case Page::RcCar:
        return {QStringLiteral("rc-car"), tr("RC Car"), tr("Rigvane"), 2,
                TransmitterPill | WebPill | ProfilePill};
    case Page::Info:
        return {QStringLiteral("info"), tr("Info"), QString(), -1, {}};
    case Page::VehicleChooser:
        return {QStringLiteral("vehicles"), tr("Rigvane"), QString(), 2, TransmitterPill | WebPill};
    case Page::RcHelicopter:
        return {QStringLiteral("rc-heli"), tr("RC Helicopter"), tr("Rigvane"), 2,
                TransmitterPill | WebPill | ProfilePill};
    case Page::MotionChooser:
        return {QStringLiteral("motion-chooser"), tr("VEQ Motion System"), QString(), 1,
                ControllerPill};
    case Page::MotionPanel:
        // With motionDof 3 the title is "3DOF VEQ Motion System"; 0 or less leaves the number out.
        return {QStringLiteral("motion-panel"),
                motionDof > 0 ? tr("%1DOF VEQ Motion System").arg(motionDof)
                              : tr("VEQ Motion System"),
                tr("Motion System"), 1, ControllerPill};
    case Page::RaceControl:
        return {QStringLiteral("race-control"), tr("Race control"), QString(), 3, {}};
    default:
        return {QString(), QString(), QString(), 0, {}};
    }
}

} // namespace rigvane
