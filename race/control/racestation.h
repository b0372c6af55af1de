#pragma once

#include <QJsonObject>
#include <QString>

namespace rigvane {

// One driving station as race control knows it: where to reach it, the transmitter it belongs
// to, and what its link and its last reports say. A plain record, copied by value.
struct RaceStation
{
    enum State { Connecting = 0, Online = 1, NoSignal = 2, WrongCar = 3, UpdateFirmware = 4 };

    QString id;
    QString name;
    QString host;
    int port = 12345;
    QString deviceId;
    State state = Connecting;
    QJsonObject loungeState;
    QJsonObject live;
    // A lounge state arrived since race control last opened a link to the station.
    bool seen = false;
};

// Online and reporting a car: the only stations that get commands, requests and heartbeats.
bool stationSupported(const RaceStation &station);
// Held by a race-control STOP, as the station last said.
bool stationStopped(const RaceStation &station);

} // namespace rigvane
