/*
 * Runs the lap timer's connect and settings dialogs against a scripted bridge on the loopback
 * network. A dialog acts only through the LapTimer, which holds the link: a click becomes a JSON
 * command at the bridge, and the test sends back the state or answer that should change the
 * dialog's labels. Every test starts with a new bridge, timer and interface list and with cleared
 * settings. The bridge must be listening before the timer connects, and the link must be open
 * before a command is expected to arrive.
 */
#include "cadrelui/components/spinner.h"
#include "race/screens/lapbridgeconnectdialog.h"
#include "race/screens/lapbridgedialog.h"
#include "race/control/lapdeviceregistry.h"
#include "race/control/laptimer.h"

#include "fakenetworkinterfacelister.h"
#include "logcapture.h"
#include "scriptedlapbridge.h"
#include "scriptedlapwiztransport.h"
#include "testmain.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>

#include <memory>

using cadreltest::ScriptedLapBridge;
using rigvane::LapBridgeConnectDialog;
using rigvane::LapBridgeDialog;
using rigvane::LapTimer;

namespace {

// The same address in two forms: the host is what the bridge listens on, the text is what the
// timer is given and reports back. They have to be changed together.
const QHostAddress BridgeHost(QStringLiteral("127.0.0.20"));
const QString BridgeAddress = QStringLiteral("127.0.0.20");

// Command ids are handed out at run time, so they can't be part of an expected object. The
// argument is a copy, and the caller keeps the id for its answer.
QJsonObject withoutId(QJsonObject object)
{
    object.remove(QStringLiteral("id"));
    return object;
}

// The name must belong to a QLabel in the dialog, because the result of the lookup is used
// directly.
QString text(const QWidget &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

// The lap bridge dialogs offscreen against a scripted bridge on 127.0.0.20:80.
class TstLapBridgeDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both run around every data row too, so rows share neither link nor settings.
    void init();
    void cleanup();

    void connect_oneBridgeFoundConnectsAtOnce();
    void connect_twoBridgesOfferAChoice();
    void connect_noneFoundOffersTheAddress();
    void connect_closingDuringTheSearchLeavesTheTimerAlone();
    void connect_typedTextIsTriedAndTheTimerSaysWhyItFailed_data();
    void connect_typedTextIsTriedAndTheTimerSaysWhyItFailed();
    void connect_bluetooth_data();
    void connect_bluetooth();
    void settings_statusLines_data();
    void settings_statusLines();
    void settings_fieldsKeepTheStateOfOpening();
    void settings_commandsAndTheirAnswers_data();
    void settings_commandsAndTheirAnswers();
    void settings_refusedCommandsSayWhy();
    void settings_sliderReleaseSendsOnlyTheBrightness();
    void settings_blankWifiNameSendsNothing();
    void settings_unansweredCommandSaysSoAfterTheWait();
    void settings_notConnectedAndTimerGone();

private:
    // True once the timer has reported a change after the state was sent; false if the link or
    // that report takes too long. Callers wrap it in QVERIFY.
    bool openBridge(const QJsonObject &state);
    QPushButton *button(QWidget &dialog, const char *name) const
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<ScriptedLapBridge> m_bridge;
    std::unique_ptr<LapTimer> m_timer;
    std::unique_ptr<cadreltest::FakeNetworkInterfaceLister> m_interfaces;
    // No test moves these two clocks. Waits such as the one for a missing answer run out in real
    // time all the same.
    qint64 m_monotonic = 5000;
    qint64 m_wall = 1'700'000'000'000;
};

void TstLapBridgeDialogs::init()
{
    cadreltest::failOnUnexpectedWarnings();
    // The timer remembers the bridge a race used. Without clearing, an address from an earlier run
    // could already fill the connect dialog.
    QSettings().clear();
    rigvane::lapDeviceRegistry().clear();
    m_bridge = std::make_unique<ScriptedLapBridge>(BridgeHost);
    // The port may be taken or need special rights, which says nothing about the dialogs, so the
    // test is skipped. The timer doesn't exist yet at this point.
    if (!m_bridge->isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    rigvane::RaceClocks clocks;
    // The functions read the fields at each call, so they need this object to outlive the timer.
    clocks.monotonicMs = [this] { return m_monotonic; };
    clocks.wallMs = [this] { return m_wall; };
    m_timer = std::make_unique<LapTimer>(QStringLiteral("race"), nullptr, clocks);
    // The search sweeps 127.0.0.x only.
    m_interfaces = std::make_unique<cadreltest::FakeNetworkInterfaceLister>();
    m_interfaces->setLoopbackOnly();
}

// The timer goes before its bridge, so it can't see the link drop and react to it. Settings are
// cleared after the timer is gone, so nothing it stored reaches the next test. Resetting an empty
// pointer does nothing, which also covers tests that have already dropped the timer.
void TstLapBridgeDialogs::cleanup()
{
    m_timer.reset();
    m_bridge.reset();
    m_interfaces.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettings().clear();
}

// The timer's bridge link open, with the bridge reporting this state.
bool TstLapBridgeDialogs::openBridge(const QJsonObject &state)
{
    // Two separate steps are awaited: the bridge sees a client, then the timer marks the bridge as
    // answering. A state sent earlier might not meet an open link.
    m_timer->connectBridge(BridgeAddress);
    if (!m_bridge->waitForClient() || !QTest::qWaitFor([this] { return m_timer->bridgeStatus().answered; }, 3000))
        return false;
    // Counting starts only now, so changes reported while the link was opening aren't taken for
    // the effect of the new state.
    int changes = 0;
    // The lambda refers to a local counter. With guard as its context object the connection ends
    // when this function returns, so a later change can't write to a counter that no longer
    // exists.
    QObject guard;
    connect(m_timer.get(), &LapTimer::changed, &guard, [&changes] { ++changes; });
    m_bridge->send(state);
    return QTest::qWaitFor([&changes] { return changes > 0; }, 3000);
}

namespace {

// Builds on the scripted bridge's standard state. Overrides come last and win over the fixed
// firmware and hardware entries, and an undefined value removes its key: {"battery", Undefined}
// gives a state without battery. An empty wifi leaves the standard network in place.
QJsonObject bridgeState(bool linked, std::initializer_list<std::pair<QString, QJsonValue>> overrides,
                        const QJsonObject &wifi = {})
{
    QJsonObject state = ScriptedLapBridge::stateMessage(linked);
    state.insert(QStringLiteral("fw"), QStringLiteral("1.4.2"));
    state.insert(QStringLiteral("id"), QStringLiteral("C3"));
    for (const auto &[key, value] : overrides) {
        if (value.isUndefined())
            state.remove(key);
        else
            state.insert(key, value);
    }
    if (!wifi.isEmpty())
        state.insert(QStringLiteral("wifi"), wifi);
    return state;
}

} // namespace

namespace {

QStringList choiceTexts(const QWidget &dialog)
{
    // A button waiting for its deferred deletion is still a child of the dialog and would be
    // listed, so pending deletions are carried out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const QPushButton *button : dialog.findChildren<QPushButton *>(QStringLiteral("bridgeChoice")))
        texts << button->text();
    return texts;
}

} // namespace

// With a single bridge there is nothing to choose: the dialog accepts by itself and the timer
// connects to what was found.
void TstLapBridgeDialogs::connect_oneBridgeFoundConnectsAtOnce()
{
    // The /24 makes the sweep cover 127.0.0.x, which includes the bridge at .20.
    m_interfaces->addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    LapBridgeConnectDialog dialog(m_timer.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Lap timer"));
    auto *spinner = dialog.findChild<cadrel::Spinner *>("bridgeSpinner");
    QVERIFY(spinner->forceAnimation());
    dialog.show();
    QTRY_COMPARE(text(dialog, "bridgeSearchStatus"), QStringLiteral("Looking for the lap timer…"));
    QVERIFY(dialog.findChild<QWidget *>("bridgeManual")->isHidden());
    QVERIFY(!spinner->isHidden());
    // The sweep goes over a whole /24 of real sockets, so this gets far more than the usual 5
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 15000);
    QVERIFY(choiceTexts(dialog).isEmpty());
    QCOMPARE(m_timer->linkMode(), LapTimer::Bridge);
    QCOMPARE(m_timer->bridgeStatus().address, BridgeAddress);
    QVERIFY(m_bridge->waitForClient());
}

// With two bridges the dialog must stop and ask, and connect only after a click.
void TstLapBridgeDialogs::connect_twoBridgesOfferAChoice()
{
    ScriptedLapBridge other(QHostAddress(QStringLiteral("127.0.0.21")));
    if (!other.isListening())
        QSKIP("port 80 on 127.0.0.21 is not available here");
    // One bridge gives a name and an id, the other neither. The choice for the second falls back
    // to "Lap bridge" and shows no id.
    m_bridge->setHttpState(QJsonObject {{"device", "veq-lap-bridge"}, {"name", "Loop A"}, {"bridgeId", "7"}});
    other.setHttpState(QJsonObject {{"device", "veq-lap-bridge"}});
    m_interfaces->addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    LapBridgeConnectDialog dialog(m_timer.get());
    dialog.show();
    QTRY_COMPARE_WITH_TIMEOUT(text(dialog, "bridgeSearchStatus"), QStringLiteral("Which one?"), 15000);
    QCOMPARE(choiceTexts(dialog), (QStringList {"Loop A   ·   ID 7", "Lap bridge"}));
    for (const QPushButton *button : dialog.findChildren<QPushButton *>("bridgeChoice")) {
        QVERIFY(button->property("primary").toBool());
        // The choices must stay large enough to hit on a touch screen.
        QVERIFY(button->minimumHeight() >= 48);
    }
    QVERIFY(dialog.findChild<QWidget *>("bridgeManual")->isHidden());
    QVERIFY(dialog.findChild<cadrel::Spinner *>("bridgeSpinner")->isHidden());
    // Rejected is also the result of a dialog that hasn't finished, so this shows that nothing was
    // accepted yet.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // The second choice belongs to the bridge at .21. Checking the address and the client there
    // proves that the click picked by entry and not simply the first bridge.
    dialog.findChildren<QPushButton *>("bridgeChoice").at(1)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_timer->bridgeStatus().address, QStringLiteral("127.0.0.21"));
    QVERIFY(other.waitForClient());
}

void TstLapBridgeDialogs::connect_noneFoundOffersTheAddress()
{
    // A bridge this race used before fills the address.
    QVERIFY(openBridge(bridgeState(true, {})));
    // Disconnecting drops the link but keeps the remembered address, which the dialog then offers.
    m_timer->disconnectTimer();
    QCOMPARE(m_timer->rememberedBridge(), BridgeAddress);

    LapBridgeConnectDialog dialog(m_timer.get());
    dialog.show();
    QTRY_COMPARE(text(dialog, "bridgeSearchStatus"), QStringLiteral("Not showing up?"));
    QVERIFY(!dialog.findChild<QWidget *>("bridgeManual")->isHidden());
    QVERIFY(dialog.findChild<cadrel::Spinner *>("bridgeSpinner")->isHidden());
    QVERIFY(choiceTexts(dialog).isEmpty());
    auto *address = dialog.findChild<QLineEdit *>("bridgeAddress");
    QCOMPARE(address->text(), BridgeAddress);
    QCOMPARE(address->maxLength(), LapBridgeConnectDialog::AddressMaxLength);

    dialog.findChild<QPushButton *>("bridgeTryAgain")->click();
    // Compared without waiting: the click itself must switch the text and hide the manual entry,
    // before the new search has had time to end.
    QCOMPARE(text(dialog, "bridgeSearchStatus"), QStringLiteral("Looking for the lap timer…"));
    QVERIFY(dialog.findChild<QWidget *>("bridgeManual")->isHidden());
    QTRY_COMPARE(text(dialog, "bridgeSearchStatus"), QStringLiteral("Not showing up?"));

    // Blanks count as no address, so the dialog stays open and the timer isn't touched.
    address->setText(QStringLiteral("   "));
    dialog.findChild<QPushButton *>("bridgeConnect")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_timer->linkState(), LapTimer::Off);

    // Surrounding blanks, the scheme and the path are dropped, leaving 127.0.0.20. The Return key
    // does the same as the Connect button.
    address->setText(QStringLiteral(" ws://127.0.0.20/ws "));
    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_timer->bridgeStatus().address, BridgeAddress);
}

// 300 is over 255 and 70000 over the highest port, 65535. The first still passes as a URL with an
// odd host name and fails only later, without the log line, so its noUrl is false.
void TstLapBridgeDialogs::connect_typedTextIsTriedAndTheTimerSaysWhyItFailed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("noUrl");   // the socket refuses it at once, and the log says so
    QTest::newRow("octet too big") << QStringLiteral("300.1.1.1") << false;
    QTest::newRow("blank inside") << QStringLiteral("lap bridge") << true;
    QTest::newRow("port too big") << QStringLiteral("10.0.0.2:70000") << true;
    QTest::newRow("port not a number") << QStringLiteral("10.0.0.2:web") << true;
}

// The dialog checks nothing of its own: it hands the text to the timer and closes, and the
// timer reports the failure to the race view.
void TstLapBridgeDialogs::connect_typedTextIsTriedAndTheTimerSaysWhyItFailed()
{
    QFETCH(QString, typed);
    QFETCH(bool, noUrl);
    LapBridgeConnectDialog dialog(m_timer.get());
    dialog.show();
    QTRY_COMPARE(text(dialog, "bridgeSearchStatus"), QStringLiteral("Not showing up?"));
    // Must be announced before the click. Qt Test also fails the test if the announced message
    // never comes, so this checks the log line as well.
    if (noUrl)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Lap timer: lap bridge .* - Invalid URL")));
    // The spy is in place before the click because a refused URL can fail at once.
    QSignalSpy failed(m_timer.get(), &LapTimer::failed);
    dialog.findChild<QLineEdit *>("bridgeAddress")->setText(typed);
    dialog.findChild<QPushButton *>("bridgeConnect")->click();
    // Accepted means only that the text was handed over; the failure arrives through the timer's
    // signal.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The odd host name may first go through a name lookup, hence the long wait. Exactly one
    // report is expected.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QCOMPARE(m_timer->linkState(), LapTimer::Off);
}

void TstLapBridgeDialogs::connect_closingDuringTheSearchLeavesTheTimerAlone()
{
    m_interfaces->addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    // Held by pointer so that it can be destroyed in the middle of its search.
    auto dialog = std::make_unique<LapBridgeConnectDialog>(m_timer.get());
    dialog->show();
    QTRY_COMPARE(text(*dialog, "bridgeSearchStatus"), QStringLiteral("Looking for the lap timer…"));
    dialog.reset();
    // Long enough for a search still running to reach the bridge. That nothing happens can't be
    // awaited as a condition, so the time is simply waited out.
    QTest::qWait(1500);
    QCOMPARE(m_timer->linkState(), LapTimer::Off);
    QVERIFY(!m_bridge->hasClient());

    // Nor does a dialog whose timer has gone connect anything.
    LapBridgeConnectDialog orphan(m_timer.get());
    // The dialog is still open when its timer goes. connectTo() must notice this and leave the
    // result as it was.
    m_timer.reset();
    orphan.connectTo(BridgeAddress);
    QCOMPARE(orphan.result(), int(QDialog::Rejected));
}

// Each row is a state from the bridge and the three status lines it must produce. Together they
// cover fields that are absent, empty or zero, and the singular "1 app" beside "0 apps" and "2
// apps".
void TstLapBridgeDialogs::settings_statusLines_data()
{
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<QString>("status");

    const QJsonValue gone(QJsonValue::Undefined);
    // Zero is a real battery reading and must be shown; only a missing one is left out. The
    // standard state carries no ip, so the address of the link takes its place.
    QTest::newRow("no ip: the address; battery 0 % is shown")
        << bridgeState(true, {{"battery", 0}, {"clients", 1}})
        << "Wi-Fi: venue · 127.0.0.20 · -60 dBm\nLap timer: LapWiz 7, connected · battery 0%\n"
           "Firmware 1.4.2 · hardware C3 · 1 app connected";
    // A network name is free text. If the line were filled in by one arg() call after another, the
    // %1 in "Cafe %1" would swallow the next value.
    QTest::newRow("unknown battery, unnamed decoder, a %1 in the network name")
        << bridgeState(true, {{"battery", gone}, {"decoder", ""}, {"clients", 2}},
                       {{"ssid", "Cafe %1"}, {"ip", "10.0.0.7"}, {"rssi", -71}})
        << "Wi-Fi: Cafe %1 · 10.0.0.7 · -71 dBm\nLap timer: LapWiz, connected\n"
           "Firmware 1.4.2 · hardware C3 · 2 apps connected";
    // Without a link, the decoder line depends on the pairing: a known name, a paired decoder
    // without a name, or not paired at all.
    QTest::newRow("paired, decoder away")
        << bridgeState(false, {{"paired", true}})
        << "Wi-Fi: venue · 127.0.0.20 · -60 dBm\nLap timer: looking for LapWiz 7…\n"
           "Firmware 1.4.2 · hardware C3 · 0 apps connected";
    QTest::newRow("paired to an unnamed decoder")
        << bridgeState(false, {{"paired", true}, {"decoder", ""}})
        << "Wi-Fi: venue · 127.0.0.20 · -60 dBm\nLap timer: looking for its LapWiz…\n"
           "Firmware 1.4.2 · hardware C3 · 0 apps connected";
    QTest::newRow("not paired yet")
        << bridgeState(false, {{"paired", false}})
        << "Wi-Fi: venue · 127.0.0.20 · -60 dBm\nLap timer: looking for a LapWiz (not paired yet)…\n"
           "Firmware 1.4.2 · hardware C3 · 0 apps connected";
}

void TstLapBridgeDialogs::settings_statusLines()
{
    QFETCH(QJsonObject, state);
    // Opened before there is a link, so the dialog first shows that nobody answers, and its title
    // has no address to show yet.
    LapBridgeDialog dialog(m_timer.get());
    QCOMPARE(text(dialog, "bridgeStatus"), QStringLiteral("The lap bridge isn't answering. Looking for it…"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Lap bridge · "));
    QVERIFY(openBridge(state));
    // The dialog isn't told to refresh here; the new text has to come from the timer's change
    // signal.
    QTEST(text(dialog, "bridgeStatus"), "status");
}

// The input fields are filled once, when the dialog opens. Only the status text follows the bridge
// afterwards.
void TstLapBridgeDialogs::settings_fieldsKeepTheStateOfOpening()
{
    QVERIFY(openBridge(bridgeState(true, {{"name", ""}, {"bridgeId", "B-9"}, {"timerName", "Main loop"},
                                          {"brightness", 35}, {"flip", true}})));
    LapBridgeDialog dialog(m_timer.get());
    // The reported name is empty, so the title uses the address, while the name field itself stays
    // empty.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Lap bridge · 127.0.0.20"));
    auto *name = dialog.findChild<QLineEdit *>("bridgeName");
    QCOMPARE(name->text(), QString());
    QCOMPARE(dialog.findChild<QLineEdit *>("bridgeId")->text(), QStringLiteral("B-9"));
    QCOMPARE(dialog.findChild<QLineEdit *>("bridgeTimerName")->text(), QStringLiteral("Main loop"));
    QCOMPARE(dialog.findChild<QSlider *>("bridgeBrightness")->value(), 35);
    QVERIFY(dialog.findChild<QCheckBox *>("bridgeFlip")->isChecked());

    // A later state rewrites the status lines, never what the operator may be typing.
    name->setText(QStringLiteral("Typed"));
    // Sends a second state with other values for the fields. The app count is in it so that the
    // status line shows when the state has arrived.
    QVERIFY(openBridge(bridgeState(true, {{"name", "Pit lane"}, {"bridgeId", "B-1"}, {"brightness", 90},
                                          {"flip", false}, {"clients", 3}})));
    QVERIFY(text(dialog, "bridgeStatus").endsWith(QStringLiteral("3 apps connected")));
    QCOMPARE(name->text(), QStringLiteral("Typed"));
    QCOMPARE(dialog.findChild<QLineEdit *>("bridgeId")->text(), QStringLiteral("B-9"));
    QCOMPARE(dialog.findChild<QSlider *>("bridgeBrightness")->value(), 35);
    QVERIFY(dialog.findChild<QCheckBox *>("bridgeFlip")->isChecked());
    // The title keeps to the state at opening as well: "Pit lane" doesn't replace the address.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Lap bridge · 127.0.0.20"));
}

// The expected commands leave out the id. They correspond to what the test types into the fields:
// "  Loop A " is sent as "Loop A", and a blank timer name as an empty string, not left out.
void TstLapBridgeDialogs::settings_commandsAndTheirAnswers_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<QString>("success");

    QTest::newRow("save") << "bridgeSave"
                          << QJsonObject {{"cmd", "config"}, {"name", "Loop A"}, {"bridgeId", "7"},
                                          {"timerName", ""}, {"brightness", 55}, {"flip", true}}
                          << "Saved.";
    // Blanks at the ends of a password can be part of it, so only the network name is trimmed.
    QTest::newRow("move: name trimmed, password as typed")
        << "bridgeMove" << QJsonObject {{"cmd", "wifi"}, {"ssid", "Venue 5G"}, {"pass", " pa ss "}}
        << "The bridge is joining Venue 5G. Its screen shows the new address: connect to that one.";
    QTest::newRow("set-up code") << "bridgeWifiSetup" << QJsonObject {{"cmd", "wifi_setup"}, {"on", true}}
                                 << "The bridge's screen now shows the code to scan.";
    QTest::newRow("pair") << "bridgeForgetDecoder" << QJsonObject {{"cmd", "forget_decoder"}}
                          << "Forgotten. The bridge takes the first LapWiz it finds.";
    QTest::newRow("restart") << "bridgeRestart" << QJsonObject {{"cmd", "reboot"}} << "The bridge is restarting.";
}

// All fields are filled for every row, so a command that carried more than its own fields would
// fail the comparison.
void TstLapBridgeDialogs::settings_commandsAndTheirAnswers()
{
    QFETCH(QString, buttonName);
    QFETCH(QJsonObject, command);
    QFETCH(QString, success);
    // Starts before the link opens, so the password check at the end covers the log of the whole
    // exchange.
    cadreltest::LogCapture log;
    QVERIFY(openBridge(bridgeState(true, {})));
    LapBridgeDialog dialog(m_timer.get());
    dialog.findChild<QLineEdit *>("bridgeName")->setText(QStringLiteral("  Loop A "));
    dialog.findChild<QLineEdit *>("bridgeId")->setText(QStringLiteral(" 7 "));
    dialog.findChild<QLineEdit *>("bridgeTimerName")->setText(QStringLiteral("   "));
    dialog.findChild<QSlider *>("bridgeBrightness")->setValue(55);
    dialog.findChild<QCheckBox *>("bridgeFlip")->setChecked(true);
    dialog.findChild<QLineEdit *>("bridgeWifiName")->setText(QStringLiteral("  Venue 5G "));
    dialog.findChild<QLineEdit *>("bridgeWifiPassword")->setText(QStringLiteral(" pa ss "));

    QPushButton *control = button(dialog, buttonName.toLatin1().constData());
    QVERIFY(control);
    control->click();
    // Shown by the click itself, before the bridge can have answered.
    QCOMPARE(text(dialog, "bridgeResult"), QStringLiteral("Sending…"));
    QVERIFY(m_bridge->waitForReceived(1));
    const QJsonObject sent = m_bridge->received().constLast();
    QCOMPARE(withoutId(sent), command);
    // The answer must repeat the command's id; that is how it finds its way back to the command.
    m_bridge->send(ScriptedLapBridge::ack(sent.value(QStringLiteral("id")).toInt(), true));
    QTRY_COMPARE(text(dialog, "bridgeResult"), success);
    // The Wi-Fi password travels only to the bridge.
    for (const cadreltest::LogCapture::Message &message : log.messages())
        QVERIFY2(!message.text.contains(QStringLiteral("pa ss")), qPrintable(message.text));
}

// Two commands wait at the same time and are answered in reverse order, so answers must be matched
// by id and not by order.
void TstLapBridgeDialogs::settings_refusedCommandsSayWhy()
{
    QVERIFY(openBridge(bridgeState(true, {})));
    LapBridgeDialog dialog(m_timer.get());
    button(dialog, "bridgeRestart")->click();
    button(dialog, "bridgeForgetDecoder")->click();
    QVERIFY(m_bridge->waitForReceived(2));
    const int first = m_bridge->received().at(0).value(QStringLiteral("id")).toInt();
    const int second = m_bridge->received().at(1).value(QStringLiteral("id")).toInt();
    // The label shows the last answer to arrive, whichever command it was for.
    m_bridge->send(ScriptedLapBridge::ack(second, false, QStringLiteral("Busy timing")));
    // A reason given by the bridge is shown word for word. The next answer has none and gets the
    // dialog's own sentence.
    QTRY_COMPARE(text(dialog, "bridgeResult"), QStringLiteral("Busy timing"));
    m_bridge->send(ScriptedLapBridge::ack(first, false));
    QTRY_COMPARE(text(dialog, "bridgeResult"), QStringLiteral("The bridge didn't take that."));
    // A refusal must not leave the button locked, or the operator couldn't try again.
    QVERIFY(button(dialog, "bridgeRestart")->isEnabled());
}

// The brightness is sent when the slider is let go, not on every value it passes.
void TstLapBridgeDialogs::settings_sliderReleaseSendsOnlyTheBrightness()
{
    QVERIFY(openBridge(bridgeState(true, {})));
    LapBridgeDialog dialog(m_timer.get());
    auto *slider = dialog.findChild<QSlider *>("bridgeBrightness");
    QCOMPARE(slider->minimum(), 10);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->singleStep(), 5);
    slider->setValue(40);
    QVERIFY(m_bridge->received().isEmpty());
    // The signal is raised directly, since setValue() involves no mouse release.
    Q_EMIT slider->sliderReleased();
    QVERIFY(m_bridge->waitForReceived(1));
    // Only the brightness goes out, so unsaved text in the other fields isn't sent along.
    QCOMPARE(withoutId(m_bridge->received().constFirst()),
             (QJsonObject {{QStringLiteral("cmd"), QStringLiteral("config")}, {QStringLiteral("brightness"), 40}}));
    // This command is a quiet one: neither sending nor a refusal touches the result label, which
    // belongs to the buttons.
    QCOMPARE(text(dialog, "bridgeResult"), QString());
    m_bridge->send(ScriptedLapBridge::ack(m_bridge->received().constFirst().value(QStringLiteral("id")).toInt(), false));
    // Gives the refusal time to arrive before checking that it changed nothing.
    QTest::qWait(50);
    QCOMPARE(text(dialog, "bridgeResult"), QString());
}

// A name of blanks trims to nothing. The button then neither sends nor shows "Sending…", even with
// a password typed.
void TstLapBridgeDialogs::settings_blankWifiNameSendsNothing()
{
    QVERIFY(openBridge(bridgeState(true, {})));
    LapBridgeDialog dialog(m_timer.get());
    dialog.findChild<QLineEdit *>("bridgeWifiName")->setText(QStringLiteral("   "));
    dialog.findChild<QLineEdit *>("bridgeWifiPassword")->setText(QStringLiteral("secret"));
    button(dialog, "bridgeMove")->click();
    QCOMPARE(text(dialog, "bridgeResult"), QString());
    QTest::qWait(50);
    QVERIFY(m_bridge->received().isEmpty());
}

void TstLapBridgeDialogs::settings_unansweredCommandSaysSoAfterTheWait()
{
    QVERIFY(openBridge(bridgeState(true, {})));
    LapBridgeDialog dialog(m_timer.get());
    button(dialog, "bridgeWifiSetup")->click();
    // Makes sure the command did reach the bridge, so the message that follows is about a missing
    // answer and not a missing link.
    QVERIFY(m_bridge->waitForReceived(1));
    // The limit is the timer's own waiting time plus two seconds of slack, so it follows if that
    // time is changed.
    QTRY_COMPARE_WITH_TIMEOUT(text(dialog, "bridgeResult"), QStringLiteral("The lap bridge didn't answer."),
                              LapTimer::BridgeAnswerMs + 2000);
}

void TstLapBridgeDialogs::settings_notConnectedAndTimerGone()
{
    QVERIFY(openBridge(bridgeState(true, {})));
    // Commands still waiting when the dialog closes report to nobody.
    auto closing = std::make_unique<LapBridgeDialog>(m_timer.get());
    button(*closing, "bridgeRestart")->click();
    QVERIFY(m_bridge->waitForReceived(1));
    const int id = m_bridge->received().constLast().value(QStringLiteral("id")).toInt();
    // The dialog goes while its command is open. The answer then carries a valid id but must not
    // reach the destroyed dialog.
    closing.reset();
    m_bridge->send(ScriptedLapBridge::ack(id, true));
    QTest::qWait(50);

    LapBridgeDialog dialog(m_timer.get());
    // Without a link the command fails on the spot, so the text is compared without waiting.
    m_timer->disconnectTimer();
    button(dialog, "bridgeSave")->click();
    QCOMPARE(text(dialog, "bridgeResult"), QStringLiteral("The lap bridge isn't connected."));

    // The timer gone (its race removed): nothing is sent and the labels stay as they were.
    const QString status = text(dialog, "bridgeStatus");
    m_timer.reset();
    button(dialog, "bridgeWifiSetup")->click();
    // Called directly because the timer that would trigger it is gone; it has to cope with that
    // and keep the old text.
    dialog.refresh();
    QCOMPARE(text(dialog, "bridgeResult"), QStringLiteral("The lap bridge isn't connected."));
    QCOMPARE(text(dialog, "bridgeStatus"), status);
}

// The same decoder is on the air in both rows; only the PC's adapter differs.
void TstLapBridgeDialogs::connect_bluetooth_data()
{
    QTest::addColumn<bool>("adapter");
    QTest::newRow("a decoder in range is linked") << true;
    QTest::newRow("no Bluetooth says so") << false;
}

// The decoder reached without a bridge: the timer's own scan, pick and connect.
void TstLapBridgeDialogs::connect_bluetooth()
{
    QFETCH(bool, adapter);
    cadreltest::ScriptedLapWizTransport air;
    air.setAdapter(adapter);
    air.addDecoder(QStringLiteral("LapWiz 7"), QStringLiteral("AA:00:00:00:00:07"));
    // Watching starts before the click, as a missing adapter is reported during it.
    QSignalSpy failed(m_timer.get(), &LapTimer::failed);
    LapBridgeConnectDialog dialog(m_timer.get());
    dialog.show();
    button(dialog, "bluetoothConnect")->click();
    // The dialog closes at once in both cases and leaves the outcome to the timer. The mode is
    // Bluetooth even if the link then fails.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_timer->linkMode(), LapTimer::Bluetooth);
    if (adapter) {
        // Scanning and connecting take turns of the event loop, so this is awaited, whereas the
        // missing adapter below shows immediately.
        QTRY_COMPARE(m_timer->linkState(), LapTimer::Linked);
        QCOMPARE(m_timer->linkLabel(), QStringLiteral("LapWiz 7"));
        QVERIFY(failed.isEmpty());
    } else {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("This PC has no Bluetooth. The lap timer connects over Bluetooth."));
        QCOMPARE(m_timer->linkState(), LapTimer::Off);
    }
}

// The class with Q_OBJECT sits in a source file, so its generated moc code is included at the end,
// after the full class is known.
CADREL_TEST_MAIN(TstLapBridgeDialogs)
#include "tst_lapbridgedialogs.moc"
