#pragma once

#include "remote/wsroutedhandler.h"

namespace rigvane {

class ProfileManager;

// The ESC presets (named neutral, full-forward and full-reverse channel values) for the phone
// app: list, create, update, rename and delete, and a push after every change.
class WsEscPresetHandler : public WsRoutedHandler<WsEscPresetHandler>
{
    Q_OBJECT

public:
    WsEscPresetHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsEscPresetHandler> &routes();

private:
    bool isAvailable() const override;
    ProfileManager *profiles() const;
    static QString notFound(const QJsonObject &data);
    QJsonObject getPresets(const QString &event, const QJsonObject &data);
    QJsonObject createPreset(const QString &event, const QJsonObject &data);
    QJsonObject updatePreset(const QString &event, const QJsonObject &data);
    QJsonObject renamePreset(const QString &event, const QJsonObject &data);
    QJsonObject deletePreset(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
