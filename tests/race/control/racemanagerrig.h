#pragma once

#include "race/control/lapdeviceregistry.h"
#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/stationprotocol.h"

#include "scriptedlapwiztransport.h"
#include "scriptedstation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace cadreltest {

// A station state with extra keys set over it.
inline QJsonObject withKeys(QJsonObject state, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        state.insert(it.key(), it.value());
    return state;
}

// Race control with scripted stations on 127.0.0.2, .3, ... (ids "s0", "s1", ..., named
// "Bay 0", ...), a race manager on stepped clocks with its feed timer stopped so the test
// steps the feed, and the Bluetooth air with one decoder for the lap timers.
class RaceManagerRig
{
public:
    static constexpr const char *Decoder = "AA:00:00:00:00:01";

    RaceManagerRig()
    {
        QSettings().clear();
        rigvane::lapDeviceRegistry().clear();
        m_air.addDecoder(QStringLiteral("LapWiz"), QString::fromLatin1(Decoder));
    }

    ~RaceManagerRig()
    {
        m_manager.reset();
        m_control.reset();
        m_stations.clear();
        QSettings().clear();
    }

    static QString id(int index) { return QStringLiteral("s%1").arg(index); }

    static QJsonObject carState(bool raceData = true, bool stopped = false)
    {
        namespace sp = rigvane::stationprotocol;
        return {{QString(sp::KeyDeviceId), QString()},
                {QString(sp::KeySupported), true},
                {QString(sp::KeyOptedOut), false},
                {QString(sp::KeyStopped), stopped},
                {QString(sp::KeyRaceData), raceData}};
    }

    // Stored as race control's list; every station answers with carState().
    bool startStations(int count)
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            auto station = std::make_unique<ScriptedStation>();
            const QString host = QStringLiteral("127.0.0.%1").arg(i + 2);
            if (!station->listen(QHostAddress(host)))
                return false;
            list.append(QJsonObject {{"id", id(i)}, {"name", QStringLiteral("Bay %1").arg(i)},
                                     {"host", host}, {"port", station->port()}, {"deviceId", ""}});
            m_stations.push_back(std::move(station));
            answerWith(i, carState());
        }
        QSettings().setValue(QStringLiteral("raceControl/stations"),
                             QJsonDocument(list).toJson(QJsonDocument::Compact));
        return true;
    }

    void build()
    {
        m_control = std::make_unique<rigvane::RaceControl>();
        rigvane::RaceClocks clocks;
        clocks.monotonicMs = [this] { return monotonic; };
        clocks.wallMs = [this] { return wall; };
        m_manager = std::make_unique<rigvane::RaceManager>(m_control.get(), nullptr, clocks);
        m_manager->feedTimer()->stop();
    }

    // Race control active with its links open and every station online.
    bool goOnline()
    {
        m_control->setActive(true);
        m_control->openLinksOnFirstShow();
        for (size_t i = 0; i < m_stations.size(); ++i) {
            const QString sid = id(int(i));
            if (!QTest::qWaitFor([&] {
                    const rigvane::RaceStation *record = m_control->station(sid);
                    return record && record->state == rigvane::RaceStation::Online;
                }, 5000))
                return false;
        }
        return true;
    }

    // The station reports this lounge state, now and in every answer to a command.
    bool setState(int index, const QJsonObject &state)
    {
        answerWith(index, state);
        station(index).pushState(state);
        const QString sid = id(index);
        return QTest::qWaitFor([&] { return m_control->station(sid)->loungeState == state; }, 3000);
    }

    // What the station received of this event, oldest first (the data objects).
    QList<QJsonObject> received(int index, const QString &event) const
    {
        QList<QJsonObject> data;
        for (const ScriptedStation::Received &r : m_stations.at(size_t(index))->received()) {
            if (r.object.value(QStringLiteral("event")).toString() == event)
                data << r.object.value(QStringLiteral("data")).toObject();
        }
        return data;
    }

    // Waits until the station has received count texts of that event.
    bool waitFor(int index, const QString &event, int count) const
    {
        return QTest::qWaitFor([&] { return received(index, event).size() >= count; }, 3000);
    }

    // Lets texts in flight arrive before a test checks that nothing came.
    static void settle() { QTest::qWait(100); }

    bool linkTimer(const QString &raceId)
    {
        rigvane::LapTimer *timer = m_manager->lapTimer(raceId);
        timer->connectBluetooth();
        return QTest::qWaitFor([timer] { return timer->linkState() == rigvane::LapTimer::Linked; }, 3000);
    }

    // Launches the race with a linked lap timer: a standing start counts down, a flying
    // start goes green at once. True once the session is in that phase.
    bool launch(const QString &raceId, rigvane::race::RaceType type, bool standingStart = false, int laps = 10)
    {
        rigvane::race::RaceConfig config = m_manager->race(raceId)->config;
        config.type = type;
        config.format = rigvane::race::Laps;
        config.laps = laps;
        config.standingStart = standingStart;
        m_manager->setConfig(raceId, config);
        if (!linkTimer(raceId))
            return false;
        rigvane::RaceSession *session = m_manager->session(raceId);
        session->launch({});
        const rigvane::RaceSession::Phase wanted
            = standingStart ? rigvane::RaceSession::Countdown : rigvane::RaceSession::Green;
        return QTest::qWaitFor([session, wanted] { return session->phase() == wanted; }, 3000);
    }

    bool goGreen(const QString &raceId, rigvane::race::RaceType type, int laps = 10)
    {
        return launch(raceId, type, false, laps);
    }

    void pass(int transponder, quint32 cs) { m_air.pass(QString::fromLatin1(Decoder), transponder, cs); }

    ScriptedStation &station(int index) { return *m_stations.at(size_t(index)); }
    rigvane::RaceControl *control() const { return m_control.get(); }
    rigvane::RaceManager *manager() const { return m_manager.get(); }
    ScriptedLapWizTransport &air() { return m_air; }

    qint64 monotonic = 50'000;
    qint64 wall = 1'766'000'000'000;

private:
    void answerWith(int index, const QJsonObject &state)
    {
        namespace sp = rigvane::stationprotocol;
        ScriptedStation &s = station(index);
        for (const QLatin1String event : {sp::GetLoungeState, sp::ActionLoungeStop, sp::ActionLoungeRelease,
                                          sp::ActionLoungeArmStart, sp::ActionLoungeCheck})
            s.setReply(QString(event), state);
        s.setReply(QString(sp::SetLoungeRaceState), QJsonObject());
    }

    ScriptedLapWizTransport m_air;
    std::vector<std::unique_ptr<ScriptedStation>> m_stations;
    std::unique_ptr<rigvane::RaceControl> m_control;
    std::unique_ptr<rigvane::RaceManager> m_manager;
};

} // namespace cadreltest
