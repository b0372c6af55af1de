/*
 * Builds the tabbed drive settings window and keeps one settings record in step with its three
 * pages. Loading stores the record and hands it to each page; reading starts from the stored copy
 * and lets the pages write over their own fields. Radio calibration and the reset use the same
 * round trip: read, change, load again. Closing passes through done(), which ends button detection
 * and puts the steering end points back unless the result is Accepted; the destructor does so when
 * done() never ran.
 */
#include "car/escconfigdialog.h"

#include "cadrelui/dialogchrome.h"
#include "car/esccarpage.h"
#include "car/escmodestate.h"
#include "car/escsteeringpage.h"
#include "car/escthrottlepage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace rigvane {

EscConfigDialog::EscConfigDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Drive Settings"));
    // CustomizeWindowHint switches off the default title bar hints, so the title and the close
    // button have to be asked for by name.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                    | Qt::WindowCloseButtonHint)
                   & ~Qt::WindowSystemMenuHint);
    setMinimumSize(780, 600);
    resize(820, 650);

    // The pages have to exist before setConfig(), config() or done() runs, because those use the
    // page pointers without a null check.
    buildUi(controller);
    cadrel::applyDialogChrome(this, QString());
}

// The pages are child widgets, deleted by the QWidget base destructor after this body, so
// m_steering can still be used here.
EscConfigDialog::~EscConfigDialog()
{
    // Torn down while still open (its window closing under it): the live end points must not
    // outlive a dialog that was never accepted.
    if (!m_finished)
        m_steering->restore();
}

void EscConfigDialog::buildUi(RigvaneController *controller)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    contentLayout->setSpacing(12);
    auto *tabs = new QTabWidget(content);
    tabs->setObjectName(QStringLiteral("driveTabs"));
    // Created without a parent; addTab() below gives each page to the tab widget, which then owns
    // it.
    m_throttle = new EscThrottlePage(controller);
    m_steering = new EscSteeringPage(controller);
    m_car = new EscCarPage(controller);
    tabs->addTab(m_throttle, tr("Throttle / Brake"));
    tabs->addTab(m_steering, tr("Steering"));
    tabs->addTab(m_car, tr("Car"));
    connect(m_throttle, &EscThrottlePage::radioCalibrationRequested, this,
            &EscConfigDialog::radioCalibrationRequested);
    contentLayout->addWidget(tabs);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("dlgFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 10, 16, 10);
    auto *reset = new QPushButton(tr("Reset to defaults"), footer);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setProperty("ghost", true);
    connect(reset, &QPushButton::clicked, this, &EscConfigDialog::onResetToDefaults);
    footerLayout->addWidget(reset);
    footerLayout->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footerLayout->addWidget(cancel);
    auto *apply = new QPushButton(tr("Apply"), footer);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setProperty("primary", true);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    footerLayout->addWidget(apply);
    outer->addWidget(footer);
}

void EscConfigDialog::setConfig(const AxisSettings &settings)
{
    m_config = settings;
    m_throttle->load(settings);
    m_steering->load(settings);
    m_car->load(settings);
}

AxisSettings EscConfigDialog::config() const
{
    // Starting from the stored record carries through the fields that no page writes.
    AxisSettings settings = m_config;
    m_throttle->writeTo(settings);
    m_steering->writeTo(settings);
    m_car->writeTo(settings);
    return settings;
}

void EscConfigDialog::applyRadioCalibration(int throttleMax, int throttleNeutral, int throttleReverse,
                                            int steeringLeft, int steeringCenter, int steeringRight)
{
    // Reads the pages rather than m_config, so edits not yet applied on any tab survive the reload
    // at the end.
    AxisSettings settings = config();
    settings.escMode = EscModeState::CustomMode;
    settings.escFullForward = throttleMax;
    settings.escNeutral = throttleNeutral;
    settings.escFullReverse = throttleReverse;
    settings.steeringLeft = steeringLeft;
    settings.steeringCenter = steeringCenter;
    settings.steeringRight = steeringRight;
    setConfig(settings);
}

void EscConfigDialog::done(int result)
{
    // Set on acceptance too; otherwise the destructor would put the old end points back after an
    // accepted dialog is deleted.
    m_finished = true;
    m_car->cancelDetection();
    if (result != QDialog::Accepted)
        m_steering->restore();
    QDialog::done(result);
}

void EscConfigDialog::onResetToDefaults()
{
    const AxisSettings defaults;
    // Only the fields assigned below are reset; the others keep their current values.
    AxisSettings settings = config();
    settings.escMode = defaults.escMode;
    settings.escPresetId.clear();
    settings.escNeutral = defaults.escNeutral;
    settings.escFullForward = defaults.escFullForward;
    settings.escFullReverse = defaults.escFullReverse;
    settings.steeringLeft = defaults.steeringLeft;
    settings.steeringCenter = defaults.steeringCenter;
    settings.steeringRight = defaults.steeringRight;
    settings.smoothDeceleration = defaults.smoothDeceleration;
    settings.decelRate = defaults.decelRate;
    settings.pitLimiterEnabled = defaults.pitLimiterEnabled;
    settings.pitLimiterValue = defaults.pitLimiterValue;
    settings.reverseEnabled = defaults.reverseEnabled;
    settings.reverseButtonIndex = defaults.reverseButtonIndex;
    settings.reverseMaxPercent = defaults.reverseMaxPercent;
    settings.softStartEnabled = defaults.softStartEnabled;
    settings.softStartDurationSec = defaults.softStartDurationSec;
    settings.softStartFloorPercent = defaults.softStartFloorPercent;
    settings.stuckThrottleDetectionEnabled = defaults.stuckThrottleDetectionEnabled;
    settings.throttleSpikeRejectionEnabled = defaults.throttleSpikeRejectionEnabled;
    // Loading the record again refreshes the controls and sends the default end points live, yet
    // Cancel can still undo them.
    setConfig(settings);
}

} // namespace rigvane
