#pragma once

#include <QString>

class QJsonObject;

namespace rigvane {

// What the car's receiver last reported about itself ("receiverCaps"); -1: not reported yet.
struct ReceiverCaps
{
    bool imu = false;
    bool gps = false;
    QString firmware;
    int osdOnBoard = -1;
    int hudTopOnBoard = -1;
    int hudAccelOnBoard = -1;
    int hudBrakeOnBoard = -1;

    // An IMU or GPS was reported, or the firmware's major version is above 3.
    bool isV4OrNewer() const;
    // How long to wait before looking for the receiver over the radio again after a search
    // found nothing: receivers from firmware 4.3 on answer, so they are asked again sooner.
    int elrsRetryMs() const;

    QJsonObject toJson() const;
    static ReceiverCaps fromJson(const QJsonObject &object);

    bool operator==(const ReceiverCaps &other) const;
    bool operator!=(const ReceiverCaps &other) const { return !(*this == other); }
};

} // namespace rigvane
