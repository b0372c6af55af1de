#pragma once

#include "race/control/lapbridgemessage.h"
#include "race/control/lapbridgesocket.h"
#include "race/control/pendingreplies.h"
#include "race/control/raceclocks.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QTimer;

namespace rigvane {

class LapWizTransport;

// The lap timer of one race: reaches one LapWiz decoder directly over Bluetooth LE or through
// a lap bridge on the Wi-Fi (its LapBridgeSocket), keeps the decoder's and the bridge's state
// and the transponder crossings, starts and stops timing, and reconnects by itself once a link
// has worked.
class LapTimer : public QObject
{
    Q_OBJECT

public:
    enum LinkMode { Bluetooth = 0, Bridge = 1 };
    enum LinkState { Off = 0, Searching = 1, Connecting = 2, Linked = 3 };

    using BridgeStatus = LapBridgeStatus;

    struct PassTimes
    {
        // Transponder to its crossing times in decoder centiseconds, in arrival order.
        QHash<int, QList<quint32>> passes;
        // Transponder to the wall-clock ms of its latest crossing; survives a drop.
        QHash<int, qint64> lastCrossingMs;
    };

    struct FoundBridge
    {
        QString address;
        QString name;
        QString bridgeId;
    };

    using DoneCallback = std::function<void(bool ok)>;
    using BridgeCallback = std::function<void(bool ok, const QString &message)>;
    using FoundCallback = std::function<void(const QList<FoundBridge> &bridges)>;

    static constexpr int ReconnectMs = 3000;
    static constexpr int ScanTimeoutMs = 10000;
    static constexpr int ScanBackstopMs = 11000;
    static constexpr int PickDelayMs = 2000;
    static constexpr int ConnectCheckMs = 15000;
    static constexpr int DecoderReplyMs = 2000;
    static constexpr int BridgeWatchdogMs = LapBridgeSocket::WatchdogMs;
    static constexpr int BridgeSilenceMs = 10000;
    static constexpr int BridgeOpenMs = 6000;
    static constexpr int BridgeAnswerMs = LapBridgeSocket::AnswerMs;
    static constexpr qint64 MaxBridgeMessageBytes = LapBridgeSocket::MaxMessageBytes;

    explicit LapTimer(const QString &raceId, QObject *parent = nullptr, RaceClocks clocks = RaceClocks());
    ~LapTimer() override;

    void connectBluetooth();
    void connectBridge(const QString &address);
    void disconnectTimer();
    void start(int seconds, DoneCallback done);
    void stop(DoneCallback done);
    void clearPasses();
    void sendBridgeCommand(QJsonObject command, BridgeCallback done);
    static void findBridges(QObject *context, FoundCallback done);
    QString rememberedBridge() const;

    // Records one crossing; the caller emits passesChanged once it has recorded a batch.
    void recordPass(int transponder, quint32 decoderTime, qint64 wallMs);

    QString raceId() const { return m_raceId; }
    LinkMode linkMode() const { return m_mode; }
    LinkState linkState() const { return m_state; }
    bool isReconnecting() const { return m_reconnecting; }
    // A link was asked for and not given up since (a lost one is still wanted back).
    bool linkWanted() const { return m_wantLink; }
    QString linkLabel() const { return m_linkLabel; }
    QString deviceKey() const { return m_deviceKey; }
    QString rememberedDecoder() const { return m_rememberedDecoder; }
    BridgeStatus bridgeStatus() const { return m_bridge; }
    bool isRunning() const { return m_running; }
    int elapsedSeconds() const { return m_elapsed; }
    int totalSeconds() const { return m_total; }
    int battery() const { return m_battery; }
    QHash<int, QList<quint32>> passTimes() const { return m_passes.passes; }
    QHash<int, qint64> lastCrossingMs() const { return m_passes.lastCrossingMs; }

    // Trims, drops a scheme ("ws://") and anything from the first "/".
    static QString normalizeBridgeAddress(const QString &address);
    static QString bridgeKey(const QString &address);

Q_SIGNALS:
    void changed();
    void passesChanged();
    void failed(const QString &message);

public Q_SLOTS:
    // Timer handlers, public so tests can drive them without waiting.
    void onRetry();
    void onPick();
    void onBridgeWatchdog();

private:
    void setState(LinkState state);
    void closeLink();
    void closeBridge();
    void failLink(const QString &message);
    void dropPasses();

    // Bluetooth road
    void onDeviceFound(const QString &name, const QString &address);
    void onScanError(bool adapterOff, const QString &text);
    void connectDevice(const QString &name, const QString &address);
    void onControllerLost();
    void onServicesDiscovered(const QStringList &uuids);
    void onServiceState(const QString &stateName, bool detailsDiscovered);
    void onServiceError(const QString &name);
    void onServiceReady();
    void onDecoderNotify(const QByteArray &value);
    void sendDecoderCommand(quint8 code, const QByteArray &frame, DoneCallback done);
    bool writeDecoder(const QByteArray &frame);
    void answerDecoderCommands();

    // Bridge road
    void openBridge();
    void onBridgeConnected();
    void onBridgeError(const QString &errorString);
    void onBridgeDisconnected();
    void onBridgeMessage(const QString &text);
    void onBridgeState(const LapBridgeMessage &message);

    QString m_raceId;
    RaceClocks m_clocks;
    LinkMode m_mode = Bluetooth;
    LinkState m_state = Off;
    bool m_wantLink = false;
    bool m_wasLinked = false;
    bool m_reconnecting = false;
    QString m_linkLabel;
    QString m_deviceKey;
    QString m_rememberedDecoder;
    bool m_running = false;
    int m_elapsed = 0;
    int m_total = 0;
    int m_battery = -1;
    bool m_firstPassSeen = false;
    BridgeStatus m_bridge;
    PassTimes m_passes;

    LapWizTransport *m_transport = nullptr;
    bool m_bluetoothOpen = false;
    bool m_serviceOpen = false;
    QTimer *m_scanTimer = nullptr;
    QTimer *m_pickTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    QString m_candidateName;
    QString m_candidateAddress;
    QByteArray m_receiveBuffer;
    PendingReplies<quint8, DoneCallback> m_decoderCommands{this}; // by command code

    LapBridgeSocket *m_bridgeSocket = nullptr;
    bool m_decoderSeen = false;
};

} // namespace rigvane
