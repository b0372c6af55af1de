#pragma once

#include "remote/wsroutedhandler.h"

namespace rigvane {

class InputDevice;

// What the driving controls are doing, for the phone app: the mixed inputs and the sixteen
// channel values, one device's raw axes, buttons and hats, and the pit limiter; pushed after
// every input poll to whoever subscribed. Reads only.
class WsInputHandler : public WsRoutedHandler<WsInputHandler>
{
    Q_OBJECT

public:
    static constexpr int MaxButtons = 128;
    static constexpr int MaxPovs = 4;

    WsInputHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsInputHandler> &routes();

    QJsonObject inputStateJson() const;

public Q_SLOTS:
    void pushInputChanged();

private:
    QJsonObject getInputState(const QString &event, const QJsonObject &data);
    QJsonObject getRawInputState(const QString &event, const QJsonObject &data);
    QJsonObject getButtonStates(const QString &event, const QJsonObject &data);
    QJsonObject getPitLimiter(const QString &event, const QJsonObject &data);
    QJsonObject deviceReply(const QString &event, const QJsonObject &data, bool withAxes);
};

} // namespace rigvane
