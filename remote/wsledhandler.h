#pragma once

#include "profiles/ledsettings.h"
#include "remote/wsroutedhandler.h"

namespace rigvane {

// The receiver's LED strip for the phone app: count, brightness, power, colour mode with its
// global, per-LED and zone colours, the editing selection, and the push of the configuration to
// the receiver with its progress. It holds no state: each setter changes a copy of the
// controller's settings and stores it whole, once.
class WsLedHandler : public WsRoutedHandler<WsLedHandler>
{
    Q_OBJECT

public:
    static constexpr int MaxLedCount = 300;
    static constexpr int MaxBrightness = 99;

    WsLedHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsLedHandler> &routes();

    // The eleven keys of the profile's LED section.
    static QJsonObject ledSettingsJson(const LedSettings &settings);
    // The colour the strip gives one LED in the settings' mode.
    static RgbColor ledShownColor(const LedSettings &settings, int index);

private:
    QJsonObject getSettings(const QString &event, const QJsonObject &data);
    QJsonObject setPower(const QString &event, const QJsonObject &data);
    QJsonObject setBrightness(const QString &event, const QJsonObject &data);
    QJsonObject setMode(const QString &event, const QJsonObject &data);
    QJsonObject setSelectedLed(const QString &event, const QJsonObject &data);
    QJsonObject setCount(const QString &event, const QJsonObject &data);
    QJsonObject setActivePercentage(const QString &event, const QJsonObject &data);
    QJsonObject setPowerButton(const QString &event, const QJsonObject &data);
    QJsonObject getStatus(const QString &event, const QJsonObject &data);
    QJsonObject setSettings(const QString &event, const QJsonObject &data);
    QJsonObject setColor(const QString &event, const QJsonObject &data);
    QJsonObject triggerConfig(const QString &event, const QJsonObject &data);
    QJsonObject addZone(const QString &event, const QJsonObject &data);
    QJsonObject removeZone(const QString &event, const QJsonObject &data);
    QJsonObject setZone(const QString &event, const QJsonObject &data);
    QJsonObject setSelectedZone(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
