#pragma once

#include "fakemotionboard.h"
#include "fakeserialportlister.h"

#include "motion/motionsystemcontroller.h"

#include <QMetaObject>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

namespace motiontest {

using rigvane::MotionSystemController;
using cadreltest::FakeMotionBoard;

// Everything the controller says, as one ordered list of "kind:value" texts.
class SignalLog
{
public:
    explicit SignalLog(MotionSystemController *c)
    {
        QObject::connect(c, &MotionSystemController::connectedChanged, c,
                         [this](bool on) { add("connected", on ? "true" : "false"); });
        QObject::connect(c, &MotionSystemController::controllerStateChanged, c,
                         [this](const QString &s) { add("state", s); });
        QObject::connect(c, &MotionSystemController::heartbeat, c,
                         [this](const QString &s) { add("heartbeat", s); });
        QObject::connect(c, &MotionSystemController::axisPositionsUpdated, c,
                         [this](const QMap<int, int> &m) {
                             QStringList parts;
                             for (auto it = m.cbegin(); it != m.cend(); ++it)
                                 parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
                             add("positions", parts.join(QLatin1Char(' ')));
                         });
        QObject::connect(c, &MotionSystemController::statusLine, c,
                         [this](const QString &s) { add("status", s); });
        QObject::connect(c, &MotionSystemController::settingsEchoed, c,
                         [this](const rigvane::MotionSystemSettings &s) {
                             add("echoed", QString::number(s.strokeMm));
                         });
        QObject::connect(c, &MotionSystemController::settingsApplied, c,
                         [this](const rigvane::MotionSystemSettings &s) {
                             add("applied", QString::number(s.strokeMm));
                         });
        QObject::connect(c, &MotionSystemController::mapConfirmedChanged, c,
                         [this](bool on) { add("map", on ? "true" : "false"); });
        QObject::connect(c, &MotionSystemController::sleepFlagChanged, c,
                         [this](QChar f) { add("sleep", QString(f)); });
        QObject::connect(c, &MotionSystemController::testStarted, c,
                         [this](MotionSystemController::Dof dof, int pct) {
                             add("started", QStringLiteral("%1 %2").arg(int(dof)).arg(pct));
                         });
        QObject::connect(c, &MotionSystemController::testFinished, c,
                         [this] { add("finished", QString()); });
        QObject::connect(c, &MotionSystemController::errorOccurred, c,
                         [this](const QString &s) { add("error", s); });
    }

    QStringList all() const { return m_entries; }
    QStringList of(const QString &kind) const
    {
        QStringList out;
        const QString prefix = kind + QLatin1Char(':');
        for (const QString &e : m_entries) {
            if (e.startsWith(prefix))
                out << e.mid(prefix.size());
        }
        return out;
    }
    void clear() { m_entries.clear(); }

private:
    void add(const char *kind, const QString &value)
    {
        m_entries << QLatin1String(kind) + QLatin1Char(':') + value;
    }

    QStringList m_entries;
};

// A board on a pty, listed like a real one, and a controller on a clock the test steps.
struct MotionRig
{
    qint64 nowMs = 1000;
    cadreltest::FakeSerialPortLister lister;
    FakeMotionBoard board;
    std::unique_ptr<MotionSystemController> controller;
    std::unique_ptr<SignalLog> log;

    MotionRig()
    {
        QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem")).clear();
        // Most scenarios keep the map echo out of their logs; those about the map switch it on.
        board.setFailure(FakeMotionBoard::Failure::NoMapEcho);
        makeController();
    }

    void makeController()
    {
        log.reset();
        controller = std::make_unique<MotionSystemController>([this] { return nowMs; }, nullptr);
        log = std::make_unique<SignalLog>(controller.get());
    }

    bool open()
    {
        if (!board.open())
            return false;
        lister.addPort(board.portName(), QStringLiteral("STM32 STLink"), 0x0483, 0x374B);
        return true;
    }

    bool connect() { return controller->connectPort(board.portName()); }

    // Open, first heartbeat in "ready", and the board has seen the query that follows it.
    bool alive(const QByteArray &state = QByteArrayLiteral("ready"))
    {
        if (!connect() || !board.sendHeartbeat(state))
            return false;
        if (!board.waitForFrames('Q', 1))
            return false;
        return QTest::qWaitFor([&] { return controller->state() == QLatin1String(state); }, 2000);
    }

    // Waits until the controller has handled the board's last line (it answers nothing).
    bool settle(const QString &kind, int count)
    {
        return QTest::qWaitFor([&] { return log->of(kind).size() >= count; }, 2000);
    }

    QTimer *timer(const char *name) const
    {
        return controller->findChild<QTimer *>(QLatin1String(name));
    }
    // Runs a timer's slot as if it had not been started (a stray or late call).
    void fire(const char *slot) { QMetaObject::invokeMethod(controller.get(), slot); }
    // Lets a running timer run out now: false when it was not running.
    bool expire(const char *timerName, const char *slot)
    {
        QTimer *t = timer(timerName);
        if (!t || !t->isActive())
            return false;
        t->stop();
        fire(slot);
        return true;
    }
};

} // namespace motiontest
