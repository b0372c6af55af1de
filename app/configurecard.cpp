/*
 * Shows a collapsible card with three tabs of clickable rows and builds the tab contents late. The
 * constructor sets up the texts, an empty body and the collapse button; ensureBody, reached by
 * opening the card or through an accessor, creates the tabs, pages and rows. Setters write to
 * m_texts or m_transmitterConnected first and touch widgets if they exist, so calls before and
 * after the build end in the same state. A click leaves the card as dialogRequested or
 * actionRequested, and a tab change is shown and then stored.
 */
#include "app/configurecard.h"

#include "cadrelui/store/settingssync.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/stackpage.h"

#include <QGraphicsOpacityEffect>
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
    // One null pointer per action until addRow fills it, which is what the title and subtitle
    // setters test. Rows, texts and the body's layout are set up before the collapse button is
    // made, because its callback runs ensureBody, which needs all three.
    m_rows.resize(ActionCount);
    // Indexed by Action, so the order here must match the enum: m_texts[4] is the LED strip and
    // LedStrip is 4. A new action needs its entry at the same position.
    m_texts = {
        {tr("Axis config"), tr("Map and calibrate the pedals and wheel")},
        {tr("Drive settings"), tr("ESC mode, steering range, presets")},
        {tr("Button mapping"), tr("Wheel buttons to RC channels")},
        {tr("Force feedback"), tr("Compatibility check, test and enable")},
        {tr("LED strip"), tr("Car LED colours and effects")},
        {tr("Dashboard"), tr("Full-screen instrument cluster")},
        {tr("Motion rig output"), tr("Stream car motion to SimHub, FlyPT…")},
        {tr("FFB and motion calibration"), tr("Step by step: flat, front up, flat again")},
        {tr("FFB and motion preview"), tr("See the wheel and rig move from the car's data")},
        {tr("Setup guide"), tr("Power, connect, map and test")},
        {tr("Debug console"), tr("Serial and app log for troubleshooting")},
        {tr("VEQ Transmitter"), tr("MCU firmware")},
        {tr("VEQ Receiver V4"), tr("GPS receiver · USB-UART cable on J14")},
        {tr("VEQ Receiver"), tr("Earlier receivers · USB-C")},
        {tr("Transmitter SoC"), tr("System software")},
        {tr("Transmitter SoC (V2)"), tr("A/B system update")},
    };
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(6);

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 6, 0, 0);
    bodyLayout->setSpacing(10);
    // Opened (or open from the start), the body builds its contents before it is shown.
    m_collapse = cadrel::makeCollapseButton(m_body, false, QStringLiteral("ui/carConfigureOpen"),
                                            this, [this] { ensureBody(); });
    body->addLayout(cadrel::makeCardHeader(
        tr("Configure"), tr("Car setup, extras and firmware updates"), m_collapse));
    body->addWidget(m_body);
}

cadrel::ListRow *ConfigureCard::row(int action)
{
    ensureBody();
    return m_rows.value(action);
}

const QList<cadrel::ListRow *> &ConfigureCard::transmitterRows()
{
    ensureBody();
    return m_transmitterRows;
}

QLabel *ConfigureCard::firmwareNote()
{
    ensureBody();
    return m_firmwareNote;
}

cadrel::Segmented *ConfigureCard::tabs()
{
    ensureBody();
    return m_tabs;
}

QStackedWidget *ConfigureCard::stack()
{
    ensureBody();
    return m_stack;
}

void ConfigureCard::setTransmitterConnected(bool connected)
{
    m_transmitterConnected = connected;
    if (isBodyBuilt())
        applyTransmitterState();
}

void ConfigureCard::setRowTitle(int action, const QString &title)
{
    if (action < 0 || action >= ActionCount)
        return;
    m_texts[action].title = title;
    if (m_rows.at(action))
        m_rows.at(action)->setText(title);
}

void ConfigureCard::setRowSubtitle(int action, const QString &subtitle)
{
    if (action < 0 || action >= ActionCount)
        return;
    m_texts[action].subtitle = subtitle;
    if (m_rows.at(action))
        m_rows.at(action)->setSubtitle(subtitle);
}

void ConfigureCard::ensureBody()
{
    // m_tabs marks the body as built and is the first widget made below, so a second call, even
    // one made during the build, returns here.
    if (isBodyBuilt())
        return;
    auto *bodyLayout = static_cast<QVBoxLayout *>(m_body->layout());
    m_tabs = new cadrel::Segmented({tr("Car setup"), tr("Extras"), tr("Firmware")}, m_body);
    bodyLayout->addWidget(m_tabs, 0, Qt::AlignLeft);
    m_stack = new QStackedWidget(m_body);
    bodyLayout->addWidget(m_stack);

    QWidget *grid = nullptr;
    addTabPage(&grid);
    addRow(grid, AxisConfig, QStringLiteral("axis"));
    addRow(grid, DriveSettings, QStringLiteral("drive"));
    addRow(grid, ButtonMapping, QStringLiteral("buttons"));
    addRow(grid, ForceFeedback, QStringLiteral("ffb"));

    addTabPage(&grid);
    addRow(grid, LedStrip, QStringLiteral("led"));
    addRow(grid, Dashboard);
    addRow(grid, MotionRigOutput, QStringLiteral("motion-output"));
    addRow(grid, MotionCalibration);
    addRow(grid, MotionPreview);
    addRow(grid, SetupGuide);
    addRow(grid, DebugConsole);
    m_rows[DebugConsole]->setObjectName(QStringLiteral("toggleDebugBtn"));

    QWidget *firmwarePage = addTabPage(&grid);
    m_firmwareNote = cadrel::makeLabel(tr("Update VEQ hardware over USB"), "muted", firmwarePage);
    m_firmwareNote->setWordWrap(true);
    static_cast<QVBoxLayout *>(firmwarePage->layout())->insertWidget(0, m_firmwareNote);
    // Walks the firmware actions by value, so they must stay contiguous in the enum, from
    // FirmwareTransmitter (11) to FirmwareTransmitterSocV2 (15).
    for (int action = FirmwareTransmitter; action <= FirmwareTransmitterSocV2; ++action) {
        addRow(grid, action);
        m_rows[action]->setTrailingText(tr("Update"));
    }
    // The two receiver rows are left out, so the transmitter's state does not dim them. This list
    // and m_firmwareNote must be set before applyTransmitterState uses them.
    m_transmitterRows = {m_rows[FirmwareTransmitter], m_rows[FirmwareTransmitterSoc],
                         m_rows[FirmwareTransmitterSocV2]};
    applyTransmitterState();

    // A stored tab outside 0..2 (or no number at all) opens the nearest real tab.
    bool ok = false;
    // A stored 7 gives tab 2 and -3 gives tab 0; a missing value or a text such as "abc" clears ok
    // and gives tab 0.
    int tab = QSettings().value(tabKey).toInt(&ok);
    tab = ok ? qBound(0, tab, 2) : 0;
    m_tabs->setCurrentIndex(tab, false);
    showConfigureTab(m_stack, tab);
    // Connected after the stored tab is restored, so that restoring it doesn't write the setting
    // again.
    connect(m_tabs, &cadrel::Segmented::currentIndexChanged, this,
            &ConfigureCard::onConfigureTabChanged);
}

// Changes looks and hints only: the rows stay enabled and still report clicks. It needs the rows
// and the note to exist, which both callers ensure.
void ConfigureCard::applyTransmitterState()
{
    for (cadrel::ListRow *row : std::as_const(m_transmitterRows)) {
        if (m_transmitterConnected) {
            // Setting a null effect deletes the installed one, so the next disconnect makes a new
            // one; while disconnected, repeated calls reuse it.
            if (row->graphicsEffect())
                row->setGraphicsEffect(nullptr);
            row->setToolTip(QString());
        } else {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(row);
                row->setGraphicsEffect(effect);
            }
            effect->setOpacity(0.45);
            row->setToolTip(tr("Connect the VEQ Transmitter to update"));
        }
    }
    m_firmwareNote->setText(m_transmitterConnected ? tr("Update VEQ hardware over USB")
                                                   : tr("Connect the VEQ Transmitter to update it"));
}

// Adds a page to m_stack and returns it; grid is an output that receives the page's row container,
// so the addRow calls that follow land on the newest page.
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

void ConfigureCard::addRow(QWidget *grid, int action, const QString &dialog)
{
    auto *row = new cadrel::ListRow(m_texts.at(action).title, grid);
    row->setSubtitle(m_texts.at(action).subtitle);
    grid->layout()->addWidget(row);
    // action and dialog are captured by value because the click comes after addRow has returned.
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
    // A stacked widget's size hint is the largest of its pages, and a page with an Ignored
    // vertical policy adds no height to it. With index 1, page 1 counts and pages 0 and 2 drop
    // out.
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
