#pragma once

// The race control page as a venue's operator sees it: three races of eight stations each,
// offscreen at 1280 x 720. Shared by the page benchmark and the test that keeps its refresh
// from creating widgets.

#include "race/control/racecontrol.h"
#include "race/screens/racecontrolpage.h"
#include "race/control/racemanager.h"
#include "race/screens/raceview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>

#include <memory>

class RacePageScene
{
public:
    static constexpr int Races = 3;
    static constexpr int StationsPerRace = 8;

    // Stations are stored records only: race control stays off, so nothing is dialled.
    RacePageScene()
    {
        QJsonArray list;
        for (int i = 0; i < Races * StationsPerRace; ++i) {
            list.append(QJsonObject {{"id", QStringLiteral("s%1").arg(i)},
                                     {"name", QStringLiteral("Bay %1").arg(i)},
                                     {"host", QStringLiteral("127.0.0.1")},
                                     {"port", 9},
                                     {"deviceId", ""}});
        }
        QSettings().setValue(QStringLiteral("raceControl/stations"),
                             QJsonDocument(list).toJson(QJsonDocument::Compact));
        control = std::make_unique<rigvane::RaceControl>();
        manager = std::make_unique<rigvane::RaceManager>(control.get());
        manager->feedTimer()->stop();
        while (manager->races().size() < Races)
            manager->addRace();
        for (int i = 0; i < Races * StationsPerRace; ++i)
            manager->moveStation(QStringLiteral("s%1").arg(i), manager->races().at(i / StationsPerRace).id);
        page = std::make_unique<rigvane::RaceControlPage>(control.get(), manager.get());
        page->resize(1280, 720);
        page->show();
        page->refreshTimer()->stop();
    }

    ~RacePageScene()
    {
        page.reset();
        manager.reset();
        control.reset();
    }

    QString firstRace() const { return manager->races().first().id; }

    // The first race opened and shown on the race view's live tab.
    void showLive()
    {
        manager->openRace(firstRace());
        page->selectRace(firstRace());
        page->raceView()->setTab(1);
        page->raceView()->liveTimer()->stop();
        page->refreshTimer()->stop();
    }

    std::unique_ptr<rigvane::RaceControl> control;
    std::unique_ptr<rigvane::RaceManager> manager;
    std::unique_ptr<rigvane::RaceControlPage> page;
};
