#pragma once

class QJsonObject;

namespace rigvane {

// The options the application sets on the car's receiver ("receiverSettings").
struct ReceiverSettings
{
    bool initialized = false;
    bool gpsEnabled = true;
    // One of 0 (module default), 1, 2, 4, 5, 10.
    int gpsRateHz = 0;
    bool gpsTelem = true;
    bool imuTelem = true;
    bool motionTelem = true;
    // One of 5, 10, 20, 25.
    int motionRateHz = 20;
    bool osdEnabled = false;
    bool motionSensors = false;
    bool motionQuick = false;
    // Never saved.
    bool motionCompact = true;
    int hudTopKmh = 60;
    int hudAccelKmhS = 30;
    int hudBrakeKmhS = 60;

    // Rounds the three HUD values onto the receiver's grids.
    void normalizeHud();

    QJsonObject toJson() const;
    // Telemetry switches the receiver must keep on (IMU, motion, compact frames) and the
    // options it must keep off are set whatever the file says.
    static ReceiverSettings fromJson(const QJsonObject &object);

    bool operator==(const ReceiverSettings &other) const;
    bool operator!=(const ReceiverSettings &other) const { return !(*this == other); }
};

} // namespace rigvane
