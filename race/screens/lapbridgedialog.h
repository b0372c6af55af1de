#pragma once

#include "race/control/laptimer.h"

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace rigvane {

// The connected lap bridge's state and its settings: names, screen, Wi-Fi and the maintenance
// commands. The fields start from the bridge's state at opening and keep what the operator types.
class LapBridgeDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int NameMaxLength = 32;
    static constexpr int BridgeIdMaxLength = 16;
    static constexpr int WifiNameMaxLength = 32;
    static constexpr int PasswordMaxLength = 64;

    LapBridgeDialog(LapTimer *timer, QWidget *parent = nullptr);

    // One command; its outcome goes to the result label.
    void send(const QJsonObject &command, const QString &successText);
    void saveSettings();
    void moveWifi();
    void sendBrightness();

public Q_SLOTS:
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<LapTimer> m_timer;
    QLabel *m_status;
    QLabel *m_result;
    QLineEdit *m_name;
    QLineEdit *m_bridgeId;
    QLineEdit *m_timerName;
    QSlider *m_brightness;
    QCheckBox *m_flip;
    QLineEdit *m_wifiName;
    QLineEdit *m_password;
};

} // namespace rigvane
