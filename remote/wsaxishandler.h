#pragma once

#include "remote/wsroutedhandler.h"

#include <QString>

class QTimer;

namespace rigvane {

// The driving controls for the phone app and for race control on other stations: the axis
// and drive settings, a live steering trim, the ESC mode, the wheel's force feedback with its
// check and test force, the motion rig's UDP output, the axis mappings of wheel base and
// pedals, the shifter's gear buttons and the two detection flows; and the pushes of each.
class WsAxisHandler : public WsRoutedHandler<WsAxisHandler>
{
    Q_OBJECT

public:
    static constexpr int LevelIntervalMs = 66;
    static constexpr int TestForceMs = 500;

    WsAxisHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsAxisHandler> &routes();

    // The level timer's work: at most one road-feel level push per tick, and only when a new
    // level came or the car-motion link changed.
    void pushFfbLevel();
    // The end of a test force, when its timer runs out.
    void stopTestForce();

public Q_SLOTS:
    void onShifterDetectionStarted(int gearIndex);
    void onShifterDetectionResult(int gearIndex, int buttonIndex, bool success);
    void onShifterMappingChanged();
    void onReverseModeChanged(bool active);
    void onButtonDetectionStarted(const QString &deviceName);
    void onButtonDetectionResult(int buttonIndex, bool success);
    void onFfbLevel(float level);

private:
    QJsonObject getAxisSettings(const QString &event, const QJsonObject &data);
    QJsonObject applySteeringTrim(const QString &event, const QJsonObject &data);
    QJsonObject getWheelFfb(const QString &event, const QJsonObject &data);
    QJsonObject checkWheelFfb(const QString &event, const QJsonObject &data);
    QJsonObject getMotionOutput(const QString &event, const QJsonObject &data);
    QJsonObject getEscMode(const QString &event, const QJsonObject &data);
    QJsonObject getWheelBaseAxisMapping(const QString &event, const QJsonObject &data);
    QJsonObject setWheelBaseAxisMapping(const QString &event, const QJsonObject &data);
    QJsonObject getPedalsAxisMapping(const QString &event, const QJsonObject &data);
    QJsonObject setPedalsAxisMapping(const QString &event, const QJsonObject &data);
    QJsonObject getShifterMapping(const QString &event, const QJsonObject &data);
    QJsonObject cancelShifterDetection(const QString &event, const QJsonObject &data);
    QJsonObject stopButtonDetection(const QString &event, const QJsonObject &data);
    QJsonObject setAxisSettings(const QString &event, const QJsonObject &data);
    QJsonObject setSteeringTrimLive(const QString &event, const QJsonObject &data);
    QJsonObject revertSteeringTrim(const QString &event, const QJsonObject &data);
    QJsonObject setEscMode(const QString &event, const QJsonObject &data);
    QJsonObject escModes(const QString &event, const QJsonObject &data);
    QJsonObject setWheelFfb(const QString &event, const QJsonObject &data);
    QJsonObject testWheelFfb(const QString &event, const QJsonObject &data);
    QJsonObject setMotionOutput(const QString &event, const QJsonObject &data);
    QJsonObject setShifterMapping(const QString &event, const QJsonObject &data);
    QJsonObject startShifterDetection(const QString &event, const QJsonObject &data);
    QJsonObject startButtonDetection(const QString &event, const QJsonObject &data);
    QJsonObject availablePresets(const QString &event, const QJsonObject &data);

    QJsonObject settingsJson() const;
    QJsonObject escModeJson() const;
    QJsonObject wheelFfbJson() const;
    QJsonObject wheelFfbCheckJson() const;
    QJsonObject motionOutputJson() const;

    void pushWheelFfb();
    void pushMotionOutput();

    bool m_trimLive = false;
    int m_savedSteeringLeft = 0;
    int m_savedSteeringCenter = 0;
    int m_savedSteeringRight = 0;
    QTimer *m_levelTimer = nullptr;
    QTimer *m_testStopTimer = nullptr;
    float m_lastFfbLevel = 0.0f;
    bool m_ffbLevelPending = false;
    QString m_lastLinkText;
};

} // namespace rigvane
