#pragma once

#include "firmware/firmwareupdateform.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace cadrel {
class MessageBox;
}

namespace rigvane {

class RigvaneController;

// Updates one of four things over its serial link, for one use: the receiver's or the
// transmitter's microcontroller (a UF2 image copied onto the RP2040 boot drive), or the
// transmitter's system-on-chip software (it updates itself to a named version, or runs its own
// A/B update while the dialog asks for its status). The window keeps the controller's error
// boxes quiet while it runs, because the UF2 path closes and reopens the device's port.
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    enum Target { Receiver = 0, Transmitter = 1, TransmitterSoc = 2, TransmitterSocV2 = 3 };
    enum State {
        Idle = 0,
        CheckingVersion,
        CheckingForUpdate,
        Downloading,
        Preparing,
        WaitingForDrive,
        Installing,
        Restarting,
        Verifying,
        SocCheckingVersion,
        SocCheckingForUpdate,
        SocUpdating,
        SocVerifying,
        OtaChecking,
        OtaUpdating,
        Done,
        Error,
        // The OTA update question is open: no longer checking, not yet updating.
        OtaQuestion,
    };

    static constexpr int PollIntervalMs = 500;

    FirmwareUpdateDialog(RigvaneController *controller, int target, QWidget *parent = nullptr);
    ~FirmwareUpdateDialog() override;

    int target() const { return m_target; }
    State state() const { return m_state; }
    int tick() const { return m_tick; }
    QString deviceVersion() const { return m_deviceVersion; }
    QString latestVersion() const { return m_latestVersion; }
    QString portName() const { return m_portName; }
    bool openedReceiverPort() const;
    QTimer *pollTimer() const { return m_pollTimer; }

    // The device's name as the dialog shows it ("VEQ Receiver", ...).
    static QString deviceName(int target);
    // The root path of the mounted RP2040 boot drive, empty when none is mounted.
    static QString findUf2BootDrive();

public Q_SLOTS:
    void onStart();
    void onLineReceived(const QString &line);
    void onPollTimer();
    void onReceiverRefreshPorts();
    void onReceiverConnectClicked();

private:
    // The UF2 path.
    void startVersionCheck();
    void requestVersionFile(const QString &url);
    void onVersionFileReply(QNetworkReply *reply);
    void startDownload();
    void onDownloadFinished(QNetworkReply *reply);
    void prepareDevice();
    void installUpdate();
    void onDeviceBack();
    void verifyAfterRestart();
    void pollUf2();

    // The system-on-chip paths.
    void startSoc();
    void onSocLine(const QString &line);
    void onOtaLine(const QString &line);
    void onSocVersionFile(const QString &body);
    void startSocUpdate();
    void onOtaCheckReply(const QJsonObject &reply);
    void onOtaStatusReply(const QJsonObject &reply);
    void pollSoc();

    // Both: the published version has arrived; compares and asks. False when the user said No,
    // the versions are the same (the dialog has then finished) or a failure closed the question.
    bool offerUpdate();
    // Yes or No from the user; a failure while the box is open closes it (the state then is
    // Error and the answer means nothing).
    bool ask(const QString &title, const QString &text);
    void finish(const QString &text);
    void fail(const QString &message);
    void sendCommand(const QByteArray &command);
    bool linkOpen() const;
    void startPolling();


    RigvaneController *m_controller;
    int m_target;
    State m_state = Idle;
    int m_tick = 0;
    bool m_reconnecting = false;
    QString m_deviceVersion;
    QString m_latestVersion;
    QString m_imagePath;
    QString m_portName;
    quint16 m_usbVendorId = 0;
    quint16 m_usbProductId = 0;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTemporaryDir m_tempDir;
    QTimer *m_pollTimer = nullptr;
    QPointer<cadrel::MessageBox> m_question;

    FirmwareUpdateForm m_ui;
};

} // namespace rigvane
