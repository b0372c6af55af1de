// What the phone hears of a run, over a real client: one "event_frame_sent" per frame written
// with consecutive numbers inside a run and none of an older run after a restart, on the
// stepped clock and on the machine's (the loop on its own thread); and the stop's order with
// the helicopter armed.
#include "wshandlerrig.h"
#include "testmain.h"

#include "core/driveloop.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"

#include <QJsonArray>

using cadreltest::ControllerRig;
using cadreltest::WsHandlerRig;
using rigvane::RigvaneController;

namespace {

QString flag(const QJsonValue &value)
{
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

// The pushes in arrival order as "running true", "frame 1", ... for a compact comparison.
QStringList runTrace(const WsHandlerRig &bench, int mark)
{
    QStringList trace;
    const QList<QJsonObject> all = bench.client.messages();
    for (qsizetype i = mark; i < all.size(); ++i) {
        const QString event = all.at(i).value(QStringLiteral("event")).toString();
        const QJsonObject data = all.at(i).value(QStringLiteral("data")).toObject();
        if (event == QLatin1String("event_frame_sent"))
            trace << QStringLiteral("frame %1").arg(data.value(QStringLiteral("frameNumber")).toInt());
        else if (event == QLatin1String("event_running_changed"))
            trace << QStringLiteral("running %1").arg(flag(data.value(QStringLiteral("running"))));
        else if (event == QLatin1String("event_heli_armed"))
            trace << QStringLiteral("armed %1").arg(flag(data.value(QStringLiteral("armed"))));
    }
    return trace;
}

// Each case runs on the stepped clock and on the machine's (the loop on its own thread).
void clockRows()
{
    QTest::addColumn<bool>("machineClock");
    QTest::newRow("stepped clock") << false;
    QTest::newRow("machine clock") << true;
}

QStringList expectedRun(uint frames)
{
    QStringList trace{QStringLiteral("running true")};
    for (uint n = 1; n <= frames; ++n)
        trace << QStringLiteral("frame %1").arg(n);
    trace << QStringLiteral("running false");
    return trace;
}

} // namespace

class TstWsDrivePushes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Two runs, the second started in the same GUI turn that stopped the first, as a wheel
    // base reconnect with auto start does. Every frame written is pushed once, numbered from
    // 1 in its run, and the count after each stop is the run's last number.
    void framePushes_onePerFrameAndRun_data()
    {
        clockRows();
    }

    void framePushes_onePerFrameAndRun()
    {
        QFETCH(bool, machineClock);
        WsHandlerRig bench(machineClock ? ControllerRig::Clock::Machine
                                        : ControllerRig::Clock::Stepped);
        QVERIFY(bench.start({QStringLiteral("event_frame_sent"),
                             QStringLiteral("event_running_changed")}));
        ControllerRig &rig = bench.rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(rig.connectCar());
        rig.settle();
        const int mark = bench.client.mark();
        rigvane::DriveLoop *loop = c->driveLoop();

        const auto run = [&] {
            if (machineClock) {
                const quint64 before = loop->framesWritten();
                QTRY_VERIFY(loop->framesWritten() >= before + 40);
            } else {
                rig.tick(40);
            }
        };
        const quint64 atStart = loop->framesWritten();
        c->startTransmission();
        if (!machineClock)
            rig.holdTransmitTimer();
        run();
        // Stop and start again before the GUI thread hears of anything more.
        c->stopTransmission();
        const uint firstRun = c->frameCount();
        QCOMPARE(quint64(firstRun), loop->framesWritten() - atStart);
        const quint64 atRestart = loop->framesWritten();
        c->startTransmission();
        QCOMPARE(c->frameCount(), 0u);
        if (!machineClock)
            rig.holdTransmitTimer();
        run();
        c->stopTransmission();
        const uint secondRun = c->frameCount();
        QCOMPARE(quint64(secondRun), loop->framesWritten() - atRestart);
        QVERIFY(firstRun >= 40 && secondRun >= 40);

        bench.flush();
        QCOMPARE(runTrace(bench, mark), expectedRun(firstRun) + expectedRun(secondRun));
        // Every number pushed was a frame on the wire.
        QTRY_COMPARE(rig.transmitter.rcFrames().size(), qsizetype(firstRun + secondRun));
    }

    // A stop with the motor armed: the phone hears the disarm first and "running" false last,
    // and the controller reads disarmed by the time it says it stopped.
    void heliStop_disarmIsToldBeforeRunningFalse_data()
    {
        clockRows();
    }

    void heliStop_disarmIsToldBeforeRunningFalse()
    {
        QFETCH(bool, machineClock);
        WsHandlerRig bench(machineClock ? ControllerRig::Clock::Machine
                                        : ControllerRig::Clock::Stepped);
        ControllerRig &rig = bench.rig;
        RigvaneController *c = rig.controller.get();
        rigvane::ScriptedInputBackend::Device stick;
        stick.instanceName = stick.productName = QStringLiteral("Rig Stick");
        stick.instanceGuid = QUuid::createUuid();
        stick.productGuid = QUuid::createUuid();
        stick.axes = 8;
        stick.buttons = 8;
        rig.backend.addDevice(stick);
        rigvane::ScriptedInputBackend::Device collective = stick;
        collective.instanceName = collective.productName = QStringLiteral("Rig Collective");
        collective.instanceGuid = QUuid::createUuid();
        rig.backend.addDevice(collective);
        rigvane::RawJoystickState down;
        down.x = down.y = ControllerRig::raw(0.0f);
        down.z = ControllerRig::raw(-1.0f);
        rig.backend.setState(stick.instanceGuid, down);
        rig.backend.setState(collective.instanceGuid, down);
        c->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                                     QStringLiteral("Heli"));
        QVERIFY(rig.connectTransmitter());
        QVERIFY(c->heliJoystickDevice()->ensureDirectInput() && c->heliJoystickDevice()->open(3));
        QVERIFY(c->heliThrottleDevice()->ensureDirectInput() && c->heliThrottleDevice()->open(4));
        rigvane::HelicopterConfig config = c->helicopterConfig();
        config.arm.enabled = true;
        c->setHelicopterConfig(config);
        rig.settle();
        QVERIFY(bench.start({QStringLiteral("event_heli_armed"),
                             QStringLiteral("event_running_changed")}));

        c->setHeliArmed(true);
        QVERIFY(c->isHeliArmed());
        c->startTransmission();
        QVERIFY(c->isRunning());
        if (!machineClock)
            rig.holdTransmitTimer();
        if (machineClock)
            QVERIFY(rig.transmitter.waitForRcFrames(3, 3000));
        else
            rig.tick(3);
        bool armedAtStop = true;
        QObject::connect(c, &RigvaneController::runningChanged, c, [&](bool running) {
            if (!running)
                armedAtStop = c->isHeliArmed();
        });
        bench.flush();
        const int mark = bench.client.mark();
        c->stopTransmission();
        QVERIFY(!armedAtStop);
        bench.flush();
        QCOMPARE(runTrace(bench, mark),
                 QStringList({QStringLiteral("armed false"), QStringLiteral("running false")}));
    }
};

CADREL_TEST_GUILESS_MAIN(TstWsDrivePushes)
#include "tst_wsdrivepushes.moc"
