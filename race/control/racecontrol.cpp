/*
 * Keeps the list of race stations and a link to each one in use, and sends them commands,
 * heartbeats and watchdog settings. Links open only when control is active and
 * openLinksOnFirstShow() has run. An opened link subscribes and asks for the lounge state; replies
 * and pushes then flow through applyLoungeState() into the station's record, and stationChanged
 * tells listeners. Records, links, drivers and the included list are tied together by station id
 * alone, so callbacks carry the id and look the rest up again when they run.
 */
#include "race/control/racecontrol.h"

#include "cadrelui/store/settingssync.h"

#include "race/control/islocalhost.h"
#include "race/control/racestationlink.h"
#include "race/stationprotocol.h"
#include "race/control/stationscan.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>

#include <memory>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

// Shared by load() and save(), except ActiveKey, which setActive() writes by itself.
const QString StationsKey = QStringLiteral("raceControl/stations");
const QString DriversKey = QStringLiteral("raceControl/drivers");
const QString WatchdogKey = QStringLiteral("raceControl/watchdog");
const QString WatchdogTimeoutKey = QStringLiteral("raceControl/watchdogTimeoutMs");
const QString ActiveKey = QStringLiteral("raceControl/active");

const QString IdKey = QStringLiteral("id");
const QString NameKey = QStringLiteral("name");
const QString HostKey = QStringLiteral("host");
const QString PortKey = QStringLiteral("port");

// Built through QUrl so that an IPv6 host gets its brackets and no host text can add a path
// or user part to the address.
QUrl stationUrl(const QString &host, int port)
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    // Strict parsing leaves the host empty when the text is no valid host; addStationByAddress()
    // checks for that before connecting.
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    return url;
}

QByteArray compact(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Compact);
}

} // namespace

RaceControl::RaceControl(QObject *parent)
    : QObject(parent)
    , m_heartbeatTimer(new QTimer(this))
{
    // Comes before the timer is set up, because updateHeartbeatTimer() goes by the loaded active
    // and watchdog values. No link is opened here.
    load();
    m_heartbeatTimer->setObjectName(QStringLiteral("raceHeartbeatTimer"));
    m_heartbeatTimer->setInterval(HeartbeatMs);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &RaceControl::sendHeartbeats);
    updateHeartbeatTimer();
}

RaceControl::~RaceControl()
{
    // Links go silently: their waiting callbacks must not reach a half-destroyed object.
    const QList<RaceStationLink *> links = m_links.values();
    // Emptied before the deletes, so the map never holds a deleted link.
    m_links.clear();
    for (RaceStationLink *link : links)
        delete link;
}

// The pointer leads into m_stations; do not keep it across an addition or removal. Null when the
// id is unknown.
const RaceStation *RaceControl::station(const QString &id) const
{
    for (const RaceStation &station : m_stations) {
        if (station.id == id)
            return &station;
    }
    return nullptr;
}

RaceStation *RaceControl::stationRef(const QString &id)
{
    for (RaceStation &station : m_stations) {
        if (station.id == id)
            return &station;
    }
    return nullptr;
}

QString RaceControl::driverName(const QString &id) const
{
    return m_drivers.value(id);
}

// Fills the members without emitting signals. Missing or unreadable JSON gives empty lists, so a
// first start has no stations or drivers, with control and watchdog off.
void RaceControl::load()
{
    QSettings settings;
    const QJsonArray list = QJsonDocument::fromJson(settings.value(StationsKey).toByteArray()).array();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        RaceStation record;
        record.id = object.value(IdKey).toString();
        record.name = object.value(NameKey).toString();
        record.host = object.value(HostKey).toString();
        record.port = object.value(PortKey).toInt(sp::DefaultStationPort);
        record.deviceId = object.value(sp::KeyDeviceId).toString();
        // A second record under one id would share the first one's link.
        if (record.id.isEmpty() || record.host.isEmpty() || station(record.id))
            continue;
        m_stations.append(record);
    }
    // Whatever was included before the restart, every known station is included now.
    for (const RaceStation &station : std::as_const(m_stations))
        m_included.append(station.id);
    m_active = settings.value(ActiveKey, false).toBool();
    const QJsonObject drivers = QJsonDocument::fromJson(settings.value(DriversKey).toByteArray()).object();
    for (auto it = drivers.begin(); it != drivers.end(); ++it)
        m_drivers.insert(it.key(), it.value().toString());
    m_watchdog = settings.value(WatchdogKey, false).toBool();
    m_watchdogTimeoutMs = settings.value(WatchdogTimeoutKey, DefaultWatchdogTimeoutMs).toInt();
}

// Writes the whole set each time. The included list is not stored, which is why load() includes
// every station again.
void RaceControl::save() const
{
    QJsonArray list;
    for (const RaceStation &station : m_stations) {
        list.append(QJsonObject {{IdKey, station.id},
                                 {NameKey, station.name},
                                 {HostKey, station.host},
                                 {PortKey, station.port},
                                 {QString(sp::KeyDeviceId), station.deviceId}});
    }
    QJsonObject drivers;
    for (auto it = m_drivers.begin(); it != m_drivers.end(); ++it)
        drivers.insert(it.key(), it.value());
    QSettings settings;
    settings.setValue(StationsKey, compact(QJsonDocument(list)));
    settings.setValue(DriversKey, compact(QJsonDocument(drivers)));
    settings.setValue(WatchdogKey, m_watchdog);
    settings.setValue(WatchdogTimeoutKey, m_watchdogTimeoutMs);
    syncSettings(settings);
}

void RaceControl::updateHeartbeatTimer()
{
    const bool run = m_active && (m_watchdog || m_heartbeatWanted);
    // Restarting a running timer would begin its interval anew and delay the next heartbeat, so it
    // is started only when idle.
    if (run && !m_heartbeatTimer->isActive())
        m_heartbeatTimer->start();
    else if (!run)
        m_heartbeatTimer->stop();
}

void RaceControl::setActive(bool on)
{
    if (on == m_active)
        return;
    // Set before the calls below, since the heartbeat timer and the delayed close in
    // releaseStation() both read it.
    m_active = on;
    rigvane::storeSetting(ActiveKey, on);
    updateHeartbeatTimer();
    if (on) {
        if (m_linksOpened) {
            // Walks a copy, because openStation() emits a signal whose listeners may change the
            // included list.
            for (const QString &id : QStringList(m_included))
                openStation(id);
        }
    } else {
        // keys() returns a copy, which matters because closeLink() takes entries out of the map
        // during the loop.
        for (const QString &id : m_links.keys())
            releaseStation(id);
    }
    Q_EMIT activeChanged();
    Q_EMIT stationsChanged();
}

void RaceControl::openLinksOnFirstShow()
{
    if (m_linksOpened)
        return;
    // Remembered even while control is inactive, so that a later setActive(true) opens the links.
    m_linksOpened = true;
    if (!m_active)
        return;
    for (const QString &id : QStringList(m_included))
        openStation(id);
}

// Does nothing for an unknown id or one that already has a link, so a station never gets two. What
// an earlier connection reported is cleared first.
void RaceControl::openStation(const QString &id)
{
    RaceStation *record = stationRef(id);
    if (!record || m_links.contains(id))
        return;
    record->state = RaceStation::Connecting;
    record->seen = false;
    record->loungeState = QJsonObject();
    record->live = QJsonObject();
    auto *link = new RaceStationLink(stationUrl(record->host, record->port).toString(), this);
    m_links.insert(id, link);
    // The handlers capture the id, not the record, because the record may have moved or been
    // removed by the time a signal arrives.
    connect(link, &RaceStationLink::opened, this, [this, id] { onStationOpened(id); });
    connect(link, &RaceStationLink::closed, this, [this, id] { onStationClosed(id); });
    connect(link, &RaceStationLink::pushed, this,
            [this, id](const QString &event, const QJsonObject &data) { onStationPushed(id, event, data); });
    Q_EMIT stationChanged(id);
}

// An open link does not yet make the station Online; that takes a lounge state, from the reply or
// a push.
void RaceControl::onStationOpened(const QString &id)
{
    RaceStationLink *link = m_links.value(id);
    if (!link)
        return;
    // Subscribed before the state is requested, so that a change soon after the reply can still
    // arrive as a push.
    link->send(QString(sp::ActionSubscribe),
               {{QString(sp::KeyEvents), QJsonArray {QString(sp::EventLoungeLive), QString(sp::EventLoungeState)}}});
    link->send(QString(sp::GetLoungeState), QJsonObject(),
               [this, id](bool ok, const QJsonObject &data, const QString &error) {
                   onLoungeStateReply(id, ok, data, error);
               });
}

void RaceControl::onLoungeStateReply(const QString &id, bool ok, const QJsonObject &data,
                                     const QString &error)
{
    RaceStation *record = stationRef(id);
    if (!record)
        return;
    if (!ok) {
        // A station that answers but does not know the request needs newer firmware; any other
        // error counts as no signal.
        record->state = error.startsWith(sp::UnknownEventMarker) ? RaceStation::UpdateFirmware
                                                                 : RaceStation::NoSignal;
        Q_EMIT stationChanged(id);
        return;
    }
    applyLoungeState(id, data);
    // Looked up only now, because a listener of the signal just emitted may have closed the link.
    RaceStationLink *link = m_links.value(id);
    if (!m_watchdog || !link || !data.value(sp::KeySupported).toBool(false))
        return;
    // Brings a station that connects after setWatchdog() was called up to the current setting; the
    // switched-off case sends nothing here.
    link->send(QString(sp::SetLoungeWatchdog),
               {{QString(sp::KeyEnabled), true}, {QString(sp::KeyTimeoutMs), m_watchdogTimeoutMs}},
               [this, id](bool replied, const QJsonObject &state, const QString &) {
                   if (replied)
                       applyLoungeState(id, state);
               });
}

// Only the live values are dropped, while the last lounge state and the seen flag stay. The link
// also stays in m_links, so openStation() will not create a second one.
void RaceControl::onStationClosed(const QString &id)
{
    RaceStation *record = stationRef(id);
    if (!record)
        return;
    record->state = RaceStation::NoSignal;
    record->live = QJsonObject();
    Q_EMIT stationChanged(id);
}

void RaceControl::onStationPushed(const QString &id, const QString &event, const QJsonObject &data)
{
    if (event == sp::EventLoungeLive) {
        // Live data replaces the previous values without a stationChanged signal, so a reader has
        // to fetch it from the record.
        if (RaceStation *record = stationRef(id))
            record->live = data;
    } else if (event == sp::EventLoungeState) {
        applyLoungeState(id, data);
    }
}

void RaceControl::applyLoungeState(const QString &id, const QJsonObject &state)
{
    RaceStation *record = stationRef(id);
    if (!record)
        return;
    const QString reported = state.value(sp::KeyDeviceId).toString();
    // The first device id a station reports is adopted and stored at once; later reports are
    // measured against it.
    if (record->deviceId.isEmpty() && !reported.isEmpty()) {
        record->deviceId = reported;
        save();
    }
    // An empty id on either side is no mismatch. With A1 stored, a report of B2 gives WrongCar,
    // while A1 or no id gives Online.
    const bool wrongCar = !record->deviceId.isEmpty() && !reported.isEmpty() && record->deviceId != reported;
    record->loungeState = state;
    record->seen = true;
    // A state without live data leaves the previous live values in place.
    if (state.contains(sp::KeyLive))
        record->live = state.value(sp::KeyLive).toObject();
    record->state = wrongCar ? RaceStation::WrongCar : RaceStation::Online;
    Q_EMIT stationChanged(id);
}

void RaceControl::releaseStation(const QString &id)
{
    RaceStation *record = stationRef(id);
    if (RaceStationLink *link = m_links.value(id)) {
        // Checked before the record is cleared below. A station that is not supported gets no
        // leave request, so its link can close without the delay.
        if (record && stationSupported(*record)) {
            link->send(QString(sp::ActionLoungeLeave));
            // The leave request goes out before the link closes; a station included again
            // meanwhile keeps its link.
            const QPointer<RaceStationLink> guard(link);
            QTimer::singleShot(ReleaseCloseMs, this, [this, id, guard] {
                // By now the link may be gone or another may stand under the same id; neither is
                // this timer's to close.
                if (!guard || m_links.value(id) != guard)
                    return;
                if (m_active && m_included.contains(id))
                    return;
                closeLink(id);
            });
        } else {
            closeLink(id);
        }
    }
    if (record) {
        record->state = RaceStation::NoSignal;
        record->seen = false;
        record->loungeState = QJsonObject();
        record->live = QJsonObject();
    }
}

void RaceControl::closeLink(const QString &id)
{
    // Taken out of the map first, so a lookup during close() finds nothing and a second call
    // returns early.
    RaceStationLink *link = m_links.take(id);
    if (!link)
        return;
    // The link's last closed signal must not mark a record whose link is gone.
    disconnect(link, nullptr, this, nullptr);
    link->close();
}

void RaceControl::setIncluded(const QString &id, bool on)
{
    if (on == m_included.contains(id))
        return;
    if (on) {
        m_included.append(id);
        if (m_linksOpened && m_active)
            openStation(id);
    } else {
        // Must go from the list, or the delayed close would take the station for included again
        // and keep its link.
        m_included.removeAll(id);
        releaseStation(id);
    }
    save();
    Q_EMIT stationsChanged();
}

void RaceControl::clearIncluded()
{
    // Copied so the list can be cleared before the releases; saving and signalling then happen
    // once for all stations.
    const QStringList ids = m_included;
    m_included.clear();
    for (const QString &id : ids)
        releaseStation(id);
    save();
    Q_EMIT stationsChanged();
}

void RaceControl::removeStation(const QString &id)
{
    // This pointer is valid only until the record is removed below, so the leave request that
    // depends on it comes first.
    const RaceStation *record = station(id);
    if (RaceStationLink *link = m_links.value(id)) {
        if (record && stationSupported(*record))
            link->send(QString(sp::ActionLoungeLeave));
        closeLink(id);
    }
    m_included.removeAll(id);
    m_drivers.remove(id);
    for (int i = 0; i < m_stations.size(); ++i) {
        if (m_stations.at(i).id == id) {
            m_stations.removeAt(i);
            break;
        }
    }
    save();
    Q_EMIT stationsChanged();
}

// A blank or unchanged name is ignored, without saving or signalling.
void RaceControl::renameStation(const QString &id, const QString &name)
{
    RaceStation *record = stationRef(id);
    const QString trimmed = name.trimmed();
    if (!record || trimmed.isEmpty() || trimmed == record->name)
        return;
    record->name = trimmed;
    save();
    Q_EMIT stationsChanged();
}

// A blank name removes the entry. Names are compared after trimming, so entering " Ada " over
// "Ada" saves and emits stationsChanged but not driverChanged.
void RaceControl::setDriver(const QString &id, const QString &name)
{
    const QString before = m_drivers.value(id);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        m_drivers.remove(id);
    else
        m_drivers.insert(id, trimmed);
    save();
    Q_EMIT stationsChanged();
    if (trimmed != before)
        Q_EMIT driverChanged(id);
}

// Stores the setting before sending it. Stations that cannot be reached now receive an enabled
// watchdog in onLoungeStateReply() when they connect.
void RaceControl::setWatchdog(bool enabled, int timeoutMs)
{
    m_watchdog = enabled;
    m_watchdogTimeoutMs = timeoutMs;
    save();
    updateHeartbeatTimer();
    commandAll(QString(sp::SetLoungeWatchdog),
               {{QString(sp::KeyEnabled), enabled}, {QString(sp::KeyTimeoutMs), timeoutMs}}, CountCallback());
}

void RaceControl::setHeartbeatWanted(bool on)
{
    if (on == m_heartbeatWanted)
        return;
    m_heartbeatWanted = on;
    updateHeartbeatTimer();
}

// Goes by open links rather than the included list, and asks for no reply, so a failed heartbeat
// goes unnoticed here.
void RaceControl::sendHeartbeats()
{
    for (const RaceStation &record : std::as_const(m_stations)) {
        RaceStationLink *link = m_links.value(record.id);
        if (link && stationSupported(record))
            link->send(QString(sp::LoungeHeartbeat));
    }
}

// A successful reply is applied as the station's lounge state, so use this only for events
// answered with one; request() is for the others. Without a usable link the callback gets false
// before this function returns.
void RaceControl::command(const QString &id, const QString &event, const QJsonObject &data,
                          CommandCallback callback)
{
    const RaceStation *record = station(id);
    RaceStationLink *link = m_links.value(id);
    if (!record || !link || !stationSupported(*record)) {
        if (callback)
            callback(false);
        return;
    }
    link->send(event, data, [this, id, callback](bool ok, const QJsonObject &reply, const QString &) {
        if (ok)
            applyLoungeState(id, reply);
        if (callback)
            callback(ok);
    });
}

void RaceControl::commandSome(const QList<QString> &ids, const QString &event, const QJsonObject &data,
                              CountCallback callback)
{
    // Ids are collected first, because the commands can run callbacks and signals that change
    // m_stations.
    QStringList targets;
    for (const RaceStation &record : std::as_const(m_stations)) {
        if (m_included.contains(record.id) && ids.contains(record.id) && stationSupported(record))
            targets.append(record.id);
    }
    if (targets.isEmpty()) {
        if (callback)
            callback(0, 0);
        return;
    }
    struct Tally
    {
        int total = 0;
        int remaining = 0;
        int succeeded = 0;
    };
    const auto tally = std::make_shared<Tally>();
    // Set to the full number before the first send, since command() may fail at once and count
    // down immediately. With three targets, one failing and two succeeding, the callback gets 3
    // and 2, once, after the last answer.
    tally->total = tally->remaining = int(targets.size());
    for (const QString &id : std::as_const(targets)) {
        command(id, event, data, [tally, callback](bool ok) {
            if (ok)
                ++tally->succeeded;
            if (--tally->remaining == 0 && callback)
                callback(tally->total, tally->succeeded);
        });
    }
}

void RaceControl::commandAll(const QString &event, const QJsonObject &data, CountCallback callback)
{
    commandSome(m_included, event, data, std::move(callback));
}

// Hands the reply to the caller and leaves the station's record untouched. As in command(), a
// station without a usable link fails at once.
void RaceControl::request(const QString &id, const QString &event, const QJsonObject &data,
                          RequestCallback callback)
{
    const RaceStation *record = station(id);
    RaceStationLink *link = m_links.value(id);
    if (!record || !link || !stationSupported(*record)) {
        if (callback)
            callback(false, QJsonObject());
        return;
    }
    link->send(event, data, [callback](bool ok, const QJsonObject &reply, const QString &) {
        if (callback)
            callback(ok, reply);
    });
}

bool RaceControl::hasLocalIncludedStation() const
{
    for (const RaceStation &record : m_stations) {
        if (m_included.contains(record.id) && isLocalHost(record.host))
            return true;
    }
    return false;
}

void RaceControl::scanNetwork(ScanCallback callback)
{
    auto *scan = new StationScan(std::move(callback), this);
    scan->start();
}

// Adds a station only after a trial connection has opened; the callback may run before this
// returns when the address is blank, invalid or already known.
void RaceControl::addStationByAddress(const QString &address, AddCallback callback)
{
    QString host = address.trimmed();
    if (host.isEmpty()) {
        if (callback)
            callback(false);
        return;
    }
    // Local names are brought to one spelling, so the search below recognises a local station that
    // was added under another.
    if (isLocalHost(host))
        host = QStringLiteral("127.0.0.1");
    for (const RaceStation &record : std::as_const(m_stations)) {
        if (record.host == host && record.port == sp::DefaultStationPort) {
            setIncluded(record.id, true);
            if (callback)
                callback(true);
            return;
        }
    }
    const QUrl url = stationUrl(host, sp::DefaultStationPort);
    if (!url.isValid() || url.host().isEmpty()) {
        if (callback)
            callback(false);
        return;
    }
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    // Same limits as for a station link, so the trial socket accepts no larger messages than the
    // later connection.
    socket->setMaxAllowedIncomingMessageSize(RaceStationLink::MaxIncomingBytes);
    socket->setMaxAllowedIncomingFrameSize(RaceStationLink::MaxIncomingBytes);
    // Connection, error and timeout can each end the trial; the first one sets the flag and the
    // others return early. The timeout is not cancelled and simply finds the flag set.
    const auto done = std::make_shared<bool>(false);
    const QPointer<QWebSocket> guard(socket);
    const auto end = [this, guard, done, host, callback](bool ok) {
        if (*done)
            return;
        *done = true;
        if (guard) {
            // Disconnected before abort(), whose own signals would otherwise come back here.
            guard->disconnect(this);
            guard->abort();
            guard->deleteLater();
        }
        onProbeResult(host, ok, callback);
    };
    connect(socket, &QWebSocket::connected, this, [end] { end(true); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [end] { end(false); });
    QTimer::singleShot(AddProbeTimeoutMs, this, [end] { end(false); });
    socket->open(url);
}

void RaceControl::onProbeResult(const QString &host, bool ok, const AddCallback &callback)
{
    if (ok) {
        RaceStation record;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        // Counted before the append, so with three stations the new one is Station 4.
        record.name = tr("Station %1").arg(m_stations.size() + 1);
        record.host = host;
        record.port = sp::DefaultStationPort;
        // In the list before openStation(), which looks the record up by its id.
        m_stations.append(record);
        m_included.append(record.id);
        if (m_active && m_linksOpened)
            openStation(record.id);
        save();
        Q_EMIT stationsChanged();
    }
    // Called last, when the new station is already saved and announced.
    if (callback)
        callback(ok);
}

void RaceControl::shutdown()
{
    // Stopped first, so that no heartbeat goes out while the event loop below is running.
    m_heartbeatTimer->stop();
    if (m_watchdog) {
        // Switches the watchdog off at the stations only; m_watchdog and the stored setting stay
        // on for the next start.
        commandAll(QString(sp::SetLoungeWatchdog), {{QString(sp::KeyEnabled), false}}, CountCallback());
        // The messages leave before the links close.
        QEventLoop loop;
        QTimer::singleShot(ShutdownFlushMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (const QString &id : m_links.keys())
        closeLink(id);
}

} // namespace rigvane
