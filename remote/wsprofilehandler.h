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

private:
    QJsonObject importProfile(const QString &event, const QJsonObject &data);
};

} // namespace rigvane
