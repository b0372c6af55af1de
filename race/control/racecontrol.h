#pragma once

#include "race/control/racestation.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

namespace rigvane {

class RaceStationLink;

// The venue's driving stations and this PC's hold on them: it remembers every station the
// operator added, keeps a link open to each included one while race control is active, learns
// their lounge states, sends the race screens' and race manager's commands, and beats the
// safety-link heartbeat the stations' watchdogs listen for. It also finds stations on the LAN.
class RaceControl : public QObject
{
    Q_OBJECT

public:
    using CommandCallback = std::function<void(bool ok)>;
    using CountCallback = std::function<void(int total, int succeeded)>;
    using RequestCallback = std::function<void(bool ok, const QJsonObject &data)>;
    using ScanCallback = std::function<void(const QList<QString> &results)>;
    using AddCallback = std::function<void(bool ok)>;

    static constexpr int HeartbeatMs = 500;
    static constexpr int DefaultWatchdogTimeoutMs = 2000;
    // How long a let-go station keeps its link so the leave request leaves first.
    static constexpr int ReleaseCloseMs = 400;
    static constexpr int ShutdownFlushMs = 400;
    static constexpr int AddProbeTimeoutMs = 4000;

    explicit RaceControl(QObject *parent = nullptr);
    ~RaceControl() override;

    // Read by the race screens and the race manager.
    const QList<RaceStation> &stations() const { return m_stations; }
    const QStringList &included() const { return m_included; }
    const QHash<QString, QString> &drivers() const { return m_drivers; }
    bool watchdog() const { return m_watchdog; }
    int watchdogTimeoutMs() const { return m_watchdogTimeoutMs; }
    bool heartbeatWanted() const { return m_heartbeatWanted; }
    bool active() const { return m_active; }
    bool isActive() const { return m_active; }
    bool linksOpened() const { return m_linksOpened; }
    const QHash<QString, RaceStationLink *> &links() const { return m_links; }
    QTimer *heartbeatTimer() const { return m_heartbeatTimer; }

    // Null when no record has the id.
    const RaceStation *station(const QString &id) const;
    QString driverName(const QString &id) const;
    bool isIncluded(const QString &id) const { return m_included.contains(id); }

    void setActive(bool on);
    // The race page calls this each time it shows; links open on the first call only.
    void openLinksOnFirstShow();
    void setIncluded(const QString &id, bool on);
    void clearIncluded();
    void removeStation(const QString &id);
    void renameStation(const QString &id, const QString &name);
    void setDriver(const QString &id, const QString &name);
    // Race control does not clamp the timeout: the stations do.
    void setWatchdog(bool enabled, int timeoutMs);
    // Heartbeats without the safety link, while a countdown runs.
    void setHeartbeatWanted(bool on);

    // One lounge command; a successful reply is the station's new lounge state. The callback
    // (may be empty) runs once, before this returns when the station cannot be asked.
    void command(const QString &id, const QString &event, const QJsonObject &data,
                 CommandCallback callback);
    // One command to each included, online car station among ids; the callback runs once
    // with how many were asked and how many took it, (0, 0) before this returns for none.
    void commandSome(const QList<QString> &ids, const QString &event, const QJsonObject &data,
                     CountCallback callback);
    void commandAll(const QString &event, const QJsonObject &data, CountCallback callback);
    // Any request of the station's interface; the reply's data is handed over, not applied.
    void request(const QString &id, const QString &event, const QJsonObject &data,
                 RequestCallback callback);

    // An included station is this PC.
    bool hasLocalIncludedStation() const;

    // Sweeps the LAN for stations; results are "address|version", sorted by address.
    void scanNetwork(ScanCallback callback);
    // Includes the station at this address, or adds one after a WebSocket probe of port 12345.
    void addStationByAddress(const QString &address, AddCallback callback);

    // At application close: the stations' watchdogs off (with the safety link on), then every
    // link closed without releasing the stations.
    void shutdown();

public Q_SLOTS:
    void sendHeartbeats();

Q_SIGNALS:
    void driverChanged(const QString &id);
    void activeChanged();
    // The list, the included set, a name, a driver or the active state changed.
    void stationsChanged();
    // One station's link state, lounge state or transmitter changed.
    void stationChanged(const QString &id);

private:
    RaceStation *stationRef(const QString &id);
    void load();
    void save() const;
    void updateHeartbeatTimer();
    void openStation(const QString &id);
    void releaseStation(const QString &id);
    void closeLink(const QString &id);
    void onStationOpened(const QString &id);
    void onLoungeStateReply(const QString &id, bool ok, const QJsonObject &data, const QString &error);
    void onStationClosed(const QString &id);
    void onStationPushed(const QString &id, const QString &event, const QJsonObject &data);
    void applyLoungeState(const QString &id, const QJsonObject &state);
    void onProbeResult(const QString &host, bool ok, const AddCallback &callback);

    QList<RaceStation> m_stations;
    QStringList m_included;
    QHash<QString, QString> m_drivers;
    bool m_watchdog = false;
    int m_watchdogTimeoutMs = DefaultWatchdogTimeoutMs;
    bool m_heartbeatWanted = false;
    bool m_active = false;
    bool m_linksOpened = false;
    QHash<QString, RaceStationLink *> m_links;
    QTimer *m_heartbeatTimer = nullptr;
};

} // namespace rigvane
