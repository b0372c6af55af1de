#pragma once

#include "remote/wsroutedhandler.h"

namespace rigvane {

class ProfileManager;

// The user presets ("ffb" and "controls" snapshots) for the phone app: list one kind, save,
// load, rename and delete, and push a kind's list whenever it changes, from here or from the
// desktop's presets panels.
class WsPresetHandler : public WsRoutedHandler<WsPresetHandler>
{
    Q_OBJECT

public:
    WsPresetHandler(RigvaneController *controller, QObject *parent);


    static const WsRouteTable<WsPresetHandler> &routes();

    QJsonObject presetListJson(const QString &kind) const;

private:
    bool isAvailable() const override;
    ProfileManager *profiles() const;
    QJsonObject getPresets(const QString &event, const QJsonObject &data);
    QJsonObject savePreset(const QString &event, const QJsonObject &data);
    QJsonObject loadPreset(const QString &event, const QJsonObject &data);
    QJsonObject renamePreset(const QString &event, const QJsonObject &data);
    QJsonObject deletePreset(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
