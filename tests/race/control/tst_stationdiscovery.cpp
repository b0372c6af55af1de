/*
 * Checks how stations are found: which addresses a sweep tries, how its results are sorted, which
 * hosts count as this PC, and how RaceControl sweeps the network or adds one address. A fake
 * interface list replaces the PC's own, and scripted stations listen on loopback addresses, so the
 * network tests stay on this machine. RaceControl reports through a callback, either before the
 * call returns or later from the event loop, and the tests tell the two apart by checking the
 * calls directly or waiting for them. Settings are cleared around each test because stations are
 * saved there.
 */
#include "race/control/islocalhost.h"
#include "race/control/racecontrol.h"
#include "race/control/racestationlink.h"
#include "race/stationprotocol.h"
#include "race/control/stationscan.h"

#include "fakenetworkinterfacelister.h"
#include "scriptedstation.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <vector>

using cadreltest::FakeNetworkInterfaceLister;
using cadreltest::ScriptedStation;
using rigvane::RaceControl;

namespace sp = rigvane::stationprotocol;

namespace {

// The probes and scans a discovery leaves behind once deferred deletes have run (station links
// keep sockets of their own).
int leftovers(const QObject &owner)
{
    // deleteLater() only posts an event, and waiting in a nested loop need not deliver it.
    // Flushing it here keeps objects that are already on their way out from being counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(owner.findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly).size()
               + owner.findChildren<rigvane::StationScan *>().size());
}

QStringList hostsOf(const QList<QHostAddress> &addresses)
{
    QStringList hosts;
    for (const QHostAddress &a : addresses)
        hosts << a.toString();
    return hosts;
}

} // namespace

class TstStationDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void scanAddresses_data();
    void scanAddresses();
    void scanResultLess_data();
    void scanResultLess();
    void isLocalHost_data();
    void isLocalHost();

    void sweep_reportsAnsweringStationsInAddressOrder();
    void sweep_withoutNetwork_callsBackEmptyAtOnce();
    void addByAddress_thisPcIsAddedAsLoopback();
    void addByAddress_knownAddressIsIncludedWithoutTraffic();
    void addByAddress_refusedProbeCallsBackFalseOnce();
    void addByAddress_unusableAddressFailsAtOnce_data();
    void addByAddress_unusableAddressFailsAtOnce();

private:
    ScriptedStation *stationAt(const QString &host);

    // Handed to nobody: isLocalHost() takes just a host and still sees the addresses added here,
    // so the fake has to exist before the code under test asks for interfaces.
    std::unique_ptr<FakeNetworkInterfaceLister> m_interfaces;
    // Owns the stations. The pointers from stationAt() stay valid while the vector grows, since
    // only the unique_ptrs move.
    std::vector<std::unique_ptr<ScriptedStation>> m_stations;
};

// Runs before each data row as well, so every row starts with empty settings and a new interface
// list.
void TstStationDiscovery::init()
{
    cadreltest::failOnUnexpectedWarnings();
    QSettings().clear();
    m_interfaces = std::make_unique<FakeNetworkInterfaceLister>();
}

void TstStationDiscovery::cleanup()
{
    m_stations.clear();
    m_interfaces.reset();
    QSettings().clear();
}

// Starts a station on the fixed default port; several can share it because each has its own
// loopback address. Returns null if the address cannot be bound, for example when the port is
// taken, so callers check the result first. The station lives until cleanup().
ScriptedStation *TstStationDiscovery::stationAt(const QString &host)
{
    auto station = std::make_unique<ScriptedStation>();
    if (!station->listen(QHostAddress(host), quint16(sp::DefaultStationPort)))
        return nullptr;
    m_stations.push_back(std::move(station));
    return m_stations.back().get();
}

// Columns: the interfaces, the number of addresses expected, the ones the list must begin with,
// and the ones it must not contain.
void TstStationDiscovery::scanAddresses_data()
{
    QTest::addColumn<QList<rigvane::NetworkInterfaceInfo>>("interfaces");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("never");

    // Uses a fake of its own, because a _data() function runs before init() and m_interfaces is
    // still null. An interface named "lo" is the loopback one, and "down" marks the first
    // interface as not running.
    const auto make = [](std::initializer_list<std::pair<QString, QStringList>> list, bool down = false) {
        FakeNetworkInterfaceLister fake;
        for (const auto &[name, addresses] : list)
            fake.addInterface(name, addresses, name == QLatin1String("lo"));
        QList<rigvane::NetworkInterfaceInfo> interfaces = fake.interfaces();
        if (down)
            interfaces.first().running = false;
        return interfaces;
    };

    // A /24 has 254 host addresses, and without the PC's own that leaves 253. The list goes from
    // .4 straight to .6.
    QTest::newRow("own address left out")
        << make({{"eth0", {"10.0.0.5/24"}}}) << 253 << QStringList {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.6"}
        << QStringList {"10.0.0.5", "10.0.0.0", "10.0.0.255"};
    // Both interfaces are in the same /24, so the count stays at 253 and does not double.
    QTest::newRow("two interfaces on one network swept once")
        << make({{"eth0", {"10.0.0.5/24"}}, {"wlan0", {"10.0.0.9/24"}}}) << 253 << QStringList {"10.0.0.1"}
        << QStringList {"10.0.0.5"};
    // The /16 is cut down to the /24 around the PC's address, so the neighbouring .5 network is
    // not tried. Two networks of 253 make 506, and the IPv6 address adds nothing.
    QTest::newRow("each /24 whatever the prefix")
        << make({{"eth0", {"192.168.4.20/16", "fe80::1/64"}}, {"eth1", {"10.1.2.3/24"}}}) << 506
        << QStringList {"192.168.4.1"} << QStringList {"192.168.5.1", "192.168.4.20", "10.1.2.3"};
    QTest::newRow("link-local and loopback start nothing")
        << make({{"lo", {"127.0.0.1/8"}}, {"eth0", {"169.254.3.4/16"}}}) << 0 << QStringList() << QStringList();
    QTest::newRow("interface not running") << make({{"eth0", {"10.0.0.5/24"}}}, true) << 0 << QStringList() << QStringList();
}

void TstStationDiscovery::scanAddresses()
{
    QFETCH(QList<rigvane::NetworkInterfaceInfo>, interfaces);
    QFETCH(int, count);
    QFETCH(QStringList, first);
    QFETCH(QStringList, never);
    const QStringList hosts = hostsOf(rigvane::stationScanAddresses(interfaces));
    QCOMPARE(hosts.size(), count);
    QCOMPARE(hosts.mid(0, first.size()), first);
    for (const QString &host : never)
        QVERIFY2(!hosts.contains(host), qPrintable(host));
    // A set drops repeats, so equal sizes prove that no address is listed twice.
    QCOMPARE(QSet<QString>(hosts.begin(), hosts.end()).size(), hosts.size());
}

// The inputs have the form of sweep results, the host and the version with a bar between them.
// Only the host takes part in the comparison.
void TstStationDiscovery::scanResultLess_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    // As text, .10 would come before .9; as numbers, 9 is less than 10.
    QTest::newRow(".9 before .10") << "192.168.1.9|2.0" << "192.168.1.10|1.0" << true;
    QTest::newRow(".10 after .9") << "192.168.1.10|" << "192.168.1.9|" << false;
    QTest::newRow("by number, not text") << "9.0.0.1|" << "10.0.0.1|" << true;
    // A host that is no address has the key 0, which is less than the 1 of 0.0.0.1.
    QTest::newRow("no address counts as 0") << "station|1.0" << "0.0.0.1|" << true;
    // Equal hosts must give false whatever the versions are, as a sort needs a strict order.
    QTest::newRow("equal keys") << "10.0.0.1|a" << "10.0.0.1|b" << false;
}

void TstStationDiscovery::scanResultLess()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(rigvane::scanResultLess(a, b), less);
}

// The "own" rows match the two addresses that the test gives to its interface; the neighbour
// differs from the first in the last digit only.
void TstStationDiscovery::isLocalHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("local");
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("LocalHost") << "LocalHost" << true;
    QTest::newRow("loopback") << "127.0.0.9" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    QTest::newRow("own address") << "198.51.100.7" << true;
    QTest::newRow("own address, IPv6-mapped") << "::ffff:198.51.100.7" << true;
    QTest::newRow("own IPv6 address") << "2001:db8::7" << true;
    QTest::newRow("neighbour") << "198.51.100.8" << false;
    QTest::newRow("host name") << "station-3" << false;
    QTest::newRow("empty") << "" << false;
}

void TstStationDiscovery::isLocalHost()
{
    QFETCH(QString, host);
    QFETCH(bool, local);
    m_interfaces->addInterface(QStringLiteral("eth0"), {QStringLiteral("198.51.100.7/24"), QStringLiteral("2001:db8::7/64")});
    QCOMPARE(rigvane::isLocalHost(host), local);
}

void TstStationDiscovery::sweep_reportsAnsweringStationsInAddressOrder()
{
    // 127.0.0.0/24 stands in for the LAN; this PC is .1 there.
    m_interfaces->setLoopbackOnly();
    m_interfaces->addInterface(QStringLiteral("eth0"), {QStringLiteral("127.0.0.1/24")});
    ScriptedStation *own = stationAt(QStringLiteral("127.0.0.1"));
    ScriptedStation *twenty = stationAt(QStringLiteral("127.0.0.20"));
    ScriptedStation *three = stationAt(QStringLiteral("127.0.0.3"));
    ScriptedStation *other = stationAt(QStringLiteral("127.0.0.7"));
    QVERIFY(own && twenty && three && other);
    // This station would answer if asked, so its absence from the results shows that the PC's own
    // address was skipped.
    own->setReply(QString(sp::GetAppVersion), {{"version", "9.9"}});
    three->setReply(QString(sp::GetAppVersion), {{"version", "2.4.0"}});
    // An answer without a version still counts as a station and is listed with nothing after the
    // bar.
    twenty->setReply(QString(sp::GetAppVersion), QJsonObject());
    // Something else on the port that answers with another event: waited out, not listed.
    other->setReplyObject(QString(sp::GetAppVersion), {{"event", "get_app_name"}, {"data", QJsonObject {{"version", "1"}}}});

    RaceControl control;
    QList<QList<QString>> calls;
    // The callback records each call, so a second report would show up as well as a wrong one.
    control.scanNetwork([&calls](const QList<QString> &results) { calls.append(results); });
    QVERIFY(calls.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, 8000);
    // Sorted by number, .3 comes before .20; sorted as text it would be the other way round.
    QCOMPARE(calls.first(), (QList<QString> {"127.0.0.3|2.4.0", "127.0.0.20|"}));
    QCOMPARE(three->received().first().text, QString(sp::VersionProbeText));
    QCOMPARE(own->clientCount(), 0);
    QVERIFY(own->received().isEmpty());
    // A sweep only reports what it found and adds no station by itself.
    QVERIFY(control.stations().isEmpty());
    QCOMPARE(leftovers(control), 0);
    // Leaves time for a late second callback before the count is checked again.
    QTest::qWait(200);
    QCOMPARE(calls.size(), 1);
}

void TstStationDiscovery::sweep_withoutNetwork_callsBackEmptyAtOnce()
{
    m_interfaces->setLoopbackOnly();
    // A link-local address gives nothing to sweep, so the scan is over before it starts.
    m_interfaces->addInterface(QStringLiteral("eth0"), {QStringLiteral("169.254.10.10/16")});
    RaceControl control;
    int calls = 0;
    // One sum checks two things: it is 1 only after exactly one call with an empty list, since a
    // call with results adds 100.
    control.scanNetwork([&calls](const QList<QString> &results) { calls += results.isEmpty() ? 1 : 100; });
    QCOMPARE(calls, 1);
    QCOMPARE(leftovers(control), 0);
}

void TstStationDiscovery::addByAddress_thisPcIsAddedAsLoopback()
{
    m_interfaces->setLoopbackOnly();
    ScriptedStation *here = stationAt(QStringLiteral("127.0.0.1"));
    QVERIFY(here);
    here->setReply(QString(sp::GetLoungeState), {{"deviceId", "TXL"}, {"supported", true}});
    // Saved before the control is created, so that it starts with one station and the added one
    // becomes the second, "Station 2".
    QSettings().setValue(QStringLiteral("raceControl/stations"), QByteArray(R"([{"id":"0ld57a71","name":"Bay","host":"198.51.100.2"}])"));
    RaceControl control;
    control.setActive(true);
    control.openLinksOnFirstShow();
    // The spy starts after the set-up, so the single signal expected below belongs to the add
    // alone.
    QSignalSpy stations(&control, &RaceControl::stationsChanged);

    QList<bool> calls;
    // The blanks and the capitals are part of the test: the entry is trimmed and matched without
    // regard to case, then stored as the loopback address.
    control.addStationByAddress(QStringLiteral("  LocalHost "), [&calls](bool ok) { calls << ok; });
    // An unknown address is probed first, so the answer cannot be there yet when the call returns.
    QVERIFY(calls.isEmpty());
    QTRY_COMPARE(calls, QList<bool>({true}));
    QCOMPARE(control.stations().size(), 2);
    const rigvane::RaceStation added = control.stations().last();
    QCOMPARE(added.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(added.port, 12345);
    QCOMPARE(added.name, QStringLiteral("Station 2"));
    // The id is made up for the new station, so only its form can be checked: eight lowercase hex
    // digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(added.id).hasMatch(), qPrintable(added.id));
    QVERIFY(control.included().contains(added.id));
    QCOMPARE(stations.size(), 1);
    // Reads the settings directly to show that the station was saved and not just kept in memory.
    const QJsonArray saved = QJsonDocument::fromJson(QSettings().value("raceControl/stations").toByteArray()).array();
    QCOMPARE(saved.last().toObject().value("host").toString(), QStringLiteral("127.0.0.1"));
    // Active with the page shown: the new station is linked at once.
    QVERIFY(control.links().contains(added.id));
    QTRY_COMPARE(control.station(added.id)->state, rigvane::RaceStation::Online);
    QCOMPARE(leftovers(control), 0);
}

void TstStationDiscovery::addByAddress_knownAddressIsIncludedWithoutTraffic()
{
    m_interfaces->setLoopbackOnly();
    ScriptedStation *here = stationAt(QStringLiteral("127.0.0.1"));
    QVERIFY(here);
    // Two stations share a host and differ in port, so the entry without a port has to pick a1,
    // the one on the default port.
    QSettings().setValue(QStringLiteral("raceControl/stations"),
                         QByteArray(R"([{"id":"a1","host":"198.51.100.4","port":12345},{"id":"b2","host":"198.51.100.4","port":4000},)"
                                    R"({"id":"c3","host":"127.0.0.1","port":12345}])"));
    RaceControl control;
    // Starts from an empty selection, so that the list below holds just what the two adds put in.
    control.clearIncluded();

    QList<bool> calls;
    control.addStationByAddress(QStringLiteral(" 198.51.100.4\t"), [&calls](bool ok) { calls << ok; });
    // Compared without waiting: a known address is answered before the call returns.
    QCOMPARE(calls, QList<bool>({true}));
    QCOMPARE(control.included(), QStringList({"a1"}));
    // Any loopback address is this PC's station.
    control.addStationByAddress(QStringLiteral("127.0.0.6"), [&calls](bool ok) { calls << ok; });
    QCOMPARE(calls, QList<bool>({true, true}));
    QCOMPARE(control.included(), QStringList({"a1", "c3"}));
    // Still three, because both entries matched saved stations and nothing was added.
    QCOMPARE(control.stations().size(), 3);
    QVERIFY(control.findChildren<QWebSocket *>().isEmpty());
    // Lets a pending connection reach the listening station, so the zero below means that none was
    // made.
    QCoreApplication::processEvents();
    QCOMPARE(here->clientCount(), 0);
}

void TstStationDiscovery::addByAddress_refusedProbeCallsBackFalseOnce()
{
    m_interfaces->setLoopbackOnly();
    RaceControl control;
    QList<bool> calls;
    // No station listens on this address, so the connection is refused and the probe fails well
    // before its time limit.
    control.addStationByAddress(QStringLiteral("127.0.0.9"), [&calls](bool ok) { calls << ok; });
    QTRY_COMPARE(calls, QList<bool>({false}));
    QCOMPARE(leftovers(control), 0);
    // The probe's own time limit passes too, and decides nothing more.
    QTest::qWait(RaceControl::AddProbeTimeoutMs + 200);
    QCOMPARE(calls, QList<bool>({false}));
    QVERIFY(control.stations().isEmpty());
    // A failed add must not write the station list, not even an empty one.
    QVERIFY(QSettings().value("raceControl/stations").isNull());
}

// Entries that are empty after trimming, or that hold more than a host. They are turned down
// before a socket is made.
void TstStationDiscovery::addByAddress_unusableAddressFailsAtOnce_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("a path") << "10.0.0.2/admin";
    QTest::newRow("a user part") << "me@10.0.0.2";
}

void TstStationDiscovery::addByAddress_unusableAddressFailsAtOnce()
{
    QFETCH(QString, address);
    m_interfaces->setLoopbackOnly();
    RaceControl control;
    QList<bool> calls;
    control.addStationByAddress(address, [&calls](bool ok) { calls << ok; });
    // Compared at once and without an event loop run, so the refusal has to come from within the
    // call.
    QCOMPARE(calls, QList<bool>({false}));
    QVERIFY(control.findChildren<QWebSocket *>().isEmpty());
    QVERIFY(control.stations().isEmpty());
}

CADREL_TEST_GUILESS_MAIN(TstStationDiscovery)
#include "tst_stationdiscovery.moc"
