/*
 * Ties the mapping and calibration pages, the presets panel and the buttons to one working copy of
 * the axis settings. Both pages get a pointer to that member, so setConfig() assigns into it and
 * then refreshes the widgets. A repeating timer pushes live input into both pages, and a loaded
 * preset pulls the controller's settings back into the copy. The controller may be null, in which
 * case steering reads as 0 and no settings are pulled.
 */
#include "car/axisconfigdialog.h"

#include "cadrelui/components/segmented.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/dimoverlay.h"
#include "cadrelui/theme/theme.h"
#include "car/axiscalibrationpage.h"
#include "car/axismappingpage.h"
#include "car/axissettingsgroup.h"
#include "car/contentscrollarea.h"
#include "car/presetspanel.h"
#include "car/steeringanglegroup.h"
#include "core/rigvanecontroller.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

AxisConfigDialog::AxisConfigDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    m_liveTimer = new QTimer(this);
    setWindowTitle(tr("Axis Configuration"));
    setMinimumSize(460, 400);
    // The widgets have to exist before the timer is connected, because onInputUpdated() uses both
    // pages directly.
    buildUi();
    connect(m_liveTimer, &QTimer::timeout, this, &AxisConfigDialog::onInputUpdated);
    m_liveTimer->start(LiveIntervalMs);
    cadrel::applyDialogChrome(this, tr("Map each control to an input, then calibrate its range"));
}

AxisConfigDialog::~AxisConfigDialog() = default;

void AxisConfigDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The chooser's index is passed straight to the tab widget below, so its labels and the tabs
    // must stay in the same order: 0 is Mapping and 1 is Calibration.
    m_pageChooser = new cadrel::Segmented({tr("Mapping"), tr("Calibration")}, this);
    m_pageChooser->setMaximumWidth(340);
    layout->addWidget(m_pageChooser);

    // The page chooser above stands in for the tab bar. Each page asks for its whole height;
    // on a screen too short for the dialog (the calibration page is taller than 720 px with the
    // rest of the dialog) it scrolls instead of crushing its rows.
    m_pages = new QTabWidget(this);
    m_pages->tabBar()->hide();
    m_mappingPage = new AxisMappingPage(m_controller, &m_workingSettings);
    m_pages->addTab(new ContentScrollArea(m_mappingPage), tr("Mapping"));
    m_calibrationPage = new AxisCalibrationPage(m_controller, &m_workingSettings);
    m_pages->addTab(new ContentScrollArea(m_calibrationPage), tr("Calibration"));
    connect(m_pageChooser, &cadrel::Segmented::currentIndexChanged, m_pages,
            &QTabWidget::setCurrentIndex);
    layout->addWidget(m_pages);

    m_presets = new PresetsPanel(
        m_controller, QStringLiteral("controls"), tr("Controls presets"),
        tr("Save the applied wheel and pedal setup (mapping, calibration, curves, steering angle) "
           "under a name and load it in any profile. The car's ESC and steering servo settings "
           "are not included."),
        this);
    connect(m_presets, &PresetsPanel::presetLoaded, this, &AxisConfigDialog::onControlsPresetLoaded);
    layout->addWidget(m_presets);

    auto *buttons = new QHBoxLayout;
    m_reset = new QPushButton(tr("Reset to defaults"), this);
    m_reset->setProperty("ghost", true);
    connect(m_reset, &QPushButton::clicked, this, &AxisConfigDialog::onResetToDefaults);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_apply = new QPushButton(tr("Apply"), this);
    cadrel::setStyleProperty(m_apply, "danger", false);
    cadrel::setStyleProperty(m_apply, "primary", true);
    connect(m_apply, &QPushButton::clicked, this, &AxisConfigDialog::onApply);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
}

SteeringAngleGroup *AxisConfigDialog::steeringAngleGroup() const
{
    return m_calibrationPage->group(AxisSettings::Steering)->steeringAngleGroup();
}

void AxisConfigDialog::setConfig(const AxisSettings &settings)
{
    // The pages were built with the address of this member, so new settings are copied into it and
    // the pointers stay valid. The mapping page is not reloaded here, since it reads its mapping
    // from the devices.
    m_workingSettings = settings;
    steeringAngleGroup()->updateSteeringAngle();
    m_calibrationPage->load();
}

void AxisConfigDialog::onInputUpdated()
{
    m_calibrationPage->updatePreviews();
    steeringAngleGroup()->updateReadout(m_controller ? m_controller->steering() : 0.0f);
    m_mappingPage->updateMeters();
}

void AxisConfigDialog::onResetToDefaults()
{
    // Each axis goes back to the default values of AxisConfig but keeps its name, which a fresh
    // record would lose. The raw axis mapping is not part of this loop and stays as it is.
    for (AxisConfig &axis : m_workingSettings.axes) {
        AxisConfig fresh;
        fresh.name = axis.name;
        axis = fresh;
    }
    // The argument is the member itself, so the copy changes nothing and the call serves to
    // refresh the widgets.
    setConfig(m_workingSettings);
}

void AxisConfigDialog::onApply()
{
    accept();
}

void AxisConfigDialog::onControlsPresetLoaded()
{
    // The controller already holds the preset, so the working copy is replaced and calibration
    // edits not yet applied are dropped.
    if (m_controller)
        setConfig(m_controller->axisSettings());
    // The slot is called directly because the selected device kind has not changed, so the combo
    // box would emit no signal and the page would keep showing the old mapping.
    m_mappingPage->onMappingDeviceChanged(m_mappingPage->mappingDevice());
}

} // namespace rigvane
