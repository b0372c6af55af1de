#pragma once

#include "race/control/racemanager.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace rigvane {

class RaceControl;

// The pre-race driver checks at the stations: what each station's check reports (ready, not
// yet, what is left to do) and the commands that ask for, confirm or end a check.
class RaceDriverChecks
{
    Q_DECLARE_TR_FUNCTIONS(RaceDriverChecks)

public:
    RaceDriverChecks(RaceControl *control, const RaceManager *manager);

    RaceManager::CheckState state(const QString &stationId) const;
    bool answered(const QString &stationId) const;
    // The steps the driver has still to do, empty unless the check is under way.
    QString todo(const QString &stationId) const;
    // The race's entrants that take part and are not ready.
    QStringList notReadyEntrants(const QString &raceId) const;
    // The station takes part and runs checks at all.
    bool runsChecks(const QString &stationId) const;

    void ask(const QString &stationId);
    void markReady(const QString &stationId);
    void switchOff(const QString &stationId);

private:
    RaceControl *m_control;
    const RaceManager *m_manager;
};

} // namespace rigvane
