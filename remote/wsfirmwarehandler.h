#pragma once

#include "remote/wsroutedhandler.h"

#include <QTemporaryDir>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace rigvane {

// Lets the phone app check and update, without a dialog on the PC, the firmware of the VEQ
// receiver and transmitter (UF2 path: "VER", version file, image, "DFU", boot drive, reboot,
// "VER" again) and the transmitter's system-on-chip software ("SOC_VER", version file,
// "SOC_UPDATE_AUTO:", progress lines, "SOC_VER" again). One operation at a time, driven by a
// 500 ms poll, the ports' lines and the downloads; every step is pushed as
// "event_firmware_progress".
class WsFirmwareHandler : public WsRoutedHandler<WsFirmwareHandler>
{
    Q_OBJECT

public:
    enum Device { Receiver = 0, Transmitter = 1, TransmitterSoc = 2 };
    Q_ENUM(Device)

    enum State {
        Idle = 0,
        CheckingVersion,
        DownloadingVersion,
        DownloadingFirmware,
        EnteringDfu,
        WaitingForDrive,
        CopyingFirmware,
        WaitingForReboot,
        VerifyingVersion,
        SocCheckingVersion,
        SocDownloadingVersion,
        SocAutoUpdating,
        SocVerifyingVersion,
        Done,
        Error
    };
    Q_ENUM(State)

    static constexpr int PollMs = 500;
    static constexpr int DfuPauseMs = 500;
    static constexpr int ReconnectDelayMs = 2000;

    WsFirmwareHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsFirmwareHandler> &routes();

    static Device parseDevice(const QString &word);
    static QString deviceDisplayName(Device device);
    static QString stateName(State state);

    State state() const { return m_state; }
    Device device() const { return m_device; }
    QTimer *pollTimer() const { return m_pollTimer; }

public Q_SLOTS:
    void onPollTimer();
    void onVersionLine(const QString &line);
    void onSocLine(const QString &line);

private:
    QJsonObject checkFirmware(const QString &event, const QJsonObject &data);
    QJsonObject updateFirmware(const QString &event, const QJsonObject &data);
    QJsonObject getStatus(const QString &event, const QJsonObject &data);
    QJsonObject getAppVersion(const QString &event, const QJsonObject &data);
    QJsonObject startOperation(const QString &event, const QJsonObject &data);
    QJsonObject statusReply() const;

    void pushProgress(const QString &state, const QString &message, int progress);
    void pushError(const QString &message);
    void pushDone(const QString &message);

    bool isDevicePortOpen() const;
    void writeToDevice(const QByteArray &command);
    void startWait();
    void acceptVersionLine(const QString &version);

    // UF2 path.
    void startVersionCheck();
    // Reads a finished version-file reply into m_remoteVersion; false once it ended the run
    // (a failed check, or already up to date).
    bool takeRemoteVersion(QNetworkReply *reply, const QString &state);
    void onVersionFileReply(QNetworkReply *reply);
    void startDownload();
    void onDownloadFinished(QNetworkReply *reply);
    void prepareDevice();
    void onDfuPauseOver();
    void pollForDrive();
    void installUpdate();
    void pollForReboot();
    void startReconnect();
    void onReconnectTick();
    void restorePollTick();
    void pollVersionReply();

    // System-on-chip path.
    void startSocVersionCheck();
    void onSocVersionFileReply(QNetworkReply *reply);
    void pollSoc();

    QNetworkReply *getBounded(const QString &url, qint64 limit);

    QNetworkAccessManager *m_network;
    QTemporaryDir m_downloadDir;
    QTimer *m_pollTimer;
    QMetaObject::Connection m_tickConnection;
    State m_state = Idle;
    Device m_device = Receiver;
    int m_tickCount = 0;
    int m_lastSocProgress = 0;
    // Bumped by every new operation: a pending single shot of an older one does nothing.
    int m_operation = 0;
    QString m_currentVersion;
    QString m_remoteVersion;
    QString m_imagePath;
    QString m_portName;
    quint16 m_usbVendorId = 0;
    quint16 m_usbProductId = 0;
};

} // namespace rigvane
