#pragma once

#include "profiles/helicopterconfig.h"

#include <QList>
#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel {
class BusyButton;
class Card;
class ChannelCell;
class DeviceRow;
class Meter;
class Pill;
class Segmented;
class TxButton;
} // namespace cadrel

namespace rigvane {

class HeliControlGaugeWidget;
class HeliFirmwareCard;
class HeliLiveControlCard;
class RigvaneController;

// The page on which an RC helicopter is set up and flown: the three role devices (joystick,
// throttle, pedals), the transmitter, start/stop and arming, the helicopter dialogs, the
// firmware updates, the live read-out of the four main channels (its HeliLiveControlCard) and
// the profile's name. It
// keeps a working copy of the helicopter configuration and changes it only through the
// controller.
class HelicopterSetupWidget : public QWidget
{
    Q_OBJECT

public:
    enum Role { JoystickRole = 0, ThrottleRole, PedalsRole, RoleCount };
    enum LiveAxis { RollAxis = 0, PitchAxis, CollectiveAxis, RudderAxis, LiveAxisCount };

    HelicopterSetupWidget(RigvaneController *controller, QWidget *parent = nullptr);
    ~HelicopterSetupWidget() override;

    // Reloads the configuration and brings every section up to date; a connected role keeps
    // its picker as it is.
    void refresh();

    const HelicopterConfig &config() const { return m_config; }
    cadrel::DeviceRow *roleRow(int role) const { return m_roleRows[std::size_t(role)]; }
    cadrel::BusyButton *refreshButton() const { return m_refreshButton; }
    QComboBox *portPicker() const { return m_portPicker; }
    cadrel::Pill *statusPill() const { return m_statusPill; }
    QPushButton *connectButton() const { return m_connectButton; }
    cadrel::TxButton *startStopButton() const { return m_startStop; }
    QPushButton *armButton() const { return m_armButton; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *firmwareSubtitle() const;
    QList<QWidget *> firmwareRows() const;
    QList<QWidget *> transmitterFirmwareRows() const;
    QLineEdit *profileNameField() const { return m_profileName; }
    QPushButton *saveButton() const { return m_saveButton; }
    HeliControlGaugeWidget *gauge() const;
    cadrel::Meter *meter(int axis) const;
    QLabel *valueLabel(int axis) const;
    cadrel::Segmented *rateChips() const;
    QList<cadrel::ChannelCell *> channelCells() const { return m_channelCells; }
    QLabel *channelHint() const { return m_channelHint; }

public slots:
    void updateTransmissionUi();
    void onLiveUpdate();
    void fillTransmitterPorts();

signals:
    void updateReceiverFirmwareRequested();
    void updateTransmitterFirmwareRequested();
    void updateTransmitterSocFirmwareRequested();

private:
    QWidget *buildChannelActivitySection();
    QWidget *buildDeviceSetupSection();
    QWidget *buildConfigureSection();
    QWidget *buildTransmitterSection();
    QWidget *buildSaveProfileSection();

    void fillDevicePicker(QComboBox *picker, const QString &placeholder);
    void updateDeviceRows();
    void toggleRoleDevice(int role);
    void updateChannelActivity(bool running);

    void onRefreshClicked();
    void onConnectClicked();
    void onStartStopClicked();
    void onArmClicked();
    void onSaveClicked();

    void openChannelMapping();
    void openButtonMapping();
    void openFlySettings();
    void openCurves();
    void openArming();
    void openTelemetry();
    void openAttitudeIndicator();
    // Runs a helicopter dialog loaded with the controller's configuration and stores what an
    // accepted run returns.
    template <typename Dialog>
    bool runHeliDialog(Dialog &dialog);

    bool isRoleConnected(int role) const;
    QString roleDeviceName(int role) const;

    RigvaneController *m_controller;
    HelicopterConfig m_config;

    std::array<cadrel::DeviceRow *, RoleCount> m_roleRows{};
    cadrel::BusyButton *m_refreshButton = nullptr;

    QComboBox *m_portPicker = nullptr;
    cadrel::Pill *m_statusPill = nullptr;
    QPushButton *m_connectButton = nullptr;
    cadrel::TxButton *m_startStop = nullptr;
    QPushButton *m_armButton = nullptr;
    QLabel *m_statusLabel = nullptr;

    HeliFirmwareCard *m_firmwareCard = nullptr;

    QLineEdit *m_profileName = nullptr;
    QPushButton *m_saveButton = nullptr;

    HeliLiveControlCard *m_liveCard = nullptr;
    QList<cadrel::ChannelCell *> m_channelCells;
    QLabel *m_channelHint = nullptr;
};

} // namespace rigvane
