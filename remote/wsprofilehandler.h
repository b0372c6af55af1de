#pragma once

#include "remote/wsroutedhandler.h"

namespace rigvane {

// The profile store for the phone app: lists the profiles, reports and switches the active one,
// creates, renames, duplicates, deletes, imports and exports, and pushes every change of the
// active profile or of the list, whoever made it.
class WsProfileHandler : public WsRoutedHandler<WsProfileHandler>
{
    Q_OBJECT

public:
    WsProfileHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsProfileHandler> &routes();

private:
    bool isAvailable() const override;
    QJsonObject getProfiles(const QString &event, const QJsonObject &data);
    QJsonObject getActiveProfile(const QString &event, const QJsonObject &data);
    QJsonObject setActiveProfile(const QString &event, const QJsonObject &data);
    QJsonObject createProfile(const QString &event, const QJsonObject &data);
    QJsonObject renameProfile(const QString &event, const QJsonObject &data);
    QJsonObject duplicateProfile(const QString &event, const QJsonObject &data);
    QJsonObject deleteProfile(const QString &event, const QJsonObject &data);
    QJsonObject exportProfile(const QString &event, const QJsonObject &data);
    QJsonObject importProfile(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
