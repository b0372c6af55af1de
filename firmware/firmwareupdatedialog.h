#pragma once

#include "firmware/firmwareupdateform.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace rigvane {

class FirmwareUpdateRun;
class RigvaneController;
class SocUpdater;

// Updates one of four things over its serial link, for one use: the receiver's or the
// transmitter's microcontroller (a UF2 image copied onto the RP2040 boot drive), or the
// transmitter's system-on-chip software (it updates itself to a named version, or runs its own
// A/B update while the dialog asks for its status). The window keeps the controller's error
// boxes quiet while it runs, because the UF2 path closes and reopens the device's port.
// The dialog runs the UF2 path itself and hands the system-on-chip paths to its SoC updater;
// the state, versions and polling they share are the run's.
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
    State state() const;
    int tick() const;
    QString deviceVersion() const;
    QString latestVersion() const;
    QString portName() const { return m_portName; }
    bool openedReceiverPort() const;
    QTimer *pollTimer() const;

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
    void startSocUpdater();

    // The UF2 path; the system-on-chip paths are the SoC updater's.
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

    RigvaneController *m_controller;
    int m_target;
    QString m_imagePath;
    QString m_portName;
    quint16 m_usbVendorId = 0;
    quint16 m_usbProductId = 0;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTemporaryDir m_tempDir;

    FirmwareUpdateForm m_ui;
    // The state, versions and poll timer both paths share. The SoC updater (the two
    // system-on-chip targets only) works in the run, so it is declared after it and goes first.
    std::unique_ptr<FirmwareUpdateRun> m_run;
    std::unique_ptr<SocUpdater> m_soc;
};

} // namespace rigvane
