#pragma once

#include "remote/wshandler.h"

namespace rigvane {

// The ESC presets (named neutral, full-forward and full-reverse channel values) for the phone
// app: list, create, update, rename and delete, and a push after every change.
class WsEscPresetHandler : public WsHandler
{
    Q_OBJECT

public:
    WsEscPresetHandler(RigvaneController *controller, QObject *parent);

    QStringList eventNames() const override;
    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override;
};

} // namespace rigvane
