#pragma once

#include "core/linkstatistics.h"
#include "receiver/rfsettingstab.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QTabWidget;
class QTimer;

namespace rigvane {

class ElrsParameterManager;
class FrameLogCard;
class LinkStatusCard;
class ReceiverSettingsPanel;
class RigvaneController;
class SensorListCard;

// The "Telemetry" window: what comes back from the car (link numbers, sensors, the raw frame
// log with a console to the transmitter), the module's RF settings and the receiver settings.
// It keeps no device state: everything is read from and sent to the controller. Signals only
// set flags, counters and queues; one 60 ms tick writes the widgets, so a flood of telemetry
// never updates a widget per frame.
class TransmissionView : public QDialog
{
    Q_OBJECT

public:
    using RfViewState = RfSettingsTab::RfViewState;
    static constexpr int FlushIntervalMs = 60;

    TransmissionView(RigvaneController *controller, QWidget *parent = nullptr);

    void showRfSettingsTab();
    void showReceiverTab();
    // Every way of closing passes here: the transmitter never stays in configuration mode.
    void done(int result) override;

    QTabWidget *tabs() const { return m_tabs; }
    LinkStatusCard *linkCard() const { return m_linkCard; }
    SensorListCard *sensorCard() const { return m_sensorCard; }
    FrameLogCard *frameLog() const { return m_frameLog; }
    RfSettingsTab *rfTab() const { return m_rfTab; }
    ReceiverSettingsPanel *receiverPanel() const { return m_receiverPanel; }
    QTimer *flushTimer() const { return m_flushTimer; }

public Q_SLOTS:
    void onLinkStatisticsUpdated(const rigvane::LinkStatistics &stats);
    void onCrsfFrameReceived(uint8_t frameType, const QByteArray &payload);
    void onTransmitterTextLine(const QString &line);
    void sendConsoleCommand();
    void onDiscoveryStarted();
    void onDiscoveryProgress(int done, int total);
    void onDiscoveryComplete();
    void onDiscoveryAborted();
    void onParameterUpdated(const QString &name);
    void onManagerError(const QString &message);
    void onRunningChanged(bool running);
    void onConfigModeChanged(bool active);
    void onConfigureClicked();
    void onComboActivated(const QString &paramName, int optionIndex);
    void onWriteTimeout(const QString &paramName);
    void onRetryClicked();
    void onUseManualClicked();
    // The shared UI tick: counters, sensors, then queued log lines.
    void flushUi();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    QWidget *buildTelemetryTab();
    void updateLinkStatistics(const LinkStatistics &stats);
    // The grid again from the controller's stored statistics.
    void refreshLinkFromController();

    QPointer<RigvaneController> m_controller;
    QPointer<ElrsParameterManager> m_manager;
    QTabWidget *m_tabs = nullptr;
    LinkStatusCard *m_linkCard = nullptr;
    SensorListCard *m_sensorCard = nullptr;
    FrameLogCard *m_frameLog = nullptr;
    RfSettingsTab *m_rfTab = nullptr;
    ReceiverSettingsPanel *m_receiverPanel = nullptr;
    QTimer *m_flushTimer = nullptr;
    bool m_hasLink = false;
};

} // namespace rigvane
