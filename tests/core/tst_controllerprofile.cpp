/*
 * Checks the controller's working copies of the active profile against the profile manager behind
 * them. Setters, presets and a profile switch change the working copy; several tests then ask the
 * manager, or a second manager reading the same folder, what was stored. Some changes, such as a
 * new axis mapping or steering angle, stop a running transmission and give a reason, while others,
 * such as button mappings or LED settings, leave it running. Those tests connect the car, settle,
 * start and tick first and attach the error spy afterwards, so that it records nothing but the
 * effect of the change.
 */
#include "controllerrig.h"
#include "core/wheelforcefeedback.h"
#include "profiles/deviceconnections.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "profiles/wheelffbsettings.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

using cadreltest::ControllerRig;
using rigvane::AxisMapping;
using rigvane::AxisSettings;
using rigvane::DeviceIdentity;
using rigvane::ProfileManager;
using rigvane::RigvaneController;

namespace {

// The reason replaces %1. Tests compare complete lists of these sentences, so a stop for a
// different reason, or a second stop, makes them fail.
const QString kSafetyText = QStringLiteral(
    "Transmission stopped for safety: %1. Verify the pedals and press Start Transmission again.");

// Collects the first argument of each recorded signal, in the order of emission. A spy that saw
// nothing gives an empty list, so the absence of errors can be tested with the same comparison as
// an exact set of them.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// Fills in the product name, which a preset's device entry is matched against, and the custom
// flag. Everything else keeps its default.
DeviceIdentity identity(const QString &product, bool custom)
{
    DeviceIdentity d;
    d.productName = product;
    d.hasCustomAxisMapping = custom;
    return d;
}

// Builds a device section in the form a controls preset stores it. The product name tells which
// device the mapping was saved for, and a false custom flag means that the mapping is not loaded
// at all.
QJsonObject deviceEntry(const QString &product, bool custom, const AxisMapping &mapping)
{
    QJsonObject o;
    o.insert(QStringLiteral("productName"), product);
    o.insert(QStringLiteral("custom"), custom);
    o.insert(QStringLiteral("axisMapping"), mapping.toJson());
    return o;
}

// Entries 1 and 2 have changed places and the preset has its own name, so the tests can recognise
// this mapping wherever it turns up.
AxisMapping swapped()
{
    AxisMapping m;
    m.map = {{0, 2, 1, -1}};
    m.presetName = QStringLiteral("Swapped");
    return m;
}

} // namespace

// The controller's working copies of the profile's sections: the profile switch, the presets,
// the gear mapping and the small profile queries.
class TestControllerProfile : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Qt Test calls the function with the _data suffix first and then runs the test of the same
    // name once for each row.
    void profileSwitch_reloadsTheWorkingCopiesBeforeAnnouncingIt_data()
    {
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("running");
        QTest::newRow("same auto-start flag") << false << false;
        QTest::newRow("auto-start switched on") << true << false;
        QTest::newRow("while transmitting") << false << true;
    }

    void profileSwitch_reloadsTheWorkingCopiesBeforeAnnouncingIt()
    {
        QFETCH(bool, autoStart);
        QFETCH(bool, running);
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        if (running) {
            QVERIFY(rig.connectCar());
            rig.settle();
            rig.start();
            rig.tick();
            QVERIFY(c->isRunning());
        }
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        // Starts as true so that the check below fails if the announcement never comes. The start
        // values of the three variables further down serve the same end: none of them is a value
        // the new profile holds.
        bool runningAtAnnouncement = true;
        ProfileManager *pm = c->profileManager();
        const rigvane::ShifterMapping gears = c->shifterMapping();
        const QString id = pm->createProfile(QStringLiteral("Second car"));
        // The pointer leads to the manager's own profile, so its fields are edited in place and
        // then written by saveProfile(). The profile is not active yet; the controller takes the
        // values over at the switch.
        rigvane::Profile *p = pm->profileById(id);
        QVERIFY(p);
        p->axisSettings.wheelRotationDeg = 540;
        rigvane::ButtonMapping horn;
        horn.buttonIndex = 4;
        horn.channel = 6;
        p->buttonMappings.mappings = {horn};
        p->ledSettings.brightness = 20;
        p->autoStartEnabled = autoStart;
        QVERIFY(pm->saveProfile(id));

        QSignalSpy autoStartChanged(c, &RigvaneController::autoStartEnabledChanged);
        int rotationSeen = 0;
        int mappingsSeen = -1;
        int brightnessSeen = -1;
        // Records what a listener would read from the controller at the very moment of the
        // announcement. Checking after setActiveProfile() alone would not show whether the working
        // copies were reloaded before or after the signal.
        QObject::connect(c, &RigvaneController::profileChanged, c, [&] {
            rotationSeen = c->axisSettings().wheelRotationDeg;
            mappingsSeen = int(c->buttonMappings().mappings.size());
            brightnessSeen = c->ledSettings().brightness;
            runningAtAnnouncement = c->isRunning();
        });
        QVERIFY(pm->setActiveProfile(id));
        QCOMPARE(rotationSeen, 540);
        QCOMPARE(mappingsSeen, 1);
        QCOMPARE(brightnessSeen, 20);
        QCOMPARE(c->isAutoStartEnabled(), autoStart);
        // The flag starts out false, so only the row that turns it on may give a signal. A switch
        // between profiles with equal flags stays quiet.
        QCOMPARE(autoStartChanged.size(), autoStart ? 1 : 0);
        // The gear mapping comes with the shifter, not with the profile.
        QCOMPARE(c->shifterMapping(), gears);
        // In the transmitting row the controller must already have stopped when listeners hear of
        // the new profile, so that no frame is built from a mixture of the two.
        QVERIFY(!runningAtAnnouncement);
        QCOMPARE(texts(errors), running ? QStringList{kSafetyText.arg(QStringLiteral("profile changed"))}
                                        : QStringList());
    }

    void settersWhileRunning_stopOnlyWhenTheCarWouldChange_data()
    {
        // Each row names one setter and the reason it must give for stopping. The steering angle
        // and the saved end points go through the same setAxisSettings(), which therefore has to
        // look at what changed and not merely stop on each call.
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("reason");   // empty: transmission goes on
        QTest::newRow("shifter axis mapping") << "shifter-axes" << "shifter mapping changed";
        QTest::newRow("steering angle") << "angle" << "axis calibration changed";
        QTest::newRow("steering end points in the axis settings") << "endpoints-saved" << "";
        QTest::newRow("live steering end points") << "endpoints" << "";
        QTest::newRow("button mappings") << "buttons" << "";
        QTest::newRow("shifter gears") << "gears" << "";
        QTest::newRow("LED settings") << "led" << "";
        QTest::newRow("force-feedback preset") << "ffb" << "";
    }

    void settersWhileRunning_stopOnlyWhenTheCarWouldChange()
    {
        QFETCH(QString, setter);
        QFETCH(QString, reason);
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.tick();
        QVERIFY(c->isRunning());
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        // Starts from the current settings, so that the one or two fields set in a branch are the
        // only difference the controller sees.
        AxisSettings s = c->axisSettings();
        if (setter == QLatin1String("shifter-axes")) {
            c->setShifterAxisMapping(AxisMapping());
        } else if (setter == QLatin1String("angle")) {
            s.steeringAngleDeg = 540;
            c->setAxisSettings(s);
        } else if (setter == QLatin1String("endpoints-saved")) {
            s.steeringLeft = 100;
            s.steeringRight = 1900;
            c->setAxisSettings(s);
        } else if (setter == QLatin1String("endpoints")) {
            c->setSteeringEndpoints(100, 1024, 1900);
        } else if (setter == QLatin1String("buttons")) {
            rigvane::ButtonMappingSet set;
            set.mappings = {rigvane::ButtonMapping()};
            c->setButtonMappings(set);
        } else if (setter == QLatin1String("gears")) {
            c->setShifterMapping(rigvane::ShifterMapping());
        } else if (setter == QLatin1String("led")) {
            c->setLedSettings(rigvane::LedSettings());
        } else {
            // This last branch takes any name not listed above, so a new row needs a branch of its
            // own or it will quietly test the force-feedback preset.
            QVERIFY(c->applyPreset(QStringLiteral("ffb"), QJsonObject{{"strength", 0.9}}));
        }
        if (reason.isEmpty()) {
            QVERIFY(c->isRunning());
            QVERIFY(errors.isEmpty());
            // The running flag alone would not show that the car is still being served, so one
            // more tick has to write exactly one more frame.
            const qsizetype frames = rig.framesWritten;
            rig.tick();
            QCOMPARE(rig.framesWritten, frames + 1);
            return;
        }
        QVERIFY(!c->isRunning());
        QCOMPARE(texts(errors), QStringList{kSafetyText.arg(reason)});
    }

    void controlsPreset_readsTheRotationAndAngle_data()
    {
        // The rotation is held between 90 and 2520 degrees: 3000 becomes 2520 and 45 becomes 90.
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("angle");
        // Working copy before: rotation 900, angle 270.
        QTest::newRow("rotation above the range") << QJsonObject{{"wheelRotationDeg", 3000}} << 2520 << 270;
        QTest::newRow("rotation below the range") << QJsonObject{{"wheelRotationDeg", 45}} << 90 << 270;
        QTest::newRow("rotation not a number") << QJsonObject{{"wheelRotationDeg", "wide"}} << 900 << 270;
        // The two fields treat bad input differently. A rotation that is not a number is passed
        // over and 900 stays, but an angle that is not a number becomes 0, just as a negative one
        // does. Only a missing angle leaves the old one in place.
        QTest::newRow("negative angle") << QJsonObject{{"steeringAngleDeg", -5}} << 900 << 0;
        QTest::newRow("angle not a number") << QJsonObject{{"steeringAngleDeg", true}} << 900 << 0;
        QTest::newRow("neither present") << QJsonObject{} << 900 << 270;
        QTest::newRow("both")
            << QJsonObject{{"wheelRotationDeg", 1080}, {"steeringAngleDeg", 540}} << 1080 << 540;
    }

    void controlsPreset_readsTheRotationAndAngle()
    {
        QFETCH(QJsonObject, data);
        QFETCH(int, rotation);
        QFETCH(int, angle);
        ControllerRig rig;
        AxisSettings s = rig.controller->axisSettings();
        // With 270 in place beforehand, a kept angle can be told from one that was read as 0.
        s.steeringAngleDeg = 270;
        rig.controller->setAxisSettings(s);
        QVERIFY(rig.controller->applyPreset(QStringLiteral("controls"), data));
        QCOMPARE(rig.controller->axisSettings().wheelRotationDeg, rotation);
        QCOMPARE(rig.controller->axisSettings().steeringAngleDeg, angle);
        // The preset is stored in the profile as part of the call, not just in the working copy.
        QCOMPARE(rig.controller->profileManager()->axisSettings(), rig.controller->axisSettings());
    }

    void controlsPreset_axesReplaceInOrderAndKeepTheirNames()
    {
        ControllerRig rig;
        // The position in the array decides which axis an entry belongs to, here steering and then
        // throttle. The name in the entry is ignored, so a preset cannot rename an axis.
        QJsonObject steering{{"name", "Whatever"}, {"deadzone", 0.25}, {"inverted", true}};
        QJsonObject throttle{{"curve", 1}, {"expo", 0.5}};
        QVERIFY(rig.controller->applyPreset(QStringLiteral("controls"),
                                            QJsonObject{{"axes", QJsonArray{steering, throttle}}}));
        const AxisSettings &s = rig.controller->axisSettings();
        QCOMPARE(s.axes[AxisSettings::Steering].name, QStringLiteral("Steering"));
        QCOMPARE(s.axes[AxisSettings::Steering].deadzone, 0.25f);
        QVERIFY(s.axes[AxisSettings::Steering].inverted);
        QCOMPARE(s.axes[AxisSettings::Throttle].name, QStringLiteral("Throttle"));
        QCOMPARE(s.axes[AxisSettings::Throttle].curve, 1);
        QCOMPARE(s.axes[AxisSettings::Throttle].expo, 0.5f);
        // Brake and clutch untouched.
        QCOMPARE(s.axes[AxisSettings::Brake], AxisSettings().axes[AxisSettings::Brake]);
        QCOMPARE(s.axes[AxisSettings::Clutch], AxisSettings().axes[AxisSettings::Clutch]);
    }

    void controlsPreset_deviceMappingsOnlyForTheSavedDevice_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("wheelLoaded");
        QTest::addColumn<bool>("pedalsLoaded");
        QTest::addColumn<QString>("message");
        // These are the products the test below gives the profile, and each entry is matched
        // against them on its own.
        const QString wheel = QStringLiteral("Moza R9 Base");
        const QString pedals = QStringLiteral("Moza SRP Pedals");
        QTest::newRow("not custom: nothing loaded, nothing said")
            << QJsonObject{{"wheelBase", deviceEntry(wheel, false, swapped())}} << false << false
            << QString();
        // The product names are compared without regard to letter case.
        QTest::newRow("same product in other letter case")
            << QJsonObject{{"wheelBase", deviceEntry(wheel.toUpper(), true, swapped())}} << true
            << false << QString();
        // An empty object counts as no entry: it causes no message and does not keep the pedals
        // from being loaded.
        QTest::newRow("an empty entry")
            << QJsonObject{{"wheelBase", QJsonObject()}, {"pedals", deviceEntry(pedals, true, swapped())}}
            << false << true << QString();
        // Both refusals end up in a single sentence, with the wheel base named first. QJsonObject
        // sorts its keys, so walking through them would give the pedals first.
        QTest::newRow("both saved for other devices")
            << QJsonObject{{"pedals", deviceEntry(QStringLiteral("Heusinkveld"), true, swapped())},
                           {"wheelBase", deviceEntry(QStringLiteral("Fanatec"), true, swapped())}}
            << false << false
            << "Axis mapping for the wheel base and pedals was not loaded: it was saved for a "
               "different device.";
        // One refused device does not hold back the other: the wheel base is loaded while the
        // pedals are reported.
        QTest::newRow("pedals saved for another device")
            << QJsonObject{{"wheelBase", deviceEntry(wheel, true, swapped())},
                           {"pedals", deviceEntry(QStringLiteral("Heusinkveld"), true, swapped())}}
            << true << false
            << "Axis mapping for the pedals was not loaded: it was saved for a different device.";
    }

    void controlsPreset_deviceMappingsOnlyForTheSavedDevice()
    {
        QFETCH(QJsonObject, data);
        QFETCH(bool, wheelLoaded);
        QFETCH(bool, pedalsLoaded);
        QFETCH(QString, message);
        ControllerRig rig;
        ProfileManager *pm = rig.controller->profileManager();
        // Both identities start without a custom mapping, so a flag that is set afterwards can
        // only come from the preset.
        pm->setWheelBaseDevice(identity(QStringLiteral("Moza R9 Base"), false));
        pm->setPedalsDevice(identity(QStringLiteral("Moza SRP Pedals"), false));
        QString said = QStringLiteral("untouched");
        // The call succeeds even when a mapping is left out. What was skipped shows up in the
        // message, not in the result.
        QVERIFY(rig.controller->applyPreset(QStringLiteral("controls"), data, &said));
        // The caller's string is written only when there is something to say, so the start text
        // survives in the rows that expect no message.
        QCOMPARE(said, message.isEmpty() ? QStringLiteral("untouched") : message);
        const rigvane::DeviceConnections saved = pm->deviceConnections();
        QCOMPARE(saved.wheelBase.hasCustomAxisMapping, wheelLoaded);
        QCOMPARE(saved.pedals.hasCustomAxisMapping, pedalsLoaded);
        if (wheelLoaded) {
            QCOMPARE(saved.wheelBase.axisMapping, swapped());
            // Loading has to reach the wheel base device as well as the stored profile, or the new
            // mapping would only be on record.
            QCOMPARE(rig.controller->wheelBaseDevice()->axisMapping(), swapped());
        }
        if (pedalsLoaded)
            QCOMPARE(saved.pedals.axisMapping, swapped());
        // The rest of the identity stays.
        QCOMPARE(saved.wheelBase.productName, QStringLiteral("Moza R9 Base"));
    }

    void controlsPreset_whileRunning_stopsOnceWithItsReason()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.tick();
        QVERIFY(rig.controller->isRunning());
        // A changed rotation and a changed mapping arrive together here. The preset has to answer
        // them with one stop under its own reason, not with one for each part.
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        // The profile must hold the same product as the preset entry, otherwise the mapping would
        // be left out and this test would cover the rotation alone.
        rig.controller->profileManager()->setWheelBaseDevice(identity(QStringLiteral("Moza R9 Base"), true));
        QVERIFY(rig.controller->applyPreset(
            QStringLiteral("controls"),
            QJsonObject{{"wheelRotationDeg", 1080},
                        {"wheelBase", deviceEntry(QStringLiteral("Moza R9 Base"), true, swapped())}}));
        QVERIFY(!rig.controller->isRunning());
        QCOMPARE(texts(errors), QStringList{kSafetyText.arg(QStringLiteral("controls preset loaded"))});
    }

    void capturePreset_controlsRoundTrip()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        AxisSettings s = c->axisSettings();
        // 0.125 is a power of two and survives the way through JSON unchanged, so the settings can
        // be compared for equality at the end.
        s.axes[AxisSettings::Brake].deadzone = 0.125f;
        s.axes[AxisSettings::Clutch].inverted = true;
        s.wheelRotationDeg = 1080;
        s.steeringAngleDeg = 720;
        c->setAxisSettings(s);
        // Connected before the mapping is set, so that there is a device for the mapping to be
        // stored under and for the capture to include.
        QVERIFY(c->connectWheelBase(0));
        c->setWheelBaseAxisMapping(swapped());

        const QJsonObject captured = c->capturePreset(QStringLiteral("controls"));
        QCOMPARE(captured.value(QStringLiteral("axes")).toArray().size(), 4);
        QVERIFY(captured.contains(QStringLiteral("wheelBase")));
        QVERIFY(!captured.contains(QStringLiteral("pedals")));   // none saved
        QCOMPARE(captured.value(QStringLiteral("wheelBase")).toObject().value(QStringLiteral("custom")).toBool(), true);

        // Both the settings and the mapping go back to their defaults first, so what is compared
        // below must have come from the preset.
        c->setAxisSettings(AxisSettings());
        c->setWheelBaseAxisMapping(AxisMapping());
        QString message;
        QVERIFY(c->applyPreset(QStringLiteral("controls"), captured, &message));
        // The captured entry names the device that is still in use, so nothing is skipped.
        QVERIFY(message.isEmpty());
        QCOMPARE(c->axisSettings(), s);
        QCOMPARE(c->wheelBaseDevice()->axisMapping(), swapped());
    }

    void presets_otherKindsAreNotHandled()
    {
        ControllerRig rig;
        const AxisSettings before = rig.controller->axisSettings();
        // An unknown kind gives an empty object when captured and false when applied. The kinds
        // are matched with their letter case, so Controls is as unknown as esc.
        QVERIFY(rig.controller->capturePreset(QStringLiteral("esc")).isEmpty());
        QVERIFY(rig.controller->capturePreset(QStringLiteral("Controls")).isEmpty());
        QVERIFY(!rig.controller->applyPreset(QStringLiteral("esc"),
                                             QJsonObject{{"wheelRotationDeg", 180}}));
        // The data held a rotation that the controls preset would have accepted, yet nothing may
        // change for a kind that is not handled.
        QCOMPARE(rig.controller->axisSettings(), before);
    }

    void ffbPreset_clampsAndSavesOnceAfterTheLastChange()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QSignalSpy modified(c->profileManager(), &ProfileManager::profileModified);
        // Holds values on both sides of the limits: strength -0.5 becomes 0, centering 1.7 becomes
        // 1 and minForce 0.4 becomes 0.25, while damping 0.3 lies within them and stays. The whole
        // number 0 for nativeCentering is read like any other number.
        const QJsonObject data{{"strength", -0.5},     {"centering", 1.7},
                               {"nativeCentering", 0}, {"damping", 0.3},
                               {"minForce", 0.4},      {"autoEngage", true},
                               {"feel", QJsonObject{{"bumps", 0.25}}}};
        QVERIFY(c->applyPreset(QStringLiteral("ffb"), data));
        const rigvane::WheelFfbSettings &live = c->wheelForceFeedback()->settings();
        QCOMPARE(live.strength, 0.0f);
        QCOMPARE(live.centering, 1.0f);
        QCOMPARE(live.nativeCentering, 0.0f);
        QCOMPARE(live.damping, 0.3f);
        QCOMPARE(live.minForce, 0.25f);
        QVERIFY(live.autoEngage);
        QCOMPARE(live.feel.bumps, 0.25f);
        // The feel object names the bumps only, so smoothing and cornering keep the values they
        // had.
        QCOMPARE(live.feel.smoothing, 0.5f);
        QCOMPARE(live.feel.cornering, 1.0f);
        // A capture returns the live settings after clamping, not the numbers that were passed in.
        QCOMPARE(c->capturePreset(QStringLiteral("ffb")), live.toJson());

        // Not yet in the profile: the save waits 500 ms after the last change.
        QVERIFY(c->profileManager()->wheelFfbSettings() != live);
        // Keeps the event loop running so that the delayed save can fire. The limit of 2000 ms
        // leaves ample room above the 500 ms delay.
        QTRY_COMPARE_WITH_TIMEOUT(c->profileManager()->wheelFfbSettings(), live, 2000);
        // A second manager on the same folder shows that the settings reached the disk and not
        // just the first manager's memory.
        rigvane::ProfileManager reader(c->profileManager()->profilesFolder(), nullptr);
        QCOMPARE(reader.wheelFfbSettings(), live);
    }

    void buttonMappingValuesOutsideTheRange_neverReachTheWire()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s = rig.controller->axisSettings();
        s.softStartEnabled = false;
        rig.controller->setAxisSettings(s);
        rigvane::ButtonMappingSet set;
        rigvane::ButtonMapping m;
        m.buttonIndex = 2;
        m.channel = 5;
        // Both values lie outside what a channel may carry, which is 0 to 2047 here.
        m.outputValue = 5000;
        m.startValue = -20;
        set.mappings = {m};
        // Taken as given, without checks.
        rig.controller->setButtonMappings(set);
        QCOMPARE(rig.controller->buttonMappings().mappings.first().outputValue, 5000);
        rig.settle();
        rig.start();
        rig.tick();
        // The released value -20 goes out as 0. The limit is applied on the way to the frame,
        // since the mapping itself still holds the original numbers.
        QCOMPARE(rig.lastChannels()[5], 0);
        rig.setButton(ControllerRig::Wheel, 2, true);
        // The new button state has to settle before the tick, or the frame could still be built
        // from the old one.
        rig.settle();
        rig.tick();
        // Pressed, 5000 goes out as 2047.
        QCOMPARE(rig.lastChannels()[5], 2047);
    }

    void setShifterMapping_storesTheGearsWithoutStopping()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        // A shifter the profile knows: an identity that is empty is not written to the file.
        QVERIFY(rig.controller->connectShifter(2));
        rig.settle();
        rig.start();
        rig.tick();
        QSignalSpy changed(rig.controller.get(), &RigvaneController::shifterMappingChanged);
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rigvane::ShifterMapping gears;
        // Differs from the mapping in use, so that the signal, the working copy and the file can
        // all be checked for the new values.
        gears.buttonIndex = {{-1, 15, 8, 9, 10, 11, 12, 13, -1}};
        rig.controller->setShifterMapping(gears);
        QVERIFY(rig.controller->isRunning());
        QVERIFY(errors.isEmpty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig.controller->shifterMapping(), gears);
        // Read back right after the call: the gears are written at once, unlike the force-feedback
        // settings with their delay. The custom flag is set along with them.
        rigvane::ProfileManager reader(rig.controller->profileManager()->profilesFolder(), nullptr);
        QCOMPARE(reader.deviceConnections().shifter.shifterMapping, gears);
        QVERIFY(reader.deviceConnections().shifter.hasCustomShifterMapping);
    }

    void setSteeringEndpoints_changesTheWorkingCopyOnly()
    {
        ControllerRig rig;
        // Differs from setAxisSettings(), which also updates the profile. These end points take
        // effect at once and are gone when the working copy is reloaded.
        rig.controller->setSteeringEndpoints(300, 1000, 1700);
        QCOMPARE(rig.controller->axisSettings().steeringLeft, 300);
        QCOMPARE(rig.controller->axisSettings().steeringCenter, 1000);
        QCOMPARE(rig.controller->axisSettings().steeringRight, 1700);
        QCOMPARE(rig.controller->profileManager()->axisSettings().steeringLeft, 0);
        // Full deflection must land exactly on the end points just set: -1 on 300 and 1 on 1700.
        QCOMPARE(rig.controller->steeringToChannel(-1.0f), 300);
        QCOMPARE(rig.controller->steeringToChannel(1.0f), 1700);
    }

    void batteryFrameMode_followsTheReceiversCapabilities_data()
    {
        // Mode 1 takes either an IMU or firmware with a major version of 4 or more. So 3.9 gives
        // 0, 4.0.1 gives 1, and 3.1 gives 1 only because of the IMU. In v4.1 the leading letter
        // keeps the number from being read, which counts as old firmware.
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("imu");
        QTest::addColumn<int>("mode");
        QTest::newRow("nothing reported") << "" << false << 0;
        QTest::newRow("firmware 3.9") << "3.9" << false << 0;
        QTest::newRow("firmware 4.0.1") << "4.0.1" << false << 1;
        QTest::newRow("firmware starting with a letter") << "v4.1" << false << 0;
        QTest::newRow("an IMU on old firmware") << "3.1" << true << 1;
    }

    void batteryFrameMode_followsTheReceiversCapabilities()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, imu);
        QFETCH(int, mode);
        ControllerRig rig;
        // Changes the active profile in place and saves nothing. The controller has to look at the
        // receiver's capabilities when it is asked, not at a copy taken earlier.
        rigvane::Profile *p = rig.controller->profileManager()->activeProfile();
        QVERIFY(p);
        p->receiverCaps.firmware = firmware;
        p->receiverCaps.imu = imu;
        QCOMPARE(rig.controller->batteryFrameMode(), mode);
    }
};

CADREL_TEST_MAIN(TestControllerProfile)
#include "tst_controllerprofile.moc"
