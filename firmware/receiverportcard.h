#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QPushButton;

namespace rigvane {

class RigvaneController;

// The receiver's port card of the firmware update: picks the receiver's serial port and opens
// or closes the receiver console link on it, remembering whether it was this card that opened it.
class ReceiverPortCard : public QFrame
{
    Q_OBJECT

public:
    explicit ReceiverPortCard(RigvaneController *controller, QWidget *parent = nullptr);

    // True while the link is one this card opened (so whoever closes the update closes it too).
    bool openedPort() const { return m_openedPort; }

    void refreshPorts();
    // Connect or Disconnect, as the link stands.
    void toggleConnection();

private:
    void updateCard();
    void setHint(const QString &text, const char *style);

    RigvaneController *m_controller;
    bool m_openedPort = false;
    QComboBox *m_portPicker = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_connectButton = nullptr;
    QLabel *m_hintLabel = nullptr;
};

} // namespace rigvane
