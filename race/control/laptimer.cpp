/*
 * Keeps one race linked to a lap decoder, directly over Bluetooth or through a lap bridge, and
 * collects its crossings per transponder. m_mode selects the road; both report through m_state and
 * put crossings in through recordPass(). A device is claimed in lapDeviceRegistry() before
 * connecting and released by closeLink(). Failures go to failLink(), which tries again after a
 * pause if the link had been up, and otherwise gives up and emits failed().
 */
#include "race/control/laptimer.h"

#include "cadrelui/store/settingssync.h"
#include "race/control/lapbridgesearch.h"
#include "race/control/lapbridgesocket.h"
#include "race/control/lapdeviceregistry.h"
#include "race/control/lapwiz.h"
#include "race/control/lapwiztransport.h"
#include "race/racelog.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

namespace rigvane {

namespace {

const QString LapTimerKey = QStringLiteral("raceControl/lapTimer/%1");
const QString LapBridgeKey = QStringLiteral("raceControl/lapBridge/%1");
const QLatin1String BridgeDevice("veq-lap-bridge");

} // namespace

LapTimer::LapTimer(const QString &raceId, QObject *parent, RaceClocks clocks)
    : QObject(parent)
    , m_raceId(raceId)
    , m_clocks(std::move(clocks))
{
    // The decoder this race last linked to; onDeviceFound() prefers it over others.
    m_rememberedDecoder = QSettings().value(LapTimerKey.arg(raceId)).toString();
    m_retryTimer = new QTimer(this);
    m_retryTimer->setObjectName(QStringLiteral("lapTimerRetry"));
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(ReconnectMs);
    connect(m_retryTimer, &QTimer::timeout, this, &LapTimer::onRetry);

    m_bridgeSocket = new LapBridgeSocket(m_clocks, this);
    m_bridgeSocket->setObjectName(QStringLiteral("lapBridgeSocket"));
    connect(m_bridgeSocket, &LapBridgeSocket::connected, this, &LapTimer::onBridgeConnected);
    connect(m_bridgeSocket, &LapBridgeSocket::errorOccurred, this, &LapTimer::onBridgeError);
    connect(m_bridgeSocket, &LapBridgeSocket::disconnected, this, &LapTimer::onBridgeDisconnected);
    connect(m_bridgeSocket, &LapBridgeSocket::textReceived, this, &LapTimer::onBridgeMessage);
    connect(m_bridgeSocket, &LapBridgeSocket::checkDue, this, &LapTimer::onBridgeWatchdog);
}

LapTimer::~LapTimer()
{
    // Releases the device for other races and answers waiting commands. The child objects it uses
    // still exist, as QObject deletes them after this body.
    closeLink();
}

// Leaves the host and any port: a leading scheme is removed and the text is cut at the first
// slash, so "host:81/ws" becomes "host:81". Empty input stays empty, which connectBridge()
// refuses.
QString LapTimer::normalizeBridgeAddress(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z]+://"));
    QString text = address.trimmed();
    text.remove(scheme);
    return text.section(QLatin1Char('/'), 0, 0);
}

// Lower case makes two spellings of one host the same claim, and the prefix keeps bridges apart
// from Bluetooth addresses in the shared table.
QString LapTimer::bridgeKey(const QString &address)
{
    return QStringLiteral("bridge:") + address.toLower();
}

// Signals only a real change. Code that alters other visible fields as well sets m_state directly
// and emits changed() once itself.
void LapTimer::setState(LinkState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT changed();
}

// Crossings of one transponder must come oldest first, since a smaller time is read as a restarted
// clock. After 5000, another 5000 is ignored, 5600 is added, and 120 empties the list and becomes
// its first entry. A repeated time leaves the last crossing's wall time alone too.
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

// Leaves lastCrossingMs as it is and sends no signal.
void LapTimer::dropPasses()
{
    m_passes.passes.clear();
}

void LapTimer::disconnectTimer()
{
    // Cleared before closeLink(), which runs callbacks: from here on neither failLink() nor
    // onRetry() may bring the link back.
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
    // Lets the first crossing after this start trigger command6Frame() again in onDecoderNotify().
    m_firstPassSeen = false;
    // Shared by both roads. The old passes go only once the device has accepted the start, so a
    // refused or unanswered one changes neither the passes nor the clock. The caller's callback
    // runs last and sees the new state.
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
    // Waits for the device's yes, as start() does, but keeps the passes collected so far.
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

// The local passes are dropped at once, without waiting for the bridge's acknowledgement. Over
// Bluetooth nothing is sent to the decoder.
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
    // Not kept here: the search belongs to context and deletes itself when done.
    auto *search = new LapBridgeSearch(std::move(done), context);
    search->start();
}

// Ends whichever road is open and releases the device. It leaves m_state and the reconnect flags
// alone and emits nothing; the callers decide what follows.
void LapTimer::closeLink()
{
    if (m_scanTimer)
        m_scanTimer->stop();
    if (m_pickTimer)
        m_pickTimer->stop();
    // Cleared before closeAll(), so the transport's handlers ignore whatever it reports while
    // closing.
    m_bluetoothOpen = false;
    m_serviceOpen = false;
    if (m_transport)
        m_transport->closeAll();
    closeBridge();
    QHash<QString, QString> &registry = lapDeviceRegistry();
    // Removes the claim only if it is still this race's, so another race's entry survives.
    if (!m_deviceKey.isEmpty() && registry.value(m_deviceKey) == m_raceId)
        registry.remove(m_deviceKey);
    m_deviceKey.clear();
    // Runs callbacks, each hearing false. By now the device is released and the service is marked
    // closed, so a callback can't write to the old link.
    answerDecoderCommands();
    m_running = false;
    m_battery = -1;
}

// The one way out for a link that breaks or can't be made. A wanted link that had been up goes to
// Off and is tried again after ReconnectMs, without failed(). Anything else gives up, and failed()
// carries the message.
void LapTimer::failLink(const QString &message)
{
    closeLink();
    if (m_wantLink && m_wasLinked) {
        // Logged for the first loss only, not for each retry that fails.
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
    // The link may have been given up or taken up again since the timer was started.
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
    // The transport and its connections are made once and serve later attempts too, which is why
    // the handlers need m_bluetoothOpen to tell an open attempt from a closed one.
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
        // A notification also needs the lap service to be open, not just the attempt.
        connect(m_transport, &LapWizTransport::notified, this,
                [this, open](const QByteArray &value) { if (open() && m_serviceOpen) onDecoderNotify(value); });
    }
    if (!m_transport->hasAdapter()) {
        // During a reconnect this only schedules the next try.
        failLink(tr("This PC has no Bluetooth. The lap timer connects over Bluetooth."));
        return;
    }
    // Ends any earlier attempt or bridge link before the mode changes.
    closeLink();
    m_candidateName.clear();
    m_candidateAddress.clear();
    m_mode = Bluetooth;
    m_bridge = BridgeStatus();
    // A reconnect keeps the label, so the lost decoder is still named while it is searched for.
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
    // Set before the scan starts, or the handlers would drop its first reports.
    m_bluetoothOpen = true;
    // Covers a scan that never reports its end: this timer and scanFinished both lead to onPick().
    m_scanTimer->start(ScanBackstopMs);
    m_transport->startScan(ScanTimeoutMs);
}

// Connects at once to the remembered decoder, or to the first one found if none is remembered. Any
// other becomes the candidate and waits PickDelayMs. With A remembered and B seen first, A still
// wins if it shows up within that delay; otherwise onPick() takes B.
void LapTimer::onDeviceFound(const QString &name, const QString &address)
{
    if (m_state != Searching || !lapwiz::isDecoderName(name))
        return;
    // A decoder claimed by another race is passed over, even if it is the remembered one.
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
    // Three sources lead here: both timers and the end of the scan. Once one has led to a
    // connection or a failure the state is no longer Searching, and the others do nothing.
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
    // Claimed before connecting, so a race searching at the same moment skips this decoder.
    lapDeviceRegistry().insert(address, m_raceId);
    // Bytes left over from an earlier connection must not be joined to the new one's.
    m_receiveBuffer.clear();
    setState(Connecting);
    // Can't be cancelled, so it checks when it fires: it acts only while a Bluetooth connection to
    // this same address is being made.
    QTimer::singleShot(ConnectCheckMs, this, [this, address] {
        if (m_state != Connecting || m_deviceKey != address || m_mode != Bluetooth)
            return;
        qCWarning(lcRace).noquote() << "Lap timer: gave up connecting to" << m_linkLabel;
        failLink(tr("The lap timer didn't answer. Switch it off and on, and make sure nothing else is connected to it."));
    });
    m_transport->connectToDevice(name, address);
}

// The state picks the message, so it is read before failLink() resets it. When an error and a
// disconnect both report one loss, the second is ignored, because closeLink() has cleared
// m_bluetoothOpen.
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
    // From here on notifications are let through; writing also has to wait for Linked.
    m_serviceOpen = true;
}

void LapTimer::onServiceState(const QString &stateName, bool detailsDiscovered)
{
    qCInfo(lcRace).noquote() << "Lap timer: service state" << stateName;
    // The Connecting test keeps a repeated report from running onServiceReady() again on a link
    // that is already up.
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
    // Both directions are required: crossings arrive by notification and commands go out by
    // writing.
    if (!m_transport->hasNotifyCharacteristic() || !m_transport->hasWriteCharacteristic()) {
        failLink(tr("That device isn't a LapWiz decoder."));
        return;
    }
    const bool notifying = m_transport->enableNotifications();
    qCInfo(lcRace).noquote() << "Lap timer: service ready, notify descriptor" << (notifying ? "found" : "MISSING");
    // Remembered only now that the device has proved to be a decoder, so a failed attempt doesn't
    // replace the old choice.
    m_rememberedDecoder = m_deviceKey;
    rigvane::storeSetting(LapTimerKey.arg(m_raceId), m_deviceKey);
    if (m_reconnecting)
        qCInfo(lcRace).noquote() << "Lap timer: back on" << m_linkLabel;
    // From now on a loss leads to a reconnect instead of failed().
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
            // Status frames that repeat the known values cause no signal.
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
            // Sent once after each start(), on the first crossing, even if that crossing turns out
            // to be a repeat.
            if (!m_firstPassSeen) {
                m_firstPassSeen = true;
                writeDecoder(lapwiz::command6Frame());
            }
            // recordPass() ignores a repeat too but doesn't say so; testing here avoids a needless
            // signal. value() is used because operator[] would add an empty list for an unknown
            // transponder.
            const QList<quint32> list = m_passes.passes.value(event.transponder);
            if (list.isEmpty() || list.last() != event.time) {
                recordPass(event.transponder, event.time, m_clocks.wall());
                Q_EMIT passesChanged();
            }
            break;
        }
        case lapwiz::DecoderEvent::Reply:
            // Replies carry only the command code, so this answers the one command waiting under
            // it.
            if (const DoneCallback done = m_decoderCommands.take(event.replyCode))
                done(event.ok);
            break;
        default:
            break;
        }
        if (!m_serviceOpen)
            return; // a callback closed the link
    }
}

void LapTimer::sendDecoderCommand(quint8 code, const QByteArray &frame, DoneCallback done)
{
    // The decoder answers by command code: an older command of the same code gets no answer.
    if (const DoneCallback replaced = m_decoderCommands.take(code))
        replaced(false);
    // Registered before writing, so a quick reply finds it. The returned number marks this very
    // entry.
    const quint64 seq = m_decoderCommands.add(code, done, DecoderReplyMs, Qt::CoarseTimer,
                                              [](const DoneCallback &expired) { expired(false); });
    if (!writeDecoder(frame)) {
        // An unsent command fails at once instead of after DecoderReplyMs. Matching the number as
        // well as the code leaves a newer command with the same code waiting.
        if (const DoneCallback unsent = m_decoderCommands.take(code, seq))
            unsent(false);
    }
}

bool LapTimer::writeDecoder(const QByteArray &frame)
{
    // m_serviceOpen is tested first: it is set only once a transport exists, so the pointer is not
    // used before there is one.
    if (!m_serviceOpen || m_state != Linked || !m_transport->hasWriteCharacteristic())
        return false;
    return m_transport->writeCommand(frame);
}

void LapTimer::answerDecoderCommands()
{
    // The commands are all taken out before the first callback runs, so one that sends a new
    // command doesn't disturb this loop.
    for (const DoneCallback &done : m_decoderCommands.takeAll()) {
        if (done)
            done(false);
    }
}

// ---- Lap bridge road ----

void LapTimer::connectBridge(const QString &address)
{
    const QString normalized = normalizeBridgeAddress(address);
    closeLink();
    m_retryTimer->stop();
    m_mode = Bridge;
    // A fresh choice by the caller: if this bridge can't be reached, failLink() must report it,
    // not retry as for a link that had been up.
    m_wasLinked = false;
    m_reconnecting = false;
    m_linkLabel.clear();
    // Kept to tell whether the bridge changes: the same address keeps the passes, a new one drops
    // them. After a Bluetooth link it is empty, so they are dropped then too.
    const QString oldAddress = m_bridge.address;
    m_bridge = BridgeStatus();
    m_bridge.address = normalized;
    if (normalized.isEmpty()) {
        failLink(tr("Type the lap bridge's address: it is on the bridge's screen."));
        return;
    }
    // Checked after closeLink() has released this race's own claim.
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

// Used for the first attempt and for retries. The claim is made again each time, because the
// closeLink() in failLink() removed it.
void LapTimer::openBridge()
{
    closeBridge();
    m_deviceKey = bridgeKey(m_bridge.address);
    lapDeviceRegistry().insert(m_deviceKey, m_raceId);
    m_decoderSeen = false;
    // A retry stays Off until the bridge reports its decoder linked.
    if (!m_reconnecting)
        setState(Connecting);
    m_bridgeSocket->open(m_bridge.address);
}

void LapTimer::closeBridge()
{
    m_bridgeSocket->close();
    m_bridge.answered = false;
}

// Only the bridge is reached at this point. m_state waits for the bridge's own report in
// onBridgeState(), but a loss from here on is retried, even if no decoder was ever seen.
void LapTimer::onBridgeConnected()
{
    m_bridge.answered = true;
    m_wasLinked = true;
    rigvane::storeSetting(LapBridgeKey.arg(m_raceId), m_bridge.address);
    qCInfo(lcRace).noquote() << "Lap timer: lap bridge at" << m_bridge.address << "answered";
    Q_EMIT changed();
}

void LapTimer::onBridgeError(const QString &errorString)
{
    qCWarning(lcRace).noquote() << "Lap timer: lap bridge" << m_bridge.address << "-" << errorString;
    // answered tells a lost bridge from one never reached. failLink() closes the socket and cuts
    // its signals, so a disconnect after this error is not handled a second time.
    if (m_bridge.answered)
        failLink(tr("The lap bridge disconnected."));
    else
        failLink(tr("No lap bridge answered at %1. Check the address on its screen, and that this PC is on the same Wi-Fi.")
                     .arg(m_bridge.address));
}

void LapTimer::onBridgeDisconnected()
{
    if (m_bridge.answered)
        failLink(tr("The lap bridge disconnected."));
    else
        failLink(tr("Couldn't connect to the lap bridge at %1.").arg(m_bridge.address));
}

// Applies one limit to a bridge that has answered and another to an attempt still opening, whose
// silence counts from the call to open().
void LapTimer::onBridgeWatchdog()
{
    if (!m_bridgeSocket->isOpen())
        return;
    const qint64 silent = m_bridgeSocket->silentMs();
    if (m_bridge.answered && silent > BridgeSilenceMs)
        failLink(tr("The lap bridge stopped answering."));
    else if (!m_bridge.answered && silent > BridgeOpenMs)
        failLink(tr("No lap bridge answered at %1. Check the address on its screen, and that this PC is on the same Wi-Fi.")
                     .arg(m_bridge.address));
}

void LapTimer::onBridgeMessage(const QString &text)
{
    const LapBridgeMessage message = LapBridgeMessage::parse(text);
    switch (message.kind) {
    case LapBridgeMessage::State:
        onBridgeState(message);
        break;
    case LapBridgeMessage::Passes: {
        // The drop comes first, so the crossings of this same message are kept.
        if (message.reset)
            dropPasses();
        // Read once, so the ages in the message count from the same moment: with now at 100000, an
        // age of 2500 gives 97500.
        const qint64 now = m_clocks.wall();
        for (const LapBridgeMessage::Crossing &crossing : message.crossings)
            recordPass(crossing.transponder, crossing.decoderTime, now - crossing.ageMs);
        // Sent even without crossings, as a reset alone also changes the list.
        Q_EMIT passesChanged();
        break;
    }
    case LapBridgeMessage::Pass: {
        // With no readable crossing there is no transponder to reset either, so the message is
        // ignored.
        if (message.crossings.isEmpty())
            return;
        const LapBridgeMessage::Crossing &crossing = message.crossings.first();
        // Here a reset concerns this one transponder; the others keep their passes.
        if (message.reset)
            m_passes.passes.remove(crossing.transponder);
        recordPass(crossing.transponder, crossing.decoderTime, m_clocks.wall());
        Q_EMIT passesChanged();
        break;
    }
    case LapBridgeMessage::Ack:
        m_bridgeSocket->acknowledge(message.ackId, message.ok, message.error);
        break;
    case LapBridgeMessage::Other:
        break;
    }
}

void LapTimer::onBridgeState(const LapBridgeMessage &message)
{
    if (message.device != BridgeDevice) {
        // The connection has already set m_wasLinked, so without this failLink() would keep
        // reconnecting to a device that is no lap bridge.
        m_wantLink = false;
        failLink(tr("That address isn't a VEQ Lap Bridge."));
        return;
    }
    // The parsed status holds only defaults for these two, so they are carried over; otherwise
    // later commands would be refused as not connected.
    const QString address = m_bridge.address;
    const bool answered = m_bridge.answered;
    m_bridge = message.status;
    m_bridge.address = address;
    m_bridge.answered = answered;

    const bool linked = message.decoderLinked;
    m_linkLabel = m_bridge.decoder.isEmpty() ? QStringLiteral("LapWiz") : m_bridge.decoder;
    // Without a decoder the bridge's running flag and battery level don't count.
    m_running = linked && message.running;
    m_elapsed = message.elapsed;
    m_total = message.total;
    m_battery = linked ? message.battery : -1;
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
        // No decoder seen yet on this connection: a first attempt shows Connecting, a reconnect
        // stays Off.
        m_state = m_reconnecting ? Off : Connecting;
    }
    Q_EMIT changed();
}

void LapTimer::sendBridgeCommand(QJsonObject command, BridgeCallback done)
{
    // An open socket is not enough, as it exists while still connecting. The refusal reaches done
    // before this method returns.
    if (!m_bridgeSocket->isOpen() || !m_bridge.answered) {
        if (done)
            done(false, tr("The lap bridge isn't connected."));
        return;
    }
    m_bridgeSocket->send(std::move(command), std::move(done));
}

} // namespace rigvane
