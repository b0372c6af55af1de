#pragma once

#include "profiles/receiversettings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cadrel {
class Spinner;
class Toggle;
} // namespace cadrel

namespace rigvane {

class ReceiverConfigManager;
class ReceiverDevTools;
class RigvaneController;

// The user's page over the receiver configuration manager: how the car's receiver is reached,
// its mode, the receiver section of the active profile, the two-box mounting calibration and,
// under Advanced and Dev, the GPS and telemetry details and the USB cable tools with a console.
// It keeps no settings of its own: every edit is a read-modify-write through the manager and
// every value shown is recomputed from the manager by refresh().
class ReceiverSettingsPanel : public QWidget
{
    Q_OBJECT

public:
    ReceiverSettingsPanel(RigvaneController *controller, QWidget *parent = nullptr);

    void refresh();
    void refreshPorts();
    void toggleConnection();
    // "car" or "heli".
    void requestReceiverMode(const QString &target);
    void showOsdInfo();
    void startCalibration();
    void onMountingChanged();
    void toggleAdvanced();
    void toggleDev();

    // The Dev section's cable tools and console (ReceiverDevTools).
    void sendConsoleCommand(const QString &command);
    void appendConsoleLine(const QString &line);
    void onConsoleReturn();
    void setMountingByHand();

    bool calibrationFlowActive() const { return m_calibrationFlowActive; }

private:
    QWidget *buildConnectionCard();
    QWidget *buildModeCard();
    QWidget *buildFeaturesCard();
    QWidget *buildAdvancedCard();
    void connectToggle(cadrel::Toggle *toggle, bool ReceiverSettings::*field);
    void connectRateCombo(QComboBox *combo, int ReceiverSettings::*field);
    void askNoseUp();

    RigvaneController *m_controller = nullptr;
    QPointer<ReceiverConfigManager> m_manager;

    QLabel *m_usbHint = nullptr;
    QComboBox *m_portCombo = nullptr;
    QPushButton *m_connectButton = nullptr;
    QLabel *m_elrsHint = nullptr;
    QPushButton *m_searchAgain = nullptr;
    QPushButton *m_carButton = nullptr;
    QPushButton *m_heliButton = nullptr;
    QLabel *m_modeNote = nullptr;
    cadrel::Spinner *m_modeSpinner = nullptr;
    QLabel *m_featuresHint = nullptr;
    cadrel::Toggle *m_osdToggle = nullptr;
    QComboBox *m_hudTop = nullptr;
    QComboBox *m_hudAccel = nullptr;
    QComboBox *m_hudBrake = nullptr;
    cadrel::Toggle *m_gpsToggle = nullptr;
    QLabel *m_gpsStatus = nullptr;
    QWidget *m_advancedBody = nullptr;
    QPushButton *m_advancedLink = nullptr;
    QComboBox *m_gpsRate = nullptr;
    cadrel::Toggle *m_gpsFrameToggle = nullptr;
    QComboBox *m_motionRate = nullptr;
    QLabel *m_calibrationHint = nullptr;
    QPushButton *m_calibrateButton = nullptr;
    cadrel::Spinner *m_calibrationSpinner = nullptr;
    bool m_calibrationFlowActive = false;
    bool m_askingNoseUp = false;

    ReceiverDevTools *m_devTools = nullptr;
};

} // namespace rigvane
