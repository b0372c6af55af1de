#pragma once

#include "race/control/laptimer.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace cadrel {
class Spinner;
}

namespace rigvane {

// Finds the lap bridges on the LAN and connects the race's lap timer to the one the operator
// picks, to the only one found, or to an address typed by hand; or connects it straight to a
// LapWiz decoder over Bluetooth, where the timer scans, picks and connects by itself.
class LapBridgeConnectDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int AddressMaxLength = 64;

    LapBridgeConnectDialog(LapTimer *timer, QWidget *parent = nullptr);

    void find();
    void showFound(const QList<LapTimer::FoundBridge> &bridges);
    void connectTo(const QString &address);
    void connectBluetooth();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<LapTimer> m_timer;
    QPushButton *m_tryAgain;
    QLineEdit *m_address;
    QLabel *m_status;
    QVBoxLayout *m_found;
    cadrel::Spinner *m_spinner;
    QWidget *m_manual;
};

} // namespace rigvane
