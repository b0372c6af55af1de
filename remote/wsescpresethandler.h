#pragma once

#include "remote/wshandler.h"

namespace rigvane {

class ProfileManager;

// The ESC presets (named neutral, full-forward and full-reverse channel values) for the phone
// app: list, create, update, rename and delete, and a push after every change.
class WsEscPresetHandler : public WsHandler
{
    Q_OBJECT

public:
    WsEscPresetHandler(RigvaneController *controller, QObject *parent);

    QStringList eventNames() const override;
    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override;
    static const WsRouteTable<WsEscPresetHandler> &routes();

private:
    ProfileManager *profiles() const;
    static QString notFound(const QJsonObject &data);
    QJsonObject getPresets(const QString &event, const QJsonObject &data);
    QJsonObject createPreset(const QString &event, const QJsonObject &data);
    QJsonObject updatePreset(const QString &event, const QJsonObject &data);
    QJsonObject renamePreset(const QString &event, const QJsonObject &data);
    QJsonObject deletePreset(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
