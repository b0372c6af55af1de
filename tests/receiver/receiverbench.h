#pragma once

#include "../core/controllerrig.h"
#include "core/linkstatistics.h"
#include "core/telemetrystate.h"
#include "fakeelrsreceiver.h"
#include "fakereceiverconsole.h"
#include "profiles/profile.h"
#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverelrslink.h"

#include <QTest>

namespace cadreltest {

// The car on the bench with its receiver behind the transmitter and, when plugged in, on its
// USB cable; the manager and its link run on the rig's clock.
struct ReceiverBench
{
    using Writes = QList<QPair<quint8, int>>;

    ControllerRig rig;
    FakeElrsReceiver rx{&rig.transmitter};
    FakeReceiverConsole console;
    rigvane::ReceiverConfigManager *manager = rig.controller->receiverConfigManager();
    rigvane::ReceiverElrsLink *link = manager->elrsLink();

    ReceiverBench()
    {
        link->setClock([this] { return rig.nowMs; });
        rig.controller->telemetryState()->setClocks([this] { return rig.nowMs; },
                                                    [this] { return rig.nowMs; });
    }

    bool drive()
    {
        if (!rig.connectCar())
            return false;
        rig.settle();
        rig.start();
        return rig.controller->isRunning();
    }

    // Transmitting with the car up, the receiver found and its first exchange finished.
    bool findReceiver()
    {
        setCaps(true, true, QStringLiteral("4.4.3"));
        if (!drive())
            return false;
        linkCar();
        return QTest::qWaitFor([this] {
            return manager->elrsSyncState() == rigvane::ReceiverConfigManager::ElrsSyncState::InStep;
        });
    }

    // The transmitter hears the car (link statistics with a link quality), as of the rig's
    // clock now.
    void linkCar()
    {
        rigvane::LinkStatistics stats;
        stats.linkQuality = 100;
        rig.controller->telemetryState()->onLinkStatisticsReceived(stats);
    }

    bool plugConsole()
    {
        return console.open() && rig.controller->connectReceiver(console.portName(), 115200);
    }

    // The console probe, without its 300 ms wait.
    void probe()
    {
        manager->resync();
        timer("receiverProbeDelayTimer")->stop();
        manager->probe();
    }

    void setCaps(bool imu, bool gps, const QString &firmware = QString())
    {
        rigvane::ReceiverCaps caps = manager->receiverCaps();
        caps.imu = imu;
        caps.gps = gps;
        caps.firmware = firmware;
        manager->storeReceiverCaps(caps);
    }

    rigvane::ReceiverSettings profileSettings() const
    {
        return rig.controller->profileManager()->constActiveProfile()->receiverSettings;
    }

    // The settings record as it stands in the profile, unchecked.
    void storeProfileSettings(const rigvane::ReceiverSettings &s) { manager->storeSettings(s); }

    QTimer *timer(const char *name) const
    {
        return manager->findChild<QTimer *>(QLatin1String(name));
    }

    Writes writesTo(quint8 id) const
    {
        Writes out;
        for (const auto &w : rx.writes()) {
            if (w.first == id)
                out.append(w);
        }
        return out;
    }

    int readsOf(quint8 id) const
    {
        int n = 0;
        for (const auto &r : rx.reads())
            n += r.first == id ? 1 : 0;
        return n;
    }

    // The 23-parameter receiver's table: GPS on at 5 Hz, every telemetry on at 20 Hz, OSD
    // off, HUD 80 / 30 / 60, car mode.
    void fillV4Table()
    {
        for (quint8 id : {3, 7, 8, 9, 23})
            rx.setSelection(id, 1);
        for (quint8 id : {1, 15, 22})
            rx.setSelection(id, 0);
        rx.setSelection(4, 4);
        rx.setSelection(10, 2);
        rx.setSelection(14, 0);
        rx.setSelection(18, 14);
        rx.setSelection(19, 5);
        rx.setSelection(20, 5);
        rx.setSelection(21, 0, QByteArrayLiteral("Car;Heli"));
        rx.setInfo(5, "Fix, 9 sats");
        rx.setInfo(12, "-X +Y +Z");
    }

    // The profile's record that matches fillV4Table.
    static rigvane::ReceiverSettings v4TableSettings()
    {
        rigvane::ReceiverSettings s;
        s.initialized = true;
        s.gpsRateHz = 5;
        s.hudTopKmh = 80;
        return s;
    }
};

} // namespace cadreltest
