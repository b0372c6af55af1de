#include "app/lazypages.h"

#include "app/configurecard.h"
#include "app/infopage.h"
#include "app/motionchooserpage.h"
#include "app/snapshotrunner.h"
#include "app/statusdisplays.h"
#include "app/vehiclechooserpage.h"
#include "heli/helicoptersetupwidget.h"
#include "motion/motionsystemcontroller.h"
#include "motion/motionsystemwidget.h"
#include "race/screens/racecontrolpage.h"

#include "cadrelui/components/stackstandin.h"
#include "cadrelui/pagestack.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace rigvane {

namespace {
// Pages and their contents are built under their final parents: a built tree moved to a new
// parent is restyled, and every combo box restyled makes its whole popup (list, viewport, scroll
// bars) there and then, long before anyone opens it.
QScrollArea *newScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}
} // namespace

LazyPages::LazyPages(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    for (int index = 0; index < Page::Count; ++index) {
        if (index < m_parts.stack->count())
            m_built.set(size_t(index));
        else
            m_parts.stack->addWidget(new QWidget);
    }
}

bool LazyPages::isBuilt(int index) const
{
    return index >= 0 && index < Page::Count && m_built.test(size_t(index));
}

void LazyPages::ensure(int index)
{
    if (index < 0 || index >= Page::Count || isBuilt(index))
        return;
    m_built.set(size_t(index));
    QWidget *page = nullptr;
    QWidget *stack = m_parts.stack;
    switch (index) {
    case Page::RcCar:
        if (m_parts.buildCarPage)
            page = m_parts.buildCarPage(stack);
        break;
    case Page::Info:
        page = new InfoPage(stack);
        break;
    case Page::VehicleChooser:
        page = buildVehicleChooser(stack);
        break;
    case Page::RcHelicopter:
        page = buildHelicopterPage(stack);
        break;
    case Page::MotionChooser:
        page = buildMotionChooser(stack);
        break;
    case Page::MotionPanel:
        page = buildMotionPanel(stack);
        break;
    case Page::RaceControl:
        page = buildRaceControlPage(stack);
        break;
    default:
        return;
    }
    if (!page) {
        m_built.reset(size_t(index));
        return;
    }
    cadrel::replaceStandIn(m_parts.stack, index, page);
}

QWidget *LazyPages::buildRaceControlPage(QWidget *parent)
{
    m_raceControlPage = new RaceControlPage(m_parts.raceControl, m_parts.raceManager, parent);
    // A run that photographs the program shows the page without reaching for the venue's
    // stations.
    if (SnapshotRunner::requested())
        m_raceControlPage->setOpensLinksWhenShown(false);
    return m_raceControlPage;
}

QWidget *LazyPages::buildMotionPanel(QWidget *parent)
{
    // The motion controller lives as long as the window; the page only borrows it.
    m_motionController = new MotionSystemController(m_parts.window);
    if (m_statusDisplays)
        m_statusDisplays->setMotionController(m_motionController);
    QScrollArea *scroll = newScrollArea(parent);
    m_motionPage = new MotionSystemWidget(m_motionController, scroll->viewport());
    scroll->setWidget(m_motionPage);
    return scroll;
}

QWidget *LazyPages::buildHelicopterPage(QWidget *parent)
{
    QScrollArea *scroll = newScrollArea(parent);
    auto *holder = new QWidget(scroll->viewport());
    m_helicopterPage = new HelicopterSetupWidget(m_parts.controller, holder);
    // The same firmware actions as the car page's firmware rows, so both open in one place.
    connect(m_helicopterPage, &HelicopterSetupWidget::updateReceiverFirmwareRequested, this,
            [this] { emit configureActionRequested(ConfigureCard::FirmwareReceiver); });
    connect(m_helicopterPage, &HelicopterSetupWidget::updateTransmitterFirmwareRequested, this,
            [this] { emit configureActionRequested(ConfigureCard::FirmwareTransmitter); });
    connect(m_helicopterPage, &HelicopterSetupWidget::updateTransmitterSocFirmwareRequested, this,
            [this] { emit configureActionRequested(ConfigureCard::FirmwareTransmitterSoc); });

    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_helicopterPage);
    scroll->setWidget(holder);
    return scroll;
}

QWidget *LazyPages::buildVehicleChooser(QWidget *parent)
{
    auto *page = new VehicleChooserPage(parent);
    connect(page, &VehicleChooserPage::vehicleChosen, this, &LazyPages::vehicleChosen);
    return page;
}

QWidget *LazyPages::buildMotionChooser(QWidget *parent)
{
    auto *page = new MotionChooserPage(parent);
    connect(page, &MotionChooserPage::platformChosen, this, &LazyPages::motionPlatformChosen);
    return page;
}

} // namespace rigvane
