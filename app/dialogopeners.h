#pragma once

#include <QObject>

namespace cadrel {
class Pill;
} // namespace cadrel

namespace rigvane {

class CarPage;
class DialogLauncher;
class StatusDisplays;

// What the window's rows, pills and buttons open: each asks the dialog launcher for its dialog
// and refreshes the device status where a dialog may have changed a port.
class DialogOpeners : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        CarPage *carPage = nullptr;
        cadrel::Pill *profilePill = nullptr;
        cadrel::Pill *webPill = nullptr;
        // The rig rows follow after the force-feedback or motion output set-up closed.
        StatusDisplays *statusDisplays = nullptr;
    };

    DialogOpeners(DialogLauncher *dialogs, const Sources &sources, QObject *parent = nullptr);

    // The car page comes when it is first shown, later than this object. Once only.
    void setCarPage(CarPage *carPage);

    void open(const QString &key);
    void showProfileMenu();
    // A Configure row of the car page (ConfigureCard::Action).
    void openConfigureAction(int action);
    // The firmware update dialogs; the receiver and transmitter ones refresh the device status
    // afterwards.
    void updateReceiverFirmware();
    void updateReceiverV4Firmware();
    void updateTransmitterFirmware();
    void updateTransmitterSocFirmware();
    void updateTransmitterSocFirmwareV2();
    // The onboarding guide's start: a click on the start button when it is ready to start.
    void startTransmissionIfReady();

Q_SIGNALS:
    // The Setup guide row: the window opens the guide, as from its other ways in.
    void setupGuideRequested();

private:
    void updateDeviceStatus();

    DialogLauncher *m_dialogs = nullptr;
    Sources m_sources;
};

} // namespace rigvane
