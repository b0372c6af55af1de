#pragma once

#include "remote/wshandler.h"

namespace rigvane {

// The profile store for the phone app: lists the profiles, reports and switches the active one,
// creates, renames, duplicates, deletes, imports and exports, and pushes every change of the
// active profile or of the list, whoever made it.
class WsProfileHandler : public WsHandler
{
    Q_OBJECT

public:
    WsProfileHandler(RigvaneController *controller, QObject *parent);

    QStringList eventNames() const override;
    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override;
    static const WsRouteTable<WsProfileHandler> &routes();

private:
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
