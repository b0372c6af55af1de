#include "race/control/laptimer.h"

#include "cadrelui/store/settingssync.h"
#include "core/lowdelaysocket.h"
#include "race/control/lapbridgesearch.h"
#include "race/control/lapdeviceregistry.h"
#include "race/control/lapwiz.h"
#include "race/control/lapwiztransport.h"
#include "race/racelog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <cmath>

namespace rigvane {

namespace {

const QString LapTimerKey = QStringLiteral("raceControl/lapTimer/%1");
const QString LapBridgeKey = QStringLiteral("raceControl/lapBridge/%1");
const QLatin1String BridgeDevice("veq-lap-bridge");

// A JSON number that is a whole int; anything else (text, 1.5, NaN, 1e300) is no transponder.
bool readTransponder(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < -2147483648.0
        || number > 2147483647.0)
        return false;
    *out = int(number);
    return true;
}

// A decoder time in cs: a finite number in the 32-bit unsigned range, cut to an integer.
bool readDecoderTime(const QJsonValue &value, quint32 *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0.0 || number > 4294967295.0)
        return false;
    *out = quint32(number);
    return true;
}

qint64 readAgeMs(const QJsonValue &value)
{
    const double number = value.toDouble(0.0);
    // Beyond 2^53 ms an age is meaningless, and converting it could overflow.
    if (!std::isfinite(number) || std::fabs(number) > 9007199254740992.0)
        return 0;
    return qint64(number);
}

} // namespace

LapTimer::LapTimer(const QString &raceId, QObject *parent, RaceClocks clocks)
    : QObject(parent)
    , m_raceId(raceId)
    , m_clocks(std::move(clocks))
{
    m_rememberedDecoder = QSettings().value(LapTimerKey.arg(raceId)).toString();
    m_retryTimer = new QTimer(this);
    m_retryTimer->setObjectName(QStringLiteral("lapTimerRetry"));
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(ReconnectMs);
    connect(m_retryTimer, &QTimer::timeout, this, &LapTimer::onRetry);
}

LapTimer::~LapTimer()
{
    closeLink();
}

QString LapTimer::normalizeBridgeAddress(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z]+://"));
    QString text = address.trimmed();
    text.remove(scheme);
    return text.section(QLatin1Char('/'), 0, 0);
}

QString LapTimer::bridgeKey(const QString &address)
{
    return QStringLiteral("bridge:") + address.toLower();
}

void LapTimer::setState(LinkState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT changed();
}

void LapTimer::recordPass(int transponder, quint32 decoderTime, qint64 wallMs)
{
    QList<quint32> &list = m_passes.passes[transponder];
    if (!list.isEmpty()) {
        if (decoderTime == list.last())
            return;
        if (decoderTime < list.last())
            list.clear(); // the decoder's clock started again
    }
    list.append(decoderTime);
    m_passes.lastCrossingMs.insert(transponder, wallMs);
}

void LapTimer::dropPasses()
{
    m_passes.passes.clear();
}

void LapTimer::disconnectTimer()
{
    m_wantLink = false;
    m_wasLinked = false;
    m_reconnecting = false;
    m_retryTimer->stop();
    closeLink();
    m_state = Off;
    Q_EMIT changed();
}

void LapTimer::start(int seconds, DoneCallback done)
{
    m_firstPassSeen = false;
    auto answer = [this, seconds, done](bool ok) {
        if (ok) {
            dropPasses();
            m_running = true;
            m_elapsed = 0;
            m_total = seconds;
            Q_EMIT passesChanged();
            Q_EMIT changed();
        }
        if (done)
            done(ok);
    };
    if (m_mode == Bridge) {
        sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("start")},
                                      {QStringLiteral("seconds"), seconds}},
                          [answer](bool ok, const QString &) { answer(ok); });
    } else {
        sendDecoderCommand(lapwiz::StartCommand, lapwiz::startFrame(seconds), answer);
    }
}

void LapTimer::stop(DoneCallback done)
{
    auto answer = [this, done](bool ok) {
        if (ok) {
            m_running = false;
            Q_EMIT changed();
        }
        if (done)
            done(ok);
    };
    if (m_mode == Bridge) {
        sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("stop")}},
                          [answer](bool ok, const QString &) { answer(ok); });
    } else {
        sendDecoderCommand(lapwiz::StopCommand, lapwiz::stopFrame(), answer);
    }
}

void LapTimer::clearPasses()
{
    if (m_mode == Bridge && m_bridge.answered)
        sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clear")}}, BridgeCallback());
    if (!m_passes.passes.isEmpty()) {
        dropPasses();
        Q_EMIT passesChanged();
    }
}

QString LapTimer::rememberedBridge() const
{
    return QSettings().value(LapBridgeKey.arg(m_raceId)).toString();
}

void LapTimer::findBridges(QObject *context, FoundCallback done)
{
    auto *search = new LapBridgeSearch(std::move(done), context);
    search->start();
}

void LapTimer::closeLink()
{
    if (m_scanTimer)
        m_scanTimer->stop();
    if (m_pickTimer)
        m_pickTimer->stop();
    m_bluetoothOpen = false;
    m_serviceOpen = false;
    if (m_transport)
        m_transport->closeAll();
    closeBridge();
    QHash<QString, QString> &registry = lapDeviceRegistry();
    if (!m_deviceKey.isEmpty() && registry.value(m_deviceKey) == m_raceId)
        registry.remove(m_deviceKey);
    m_deviceKey.clear();
    answerDecoderCommands();
    m_running = false;
    m_battery = -1;
}

void LapTimer::failLink(const QString &message)
{
    closeLink();
    if (m_wantLink && m_wasLinked) {
        if (!m_reconnecting)
            qCWarning(lcRace).noquote() << "Lap timer: lost" << m_linkLabel << "-" << message << "- reconnecting";
        m_reconnecting = true;
        m_state = Off;
        Q_EMIT changed();
        m_retryTimer->start();
        return;
    }
    m_wantLink = false;
    if (m_state != Off) {
        m_state = Off;
        Q_EMIT changed();
    }
    Q_EMIT failed(message);
}

void LapTimer::onRetry()
{
    if (!m_wantLink || !m_reconnecting || m_state != Off)
        return;
    if (m_mode == Bridge)
        openBridge();
    else
        connectBluetooth();
}

// ---- Bluetooth LE road ----

void LapTimer::connectBluetooth()
{
    if (!m_transport) {
        m_transport = LapWizTransport::create(this);
        // Every handler acts only while this attempt is open: closeAll() ends an attempt, and
        // nothing that a released object still reports may reach the timer.
        auto open = [this] { return m_bluetoothOpen; };
        connect(m_transport, &LapWizTransport::deviceFound, this,
                [this, open](const QString &name, const QString &address) { if (open()) onDeviceFound(name, address); });
        connect(m_transport, &LapWizTransport::scanFinished, this, [this, open] { if (open()) onPick(); });
        connect(m_transport, &LapWizTransport::scanError, this,
                [this, open](bool off, const QString &text) { if (open()) onScanError(off, text); });
        connect(m_transport, &LapWizTransport::connected, this, [this, open] {
            if (!open())
                return;
            qCInfo(lcRace).noquote() << "Lap timer: connected to" << m_linkLabel << "- looking for its service";
            m_transport->discoverServices();
        });
        connect(m_transport, &LapWizTransport::disconnected, this, [this, open] { if (open()) onControllerLost(); });
        connect(m_transport, &LapWizTransport::controllerError, this,
                [this, open](const QString &name, const QString &text) {
                    if (!open())
                        return;
                    qCWarning(lcRace).noquote() << "Lap timer: controller error" << name << text;
                    onControllerLost();
                });
        connect(m_transport, &LapWizTransport::servicesDiscovered, this,
                [this, open](const QStringList &uuids) { if (open()) onServicesDiscovered(uuids); });
        connect(m_transport, &LapWizTransport::serviceStateChanged, this,
                [this, open](const QString &state, bool discovered) { if (open()) onServiceState(state, discovered); });
        connect(m_transport, &LapWizTransport::serviceError, this,
                [this, open](const QString &name) { if (open()) onServiceError(name); });
        connect(m_transport, &LapWizTransport::notified, this,
                [this, open](const QByteArray &value) { if (open() && m_serviceOpen) onDecoderNotify(value); });
    }
    if (!m_transport->hasAdapter()) {
        failLink(tr("This PC has no Bluetooth. The lap timer connects over Bluetooth."));
        return;
    }
    closeLink();
    m_candidateName.clear();
    m_candidateAddress.clear();
    m_mode = Bluetooth;
    m_bridge = BridgeStatus();
    if (!m_reconnecting)
        m_linkLabel.clear();
    m_wantLink = true;
    setState(Searching);
    if (!m_scanTimer) {
        m_scanTimer = new QTimer(this);
        m_scanTimer->setObjectName(QStringLiteral("lapTimerScan"));
        m_scanTimer->setSingleShot(true);
        connect(m_scanTimer, &QTimer::timeout, this, &LapTimer::onPick);
        m_pickTimer = new QTimer(this);
        m_pickTimer->setObjectName(QStringLiteral("lapTimerPick"));
        m_pickTimer->setSingleShot(true);
        connect(m_pickTimer, &QTimer::timeout, this, &LapTimer::onPick);
    }
    m_bluetoothOpen = true;
    m_scanTimer->start(ScanBackstopMs);
    m_transport->startScan(ScanTimeoutMs);
}

void LapTimer::onDeviceFound(const QString &name, const QString &address)
{
    if (m_state != Searching || !lapwiz::isDecoderName(name))
        return;
    const QString holder = lapDeviceRegistry().value(address);
    if (!holder.isEmpty() && holder != m_raceId)
        return;
    if (m_rememberedDecoder.isEmpty() || m_rememberedDecoder == address) {
        connectDevice(name, address);
        return;
    }
    if (m_candidateAddress.isEmpty()) {
        m_candidateName = name;
        m_candidateAddress = address;
        m_pickTimer->start(PickDelayMs);
    }
}

void LapTimer::onPick()
{
    if (m_state != Searching || m_mode != Bluetooth)
        return;
    if (!m_candidateAddress.isEmpty())
        connectDevice(m_candidateName, m_candidateAddress);
    else
        failLink(tr("No LapWiz found. Switch the decoder on and close the SkyRC app."));
}

void LapTimer::onScanError(bool adapterOff, const QString &text)
{
    if (m_state != Searching)
        return;
    if (adapterOff)
        failLink(tr("Bluetooth is off or not available on this PC."));
    else
        failLink(tr("Bluetooth: %1").arg(text));
}

void LapTimer::connectDevice(const QString &name, const QString &address)
{
    m_scanTimer->stop();
    m_pickTimer->stop();
    m_transport->stopScan();
    m_linkLabel = name;
    m_deviceKey = address;
    lapDeviceRegistry().insert(address, m_raceId);
    m_receiveBuffer.clear();
    setState(Connecting);
    QTimer::singleShot(ConnectCheckMs, this, [this, address] {
        if (m_state != Connecting || m_deviceKey != address || m_mode != Bluetooth)
            return;
        qCWarning(lcRace).noquote() << "Lap timer: gave up connecting to" << m_linkLabel;
        failLink(tr("The lap timer didn't answer. Switch it off and on, and make sure nothing else is connected to it."));
    });
    m_transport->connectToDevice(name, address);
}

void LapTimer::onControllerLost()
{
    if (m_state == Linked)
        failLink(tr("The lap timer disconnected."));
    else
        failLink(tr("Couldn't connect to the lap timer."));
}

void LapTimer::onServicesDiscovered(const QStringList &uuids)
{
    qCInfo(lcRace).noquote() << "Lap timer: services" << uuids.join(QLatin1Char(' '));
    if (!m_transport->openLapService()) {
        failLink(tr("That device isn't a LapWiz decoder."));
        return;
    }
    m_serviceOpen = true;
}

void LapTimer::onServiceState(const QString &stateName, bool detailsDiscovered)
{
    qCInfo(lcRace).noquote() << "Lap timer: service state" << stateName;
    if (detailsDiscovered && m_state == Connecting)
        onServiceReady();
}

void LapTimer::onServiceError(const QString &name)
{
    qCWarning(lcRace).noquote() << "Lap timer: service error" << name;
    if (m_state == Connecting)
        failLink(tr("Couldn't read the lap timer's Bluetooth service."));
}

void LapTimer::onServiceReady()
{
    if (!m_transport->hasNotifyCharacteristic() || !m_transport->hasWriteCharacteristic()) {
        failLink(tr("That device isn't a LapWiz decoder."));
        return;
    }
    const bool notifying = m_transport->enableNotifications();
    qCInfo(lcRace).noquote() << "Lap timer: service ready, notify descriptor" << (notifying ? "found" : "MISSING");
    m_rememberedDecoder = m_deviceKey;
    rigvane::storeSetting(LapTimerKey.arg(m_raceId), m_deviceKey);
    if (m_reconnecting)
        qCInfo(lcRace).noquote() << "Lap timer: back on" << m_linkLabel;
    m_wasLinked = true;
    m_reconnecting = false;
    setState(Linked);
}

void LapTimer::onDecoderNotify(const QByteArray &value)
{
    const QList<QByteArray> frames = lapwiz::splitFrames(m_receiveBuffer, value);
    for (const QByteArray &frame : frames) {
        const lapwiz::DecoderEvent event = lapwiz::parseFrame(frame);
        switch (event.kind) {
        case lapwiz::DecoderEvent::Status:
            if (event.running != m_running || event.elapsedSeconds != m_elapsed
                || event.totalSeconds != m_total || event.battery != m_battery) {
                m_running = event.running;
                m_elapsed = event.elapsedSeconds;
                m_total = event.totalSeconds;
                m_battery = event.battery;
                Q_EMIT changed();
            }
            break;
        case lapwiz::DecoderEvent::Pass: {
            if (!m_firstPassSeen) {
                m_firstPassSeen = true;
                writeDecoder(lapwiz::command6Frame());
            }
            const QList<quint32> list = m_passes.passes.value(event.transponder);
            if (list.isEmpty() || list.last() != event.time) {
                recordPass(event.transponder, event.time, m_clocks.wall());
                Q_EMIT passesChanged();
            }
            break;
        }
        case lapwiz::DecoderEvent::Reply: {
            auto it = m_decoderCommands.find(event.replyCode);
            if (it != m_decoderCommands.end()) {
                const DoneCallback done = it->done;
                m_decoderCommands.erase(it);
                if (done)
                    done(event.ok);
            }
            break;
        }
        default:
            break;
        }
        if (!m_serviceOpen)
            return; // a callback closed the link
    }
}

void LapTimer::sendDecoderCommand(quint8 code, const QByteArray &frame, DoneCallback done)
{
    const quint64 seq = m_decoderSeq++;
    auto waiting = m_decoderCommands.find(code);
    if (waiting != m_decoderCommands.end()) {
        const DoneCallback replaced = waiting->done;
        m_decoderCommands.erase(waiting);
        if (replaced)
            replaced(false);
    }
    m_decoderCommands.insert(code, DecoderCommand{seq, done});
    QTimer::singleShot(DecoderReplyMs, this, [this, code, seq] {
        auto it = m_decoderCommands.find(code);
        if (it == m_decoderCommands.end() || it->seq != seq)
            return;
        const DoneCallback expired = it->done;
        m_decoderCommands.erase(it);
        if (expired)
            expired(false);
    });
    if (!writeDecoder(frame)) {
        auto it = m_decoderCommands.find(code);
        if (it != m_decoderCommands.end() && it->seq == seq) {
            m_decoderCommands.erase(it);
            if (done)
                done(false);
        }
    }
}

bool LapTimer::writeDecoder(const QByteArray &frame)
{
    if (!m_serviceOpen || m_state != Linked || !m_transport->hasWriteCharacteristic())
        return false;
    return m_transport->writeCommand(frame);
}

void LapTimer::answerDecoderCommands()
{
    const QHash<quint8, DecoderCommand> waiting = std::exchange(m_decoderCommands, {});
    for (const DecoderCommand &command : waiting) {
        if (command.done)
            command.done(false);
    }
}

// ---- Lap bridge road ----

void LapTimer::connectBridge(const QString &address)
{
    const QString normalized = normalizeBridgeAddress(address);
    closeLink();
    m_retryTimer->stop();
    m_mode = Bridge;
    m_wasLinked = false;
    m_reconnecting = false;
    m_linkLabel.clear();
    const QString oldAddress = m_bridge.address;
    m_bridge = BridgeStatus();
    m_bridge.address = normalized;
    if (normalized.isEmpty()) {
        failLink(tr("Type the lap bridge's address: it is on the bridge's screen."));
        return;
    }
    const QString holder = lapDeviceRegistry().value(bridgeKey(normalized));
    if (!holder.isEmpty() && holder != m_raceId) {
        failLink(tr("Another race is using that lap bridge."));
        return;
    }
    if (normalized != oldAddress)
        dropPasses();
    m_wantLink = true;
    openBridge();
}

void LapTimer::openBridge()
{
    closeBridge();
    m_deviceKey = bridgeKey(m_bridge.address);
    lapDeviceRegistry().insert(m_deviceKey, m_raceId);
    m_decoderSeen = false;
    if (!m_reconnecting)
        setState(Connecting);
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingMessageSize(quint64(MaxBridgeMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(MaxBridgeMessageBytes));
    connect(socket, &QWebSocket::connected, this, [this, socket] { onBridgeConnected(socket); });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == m_socket)
            onBridgeMessage(text);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) { onBridgeError(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onBridgeDisconnected(socket); });
    if (!m_watchdog) {
        m_watchdog = new QTimer(this);
        m_watchdog->setObjectName(QStringLiteral("lapBridgeWatchdog"));
        m_watchdog->setInterval(BridgeWatchdogMs);
        connect(m_watchdog, &QTimer::timeout, this, &LapTimer::onBridgeWatchdog);
    }
    m_bridgeHeardMs = m_clocks.monotonic();
    m_watchdog->start();
    socket->open(QUrl(QStringLiteral("ws://%1/ws").arg(m_bridge.address)));
}

void LapTimer::closeBridge()
{
    if (m_watchdog)
        m_watchdog->stop();
    if (m_socket) {
        QWebSocket *socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    const QHash<int, BridgeCallback> waiting = std::exchange(m_bridgeCommands, {});
    for (const BridgeCallback &done : waiting) {
        if (done)
            done(false, tr("The lap bridge disconnected."));
    }
    m_bridge.answered = false;
}

void LapTimer::onBridgeConnected(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    setLowDelay(socket);
    m_bridgeHeardMs = m_clocks.monotonic();
    m_bridge.answered = true;
    m_wasLinked = true;
    rigvane::storeSetting(LapBridgeKey.arg(m_raceId), m_bridge.address);
    qCInfo(lcRace).noquote() << "Lap timer: lap bridge at" << m_bridge.address << "answered";
    Q_EMIT changed();
}

void LapTimer::onBridgeError(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    qCWarning(lcRace).noquote() << "Lap timer: lap bridge" << m_bridge.address << "-" << socket->errorString();
    if (m_bridge.answered)
        failLink(tr("The lap bridge disconnected."));
    else
        failLink(tr("No lap bridge answered at %1. Check the address on its screen, and that this PC is on the same Wi-Fi.")
                     .arg(m_bridge.address));
}

void LapTimer::onBridgeDisconnected(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    if (m_bridge.answered)
        failLink(tr("The lap bridge disconnected."));
    else
        failLink(tr("Couldn't connect to the lap bridge at %1.").arg(m_bridge.address));
}

void LapTimer::onBridgeWatchdog()
{
    if (!m_socket)
        return;
    const qint64 silent = m_clocks.monotonic() - m_bridgeHeardMs;
    if (m_bridge.answered && silent > BridgeSilenceMs)
        failLink(tr("The lap bridge stopped answering."));
    else if (!m_bridge.answered && silent > BridgeOpenMs)
        failLink(tr("No lap bridge answered at %1. Check the address on its screen, and that this PC is on the same Wi-Fi.")
                     .arg(m_bridge.address));
}

void LapTimer::onBridgeMessage(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    m_bridgeHeardMs = m_clocks.monotonic();
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("hello") || type == QLatin1String("state")) {
        onBridgeState(message);
    } else if (type == QLatin1String("passes")) {
        if (message.value(QLatin1String("reset")).toBool())
            dropPasses();
        const qint64 now = m_clocks.wall();
        const QJsonArray passes = message.value(QLatin1String("passes")).toArray();
        for (const QJsonValue &element : passes) {
            const QJsonArray pass = element.toArray();
            if (pass.size() < 2)
                continue;
            int transponder = 0;
            quint32 time = 0;
            if (!readTransponder(pass.at(0), &transponder) || !readDecoderTime(pass.at(1), &time))
                continue;
            recordPass(transponder, time, now - readAgeMs(pass.at(2)));
        }
        Q_EMIT passesChanged();
    } else if (type == QLatin1String("pass")) {
        int transponder = 0;
        quint32 time = 0;
        if (!readTransponder(message.value(QLatin1String("car")), &transponder)
            || !readDecoderTime(message.value(QLatin1String("time")), &time))
            return;
        if (message.value(QLatin1String("reset")).toBool())
            m_passes.passes.remove(transponder);
        recordPass(transponder, time, m_clocks.wall());
        Q_EMIT passesChanged();
    } else if (type == QLatin1String("ack")) {
        const int id = message.value(QLatin1String("id")).toInt();
        auto it = m_bridgeCommands.find(id);
        if (it == m_bridgeCommands.end())
            return;
        const BridgeCallback done = it.value();
        m_bridgeCommands.erase(it);
        if (done)
            done(message.value(QLatin1String("ok")).toBool(), message.value(QLatin1String("error")).toString());
    }
}

void LapTimer::onBridgeState(const QJsonObject &message)
{
    if (message.value(QLatin1String("device")).toString() != BridgeDevice) {
        m_wantLink = false;
        failLink(tr("That address isn't a VEQ Lap Bridge."));
        return;
    }
    auto text = [&message](const char *key) { return message.value(QLatin1String(key)).toString(); };
    m_bridge.name = text("name");
    m_bridge.bridgeId = text("bridgeId");
    m_bridge.timerName = text("timerName");
    m_bridge.id = text("id");
    m_bridge.fw = text("fw");
    m_bridge.decoder = text("decoder");
    m_bridge.paired = message.value(QLatin1String("paired")).toBool();
    const QJsonObject wifi = message.value(QLatin1String("wifi")).toObject();
    m_bridge.wifiSsid = wifi.value(QLatin1String("ssid")).toString();
    m_bridge.wifiIp = wifi.value(QLatin1String("ip")).toString();
    m_bridge.wifiRssi = wifi.value(QLatin1String("rssi")).toInt();
    m_bridge.bleRssi = message.value(QLatin1String("bleRssi")).toInt();
    m_bridge.brightness = message.value(QLatin1String("brightness")).toInt(80);
    m_bridge.flip = message.value(QLatin1String("flip")).toBool();
    m_bridge.clients = message.value(QLatin1String("clients")).toInt();

    const bool linked = text("link") == QLatin1String("connected");
    m_linkLabel = m_bridge.decoder.isEmpty() ? QStringLiteral("LapWiz") : m_bridge.decoder;
    m_running = linked && message.value(QLatin1String("running")).toBool();
    m_elapsed = message.value(QLatin1String("elapsed")).toInt();
    m_total = message.value(QLatin1String("total")).toInt();
    m_battery = linked ? message.value(QLatin1String("battery")).toInt(-1) : -1;
    if (linked) {
        if (m_reconnecting)
            qCInfo(lcRace).noquote() << "Lap timer: back on" << m_linkLabel << "through the lap bridge";
        m_decoderSeen = true;
        m_reconnecting = false;
        m_state = Linked;
    } else if (m_decoderSeen) {
        if (!m_reconnecting)
            qCWarning(lcRace).noquote() << "Lap timer: the lap bridge lost" << m_linkLabel;
        m_reconnecting = true;
        m_state = Off;
    } else {
        m_state = m_reconnecting ? Off : Connecting;
    }
    Q_EMIT changed();
}

void LapTimer::sendBridgeCommand(QJsonObject command, BridgeCallback done)
{
    if (!m_socket || !m_bridge.answered) {
        if (done)
            done(false, tr("The lap bridge isn't connected."));
        return;
    }
    const int id = m_bridgeId++;
    command.insert(QStringLiteral("id"), id);
    m_bridgeCommands.insert(id, done);
    QTimer::singleShot(BridgeAnswerMs, Qt::PreciseTimer, this, [this, id] {
        auto it = m_bridgeCommands.find(id);
        if (it == m_bridgeCommands.end())
            return;
        const BridgeCallback expired = it.value();
        m_bridgeCommands.erase(it);
        if (expired)
            expired(false, tr("The lap bridge didn't answer."));
    });
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
}

} // namespace rigvane
