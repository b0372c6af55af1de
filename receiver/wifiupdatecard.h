#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class QPushButton;

namespace rigvane {

class RigvaneController;

// Puts the transmitter's radio module or the car's receiver into its WiFi firmware-update
// mode through the controller, after asking, and says what to do afterwards.
class WifiUpdateCard : public QFrame
{
    Q_OBJECT

public:
    WifiUpdateCard(RigvaneController *controller, QWidget *parent = nullptr);

    void refreshWifiButtons();
    void confirmWifiUpdateMode(bool receiver);

    // Transmitter first, then receiver.
    QList<QPushButton *> wifiButtons() const { return m_buttons; }

private:
    void onWifiModeSent(bool receiver);

    QPointer<RigvaneController> m_controller;
    QList<QPushButton *> m_buttons;
};

} // namespace rigvane
