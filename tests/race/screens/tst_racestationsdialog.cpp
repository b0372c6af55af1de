/*
 * Tests the dialog that lists, searches, includes, removes, adds and scans for stations, using a
 * real race control. Known stations are written to QSettings and loaded when the control is made;
 * the dialog is then worked through its named child widgets and checked against both its texts and
 * the control's state. Scripted stations on loopback addresses answer probes and scans, and a fake
 * interface lister decides which network is scanned. The dialog rebuilds its rows on changes, so
 * the helpers drop pending deletions and look rows up anew. The control must outlive the dialog,
 * which is why each test makes it first.
 */
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "race/control/racecontrol.h"
#include "race/screens/racestationsdialog.h"
#include "race/screens/racestatustexts.h"
#include "race/stationprotocol.h"
#include "race/control/stationscan.h"

#include "fakenetworkinterfacelister.h"
#include "scriptedstation.h"
#include "testmain.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>

#include <memory>
#include <vector>

using cadreltest::ScriptedStation;
using rigvane::RaceControl;
using rigvane::RaceStationsDialog;

namespace sp = rigvane::stationprotocol;

namespace {

// One stored station as a test writes it. The port is not part of it, since storeStations() gives
// them all the default one.
struct Known
{
    QString id;
    QString name;
    QString host;
};

// Replaces the stored list. It is read when a race control is made, so a later call would not
// reach an existing one.
void storeStations(const QList<Known> &stations)
{
    QJsonArray list;
    for (const Known &s : stations)
        list.append(QJsonObject {{"id", s.id}, {"name", s.name}, {"host", s.host}, {"port", sp::DefaultStationPort}});
    QSettings().setValue(QStringLiteral("raceControl/stations"), QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Carries out deleteLater() calls now, without running the event loop, so that replaced widgets
// leave the tree at once.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rows from top to bottom as the dialog made them. A returned pointer holds until the next
// rebuild, so fetch the row again after a click that changes the list.
QList<QFrame *> rows(const QWidget &dialog)
{
    flushDeletes();
    return dialog.findChildren<QFrame *>(QStringLiteral("stationRow"));
}

QStringList names(const QWidget &dialog)
{
    QStringList shown;
    for (QFrame *row : rows(dialog))
        shown << row->findChild<QLabel *>(QStringLiteral("stationName"))->text();
    return shown;
}

// Returns null when no row shows that name. Most callers use the result directly, so they must ask
// for a name that is in the list.
QFrame *row(const QWidget &dialog, const QString &name)
{
    for (QFrame *r : rows(dialog)) {
        if (r->findChild<QLabel *>(QStringLiteral("stationName"))->text() == name)
            return r;
    }
    return nullptr;
}

QPushButton *removeOf(const QWidget &dialog, const QString &name)
{
    QFrame *r = row(dialog, name);
    return r ? r->findChild<QPushButton *>(QStringLiteral("removeStation")) : nullptr;
}

// An absent label and an empty one both give an empty string. Tests that need to tell them apart
// look for the label itself.
QString labelText(const QWidget &dialog, const char *name)
{
    flushDeletes();
    const QLabel *label = dialog.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

// The toast the dialog shows, empty when none.
QString toastText(QWidget &dialog)
{
    const auto *toast = dialog.findChild<cadrel::Toast *>(QString(), Qt::FindDirectChildrenOnly);
    return toast ? toast->text() : QString();
}

} // namespace

// The stations dialog offscreen over the real race control; stations that must answer are
// scripted on 127.0.0.x port 12345.
class TstRaceStationsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void list_includedFirstInRaceControlsOrder();
    void search_trimsAndMatchesNameAnyCaseHostExactly_data();
    void search_trimsAndMatchesNameAnyCaseHostExactly();
    void list_emptyTellsHowToAdd();
    void remove_armsOneStationAtATime();
    void safety_timeoutChoicesAreOneExclusiveChoice();
    void safety_storedTimeoutOutsideTheChoicesChecksNone();
    void clear_excludesEveryStationAtOnce();
    void add_reachableUnreachableAndKnownAddresses();
    void scan_offersOnlyNewStations();
    void scan_saysWhenNothingNewWasFound_data();
    void scan_saysWhenNothingNewWasFound();
    void scan_closingTheDialogDropsTheResult();
    void scan_resultsShownWholeInsideTheOpenDialog_data();
    void scan_resultsShownWholeInsideTheOpenDialog();

private:
    ScriptedStation *stationAt(const QString &host, const QString &version = QString());
    std::unique_ptr<RaceControl> makeControl(const QList<Known> &stations);

    // Owns the scripted stations of the running test. They listen on fixed ports, so cleanup()
    // must free them before the next test can bind the same addresses.
    std::vector<std::unique_ptr<ScriptedStation>> m_stations;
    // Stands in for the PC's real network interfaces while a test runs, so a scan covers only what
    // the test adds.
    std::unique_ptr<cadreltest::FakeNetworkInterfaceLister> m_interfaces;
};

void TstRaceStationsDialog::init()
{
    cadreltest::failOnUnexpectedWarnings();
    // Cleared at both ends: stations left by an earlier run must not show up here, and none may
    // stay behind.
    QSettings().clear();
    m_interfaces = std::make_unique<cadreltest::FakeNetworkInterfaceLister>();
    // With loopback alone there is no network to scan until a test adds an interface.
    m_interfaces->setLoopbackOnly();
}

void TstRaceStationsDialog::cleanup()
{
    // Widgets waiting for deletion go first, before the stations and the interface lister are
    // taken away.
    flushDeletes();
    m_stations.clear();
    m_interfaces.reset();
    QSettings().clear();
}

// Starts a station that answers a version request. Returns null if the address or port cannot be
// bound, which callers turn into a skip, as not every system lets a program listen on the whole
// loopback range. The pointer stays owned by m_stations. An empty version stands for a station
// that does not tell its version.
ScriptedStation *TstRaceStationsDialog::stationAt(const QString &host, const QString &version)
{
    auto station = std::make_unique<ScriptedStation>();
    if (!station->listen(QHostAddress(host), quint16(sp::DefaultStationPort)))
        return nullptr;
    station->setReply(QString(sp::GetAppVersion), QJsonObject {{"version", version}});
    m_stations.push_back(std::move(station));
    return m_stations.back().get();
}

// Stores first and constructs second, since the control loads its stations in the constructor.
// Stations stored this way all start as included.
std::unique_ptr<RaceControl> TstRaceStationsDialog::makeControl(const QList<Known> &stations)
{
    storeStations(stations);
    return std::make_unique<RaceControl>();
}

void TstRaceStationsDialog::list_includedFirstInRaceControlsOrder()
{
    auto control = makeControl({{"a", "A", "127.0.0.2"}, {"b", "B", "127.0.0.3"}, {"c", "C", "127.0.0.4"}});
    // Leaves just C included, although it is last in the stored order, so its move to the top
    // shows that included stations come first.
    control->clearIncluded();
    control->setIncluded(QStringLiteral("c"), true);
    RaceStationsDialog dialog(control.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Race control stations"));
    QCOMPARE(names(dialog), (QStringList {"C", "A", "B"}));
    QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 1 of 3 chosen"));
    // An included station says how its link is; the others only where they are.
    QCOMPARE(row(dialog, "C")->findChild<QLabel *>("stationDetail")->text(),
             QStringLiteral("127.0.0.4 · %1").arg(rigvane::stationStateLabel(*control->station("c")).text));
    QCOMPARE(row(dialog, "A")->findChild<QLabel *>("stationDetail")->text(), QStringLiteral("127.0.0.2"));
    QVERIFY(row(dialog, "A")->property("row").toBool());

    auto *includeA = row(dialog, "A")->findChild<cadrel::Toggle *>("includeStation");
    QVERIFY(!includeA->isChecked());
    includeA->click();
    QVERIFY(control->isIncluded(QStringLiteral("a")));
    // A and C are both included now and stand in the control's order, A before C, not in the order
    // they were chosen. B follows as the one left out.
    QCOMPARE(names(dialog), (QStringList {"A", "C", "B"}));
    QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 2 of 3 chosen"));
    // The click changed the order of the rows, so the switch is looked up again instead of using
    // the old pointer.
    QVERIFY(row(dialog, "A")->findChild<cadrel::Toggle *>("includeStation")->isChecked());

    row(dialog, "C")->findChild<cadrel::Toggle *>("includeStation")->click();
    QVERIFY(!control->isIncluded(QStringLiteral("c")));
    // With C out again, A leads as the one included station, and B and C follow in stored order.
    QCOMPARE(names(dialog), (QStringList {"A", "B", "C"}));
}

void TstRaceStationsDialog::search_trimsAndMatchesNameAnyCaseHostExactly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("blank shows all") << "   " << QStringList {"Track side", "Pit wall", "Bay"};
    QTest::newRow("name ignores case, blanks trimmed") << "  TRACK  " << QStringList {"Track side"};
    QTest::newRow("host") << "127.0.0.3" << QStringList {"Pit wall"};
    // The host must match letter for letter, while the name does not. The station here is called
    // "Bay", so a hit can come from the host alone.
    QTest::newRow("host with its own case") << "Rig.Local" << QStringList {"Bay"};
    QTest::newRow("host in another case") << "rig.local" << QStringList();
    // The text is the start of the second station's id, and it is in no name or host, so a hit
    // would mean that ids are searched.
    QTest::newRow("the id is not searched") << "trackid" << QStringList();
}

void TstRaceStationsDialog::search_trimsAndMatchesNameAnyCaseHostExactly()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    auto control = makeControl({{"aaaa0001", "Track side", "127.0.0.2"},
                                {"trackid2", "Pit wall", "127.0.0.3"},
                                {"cccc0003", "Bay", "Rig.Local"}});
    RaceStationsDialog dialog(control.get());
    dialog.findChild<QLineEdit *>("stationSearch")->setText(search);
    QCOMPARE(names(dialog), shown);
    // The count covers all known stations, whatever the search hides.
    QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 3 of 3 chosen"));
    // The message quotes the search without its outer blanks. With a match the label is absent or
    // empty, and both read as an empty string.
    QCOMPARE(labelText(dialog, "stationsNoMatch"),
             shown.isEmpty() ? QStringLiteral("No station matches “%1”.").arg(search.trimmed()) : QString());
    // The text for an empty list must not appear when stations exist and the search merely hides
    // them.
    QVERIFY(!dialog.findChild<QLabel *>("stationsEmpty"));
}

void TstRaceStationsDialog::list_emptyTellsHowToAdd()
{
    auto control = makeControl({});
    RaceStationsDialog dialog(control.get());
    QCOMPARE(labelText(dialog, "stationsEmpty"), QStringLiteral("No stations yet. Add one by IP or scan the network."));
    // With no stations at all, a search changes nothing: the hint on how to add one stays, and no
    // "matches" text comes instead.
    dialog.findChild<QLineEdit *>("stationSearch")->setText(QStringLiteral("x"));
    QCOMPARE(labelText(dialog, "stationsEmpty"), QStringLiteral("No stations yet. Add one by IP or scan the network."));
    QVERIFY(!dialog.findChild<QLabel *>("stationsNoMatch"));
    QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 0 of 0 chosen"));
}

// Removing takes two clicks on the same station. The first arms it, which shows as the danger
// style and in pendingRemoval(); the second removes it from race control.
void TstRaceStationsDialog::remove_armsOneStationAtATime()
{
    auto control = makeControl({{"a", "A", "127.0.0.2"}, {"b", "B", "127.0.0.3"}});
    RaceStationsDialog dialog(control.get());
    QPushButton *removeA = removeOf(dialog, "A");
    QVERIFY(removeA->property("ghost").toBool());
    QCOMPARE(removeA->toolTip(), QStringLiteral("Forget this station on this PC"));

    removeA->click();
    QCOMPARE(dialog.pendingRemoval(), QStringLiteral("a"));
    QVERIFY(removeOf(dialog, "A")->property("danger").toBool());
    // An armed button has lost its tooltip.
    QCOMPARE(removeOf(dialog, "A")->toolTip(), QString());

    // Arming another moves the mark; a rebuild from race control keeps it.
    removeOf(dialog, "B")->click();
    // Sent by hand to force a refresh from race control. The armed station has to be remembered by
    // the dialog, since the buttons may be new ones.
    Q_EMIT control->stationChanged(QStringLiteral("a"));
    QVERIFY(!removeOf(dialog, "A")->property("danger").toBool());
    QVERIFY(removeOf(dialog, "A")->property("ghost").toBool());
    QVERIFY(removeOf(dialog, "B")->property("danger").toBool());
    // Two clicks have been made so far, but on different stations, so nothing is removed yet.
    QCOMPARE(control->stations().size(), 2);

    removeOf(dialog, "B")->click();
    QCOMPARE(control->stations().size(), 1);
    QCOMPARE(control->stations().first().id, QStringLiteral("a"));
    QCOMPARE(names(dialog), QStringList {"A"});
    // Nothing is armed after a removal, so the next click on A would arm it and not remove it.
    QCOMPARE(dialog.pendingRemoval(), QString());
}

void TstRaceStationsDialog::safety_timeoutChoicesAreOneExclusiveChoice()
{
    auto control = makeControl({});
    // Starts with the link off and a time-out of 1000 ms, so each setting can be seen to change
    // without the other.
    control->setWatchdog(false, 1000);
    RaceStationsDialog dialog(control.get());
    auto *one = dialog.findChild<QPushButton *>("timeout1000");
    auto *two = dialog.findChild<QPushButton *>("timeout2000");
    auto *five = dialog.findChild<QPushButton *>("timeout5000");
    QCOMPARE(QStringList({one->text(), two->text(), five->text()}), (QStringList {"1 s", "2 s", "5 s"}));
    QVERIFY(one->isChecked() && !two->isChecked() && !five->isChecked());

    // Off stays off: the time-out is kept for when the link goes on.
    two->click();
    QVERIFY(!control->watchdog());
    QCOMPARE(control->watchdogTimeoutMs(), 2000);
    QVERIFY(!one->isChecked() && two->isChecked() && !five->isChecked());
    // A click on the checked button must not uncheck it, or no time-out would be chosen at all.
    two->click();
    QVERIFY(two->isChecked());

    auto *safety = dialog.findChild<cadrel::Toggle *>("safetyLink");
    QVERIFY(!safety->isChecked());
    safety->click();
    QVERIFY(control->watchdog());
    // Turning the link on keeps the time-out that was picked while it was off.
    QCOMPARE(control->watchdogTimeoutMs(), 2000);

    five->click();
    // Another time-out with the link on must not turn it off.
    QVERIFY(control->watchdog());
    QCOMPARE(control->watchdogTimeoutMs(), 5000);
    QVERIFY(!one->isChecked() && !two->isChecked() && five->isChecked());
}

void TstRaceStationsDialog::safety_storedTimeoutOutsideTheChoicesChecksNone()
{
    auto control = makeControl({});
    // 3000 ms lies between the offered 2 s and 5 s. It is not rounded to either, so no button is
    // checked.
    control->setWatchdog(true, 3000);
    RaceStationsDialog dialog(control.get());
    QVERIFY(dialog.findChild<cadrel::Toggle *>("safetyLink")->isChecked());
    for (const char *name : {"timeout1000", "timeout2000", "timeout5000"})
        QVERIFY2(!dialog.findChild<QPushButton *>(name)->isChecked(), name);
}

void TstRaceStationsDialog::clear_excludesEveryStationAtOnce()
{
    auto control = makeControl({{"a", "A", "127.0.0.2"}, {"b", "B", "127.0.0.3"}});
    RaceStationsDialog dialog(control.get());
    QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 2 of 2 chosen"));
    dialog.findChild<QPushButton *>("clearIncluded")->click();
    QVERIFY(control->included().isEmpty());
    QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 0 of 2 chosen"));
    // Clearing keeps the stations in the list. With none included, the plain stored order remains.
    QCOMPARE(names(dialog), (QStringList {"A", "B"}));
}

void TstRaceStationsDialog::add_reachableUnreachableAndKnownAddresses()
{
    // Any loopback address is this PC: its station answers on 127.0.0.1. The TEST-NET
    // addresses are never reachable from the test's network.
    if (!stationAt(QStringLiteral("127.0.0.1")))
        QSKIP("port 12345 on 127.0.0.1 is not available here");
    auto control = makeControl({{"a", "A", "198.51.100.4"}});
    // A starts excluded, so that the new station's place and the last part of the test, where A is
    // included by its address, both show a change.
    control->clearIncluded();
    RaceStationsDialog dialog(control.get());
    dialog.show();
    // Typing with Return goes to a window that is shown, so the wait comes first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *address = dialog.findChild<QLineEdit *>("stationAddress");
    auto *add = dialog.findChild<QPushButton *>("addStation");

    // Blank: nothing at all.
    address->setText(QStringLiteral("   "));
    add->click();
    // A button still enabled right after the click tells that no attempt was begun.
    QVERIFY(add->isEnabled());
    QCOMPARE(control->stations().size(), 1);

    // Reachable, typed between blanks, added with Return (which presses no other button).
    address->setText(QStringLiteral(" 127.0.0.1 "));
    QTest::keyClick(address, Qt::Key_Return);
    // The button is disabled while race control tries the address and enabled again when the
    // answer is in, so the tests use it as the sign that an attempt has ended.
    QVERIFY(!add->isEnabled());
    QTRY_VERIFY(add->isEnabled());
    QCOMPARE(control->stations().size(), 2);
    // The blanks around the typed address are gone from the stored host.
    QCOMPARE(control->stations().at(1).host, QStringLiteral("127.0.0.1"));
    QCOMPARE(address->text(), QString());
    // The new station is second in race control but first in the list, because it is included and
    // A is not.
    QCOMPARE(names(dialog), (QStringList {"Station 2", "A"}));
    QCOMPARE(toastText(dialog), QString());
    // Adding by address must not bring up anything that belongs to a scan.
    QVERIFY(dialog.findChildren<QWidget *>("foundStation").isEmpty());
    QVERIFY(!dialog.findChild<QLabel *>("scanNone"));

    // Nobody there, or a text that is no address at all: race control tries it, the toast
    // says so, the list stays as it was and "Add" is back with the text still typed.
    for (const QString &typed : {QStringLiteral("198.51.100.7"), QStringLiteral("abc def")}) {
        address->setText(typed);
        add->click();
        // The probe may use its full time-out, so the wait adds 2000 ms to it. The toast quotes
        // the typed text, so the one left from the first round cannot pass for the second.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(dialog),
                                  QStringLiteral("Couldn't reach %1 — check it's on and on this network").arg(typed),
                                  RaceControl::AddProbeTimeoutMs + 2000);
        QVERIFY(add->isEnabled());
        // The text stays in the field, so a typing error can be corrected and tried again.
        QCOMPARE(address->text(), typed);
        QCOMPARE(control->stations().size(), 2);
    }

    // A known host is only included, and again when it is already in: the field is cleared.
    for (int round = 0; round < 2; ++round) {
        address->setText(QStringLiteral("198.51.100.4"));
        add->click();
        QVERIFY(add->isEnabled());
        QCOMPARE(address->text(), QString());
        QCOMPARE(control->stations().size(), 2);
        QVERIFY(control->isIncluded(QStringLiteral("a")));
        QCOMPARE(labelText(dialog, "stationCount"), QStringLiteral("Stations · 2 of 2 chosen"));
    }
}

void TstRaceStationsDialog::scan_offersOnlyNewStations()
{
    // Three cases for the scan: a host that is already known, a new one with a version and a new
    // one without.
    if (!stationAt(QStringLiteral("127.0.0.2"), QStringLiteral("1.9.0"))
        || !stationAt(QStringLiteral("127.0.0.9"), QStringLiteral("2.1.0"))
        || !stationAt(QStringLiteral("127.0.0.11")))
        QSKIP("port 12345 on 127.0.0.2/9/11 is not available here");
    // A /24 network takes in every address that shares the first three numbers, so all three
    // scripted stations lie in the scanned range.
    m_interfaces->addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    auto control = makeControl({{"a", "A", "127.0.0.2"}});
    RaceStationsDialog dialog(control.get());
    auto *scan = dialog.findChild<QPushButton *>("scanNetwork");
    scan->click();
    QCOMPARE(scan->text(), QStringLiteral("Scanning…"));
    QVERIFY(!scan->isEnabled());
    // The button comes back when the scan is over. The limit is generous because most addresses in
    // the range do not answer.
    QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 15000);
    QCOMPARE(scan->text(), QStringLiteral("Scan network"));
    flushDeletes();

    const QList<QWidget *> found = dialog.findChildren<QWidget *>("foundStation");
    // Three stations answered, and the known one is left out.
    QCOMPARE(found.size(), 2);
    // The host ending in 9 comes before the one ending in 11, which is their order as numbers;
    // sorted as text, 11 would come first.
    QCOMPARE(found.at(0)->findChild<QLabel *>("foundLabel")->text(), QStringLiteral("127.0.0.9 · Rigvane 2.1.0"));
    // With no version to show, the label is the bare host, without the dot that separates the two.
    QCOMPARE(found.at(1)->findChild<QLabel *>("foundLabel")->text(), QStringLiteral("127.0.0.11"));
    // The heading has no object name, so it is found by its text among all the labels.
    bool heading = false;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        heading = heading || label->text() == QLatin1String("Found on this network");
    QVERIFY(heading);

    // A loopback address is this PC, whose station is not up: "Couldn't reach", the row stays.
    found.at(0)->findChild<QPushButton *>("addFound")->click();
    QTRY_COMPARE_WITH_TIMEOUT(toastText(dialog), QStringLiteral("Couldn't reach 127.0.0.9"),
                              RaceControl::AddProbeTimeoutMs + 2000);
    // The row stays visible after a failed try, so that it can be used again.
    QVERIFY(!found.at(0)->isHidden());
    QCOMPARE(control->stations().size(), 1);

    // With it up, each row adds its station and goes; the others stay.
    QVERIFY(stationAt(QStringLiteral("127.0.0.1")));
    // The station on the first loopback address is up now, and that is the one race control tries
    // for any loopback host.
    found.at(1)->findChild<QPushButton *>("addFound")->click();
    QTRY_COMPARE(control->stations().size(), 2);
    // The pointer is still used after the station was added: a used row is hidden, and the test
    // counts on it not being deleted here.
    QTRY_VERIFY(found.at(1)->isHidden());
    QVERIFY(!found.at(0)->isHidden());
    // The stored host is the first loopback address, not the one that the scan row showed.
    QCOMPARE(control->stations().at(1).host, QStringLiteral("127.0.0.1"));
}

void TstRaceStationsDialog::scan_saysWhenNothingNewWasFound_data()
{
    QTest::addColumn<bool>("knownAnswers");
    QTest::addColumn<QString>("text");
    // The known station answers in this row and is filtered out, so the text must not claim that
    // the network is empty.
    QTest::newRow("only known stations") << true << "Every station found is already in the list.";
    QTest::newRow("nothing") << false << "No stations found on this network.";
}

void TstRaceStationsDialog::scan_saysWhenNothingNewWasFound()
{
    QFETCH(bool, knownAnswers);
    if (knownAnswers && !stationAt(QStringLiteral("127.0.0.2")))
        QSKIP("port 12345 on 127.0.0.2 is not available here");
    // Added in both data rows, so a real range is scanned even where no station listens.
    m_interfaces->addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    auto control = makeControl({{"a", "A", "127.0.0.2"}});
    RaceStationsDialog dialog(control.get());
    auto *scan = dialog.findChild<QPushButton *>("scanNetwork");
    scan->click();
    QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 15000);
    QTEST(labelText(dialog, "scanNone"), "text");
    QVERIFY(dialog.findChildren<QWidget *>("foundStation").isEmpty());

    // The next scan empties what the last one showed.
    dialog.showScanResults({QStringLiteral("127.0.0.30|")});
    scan->click();
    flushDeletes();
    // Both the rows and the "none" text have to go when the scan starts, well before it ends.
    QVERIFY(dialog.findChildren<QWidget *>("foundStation").isEmpty());
    QVERIFY(!dialog.findChild<QLabel *>("scanNone"));
    QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 15000);
}

// The scan belongs to race control and not to the dialog, so it runs on after the dialog has gone.
// Its result must then be dropped without touching the deleted dialog.
void TstRaceStationsDialog::scan_closingTheDialogDropsTheResult()
{
    if (!stationAt(QStringLiteral("127.0.0.9"), QStringLiteral("2.1.0")))
        QSKIP("port 12345 on 127.0.0.9 is not available here");
    m_interfaces->addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    auto control = makeControl({});
    auto dialog = std::make_unique<RaceStationsDialog>(control.get());
    dialog->findChild<QPushButton *>("scanNetwork")->click();
    // Proves that a scan is under way. Without one, the wait below would pass at once and test
    // nothing.
    QVERIFY(!control->findChildren<rigvane::StationScan *>().isEmpty());
    dialog.reset();
    // The comma expression flushes on each poll, so a finished scan that merely waits for its
    // deletion is not taken for a running one.
    QTRY_VERIFY_WITH_TIMEOUT((flushDeletes(), control->findChildren<rigvane::StationScan *>().isEmpty()), 15000);
    // A scan by itself adds no station to race control, and this one had a station to find.
    QVERIFY(control->stations().isEmpty());
}

// Results that come while the dialog is open are shown whole: each row's Add button is in
// view inside the card, above its bottom margin, not squeezed into the dialog's foot.
void TstRaceStationsDialog::scan_resultsShownWholeInsideTheOpenDialog_data()
{
    QTest::addColumn<int>("found");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
}

void TstRaceStationsDialog::scan_resultsShownWholeInsideTheOpenDialog()
{
    QFETCH(int, found);
    // Two known stations fill part of the list, so the results have to share the dialog's height
    // with real rows.
    auto control = makeControl({{"a", "A", "198.51.100.4"}, {"b", "B", "198.51.100.5"}});
    RaceStationsDialog dialog(control.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList results;
    // Gives hosts ending in 30 and 31 with a version each. They are only shown and never
    // contacted.
    for (int i = 0; i < found; ++i)
        results << QStringLiteral("192.168.1.%1|2.4.1").arg(30 + i);
    dialog.showScanResults(results);
    flushDeletes();
    auto *content = dialog.findChild<QWidget *>(QStringLiteral("cadrelDialogContent"));
    QVERIFY(content);
    const int bottomMargin = content->layout()->contentsMargins().bottom();
    // The content area in dialog coordinates, cut short by its bottom margin. A button that
    // reaches into the margin counts as squeezed out of place.
    const QRect inside = QRect(content->mapTo(&dialog, QPoint()), content->size()).adjusted(0, 0, 0, -bottomMargin);
    auto *area = dialog.findChild<QScrollArea *>("scanResults");
    // Measures everything afresh on each call, because the layout may still be settling while the
    // check is repeated.
    const auto allInView = [&] {
        const QList<QPushButton *> adds = dialog.findChildren<QPushButton *>("addFound");
        if (adds.size() != found)
            return false;
        for (QPushButton *add : adds) {
            const QRect inDialog(add->mapTo(&dialog, QPoint()), add->size());
            const QRect inArea(add->mapTo(area->viewport(), QPoint()), add->size());
            // Visibility alone is not enough, since it also holds for a button that is scrolled or
            // clipped out of sight. The button must fit whole into the card and into the scroll
            // area's viewport.
            if (!add->isVisible() || !inside.contains(inDialog) || !area->viewport()->rect().contains(inArea))
                return false;
        }
        return true;
    };
    // Retries until the layout has settled. On failure the message gives the dialog's and the
    // result area's heights, which tell whether the dialog failed to grow or the area got too
    // little of it.
    QTRY_VERIFY2(allInView(), qPrintable(QStringLiteral("dialog %1 px, results %2 px")
                                             .arg(dialog.height())
                                             .arg(area->height())));
}

CADREL_TEST_MAIN(TstRaceStationsDialog)
#include "tst_racestationsdialog.moc"
