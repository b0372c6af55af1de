#pragma once

#include "remote/wsroutedhandler.h"

namespace rigvane {

struct ButtonMapping;

// The wheel base's button mappings for the phone app: list, replace the whole set, add or
// replace one by its input, remove one by its place, clear. Every change goes to the controller
// as a new set, which saves it in the active profile.
class WsButtonHandler : public WsRoutedHandler<WsButtonHandler>
{
    Q_OBJECT

public:
    WsButtonHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsButtonHandler> &routes();

    // The phone app's form of a mapping; extra inputs are neither written nor read.
    static QJsonObject mappingToJson(const ButtonMapping &mapping);
    static ButtonMapping mappingFromJson(const QJsonObject &object);

private:
    QJsonObject getMappings(const QString &event, const QJsonObject &data);
    QJsonObject setMappings(const QString &event, const QJsonObject &data);
    QJsonObject addMapping(const QString &event, const QJsonObject &data);
    QJsonObject removeMapping(const QString &event, const QJsonObject &data);
    QJsonObject clearMappings(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
