/*
 * Drives the axis, force-feedback, motion and mapping events through a real socket and compares
 * the answers with the controller, the profile file and the effects held by a scripted input
 * backend. Every test starts with a new rig, server and client, built in that order because each
 * needs the one before it. The order of messages is part of what is checked: a test takes a mark
 * in the client's message list, sends a request, and expects the pushes it causes to stand before
 * its reply. Detection is stepped by calling the controller's poll methods directly, and the level
 * push is tested on a separate handler whose timer is stopped.
 */
#include "../core/controllerrig.h"
#include "testmain.h"
#include "wstestclient.h"
#include "../core/warningcapture.h"

#include "core/rigvanecontroller.h"
#include "core/scriptedinputbackend.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/axissettings.h"
#include "profiles/ffbfeel.h"
#include "profiles/profilemanager.h"
#include "remote/websocketserver.h"
#include "remote/wsaxishandler.h"
#include "race/station/stationwshandlers.h"
#include "remote/wshandlerregistry.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>
#include <optional>

using cadreltest::ControllerRig;
using cadreltest::WsTestClient;
using Call = rigvane::ScriptedInputBackend::Call;

Q_DECLARE_METATYPE(QJsonObject)
Q_DECLARE_METATYPE(QJsonValue)

namespace {

// Copies every key of changes over base; "axes" entries are merged axis by axis.
QJsonObject merged(QJsonObject base, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.key() != QLatin1String("axes")) {
            base.insert(it.key(), it.value());
            continue;
        }
        // Axes are matched by position. With one edit {"deadzone": 0.25} only the first axis
        // changes, and there only that key; the axes after the last edit stay as base has them.
        QJsonArray axes = base.value(it.key()).toArray();
        const QJsonArray edits = it.value().toArray();
        for (int i = 0; i < edits.size(); ++i) {
            QJsonObject axis = axes.at(i).toObject();
            const QJsonObject edit = edits.at(i).toObject();
            for (auto e = edit.begin(); e != edit.end(); ++e)
                axis.insert(e.key(), e.value());
            // The axis is a copy, as is the array around it, so both have to be written back for
            // the edit to reach base.
            axes[i] = axis;
        }
        base.insert(it.key(), axes);
    }
    return base;
}

QJsonArray ints(std::initializer_list<int> values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

QJsonArray bools(std::initializer_list<bool> values)
{
    QJsonArray array;
    for (bool v : values)
        array.append(v);
    return array;
}

} // namespace

// The driving controls as the phone app and race control meet them: a real client on the
// running server, a controller rig with a force-feedback wheel, the controller's own motion
// output and a UDP sink on loopback.
class TstWsAxisHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void settingsAreBoundedAndSaved_data();
    void settingsAreBoundedAndSaved();
    void liveTrimRevertsAndAppliesToTheProfile();
    void failedSave_replySaysItFailed_data();
    void failedSave_replySaysItFailed();
    void escModeRoundTripAndLabels();
    void reverseModePushNamesTheButton();

    void ffbSettingsAreBounded_data();
    void ffbSettingsAreBounded();
    void takeOverWithoutWheelReportsDisabled();
    void takeOverWithWheelPushesBeforeTheReply();
    void checkWithoutWheel();
    void checkWithFailingConstantForce();
    void testForceStopsHalfASecondAfterTheLastRequest();
    void testForceZeroStopsAtOnceAndNeedsAWheel();
    void levelPushIsRateLimitedAndOnlyOnChange();

    void motionOutputPortRules();
    void motionOutputSendsToTheSinkAndPushesFirst();

    void axisMappingsStartFromTheIdentity();
    void mappingsNeedTheDevice();
    void presetsAreTheFiveWheelPresets();
    void shifterMappingStartsFromTheDefault_data();
    void shifterMappingStartsFromTheDefault();
    void detectionRefusals_data();
    void detectionRefusals();
    void buttonDetectionWithoutDeviceFailsBeforeTheReply();
    void heldButtonIsReportedOnlyAfterReleaseAndPress();
    void shifterDetectionNamesTheGear();

private:
    // Returns the reply to this request; pushes that arrive before it remain in the client's
    // messages, where the tests look for them.
    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return m_client->request(event, data);
    }
    // A mark taken after a round trip, so the pushes of what the test did directly have
    // arrived before it.
    int settledMark()
    {
        // This request only reads and causes no push of its own. The mark is also an index:
        // messages().at(mark) is the first message that arrives after it.
        ask("get_esc_modes");
        return m_client->mark();
    }
    rigvane::RigvaneController *controller() const { return m_rig->controller.get(); }
    // The profile file as it is on disk now.
    QJsonObject profileFile() const
    {
        // Read from disk on each call, so a test can tell a value that was saved from one that
        // only the controller holds.
        rigvane::ProfileManager *profiles = controller()->profileManager();
        QFile file(profiles->profileFilePath(profiles->activeProfileId()));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Adds a force-feedback wheel to the rig and opens it as the wheel base.
    bool connectFfbWheel(bool constantForceFails = false);
    int constantForce() const;
    // Works only while the registered handler is a descendant of the server in Qt's object tree;
    // the tests use it to reach the handler's named timers.
    rigvane::WsAxisHandler *handler() const { return m_server->findChild<rigvane::WsAxisHandler *>(); }

    // The server is given a plain pointer to the rig's controller, so the rig has to be created
    // before the server and outlive it.
    std::unique_ptr<ControllerRig> m_rig;
    std::unique_ptr<rigvane::WebSocketServer> m_server;
    std::unique_ptr<WsTestClient> m_client;
    // The device reports its effect set-up as warnings.
    std::optional<cadreltest::WarningCapture> m_ffbWarnings;
};

void TstWsAxisHandler::init()
{
    cadreltest::failOnUnexpectedWarnings();
    // The reverse flag is stored per wheel product; every test starts unreversed.
    QSettings().remove(QStringLiteral("wheelFfbReverse"));
    m_rig = std::make_unique<ControllerRig>();
    // The controller must exist by now, since both the server and the handlers registered below
    // take a pointer to it.
    m_server = std::make_unique<rigvane::WebSocketServer>(m_rig->controller.get());
    rigvane::registerPhoneAppHandlers(m_server.get(), m_rig->controller.get());
    rigvane::registerStationHandlers(m_server.get(), m_rig->controller.get());
    // Port 0 lets the system pick a free port, which serverPort() then reports; test programs
    // running side by side do not collide.
    QVERIFY(m_server->start(0));
    m_client = std::make_unique<WsTestClient>();
    QVERIFY(m_client->open(m_server->serverPort()));
    // The level event is left out on purpose of this list's use: it is sent from a repeating timer
    // and could otherwise land between a mark and a reply, where tests compare the exact list of
    // events.
    QVERIFY(m_client->subscribe({"reverse_mode_changed", "event_wheel_ffb", "event_receiver_ffb",
                                 "event_motion_output", "shifter_detection_started",
                                 "shifter_detection_result", "shifter_mapping_changed",
                                 "button_detection_started", "button_detection_result"}));
}

void TstWsAxisHandler::cleanup()
{
    // Only tests that opened the force-feedback wheel have a capture. Anything in it without the
    // [FFB] prefix fails the test here, so the capture cannot hide an unrelated warning.
    if (m_ffbWarnings) {
        for (const QString &line : m_ffbWarnings->lines())
            QVERIFY2(line.startsWith(QLatin1String("[FFB] ")), qPrintable(line));
        m_ffbWarnings.reset();
    }
    // A test that stopped halfway may have left the output sending. The rig is tested first
    // because controller() dereferences it.
    if (m_rig && controller()->motionTelemetrySender())
        controller()->motionTelemetrySender()->setEnabled(false);
    // The reverse of the order in init(): the client leaves, then the server goes while its
    // controller still exists, and the rig goes last.
    m_client.reset();
    m_server.reset();
    m_rig.reset();
}

bool TstWsAxisHandler::connectFfbWheel(bool constantForceFails)
{
    rigvane::ScriptedInputBackend::Device d;
    d.instanceName = QStringLiteral("Rig FFB Wheel");
    d.productName = QStringLiteral("Rig FFB Wheel");
    // New identifiers keep this wheel distinct from the rig's own devices.
    d.instanceGuid = QUuid::createUuid();
    d.productGuid = QUuid::createUuid();
    d.axes = 8;
    d.buttons = 16;
    d.forceFeedback = true;
    m_rig->backend.addDevice(d);
    // The capture has to begin before the wheel is opened, because opening is what reports the
    // effect set-up.
    m_ffbWarnings.emplace();
    // Set before the wheel is opened, so that creating an effect fails from the first attempt on.
    if (constantForceFails)
        m_rig->backend.failCall(Call::CreateEffect, rigvane::InputResults::Fail);
    // The rig's own three devices come first in the list.
    return controller()->connectWheelBase(3);
}

int TstWsAxisHandler::constantForce() const
{
    // Walks from the newest effect back to the oldest, since released effects stay in the
    // backend's list and an earlier constant force may still be there. The newest unreleased one
    // decides: a stopped effect counts as 0 even if its parameters still hold a magnitude, and so
    // does having no such effect. The scale is 10000 for full force, so a level of 0.3 reads as
    // 3000.
    const auto effects = m_rig->backend.effects();
    for (auto it = effects.crbegin(); it != effects.crend(); ++it) {
        if (it->type == rigvane::EffectType::ConstantForce && !it->released)
            return it->running ? it->parameters.constantMagnitude : 0;
    }
    return 0;
}

// ---- Drive settings -----------------------------------------------------------------------------

void TstWsAxisHandler::settingsAreBoundedAndSaved_data()
{
    QTest::addColumn<QJsonObject>("request");
    // Holds only the fields expected to differ from the settings read before the request. An empty
    // object therefore means that the request is accepted and changes nothing.
    QTest::addColumn<QJsonObject>("changes");

    QTest::newRow("rotation above the range") << QJsonObject {{"wheelRotationDeg", 5000}}
                                              << QJsonObject {{"wheelRotationDeg", 2520}};
    QTest::newRow("rotation below the range") << QJsonObject {{"wheelRotationDeg", 30}}
                                              << QJsonObject {{"wheelRotationDeg", 90}};
    // Negative angles stop at 0, while the next row shows that 4000 passes unchanged, unlike the
    // rotation with its limits of 90 and 2520.
    QTest::newRow("negative steering angle") << QJsonObject {{"steeringAngleDeg", -10}}
                                             << QJsonObject {{"steeringAngleDeg", 0}};
    QTest::newRow("large steering angle kept") << QJsonObject {{"steeringAngleDeg", 4000}}
                                               << QJsonObject {{"steeringAngleDeg", 4000}};
    // An unknown mode is not ignored: the test starts in the custom mode, so falling back to the
    // standard one shows as a change.
    QTest::newRow("esc mode is case-sensitive") << QJsonObject {{"escMode", "Custom"}}
                                                << QJsonObject {{"escMode", "standard"}};
    // The first two axes are matched by position and the rest keep their values. "expo" is not a
    // known curve name and becomes linear, although the axis had another curve before.
    QTest::newRow("two axes, unknown curve is linear")
        << QJsonObject {{"axes", QJsonArray {QJsonObject {{"curve", "expo"}, {"inverted", true}},
                                             QJsonObject {{"curve", "logarithmic"}, {"deadzone", 0.25}}}}}
        << QJsonObject {{"axes", QJsonArray {QJsonObject {{"curve", "linear"}, {"inverted", true}},
                                             QJsonObject {{"curve", "logarithmic"}, {"deadzone", 0.25}}}}};
    // A name is not a setting, so neither it nor anything else on the axis changes.
    QTest::newRow("axis with only a name") << QJsonObject {{"axes", QJsonArray {QJsonObject {{"name", "Wheel"}}}}}
                                           << QJsonObject();
    // Entries that are no objects are passed over and their axes keep every value.
    QTest::newRow("axis that is no object") << QJsonObject {{"axes", QJsonArray {7, "x"}}} << QJsonObject();
    // The entry that is no number becomes 100 and not the previous 80, while the five gears beyond
    // the end of the sent array keep their 80.
    QTest::newRow("gear limit that is no number")
        << QJsonObject {{"gearThrottleLimitPercent", QJsonArray {50, "x"}}}
        << QJsonObject {{"gearThrottleLimitPercent", ints({50, 100, 80, 80, 80, 80, 80})}};
    // A key that is present with an unusable value is not treated as absent. Numbers fall to 0 and
    // flags to false, and 10.5 counts as unusable where a whole number is needed.
    QTest::newRow("present with the wrong type")
        << QJsonObject {{"decelRate", "fast"}, {"smoothDeceleration", 1}, {"steeringLeft", 10.5}}
        << QJsonObject {{"decelRate", 0}, {"smoothDeceleration", false}, {"steeringLeft", 0}};
    // 1e300 is a valid JSON number but does not fit a float; the result is 0 and not the upper
    // limit.
    QTest::newRow("number beyond float range") << QJsonObject {{"axes", QJsonArray {QJsonObject {{"deadzone", 1e300}}}}}
                                               << QJsonObject {{"axes", QJsonArray {QJsonObject {{"deadzone", 0}}}}};
    // The flag is part of what get_axis_settings reports, yet sending it back leaves the reverse
    // state alone.
    QTest::newRow("reverseModeActive is not a setting") << QJsonObject {{"reverseModeActive", true}} << QJsonObject();
    QTest::newRow("empty") << QJsonObject() << QJsonObject();
}

void TstWsAxisHandler::settingsAreBoundedAndSaved()
{
    QFETCH(QJsonObject, request);
    QFETCH(QJsonObject, changes);

    // A custom ESC range, exponential curves, lowered gear limits and smooth deceleration, so
    // that every fallback shows as a change.
    rigvane::AxisSettings start = controller()->axisSettings();
    start.escMode = 2;
    for (rigvane::AxisConfig &axis : start.axes) {
        axis.curve = 1;
        axis.expo = 0.25f;
    }
    start.gearThrottleLimitPercent.fill(80);
    start.smoothDeceleration = true;
    start.steeringLeft = 40;
    controller()->setAxisSettings(start);

    const QJsonObject before = ask("get_axis_settings").value("data").toObject();
    // Confirms that the stored mode 2 reads as "custom", which the row with the misspelt mode
    // depends on.
    QCOMPARE(before.value("escMode").toString(), QStringLiteral("custom"));
    // The whole reply is compared, so an extra key, such as the settings themselves, would fail
    // here.
    QCOMPARE(ask("set_axis_settings", request),
             QJsonObject({{"event", "set_axis_settings"}, {"success", true}}));
    const QJsonObject after = ask("get_axis_settings").value("data").toObject();
    // Compares all reported settings, so a field the request did not name must come back exactly
    // as it was.
    QCOMPARE(after, merged(before, changes));
    // Saved, and the expo of every axis untouched.
    QCOMPARE(profileFile().value("axisSettings").toObject(), controller()->axisSettings().toJson());
    for (const rigvane::AxisConfig &axis : controller()->axisSettings().axes)
        QCOMPARE(axis.expo, 0.25f);
}

void TstWsAxisHandler::liveTrimRevertsAndAppliesToTheProfile()
{
    // Reads the controller's settings afresh on each call, so the same lambda gives the end points
    // before and after each request.
    const auto endpoints = [this] {
        const rigvane::AxisSettings &s = controller()->axisSettings();
        return QJsonObject {{"steeringLeft", s.steeringLeft}, {"steeringCenter", s.steeringCenter},
                            {"steeringRight", s.steeringRight}};
    };
    const QJsonObject original = endpoints();
    QCOMPARE(original, QJsonObject({{"steeringLeft", 0}, {"steeringCenter", 1024}, {"steeringRight", 2047}}));

    // Nothing live yet: the saved end points are those of no trim at all.
    QCOMPARE(ask("revert_steering_trim").value("data").toObject(),
             QJsonObject({{"steeringLeft", 0}, {"steeringCenter", 0}, {"steeringRight", 0}}));
    // The zeros were only reported. Had the revert applied them, the centre would now be 0 instead
    // of 1024.
    QCOMPARE(endpoints(), original);

    const QJsonObject fileBefore = profileFile();
    QVERIFY(ask("set_steering_trim_live", {{"steeringCenter", 1100}}).value("success").toBool());
    // Live requests build on each other: the centre of 1100 from the first one stays. The text
    // sent for the right end point is present but no number, so that value drops to 0 and does not
    // keep 2047.
    QVERIFY(ask("set_steering_trim_live", {{"steeringLeft", 30}, {"steeringRight", "x"}}).value("success").toBool());
    QCOMPARE(endpoints(), QJsonObject({{"steeringLeft", 30}, {"steeringCenter", 1100}, {"steeringRight", 0}}));
    // Live values are in force in the controller but must not reach the profile file until they
    // are applied.
    QCOMPARE(profileFile(), fileBefore);

    // The revert goes back to the values from before the first live request, not to those between
    // the two, and returns them as its data.
    QCOMPARE(ask("revert_steering_trim"),
             QJsonObject({{"event", "revert_steering_trim"}, {"success", true}, {"data", original}}));
    QCOMPARE(endpoints(), original);
    QCOMPARE(profileFile(), fileBefore);

    QVERIFY(ask("set_steering_trim_live", {{"steeringCenter", 1000}}).value("success").toBool());
    QVERIFY(ask("apply_steering_trim").value("success").toBool());
    QCOMPARE(profileFile().value("axisSettings").toObject().value("steeringCenter").toInt(), 1000);
    // Applied: a revert has nothing live to undo.
    ask("revert_steering_trim");
    // If the end points from before the live change were still remembered, this revert would bring
    // back 1024.
    QCOMPARE(controller()->axisSettings().steeringCenter, 1000);
}

void TstWsAxisHandler::escModeRoundTripAndLabels()
{
    QVERIFY(ask("set_esc_mode", {{"mode", "custom"}, {"neutral", 1000}, {"fullForward", 1700}, {"presetId", "p1"}})
                .value("success")
                .toBool());
    // The request left out fullReverse, so the reply shows the value it already had, 172, next to
    // the three that were sent.
    QCOMPARE(ask("get_esc_mode").value("data").toObject(),
             QJsonObject({{"mode", "custom"}, {"neutral", 1000}, {"fullForward", 1700}, {"fullReverse", 172},
                          {"presetId", "p1"}}));
    QCOMPARE(profileFile().value("axisSettings").toObject(), controller()->axisSettings().toJson());

    // A stored mode of 1 is not the custom range.
    rigvane::AxisSettings s = controller()->axisSettings();
    // Set directly in the controller, since the requests only take the names; both replies that
    // report the mode must then agree on "standard".
    s.escMode = 1;
    controller()->setAxisSettings(s);
    QCOMPARE(ask("get_esc_mode").value("data").toObject().value("mode").toString(), QStringLiteral("standard"));
    QCOMPARE(ask("get_axis_settings").value("data").toObject().value("escMode").toString(), QStringLiteral("standard"));

    const QJsonArray modes = ask("get_esc_modes").value("data").toObject().value("modes").toArray();
    QCOMPARE(modes, QJsonArray({QJsonObject {{"id", "standard"}, {"label", "Traxxas/Tamiya/Arma Standard"}},
                                QJsonObject {{"id", "custom"}, {"label", "Custom"}}}));
}

void TstWsAxisHandler::reverseModePushNamesTheButton()
{
    rigvane::AxisSettings s = controller()->axisSettings();
    s.reverseEnabled = true;
    controller()->setAxisSettings(s);
    controller()->setReverseModeActive(true);
    const QJsonObject reply = ask("get_axis_settings");
    QVERIFY(reply.value("data").toObject().value("reverseModeActive").toBool());
    // The state was changed by a direct call, not by a request. The reply above is the last
    // message, so the push it flushed out is the one before it.
    const QList<QJsonObject> messages = m_client->messages();
    QCOMPARE(messages.at(messages.size() - 2),
             QJsonObject({{"event", "reverse_mode_changed"}, {"data", QJsonObject {{"active", true}, {"source", "button"}}}}));
}

// ---- Force feedback -----------------------------------------------------------------------------

void TstWsAxisHandler::ffbSettingsAreBounded_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");

    QTest::newRow("strength above 1") << QJsonObject {{"strength", 1.7}} << "strength" << QJsonValue(1.0);
    QTest::newRow("min force above 0.25") << QJsonObject {{"minForce", 0.4}} << "minForce" << QJsonValue(0.25);
    // Text is not parsed: the result is 0.0, not the 0.5 written in it, which is also the strength
    // the test starts with.
    QTest::newRow("strength as text") << QJsonObject {{"strength", "0.5"}} << "strength" << QJsonValue(0.0);
    QTest::newRow("damping below 0") << QJsonObject {{"damping", -3}} << "damping" << QJsonValue(0.0);
    QTest::newRow("auto-engage as number") << QJsonObject {{"autoEngage", 1}} << "autoEngage" << QJsonValue(false);
    // The feel is merged key by key: slide is limited to 2 and the four keys not sent keep their
    // values.
    QTest::newRow("feel slide above 2 keeps the rest")
        << QJsonObject {{"feel", QJsonObject {{"slide", 3}}}} << "feel"
        << QJsonValue(QJsonObject {{"cornering", 0.5}, {"weight", 1.5}, {"bumps", 0.75}, {"smoothing", 0.25}, {"slide", 2}});
    // Unlike a wrong type for a single number, which falls to 0, a feel that is no object is
    // ignored as a whole.
    QTest::newRow("feel that is no object") << QJsonObject {{"feel", 4}} << "feel"
        << QJsonValue(QJsonObject {{"cornering", 0.5}, {"weight", 1.5}, {"bumps", 0.75}, {"smoothing", 0.25}, {"slide", 1}});
}

void TstWsAxisHandler::ffbSettingsAreBounded()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);

    // These values and the feel below have exact binary forms, so they survive the way from float
    // to JSON double and can be compared without a tolerance.
    controller()->setFfbStrength(0.5f);
    controller()->setFfbAutoEngage(true);
    rigvane::FfbFeel feel;
    feel.cornering = 0.5f;
    feel.weight = 1.5f;
    feel.bumps = 0.75f;
    feel.smoothing = 0.25f;
    feel.slide = 1.0f;
    controller()->setFfbFeel(feel);

    const QJsonObject reply = ask("set_wheel_ffb", request);
    QVERIFY(reply.value("success").toBool());
    // The value is checked in the reply and again through a separate read, so the reply cannot
    // merely echo a limit that was not stored.
    QCOMPARE(reply.value("data").toObject().value(key), expected);
    QCOMPARE(ask("get_wheel_ffb").value("data").toObject().value(key), expected);
}

void TstWsAxisHandler::takeOverWithoutWheelReportsDisabled()
{
    // Asking to enable without a wheel is answered with success; it is the reported state that
    // says the take-over did not happen.
    const QJsonObject reply = ask("set_wheel_ffb", {{"enabled", true}});
    QVERIFY(reply.value("success").toBool());
    const QJsonObject data = reply.value("data").toObject();
    QCOMPARE(data.value("enabled").toBool(), false);
    QCOMPARE(data.value("capable").toBool(), false);
    QCOMPARE(data.value("link").toString(), QStringLiteral("none"));
    QCOMPARE(data.value("receiver").toString(), QStringLiteral("unknown"));
    // The fallbacks of -1 here and "?" below differ from the expected values, so a missing key
    // cannot pass for a zero count or an empty text.
    QCOMPARE(data.value("fades").toInt(-1), 0);
    QCOMPARE(data.value("lates").toInt(-1), 0);
    QCOMPARE(data.value("lastFade").toString(QStringLiteral("?")), QString());
}

void TstWsAxisHandler::takeOverWithWheelPushesBeforeTheReply()
{
    // Taken before the wheel is opened, so every push caused by opening lies after it.
    int mark = settledMark();
    QVERIFY(connectFfbWheel());
    ask("get_esc_modes");
    // Opening pushes for each change the device reports; the last one shows the wheel.
    QStringList events = m_client->eventsSince(mark);
    // The number of pushes during opening is not fixed. The reply is taken off the end, and the
    // rest must be at least one event, all of the same kind.
    QCOMPARE(events.takeLast(), QStringLiteral("get_esc_modes"));
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.count("event_wheel_ffb"), events.size());
    const QList<QJsonObject> messages = m_client->messages();
    QCOMPARE(messages.at(messages.size() - 2).value("data").toObject().value("capable").toBool(), true);

    mark = settledMark();
    // Two settings in one request still give exactly one push, and it comes before the reply. The
    // reverse flag is kept in the settings, which is why init() removes it.
    const QJsonObject reply = ask("set_wheel_ffb", {{"enabled", true}, {"reverse", true}});
    QCOMPARE(m_client->eventsSince(mark), QStringList({"event_wheel_ffb", "set_wheel_ffb"}));
    QCOMPARE(reply.value("data").toObject().value("enabled").toBool(), true);
    QCOMPARE(reply.value("data").toObject().value("reverse").toBool(), true);
    QVERIFY(controller()->isWheelFfbEnabled());

    mark = settledMark();
    QCOMPARE(ask("set_wheel_ffb", {{"enabled", false}}).value("data").toObject().value("enabled").toBool(), false);
    QCOMPARE(m_client->eventsSince(mark), QStringList({"event_wheel_ffb", "set_wheel_ffb"}));
}

void TstWsAxisHandler::checkWithoutWheel()
{
    // The whole object is compared: without a wheel the error code is present and zero, and there
    // is no diagnostic text.
    QCOMPARE(ask("check_wheel_ffb"),
             QJsonObject({{"event", "check_wheel_ffb"},
                          {"data", QJsonObject {{"enumerated", false}, {"ffbCapable", false}, {"exclusive", false},
                                                {"shared", false},
                                                {"hasFfbAxis", false}, {"constantForce", false}, {"full", false},
                                                {"partial", false}, {"receiver", "unknown"},
                                                {"errorCode", "0x00000000"}}}}));
}

void TstWsAxisHandler::checkWithFailingConstantForce()
{
    // Opening succeeds although no effect can be created, so the fault only becomes visible
    // through the check.
    QVERIFY(connectFfbWheel(true));
    const QJsonObject data = ask("check_wheel_ffb").value("data").toObject();
    QCOMPARE(data.value("ffbCapable").toBool(), true);
    QCOMPARE(data.value("constantForce").toBool(), false);
    QCOMPARE(data.value("full").toBool(), false);
    // Partial means here that the wheel offers force feedback but its constant force could not be
    // set up; full needs both.
    QCOMPARE(data.value("partial").toBool(), true);
    // The failure code set in the backend is reported as hexadecimal text.
    QCOMPARE(data.value("errorCode").toString(), QStringLiteral("0x80004005"));
    QVERIFY(!data.value("diag").toString().isEmpty());

    // The wheel is not reopened: the next check tries the effect again and finds it working.
    m_rig->backend.clearFailures();
    const QJsonObject ready = ask("check_wheel_ffb").value("data").toObject();
    QCOMPARE(ready.value("constantForce").toBool(), true);
    QCOMPARE(ready.value("full").toBool(), true);
    QCOMPARE(ready.value("partial").toBool(), false);
    // The error keys are left out altogether once the wheel is ready, not sent empty or as zero.
    QVERIFY(!ready.contains("errorCode"));
    QVERIFY(!ready.contains("diag"));
    QCOMPARE(ready.value("exclusive").toBool(), true);

    // Where the input layer never grabs the wheel, it is not said to be held, and is still ready.
    m_rig->backend.setGrantsExclusiveAccess(false);
    const QJsonObject shared = ask("check_wheel_ffb").value("data").toObject();
    QCOMPARE(shared.value("exclusive").toBool(), false);
    QCOMPARE(shared.value("shared").toBool(), true);
    QCOMPARE(shared.value("full").toBool(), true);
}

void TstWsAxisHandler::testForceStopsHalfASecondAfterTheLastRequest()
{
    QVERIFY(connectFfbWheel());
    // Found by its object name, so renaming the timer in the handler breaks this test and the
    // next.
    QTimer *stopTimer = handler()->findChild<QTimer *>(QStringLiteral("testStopTimer"));
    QVERIFY(stopTimer);
    QElapsedTimer clock;
    qint64 secondAt = -1;
    qint64 stoppedAt = -1;
    int forceAtStop = -1;
    // Connected after the handler, so it sees the wheel once the stop has run.
    connect(stopTimer, &QTimer::timeout, this, [&] {
        stoppedAt = clock.elapsed();
        forceAtStop = constantForce();
    });

    clock.start();
    QVERIFY(ask("action_test_wheel_ffb", {{"level", 0.3}}).value("success").toBool());
    QCOMPARE(constantForce(), 3000);
    // 400 ms is shorter than the half second after which the force stops, so the timer is still
    // running when the second request restarts it.
    QTest::qWait(400); // the second request comes 400 ms after the first
    QCOMPARE(stoppedAt, qint64(-1));
    // Read before the request is sent, so the measured time includes the way to the server and
    // cannot come out too short for that reason.
    secondAt = clock.elapsed();
    QVERIFY(ask("action_test_wheel_ffb", {{"level", 0.3}}).value("success").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(stoppedAt >= 0, 2000);
    QCOMPARE(forceAtStop, 0);
    // Without a restart the stop would come 500 ms after the first request, about 100 ms after the
    // second, and fail the lower bound. The 5 ms below 500 allow for timer rounding, the time up
    // to 750 for a slow machine.
    QVERIFY2(stoppedAt - secondAt >= 495 && stoppedAt - secondAt < 750,
             qPrintable(QStringLiteral("stopped %1 ms after the second request").arg(stoppedAt - secondAt)));
}

void TstWsAxisHandler::testForceZeroStopsAtOnceAndNeedsAWheel()
{
    // Unlike enabling the take-over, a test force without a wheel is refused.
    QCOMPARE(ask("action_test_wheel_ffb", {{"level", 0.3}}),
             QJsonObject({{"event", "action_test_wheel_ffb"}, {"success", false},
                          {"message", "No FFB-capable wheel connected"}}));

    QVERIFY(connectFfbWheel());
    QTimer *stopTimer = handler()->findChild<QTimer *>(QStringLiteral("testStopTimer"));
    // The level is limited to -1 before it is scaled, which gives -10000 and not -20000; the sign
    // sets the direction.
    QVERIFY(ask("action_test_wheel_ffb", {{"level", -2}}).value("success").toBool());
    QCOMPARE(constantForce(), -10000);
    QVERIFY(stopTimer->isActive());
    // Zero takes effect with the request itself. The timer must be stopped as well, or it would
    // still fire later with nothing left to stop.
    QVERIFY(ask("action_test_wheel_ffb", {{"level", 0}}).value("success").toBool());
    QCOMPARE(constantForce(), 0);
    QVERIFY(!stopTimer->isActive());
}

void TstWsAxisHandler::levelPushIsRateLimitedAndOnlyOnChange()
{
    // A handler of its own, outside the server, whose signals are read directly; each call of
    // pushFfbLevel() below stands for one tick.
    rigvane::WsAxisHandler handler(controller(), nullptr);
    QTimer *levelTimer = handler.findChild<QTimer *>(QStringLiteral("levelTimer"));
    QVERIFY(levelTimer);
    QVERIFY(levelTimer->isActive());
    // One push every 66 ms is at most about 15 in a second.
    QCOMPARE(levelTimer->interval(), 66);
    levelTimer->stop(); // the test gives the ticks
    QSignalSpy pushes(&handler, &rigvane::WsHandler::pushEvent);

    // The first tick pushes even a level of 0, because nothing has been sent yet that it could be
    // equal to.
    handler.pushFfbLevel();
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(pushes.at(0).at(0).toString(), QStringLiteral("event_wheel_ffb_level"));
    QCOMPARE(pushes.at(0).at(1).toJsonObject(), QJsonObject({{"level", 0}, {"link", "none"}}));

    for (int i = 0; i < 5; ++i)
        handler.pushFfbLevel();
    QCOMPARE(pushes.size(), 1);

    // Two levels arrive between two ticks. Only the later one, -0.5, is pushed, and the second
    // tick finds nothing new.
    Q_EMIT controller()->wheelForceFeedback()->ffbLevelReceived(0.25f);
    Q_EMIT controller()->wheelForceFeedback()->ffbLevelReceived(-0.5f);
    handler.pushFfbLevel();
    handler.pushFfbLevel();
    QCOMPARE(pushes.size(), 2);
    QCOMPARE(pushes.at(1).at(1).toJsonObject(), QJsonObject({{"level", -0.5}, {"link", "none"}}));

    // A level nobody hears at its tick is gone: a client subscribing later gets the next one.
    bool heard = false;
    // The callback tells the handler whether anyone listens to an event. It captures the flag by
    // reference, so setting the flag later changes its answer.
    handler.setAudience([&heard](const QString &) { return heard; });
    Q_EMIT controller()->wheelForceFeedback()->ffbLevelReceived(0.75f);
    handler.pushFfbLevel();
    heard = true;
    // There is a listener now, but 0.75 was used up by the tick before, so the count stays at 2.
    handler.pushFfbLevel();
    QCOMPARE(pushes.size(), 2);
    Q_EMIT controller()->wheelForceFeedback()->ffbLevelReceived(0.5f);
    handler.pushFfbLevel();
    QCOMPARE(pushes.size(), 3);
    QCOMPARE(pushes.at(2).at(1).toJsonObject(), QJsonObject({{"level", 0.5}, {"link", "none"}}));

    // Calls the handler directly with an event it does not handle; the answer is an error that
    // names the event as its source.
    QCOMPARE(handler.handleEvent("get_lap_times", QJsonObject()),
             QJsonObject({{"event", "error"}, {"source", "get_lap_times"},
                          {"message", "Unhandled event in axis handler"}}));
}

// ---- Motion output ------------------------------------------------------------------------------

void TstWsAxisHandler::motionOutputPortRules()
{
    rigvane::MotionTelemetrySender *motion = controller()->motionTelemetrySender();
    QVERIFY(motion);
    // Gives a known starting port, so the refusal below can be seen to leave it alone.
    motion->setTarget(QStringLiteral("127.0.0.1"), 20777);

    // One bad field refuses the whole request: the output is not enabled either, although that
    // part was valid.
    QCOMPARE(ask("set_motion_output", {{"port", 80}, {"enabled", true}}),
             QJsonObject({{"event", "set_motion_output"}, {"success", false},
                          {"message", "Port must be 1024 to 65535"}}));
    QVERIFY(!motion->isEnabled());
    QCOMPARE(motion->port(), quint16(20777));
    // 65536 is the first port above the range; the next request shows that 65535 is still
    // accepted.
    QCOMPARE(ask("set_motion_output", {{"port", 65536}}).value("success").toBool(), false);

    QJsonObject data = ask("set_motion_output", {{"port", 65535}}).value("data").toObject();
    QCOMPARE(data.value("port").toInt(), 65535);
    QCOMPARE(data.value("available").toBool(), true);
    QCOMPARE(data.value("enabled").toBool(), false);

    // A host of only spaces counts as not given and keeps the old one, without making the request
    // fail.
    data = ask("set_motion_output", {{"host", "  "}}).value("data").toObject();
    QCOMPARE(data.value("host").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(data.value("port").toInt(), 65535);

    // The host is trimmed. A port that is no number is ignored and keeps 65535, whereas a number
    // outside the range is refused.
    data = ask("set_motion_output", {{"host", " 127.0.0.5 "}, {"port", "x"}}).value("data").toObject();
    QCOMPARE(data.value("host").toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(data.value("port").toInt(), 65535);
    QCOMPARE(ask("get_motion_output").value("data").toObject(), data);
}

void TstWsAxisHandler::motionOutputSendsToTheSinkAndPushesFirst()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress::LocalHost, 0));
    // The system chose this port, and the request below would be refused if it were under 1024.
    QVERIFY(sink.localPort() >= 1024);

    const int mark = settledMark();
    const QJsonObject reply = ask("set_motion_output", {{"host", "127.0.0.1"}, {"port", int(sink.localPort())},
                                                        {"enabled", true}});
    QCOMPARE(m_client->eventsSince(mark), QStringList({"event_motion_output", "set_motion_output"}));
    // The first message after the mark is the push, and it already carries the new state.
    QCOMPARE(m_client->messages().at(mark).value("data").toObject().value("enabled").toBool(), true);
    QCOMPARE(reply.value("data").toObject().value("port").toInt(), int(sink.localPort()));

    // Nothing else is triggered by the test: once enabled, the output sends by itself.
    QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), 3000);
    QCOMPARE(sink.receiveDatagram().data().size(), 264);

    const int offMark = settledMark();
    // Switching off sends no port, and the target that was set before is still reported.
    QCOMPARE(ask("set_motion_output", {{"enabled", false}}).value("data").toObject().value("port").toInt(),
             int(sink.localPort()));
    QCOMPARE(m_client->eventsSince(offMark), QStringList({"event_motion_output", "set_motion_output"}));
}

// ---- Mappings and detection ---------------------------------------------------------------------

void TstWsAxisHandler::axisMappingsStartFromTheIdentity()
{
    // A mapping can only be read or set through the protocol while its device is connected.
    QVERIFY(controller()->connectWheelBase(ControllerRig::Wheel));
    QVERIFY(controller()->connectPedals(ControllerRig::Pedals));
    // Start from a mapping that has every field set, so the identity's values show.
    rigvane::AxisMapping combined;
    combined.presetName = QStringLiteral("Logitech (PS3/PS4)");
    combined.map = {{0, 4, 4, -1}};
    combined.inverted = {{true, true, true, true}};
    combined.combinedPedals = true;
    combined.combinedPedalsCenter = 0.5f;
    controller()->setPedalsAxisMapping(combined);
    QCOMPARE(ask("get_pedals_axis_mapping").value("data").toObject(),
             QJsonObject({{"presetName", "Logitech (PS3/PS4)"}, {"map", ints({0, 4, 4, -1})},
                          {"inverted", bools({true, true, true, true})}, {"combinedPedals", true},
                          {"combinedPedalsCenter", 0.5}}));

    // The request does not build on the mapping above. It starts from the identity 0, 1, 2, 3, so
    // {0, 5} becomes 0, 5, 2, 3, and the preset name, the inversions and the combined pedals are
    // all gone. The two keys for combined pedals are then missing from the reply.
    QVERIFY(ask("set_pedals_axis_mapping", {{"map", ints({0, 5})}}).value("success").toBool());
    QCOMPARE(ask("get_pedals_axis_mapping").value("data").toObject(),
             QJsonObject({{"presetName", ""}, {"map", ints({0, 5, 2, 3})},
                          {"inverted", bools({false, false, false, false})}}));

    // The text at position 1 leaves the identity's 1 in place and the fifth entry is dropped. In
    // the second list the number 1 does not count as true, so only the second axis is inverted.
    QVERIFY(ask("set_wheelbase_axis_mapping", {{"map", QJsonArray {0, "x", 2, 3, 4}}, {"inverted", QJsonArray {1, true}}})
                .value("success")
                .toBool());
    QCOMPARE(controller()->wheelBaseDevice()->axisMapping().map, (std::array<int, 4> {{0, 1, 2, 3}}));
    QCOMPARE(ask("get_wheelbase_axis_mapping").value("data").toObject().value("inverted").toArray(),
             bools({false, true, false, false}));
    // Kept in the profile as the device's own mapping.
    const QJsonObject devices = profileFile().value("deviceConnections").toObject();
    QCOMPARE(devices.value("pedals").toObject().value("axisMapping").toObject().value("map").toArray(),
             ints({0, 5, 2, 3}));
}

void TstWsAxisHandler::mappingsNeedTheDevice()
{
    // A read without its device is answered by the general error event, which names the request as
    // its source; the set requests below answer under their own name with success false.
    QCOMPARE(ask("get_wheelbase_axis_mapping"),
             QJsonObject({{"event", "error"}, {"source", "get_wheelbase_axis_mapping"},
                          {"message", "Wheel base is not connected"}}));
    QCOMPARE(ask("get_pedals_axis_mapping"),
             QJsonObject({{"event", "error"}, {"source", "get_pedals_axis_mapping"},
                          {"message", "Pedals are not connected"}}));
    QCOMPARE(ask("set_wheelbase_axis_mapping", {{"map", ints({1})}}),
             QJsonObject({{"event", "set_wheelbase_axis_mapping"}, {"success", false},
                          {"message", "Wheel base is not connected"}}));
    // Sent without any data, so this also shows that the missing device is reported ahead of the
    // missing mapping.
    QCOMPARE(ask("set_pedals_axis_mapping"),
             QJsonObject({{"event", "set_pedals_axis_mapping"}, {"success", false},
                          {"message", "Pedals are not connected"}}));
}

void TstWsAxisHandler::presetsAreTheFiveWheelPresets()
{
    const QJsonArray presets = ask("get_available_presets").value("data").toObject().value("presets").toArray();
    const QJsonArray pedalsInverted = bools({false, true, true, true});
    const QJsonArray none = bools({false, false, false, false});
    // The order counts as well as the values. Only the preset with combined pedals carries that
    // key; the others leave it out instead of sending false.
    QCOMPARE(presets,
             QJsonArray({QJsonObject {{"presetName", "MOZA / Fanatec"}, {"map", ints({0, 1, 2, 3})}, {"inverted", none}},
                         QJsonObject {{"presetName", "Logitech"}, {"map", ints({0, 5, 3, 4})}, {"inverted", pedalsInverted}},
                         QJsonObject {{"presetName", "Logitech (PS3/PS4)"}, {"map", ints({0, 4, 4, -1})},
                                      {"inverted", none}, {"combinedPedals", true}},
                         QJsonObject {{"presetName", "Thrustmaster"}, {"map", ints({0, 4, 3, 6})},
                                      {"inverted", pedalsInverted}},
                         QJsonObject {{"presetName", "Generic"}, {"map", ints({0, 5, 3, 4})}, {"inverted", pedalsInverted}}}));
}

void TstWsAxisHandler::shifterMappingStartsFromTheDefault_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QJsonArray>("stored");

    // The default is -1, 7, 0, 1, 2, 3, 4, 5, 6; a short list replaces its beginning and keeps the
    // rest.
    QTest::newRow("one entry") << QJsonObject {{"buttonIndex", ints({3})}} << ints({3, 7, 0, 1, 2, 3, 4, 5, 6});
    // A value of the wrong type is accepted and stores the plain default, while a missing key is
    // refused, as the refusal rows show.
    QTest::newRow("not an array") << QJsonObject {{"buttonIndex", 5}} << ints({-1, 7, 0, 1, 2, 3, 4, 5, 6});
    // Unusable entries become -1 and do not fall back to the default, as the second position
    // shows, where the default is 7. The tenth entry has no gear and is dropped.
    QTest::newRow("entries that are no whole numbers")
        << QJsonObject {{"buttonIndex", QJsonArray {"x", 1.5, 9, 10, 11, 12, 13, 14, 15, 16}}}
        << ints({-1, -1, 9, 10, 11, 12, 13, 14, 15});
}

void TstWsAxisHandler::shifterMappingStartsFromTheDefault()
{
    QFETCH(QJsonObject, request);
    QFETCH(QJsonArray, stored);

    rigvane::ShifterMapping other;
    // 12 occurs nowhere in the default, so a value left over from the previous mapping would show.
    other.buttonIndex.fill(12);
    controller()->setShifterMapping(other);

    const int mark = settledMark();
    QCOMPARE(ask("set_shifter_mapping", request),
             QJsonObject({{"event", "set_shifter_mapping"}, {"success", true}}));
    QCOMPARE(m_client->eventsSince(mark), QStringList({"shifter_mapping_changed", "set_shifter_mapping"}));
    // The push carries the mapping as stored, with the defaults filled in, and not the list that
    // was sent.
    QCOMPARE(m_client->messages().at(mark).value("data").toObject(), QJsonObject({{"buttonIndex", stored}}));
    QCOMPARE(ask("get_shifter_mapping").value("data").toObject(), QJsonObject({{"buttonIndex", stored}}));
}

void TstWsAxisHandler::detectionRefusals_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("message");

    // Gear positions run from 0 to 8; the rows try one below, one above and a fraction, which is
    // refused and not rounded.
    const QString invalidGear = QStringLiteral("Invalid gearIndex: must be 0-8");
    const QString invalidDevice = QStringLiteral("Invalid deviceName: must be 'wheelbase', 'pedals', or 'shifter'");
    QTest::newRow("gear 9") << "start_shifter_detection" << QJsonObject {{"gearIndex", 9}} << invalidGear;
    QTest::newRow("gear 2.5") << "start_shifter_detection" << QJsonObject {{"gearIndex", 2.5}} << invalidGear;
    QTest::newRow("gear -1") << "start_shifter_detection" << QJsonObject {{"gearIndex", -1}} << invalidGear;
    QTest::newRow("no gear") << "start_shifter_detection" << QJsonObject()
                             << "Missing 'gearIndex' (0=neutral, 1=reverse, 2-8=gears 1-7)";
    // Device names are compared with their case. A missing key has a message of its own, different
    // from that for an invalid value.
    QTest::newRow("device in capitals") << "start_button_detection" << QJsonObject {{"deviceName", "Pedals"}}
                                        << invalidDevice;
    QTest::newRow("device as number") << "start_button_detection" << QJsonObject {{"deviceName", 1}} << invalidDevice;
    QTest::newRow("no device") << "start_button_detection" << QJsonObject()
                               << "Missing 'deviceName' (e.g. 'wheelbase', 'pedals', 'shifter')";
    QTest::newRow("no button list") << "set_shifter_mapping" << QJsonObject() << "Missing 'buttonIndex' array";
}

void TstWsAxisHandler::detectionRefusals()
{
    QFETCH(QString, event);
    QFETCH(QJsonObject, request);
    QFETCH(QString, message);

    // With the shifter present, a refusal can only come from the request itself.
    QVERIFY(m_rig->connect(ControllerRig::Shifter));
    const rigvane::ShifterMapping before = controller()->shifterMapping();
    const int mark = settledMark();
    QCOMPARE(ask(event, request), QJsonObject({{"event", event}, {"success", false}, {"message", message}}));
    // The reply is the only message: a refused request announces no detection and no changed
    // mapping.
    QCOMPARE(m_client->eventsSince(mark), QStringList({event}));
    QCOMPARE(controller()->shifterMapping(), before);
}

void TstWsAxisHandler::buttonDetectionWithoutDeviceFailsBeforeTheReply()
{
    const int mark = settledMark();
    // The request itself is valid and is answered with success. That there is no device is told by
    // the pushed result, which comes before the reply and has no button.
    QCOMPARE(ask("start_button_detection", {{"deviceName", "pedals"}}),
             QJsonObject({{"event", "start_button_detection"}, {"success", true}, {"deviceName", "pedals"}}));
    QCOMPARE(m_client->eventsSince(mark), QStringList({"button_detection_result", "start_button_detection"}));
    QCOMPARE(m_client->messages().at(mark).value("data").toObject(),
             QJsonObject({{"buttonIndex", -1}, {"success", false}}));

    const int shifterMark = settledMark();
    QCOMPARE(ask("start_shifter_detection", {{"gearIndex", 3}}).value("gearIndex").toInt(), 3);
    QCOMPARE(m_client->eventsSince(shifterMark), QStringList({"shifter_detection_result", "start_shifter_detection"}));
    // The name is one lower than the position from 2 on: 0 is neutral and 1 is reverse, so
    // position 3 is "Gear 2".
    QCOMPARE(m_client->messages().at(shifterMark).value("data").toObject(),
             QJsonObject({{"gearIndex", 3}, {"gearName", "Gear 2"}, {"buttonIndex", -1}, {"success", false}}));
}

void TstWsAxisHandler::heldButtonIsReportedOnlyAfterReleaseAndPress()
{
    QVERIFY(m_rig->connect(ControllerRig::Wheel));
    // Pressed before the detection starts, so the button is already down at the first poll.
    m_rig->setButton(ControllerRig::Wheel, 2, true);
    m_rig->settle();

    int mark = settledMark();
    QVERIFY(ask("start_button_detection", {{"deviceName", "wheelbase"}}).value("success").toBool());
    QCOMPARE(m_client->eventsSince(mark), QStringList({"button_detection_started", "start_button_detection"}));
    QCOMPARE(m_client->messages().at(mark).value("data").toObject(), QJsonObject({{"deviceName", "wheelbase"}}));

    // Polls are called directly, so the test does not wait for a timer; however many see the
    // button held, it must not be reported.
    for (int i = 0; i < 5; ++i)
        controller()->onButtonDetectionPoll();
    m_rig->setButton(ControllerRig::Wheel, 2, false);
    m_rig->settle();
    // This poll has to see the button released, or the press below would look like the same one
    // still held.
    controller()->onButtonDetectionPoll();
    // A round trip: any result pushed so far would come before this reply.
    mark = settledMark();
    ask("get_shifter_mapping");
    QCOMPARE(m_client->eventsSince(mark), QStringList({"get_shifter_mapping"}));

    m_rig->setButton(ControllerRig::Wheel, 2, true);
    m_rig->settle();
    controller()->onButtonDetectionPoll();
    ask("get_shifter_mapping");
    // The mark is still the one taken after the release, so the result counted here can only come
    // from the new press.
    const QStringList events = m_client->eventsSince(mark);
    QCOMPARE(events.count("button_detection_result"), 1);
    // Goes through all messages of the connection, so a wrong result sent at an earlier point
    // would fail too.
    for (const QJsonObject &message : m_client->messages()) {
        if (message.value("event") == QLatin1String("button_detection_result"))
            QCOMPARE(message.value("data").toObject(), QJsonObject({{"buttonIndex", 2}, {"success", true}}));
    }
    // Stopping is answered with success although the detection has already delivered its result.
    QVERIFY(ask("stop_button_detection").value("success").toBool());
}

void TstWsAxisHandler::shifterDetectionNamesTheGear()
{
    QVERIFY(m_rig->connect(ControllerRig::Shifter));
    int mark = settledMark();
    // 8 is the highest position allowed and belongs to gear 7.
    QCOMPARE(ask("start_shifter_detection", {{"gearIndex", 8}}),
             QJsonObject({{"event", "start_shifter_detection"}, {"success", true}, {"gearIndex", 8}}));
    QCOMPARE(m_client->eventsSince(mark), QStringList({"shifter_detection_started", "start_shifter_detection"}));
    QCOMPARE(m_client->messages().at(mark).value("data").toObject(), QJsonObject({{"gearIndex", 8}, {"gearName", "Gear 7"}}));

    m_rig->setButton(ControllerRig::Shifter, 5, true);
    m_rig->settle();
    // Taken with the button down but before the poll, so what follows the mark comes from the poll
    // alone.
    mark = settledMark();
    controller()->onShifterDetectionPoll();
    ask("get_shifter_mapping");
    // A detected shifter button is stored at once: the result comes first, then the changed
    // mapping, with no further request from the client.
    QCOMPARE(m_client->eventsSince(mark),
             QStringList({"shifter_detection_result", "shifter_mapping_changed", "get_shifter_mapping"}));
    QCOMPARE(m_client->messages().at(mark).value("data").toObject(),
             QJsonObject({{"gearIndex", 8}, {"gearName", "Gear 7"}, {"buttonIndex", 5}, {"success", true}}));
    QCOMPARE(controller()->shifterMapping().buttonIndex[8], 5);

    // The shifter gone during a detection: a result without a gear, and without a name.
    QVERIFY(ask("start_shifter_detection", {{"gearIndex", 0}}).value("success").toBool());
    m_rig->unplug(ControllerRig::Shifter);
    mark = settledMark();
    controller()->onShifterDetectionPoll();
    ask("get_shifter_mapping");
    // Unplugging may push other events as well, so the list is not compared as a whole; the result
    // must still be the first message.
    QVERIFY(m_client->eventsSince(mark).contains("shifter_detection_result"));
    // The gear that was asked for, 0, is not repeated: position and button are both -1, which
    // keeps this apart from a result for neutral.
    QCOMPARE(m_client->messages().at(mark).value("data").toObject(),
             QJsonObject({{"gearIndex", -1}, {"gearName", ""}, {"buttonIndex", -1}, {"success", false}}));
    QVERIFY(ask("cancel_shifter_detection").value("success").toBool());
}

// A save that fails (here a folder where the file goes) is never answered with success: the
// reply carries the failure and the reason, and the folder stays as it was.
void TstWsAxisHandler::failedSave_replySaysItFailed_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("request");
    // Chooses which of the two files is blocked: the active profile or the application's settings
    // store.
    QTest::addColumn<bool>("settingsStore");
    QTest::addColumn<QString>("message");
    QTest::newRow("profile") << "set_axis_settings" << QJsonObject {{"smoothDeceleration", true}} << false
                             << "Failed to save profile: ";
    QTest::newRow("settings store") << "set_motion_output" << QJsonObject {{"port", 20779}} << true
                                    << "Failed to save settings: ";
}

void TstWsAxisHandler::failedSave_replySaysItFailed()
{
    QFETCH(QString, event);
    QFETCH(QJsonObject, request);
    QFETCH(bool, settingsStore);
    QFETCH(QString, message);
    rigvane::ProfileManager *profiles = controller()->profileManager();
    const QString target = settingsStore ? QSettings().fileName()
                                         : profiles->profileFilePath(profiles->activeProfileId());
    // The file has to go first, since a path cannot be created through an existing file. The inner
    // folder is looked for after the request, to show that the save did not replace what stood in
    // its way.
    QFile::remove(target);
    QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));

    const QJsonObject reply = ask(event, request);
    // The fallback is true, so a reply without the key fails the test as well.
    QCOMPARE(reply.value("success").toBool(true), false);
    // Only the beginning is compared, because the reason that follows it may differ between
    // systems.
    QVERIFY2(reply.value("message").toString().startsWith(message), qPrintable(reply.value("message").toString()));
    QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
    // The folder must not stay: the settings store is shared by all tests of the program, and
    // later saves need the path free again.
    QVERIFY(QDir(target).removeRecursively());
}

CADREL_TEST_MAIN(TstWsAxisHandler)
#include "tst_wsaxishandler.moc"
