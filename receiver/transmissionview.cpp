/*
 * Assembles the tabbed telemetry window and routes controller and parameter-manager signals to the
 * cards and tabs that handle them. The constructor builds the widgets first, then connects the
 * signals, then loads the current state, because the slots use the child widgets without checking
 * them. A repeating timer drives flushUi, which lets the frame log and sensor list write what has
 * gathered since the last tick. Link statistics take a path of their own: they are combined with
 * the link flag and the RF tab's power text and passed to the link card. Closing goes through
 * done, which also ends configuration mode.
 */
#include "receiver/transmissionview.h"

#include "cadrelui/dialogchrome.h"
#include "core/elrsparametermanager.h"
#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "receiver/framelogcard.h"
#include "receiver/linkstatuscard.h"
#include "receiver/receiversettingspanel.h"
#include "receiver/sensorlistcard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// A tab's page that takes room down the window only while it is the tab shown. A tab widget
// is as tall as its tallest page, so the receiver's open Dev tools would otherwise stretch the
// Telemetry tab's cards and push its log below the window.
class TabPage : public QWidget
{
public:
    // With a page, wraps it in a layout without margins. Without one no layout is installed, so
    // the caller may add its own, as buildTelemetryTab does; a widget can hold only one layout.
    explicit TabPage(QWidget *page = nullptr)
    {
        if (page) {
            auto *layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            layout->addWidget(page);
        }
    }

    // Keeps the width and drops the height of a hidden page: a hint of 700 by 1500 becomes 700 by
    // 0. isHidden is used rather than a visibility test because the current page is not yet
    // visible before the window is shown, though it is not hidden, and its height must count then.
    QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        return isHidden() ? QSize(hint.width(), 0) : hint;
    }
    QSize minimumSizeHint() const override
    {
        const QSize hint = QWidget::minimumSizeHint();
        return isHidden() ? QSize(hint.width(), 0) : hint;
    }
    // Needed besides the two hints, since a layout asks this one for pages with wrapped text.
    int heightForWidth(int width) const override { return isHidden() ? 0 : QWidget::heightForWidth(width); }
};

} // namespace

// Without a controller the window still opens, with an empty Receiver tab and no signal
// connections to a device. The manager pointer is fetched once here and then guarded separately.
TransmissionView::TransmissionView(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_manager(controller ? controller->elrsParameterManager() : nullptr)
{
    setWindowTitle(tr("Telemetry"));
    // The dialog chrome is its title bar and close button; no window-manager title beside it.
    setMinimumSize(720, 620);
    resize(780, 720);

    // Must come before the connections and refreshes below, which rely on the link card, frame log
    // and RF tab existing.
    buildUi();

    if (m_controller) {
        connect(m_controller->telemetryState(), &TelemetryState::linkStatisticsUpdated, this,
                &TransmissionView::onLinkStatisticsUpdated);
        connect(m_controller, &RigvaneController::runningChanged, this, &TransmissionView::onRunningChanged);
        connect(m_controller->transmitterLink(), &TransmitterLink::configModeChanged, this,
                &TransmissionView::onConfigModeChanged);
        connect(m_controller->telemetryState(), &TelemetryState::crsfFrameReceived, this,
                &TransmissionView::onCrsfFrameReceived);
        connect(m_controller->transmitterLink(), &TransmitterLink::lineReceived, this,
                &TransmissionView::onTransmitterTextLine);
        // Only the size of each block is passed on here; the decoded frames and text lines arrive
        // through the two connections above.
        connect(m_controller->transmitterLink(), &TransmitterLink::dataReceived, this,
                [this](const QByteArray &data) { m_frameLog->addReceivedBytes(data.size()); });
    }
    // Shows the statistics already stored, as the signal connected above reports only later ones.
    refreshLinkFromController();

    if (m_manager) {
        connect(m_manager, &ElrsParameterManager::discoveryStarted, this, &TransmissionView::onDiscoveryStarted);
        connect(m_manager, &ElrsParameterManager::discoveryProgress, this,
                &TransmissionView::onDiscoveryProgress);
        connect(m_manager, &ElrsParameterManager::discoveryComplete, this,
                &TransmissionView::onDiscoveryComplete);
        connect(m_manager, &ElrsParameterManager::discoveryAborted, this, &TransmissionView::onDiscoveryAborted);
        connect(m_manager, &ElrsParameterManager::parameterUpdated, this, &TransmissionView::onParameterUpdated);
        connect(m_manager, &ElrsParameterManager::error, this, &TransmissionView::onManagerError);
    }

    // Ticks from construction on, whether or not the window is visible. The object name allows the
    // timer to be found as a child object.
    m_flushTimer = new QTimer(this);
    m_flushTimer->setObjectName(QStringLiteral("flushTimer"));
    m_flushTimer->setInterval(FlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &TransmissionView::flushUi);
    m_flushTimer->start();

    // The engage timer is the RF tab's own, built with it.
    if (m_manager && m_manager->state() == ElrsParameterManager::Ready)
        m_rfTab->rebuildParameterTree();
    // Like the rebuild above, these calls catch up with state that was reached before the signals
    // were connected.
    m_rfTab->refreshConfigureButton();
    m_rfTab->refreshRfState();
    m_rfTab->updateUnsavedCount();

    cadrel::applyDialogChrome(this, QString());
}

// Puts the tabs and the Close row into one scroll area. The order in which tabs are added matters:
// showRfSettingsTab and showReceiverTab select them by index.
void TransmissionView::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    // Lets the content grow with the window; scroll bars appear only when it needs more room than
    // the viewport has.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    m_tabs = new QTabWidget(content);
    m_tabs->addTab(buildTelemetryTab(), tr("Telemetry"));
    m_rfTab = new RfSettingsTab(m_controller, m_tabs);
    // The link card shows a text taken from the RF tab, so the tab can ask for the card to be
    // redrawn.
    connect(m_rfTab, &RfSettingsTab::linkRefreshRequested, this, &TransmissionView::refreshLinkFromController);
    m_tabs->addTab(new TabPage(m_rfTab), tr("RF settings"));
    // The receiver panel needs a controller to read from; without one the tab stays empty.
    if (m_controller) {
        m_receiverPanel = new ReceiverSettingsPanel(m_controller, m_tabs);
        m_tabs->addTab(new TabPage(m_receiverPanel), tr("Receiver"));
    } else {
        // The empty page also keeps the Receiver tab at index 2, so showReceiverTab behaves the
        // same with or without a controller.
        m_tabs->addTab(new TabPage, tr("Receiver"));
    }
    // The page shown now counts, the one left does not: their cached sizes are stale.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        for (int i = 0; i < m_tabs->count(); ++i)
            m_tabs->widget(i)->updateGeometry();
    });
    layout->addWidget(m_tabs, 1);

    auto *closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(16, 0, 16, 16);
    closeRow->addStretch();
    auto *close = new QPushButton(tr("Close"), content);
    // accept ends in done, so this button gets the same clean-up as Escape or the title bar's
    // close button.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);

    scroll->setWidget(content);
}

QWidget *TransmissionView::buildTelemetryTab()
{
    auto *page = new TabPage;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_linkCard = new LinkStatusCard(page);
    layout->addWidget(m_linkCard);
    m_sensorCard = new SensorListCard(m_controller, page);
    layout->addWidget(m_sensorCard);
    m_frameLog = new FrameLogCard(m_controller, page);
    layout->addWidget(m_frameLog);
    // Gives spare height to the bottom of the page once the cards have taken theirs.
    layout->addStretch();
    return page;
}

// Index 1 follows from the order of the addTab calls in buildUi.
void TransmissionView::showRfSettingsTab()
{
    if (m_tabs)
        m_tabs->setCurrentIndex(1);
}

void TransmissionView::showReceiverTab()
{
    if (m_tabs)
        m_tabs->setCurrentIndex(2);
}

// The engage timer is stopped before configuration mode is checked, so its timeout cannot arrive
// after the window has closed. stopConfigMode is called only if the mode is active, and the base
// class hides the dialog last.
void TransmissionView::done(int result)
{
    m_rfTab->engageTimer()->stop();
    if (m_controller && m_controller->transmitterLink()->isConfigMode())
        m_controller->stopConfigMode();
    QDialog::done(result);
}

// The dialog can be closed and shown again, so the RF tab is brought up to date at each show and
// not just at construction.
void TransmissionView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_rfTab->refreshConfigureButton();
    m_rfTab->refreshRfState();
}

// Reads m_hasLink, so callers set that flag first.
void TransmissionView::updateLinkStatistics(const LinkStatistics &stats)
{
    m_linkCard->showStatistics(stats, m_hasLink, m_rfTab->txPowerText());
}

// The only place where m_hasLink can return to false. Without a controller the card keeps what it
// shows.
void TransmissionView::refreshLinkFromController()
{
    if (!m_controller) {
        return;
    }
    m_hasLink = m_controller->telemetryState()->hasLink();
    updateLinkStatistics(m_controller->telemetryState()->linkStatistics());
}

// Arriving statistics are themselves taken as proof of a link, without asking the telemetry state.
void TransmissionView::onLinkStatisticsUpdated(const rigvane::LinkStatistics &stats)
{
    m_hasLink = true;
    updateLinkStatistics(stats);
}

// refreshSensors returns at once if nothing was flagged, so a quiet tick does no work on the
// sensor tree.
void TransmissionView::flushUi()
{
    m_frameLog->flushCounters();
    m_sensorCard->refreshSensors();
    m_frameLog->flushLines();
}

// This slot and those below only hand their arguments to the frame log or the RF tab. The pointers
// are not checked, because buildUi sets both before the constructor connects any signal.
void TransmissionView::onCrsfFrameReceived(uint8_t frameType, const QByteArray &payload) { m_frameLog->onCrsfFrameReceived(frameType, payload); }
void TransmissionView::onTransmitterTextLine(const QString &line) { m_frameLog->onTransmitterTextLine(line); }
void TransmissionView::sendConsoleCommand() { m_frameLog->sendConsoleCommand(); }
void TransmissionView::onDiscoveryStarted() { m_rfTab->onDiscoveryStarted(); }
void TransmissionView::onDiscoveryProgress(int done, int total) { m_rfTab->onDiscoveryProgress(done, total); }
void TransmissionView::onDiscoveryComplete() { m_rfTab->onDiscoveryComplete(); }
void TransmissionView::onDiscoveryAborted() { m_rfTab->onDiscoveryAborted(); }
void TransmissionView::onParameterUpdated(const QString &name) { m_rfTab->onParameterUpdated(name); }
void TransmissionView::onManagerError(const QString &message) { m_rfTab->onManagerError(message); }
void TransmissionView::onRunningChanged(bool running) { m_rfTab->onRunningChanged(running); }
void TransmissionView::onConfigModeChanged(bool active) { m_rfTab->onConfigModeChanged(active); }
void TransmissionView::onConfigureClicked() { m_rfTab->onConfigureClicked(); }
void TransmissionView::onComboActivated(const QString &paramName, int optionIndex) { m_rfTab->onComboActivated(paramName, optionIndex); }
void TransmissionView::onWriteTimeout(const QString &paramName) { m_rfTab->onWriteTimeout(paramName); }
void TransmissionView::onRetryClicked() { m_rfTab->onRetryClicked(); }
void TransmissionView::onUseManualClicked() { m_rfTab->onUseManualClicked(); }

} // namespace rigvane
