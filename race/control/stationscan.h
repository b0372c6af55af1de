#pragma once

#include "core/networkinterfaceinfo.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace rigvane {

// One sweep of the local networks for stations of this application: a TCP connect to port
// 12345 on every address of each /24 network (at most 64 at once), then a version request to
// each address that accepted. Results are "address|version", sorted by address. The scan
// deletes itself, with all its sockets, once its callback has run.
class StationScan : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QList<QString> &results)>;

    static constexpr int MaxConnects = 64;
    static constexpr int ConnectTimeoutMs = 600;
    static constexpr int VersionTimeoutMs = 2500;

    StationScan(Callback callback, QObject *parent);

    // Reads the interfaces and starts; the callback runs exactly once, at once when nothing
    // is to be swept.
    void start();

private:
    void pumpScanConnects();
    void askScanVersions();
    void onScanProbeDone(QObject *socket, const QString &result);
    void finish();

    Callback m_callback;
    QList<QHostAddress> m_queue;
    QList<QHostAddress> m_accepted;
    QList<QString> m_results;
    int m_inFlight = 0;
    int m_probesRunning = 0;
    bool m_pumping = false;
    bool m_versionsAsked = false;
    bool m_finished = false;
};

// The addresses a sweep tries, in order: for each up, running, non-loopback interface, each
// IPv4 entry's /24 network once (link-local ones never), .1 to .254 without the entry's own.
QList<QHostAddress> stationScanAddresses(const QList<NetworkInterfaceInfo> &interfaces);

// Orders scan results by the IPv4 address before the first "|" as a number (so .9 comes
// before .10); a text without an IPv4 address there counts as 0.
bool scanResultLess(const QString &a, const QString &b);

} // namespace rigvane
