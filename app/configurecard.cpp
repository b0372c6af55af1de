#include "app/configurecard.h"

#include "cadrelui/store/settingssync.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/stackpage.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const QString tabKey = QStringLiteral("ui/carConfigureTab");

} // namespace

ConfigureCard::ConfigureCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    m_rows.resize(ActionCount);
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(6);

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 6, 0, 0);
    bodyLayout->setSpacing(10);
    m_collapse = cadrel::makeCollapseButton(m_body, false, QStringLiteral("ui/carConfigureOpen"),
                                            this);
    body->addLayout(cadrel::makeCardHeader(
        tr("Configure"), tr("Car setup, extras and firmware updates"), m_collapse));

    m_tabs = new cadrel::Segmented({tr("Car setup"), tr("Extras"), tr("Firmware")}, m_body);
    bodyLayout->addWidget(m_tabs, 0, Qt::AlignLeft);
    m_stack = new QStackedWidget(m_body);
    bodyLayout->addWidget(m_stack);

    QWidget *grid = nullptr;
    addTabPage(&grid);
    addRow(grid, AxisConfig, tr("Axis config"), tr("Map and calibrate the pedals and wheel"),
           QStringLiteral("axis"));
    addRow(grid, DriveSettings, tr("Drive settings"), tr("ESC mode, steering range, presets"),
           QStringLiteral("drive"));
    addRow(grid, ButtonMapping, tr("Button mapping"), tr("Wheel buttons to RC channels"),
           QStringLiteral("buttons"));
    addRow(grid, ForceFeedback, tr("Force feedback"), tr("Compatibility check, test and enable"),
           QStringLiteral("ffb"));

    addTabPage(&grid);
    addRow(grid, LedStrip, tr("LED strip"), tr("Car LED colours and effects"),
           QStringLiteral("led"));
    addRow(grid, Dashboard, tr("Dashboard"), tr("Full-screen instrument cluster"));
    addRow(grid, MotionRigOutput, tr("Motion rig output"), tr("Stream car motion to SimHub, FlyPT…"),
           QStringLiteral("motion-output"));
    addRow(grid, MotionCalibration, tr("FFB and motion calibration"),
           tr("Step by step: flat, front up, flat again"));
    addRow(grid, MotionPreview, tr("FFB and motion preview"),
           tr("See the wheel and rig move from the car's data"));
    addRow(grid, SetupGuide, tr("Setup guide"), tr("Power, connect, map and test"));
    addRow(grid, DebugConsole, tr("Debug console"), tr("Serial and app log for troubleshooting"));
    m_rows[DebugConsole]->setObjectName(QStringLiteral("toggleDebugBtn"));

    QWidget *firmwarePage = addTabPage(&grid);
    m_firmwareNote = cadrel::makeLabel(tr("Update VEQ hardware over USB"), "muted", firmwarePage);
    m_firmwareNote->setWordWrap(true);
    static_cast<QVBoxLayout *>(firmwarePage->layout())->insertWidget(0, m_firmwareNote);
    addRow(grid, FirmwareTransmitter, tr("VEQ Transmitter"), tr("MCU firmware"));
    addRow(grid, FirmwareReceiverV4, tr("VEQ Receiver V4"), tr("GPS receiver · USB-UART cable on J14"));
    addRow(grid, FirmwareReceiver, tr("VEQ Receiver"), tr("Earlier receivers · USB-C"));
    addRow(grid, FirmwareTransmitterSoc, tr("Transmitter SoC"), tr("System software"));
    addRow(grid, FirmwareTransmitterSocV2, tr("Transmitter SoC (V2)"), tr("A/B system update"));
    for (int action = FirmwareTransmitter; action <= FirmwareTransmitterSocV2; ++action)
        m_rows[action]->setTrailingText(tr("Update"));
    m_transmitterRows = {m_rows[FirmwareTransmitter], m_rows[FirmwareTransmitterSoc],
                         m_rows[FirmwareTransmitterSocV2]};

    body->addWidget(m_body);

    // A stored tab outside 0..2 (or no number at all) opens the nearest real tab.
    bool ok = false;
    int tab = QSettings().value(tabKey).toInt(&ok);
    tab = ok ? qBound(0, tab, 2) : 0;
    m_tabs->setCurrentIndex(tab, false);
    showConfigureTab(m_stack, tab);
    connect(m_tabs, &cadrel::Segmented::currentIndexChanged, this,
            &ConfigureCard::onConfigureTabChanged);
}

QWidget *ConfigureCard::addTabPage(QWidget **grid)
{
    // Only the shown tab takes height, at the width the card has.
    auto *page = new cadrel::StackPage(m_stack);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *grid = new QWidget(page);
    auto *gridLayout = new cadrel::ResponsiveGrid(260, 4, *grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(*grid);
    layout->addStretch();
    m_stack->addWidget(page);
    return page;
}

void ConfigureCard::addRow(QWidget *grid, int action, const QString &title,
                           const QString &subtitle, const QString &dialog)
{
    auto *row = new cadrel::ListRow(title, grid);
    row->setSubtitle(subtitle);
    grid->layout()->addWidget(row);
    connect(row, &cadrel::ListRow::clicked, this, [this, action, dialog] {
        if (dialog.isEmpty())
            emit actionRequested(action);
        else
            emit dialogRequested(dialog);
    });
    m_rows[action] = row;
}

void ConfigureCard::showConfigureTab(QStackedWidget *stack, int index)
{
    if (!stack)
        return;
    for (int i = 0; i < stack->count(); ++i) {
        stack->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                        i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    stack->setCurrentIndex(index);
    // The card's layout gives the stack its width; resizing the stack to its own hint here
    // would lay the new tab out in narrow columns until something else relaid it.
    stack->updateGeometry();
}

void ConfigureCard::onConfigureTabChanged(int index)
{
    showConfigureTab(m_stack, index);
    rigvane::storeSetting(tabKey, index);
}

} // namespace rigvane
