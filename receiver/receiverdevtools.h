#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rigvane {

class ReceiverConfigManager;

// The Dev section of the receiver settings: the USB cable tools, the two debug streams and the
// console in which the user reads the receiver's lines and types commands.
class ReceiverDevTools : public QWidget
{
    Q_OBJECT

public:
    ReceiverDevTools(ReceiverConfigManager *manager, QWidget *parent = nullptr);
    // Switches off a debug stream that is still on: the receiver would go on printing it.
    ~ReceiverDevTools() override;

    // Follows the manager: the IMU axes, and the tools only while the cable is connected.
    void refresh();
    void sendConsoleCommand(const QString &command);
    void appendConsoleLine(const QString &line);
    void onConsoleReturn();
    void setMountingByHand();

private:
    void build();
    QPushButton *addCommandButton(QWidget *parent, QLayout *row, const QString &caption,
                                  const QString &command, const QString &tooltip,
                                  bool checkable = false);

    QPointer<ReceiverConfigManager> m_manager;
    QLabel *m_imuMounting = nullptr;
    QPushButton *m_rawNmea = nullptr;
    QPushButton *m_liveStream = nullptr;
    QList<QWidget *> m_usbOnlyWidgets;
    QPlainTextEdit *m_consoleView = nullptr;
    QLineEdit *m_consoleInput = nullptr;
};

} // namespace rigvane
