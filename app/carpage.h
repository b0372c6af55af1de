#pragma once

#include <QScrollArea>

namespace rigvane {

class ChannelActivityCard;
class ConfigureCard;
class DebugConsoleCard;
class DevicesCard;
class LiveControlCard;
class LocationCard;
class RigvaneController;
class TelemetryCard;
class TransmissionCard;
struct LinkStatistics;

// The RC car page: devices, transmission, live input, channel output, telemetry, location and
// the setup rows, in two columns. It keeps its cards in step with the controller: connects and
// disconnects devices, starts transmission only through the pedal check, and recomputes every
// connection-dependent state after each change. Its setup dialogs it asks for by their name in
// the dialog table (dialogRequested); the other windows through signals of their own.
class CarPage : public QScrollArea
{
    Q_OBJECT

public:
    // The controller must outlive the page.
    explicit CarPage(RigvaneController *controller, QWidget *parent = nullptr);

    LiveControlCard *liveControlCard() const { return m_live; }
    DevicesCard *devicesCard() const { return m_devices; }
    ConfigureCard *configureCard() const { return m_configure; }
    ChannelActivityCard *channelActivityCard() const { return m_channels; }
    TransmissionCard *transmissionCard() const { return m_transmission; }
    TelemetryCard *telemetryCard() const { return m_telemetry; }
    LocationCard *locationCard() const { return m_location; }
    DebugConsoleCard *debugConsoleCard() const { return m_console; }
    QWidget *content() const { return m_content; }

public Q_SLOTS:
    // Device lists; a connected device's chooser is left as it is.
    void updateSerialPortCombos();
    void updateInputDeviceCombos();
    void onRefreshSerialPorts();
    void onRefreshInputDevices();

    // Each connects its device when it is not connected and disconnects it when it is.
    void onConnectTransmitter();
    void onConnectWheelBase();
    void onConnectPedals();
    void onConnectShifter();

    // Stops a running transmission; otherwise runs the pedal check and starts on Accept.
    void onStartStop();
    void onAutoStartToggled(bool enabled);
    void syncAutoStartToggle(bool enabled);
    // Reconnects a wheel that stopped answering; asks for the drive settings otherwise.
    void onWheelHealthAction();
    void onMotionRigToggled(bool on);
    void onActiveProfileChanged();

    // Every connection-dependent state of the page.
    void updateDeviceStatus();
    // Steering, pedals, gear and, while transmitting, the channels.
    void updateLiveInput();

    // The car-link line, and the link tiles when the car does not answer.
    void updateCarLinkStatus();
    // The debug console's raw line and the Signal and Link quality tiles.
    void onLinkStatisticsUpdated(const rigvane::LinkStatistics &stats);
    // Takes over or hands back the wheel's force feedback; the switch shows what happened.
    void onWheelFfbToggled(bool on);

    void rebuildTelemetryDashboard();
    void updateTelemetryDashboard();
    void toggleDebugConsole();

Q_SIGNALS:
    // A dialog of the dialog table, by name. The page expects it run (to its close) by the time
    // the emit returns, as a direct connection to DialogLauncher::open does.
    void dialogRequested(const QString &name);
    // A Configure row with no dialog that the page does not handle itself (ConfigureCard::Action).
    void configureActionRequested(int action);
    void inputMonitorInfoRequested();
    // The Telemetry window, on its RF settings tab or its first tab.
    void telemetryWindowRequested(bool rfSettings);
    // After the force-feedback set-up closed: the rig rows follow.
    void rigCardsRefreshRequested();
    void motionOutputSetupRequested();
    // After every device status refresh: the header pills follow.
    void deviceStatusUpdated();

protected:
    // The live inputs refresh only while the page is shown; showing it brings them up to date.
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct DeviceSlot;
    void onInputChanged();
    // Some part of the card lies inside the scrolled view.
    bool inSight(const QWidget *card) const;
    void buildPage();
    void wire();
    void runDeviceSlot(const DeviceSlot &slot);

    RigvaneController *m_controller;
    QWidget *m_content = nullptr;
    LiveControlCard *m_live = nullptr;
    DevicesCard *m_devices = nullptr;
    ConfigureCard *m_configure = nullptr;
    ChannelActivityCard *m_channels = nullptr;
    TransmissionCard *m_transmission = nullptr;
    TelemetryCard *m_telemetry = nullptr;
    LocationCard *m_location = nullptr;
    DebugConsoleCard *m_console = nullptr;
};

} // namespace rigvane
