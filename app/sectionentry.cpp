/*
 * Routes a product key to its section and prepares what that section needs before the navigator
 * shows its page. Motion keys reach the motion panel without terms or a profile. Selecting the car
 * or the helicopter involves the terms and, where there is a profile manager, a profile for that
 * vehicle. A failed step returns before goToPage(), so the current page stays.
 */
#include "app/sectionentry.h"

#include "app/lazypages.h"
#include "app/pagenavigator.h"
#include "app/pagetable.h"
#include "car/disclaimerdialog.h"
#include "core/rigvanecontroller.h"
#include "heli/helicoptersetupwidget.h"
#include "motion/motionsystemwidget.h"
#include "profiles/profilemanager.h"

#include "cadrelui/components/toast.h"

#include <QTimer>

namespace rigvane {

SectionEntry::SectionEntry(RigvaneController *controller, PageNavigator *navigator,
                           LazyPages *pages, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_navigator(navigator)
    , m_pages(pages)
    , m_window(window)
{
}

void SectionEntry::enterCarSection()
{
    // Read first: after a successful ensureAccepted(), a first acceptance could no longer be told
    // from an earlier one.
    const bool acceptedBefore = DisclaimerDialog::isAccepted();
    if (!DisclaimerDialog::ensureAccepted(m_window))
        return;
    if (!acceptedBefore)
        QTimer::singleShot(0, this, &SectionEntry::onboardingDue);
    m_navigator->goToPage(Page::RcCar);
}

void SectionEntry::selectProduct(const QString &key)
{
    // This takes every key with the prefix, so an unknown one such as "motion_4dof" ends without
    // effect instead of reaching the airplane message below.
    if (key.startsWith(QLatin1String("motion_"))) {
        selectMotionPlatform(key);
        return;
    }
    ProfileManager *profiles = m_controller ? m_controller->profileManager() : nullptr;
    // A profile that could not be saved is not switched to: the window stays where it is, and
    // the profile manager's error has already told the user why.
    if (key == QLatin1String("rc_car")) {
        // The profile switches before the gate: declining leaves a car profile active.
        if (profiles && profiles->ensureProfileForVehicle(QStringLiteral("rc_car"), tr("Default")).isEmpty())
            return;
        enterCarSection();
        return;
    }
    if (key == QLatin1String("rc_helicopter")) {
        // Here the terms come before the profile, so declining them leaves the active profile as
        // it was.
        if (!DisclaimerDialog::ensureAccepted(m_window))
            return;
        if (profiles
            && profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), tr("RC Helicopter")).isEmpty())
            return;
        // ensure() has to precede helicopterPage(), whose result is used at once.
        m_pages->ensure(Page::RcHelicopter);
        m_pages->helicopterPage()->refresh();
        m_navigator->goToPage(Page::RcHelicopter);
        return;
    }
    cadrel::showToast(m_window, tr("RC Airplane support is coming soon"));
}

void SectionEntry::selectMotionPlatform(const QString &key)
{
    if (key != QLatin1String("motion_2dof") && key != QLatin1String("motion_3dof")
        && key != QLatin1String("motion_5dof"))
        return;
    m_pages->ensure(Page::MotionPanel);
    // The check above lets three keys through, so the final 5 can only mean "motion_5dof".
    m_pages->motionPage()->setPlatformDof(key == QLatin1String("motion_2dof")   ? 2
                                          : key == QLatin1String("motion_3dof") ? 3
                                                                                : 5);
    m_navigator->goToPage(Page::MotionPanel);
}

} // namespace rigvane
