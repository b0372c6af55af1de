#pragma once

#include "remote/wshandler.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace rigvane {

// A handler served from its route table: Handler names its events in a static routes(), and
// this serves them. While the handler lacks what it serves with (isAvailable()), every name
// in the table gets the refusal given, or the unhandled error when there is none.
template <typename Handler>
class WsRoutedHandler : public WsHandler
{
public:
    QStringList eventNames() const override { return Handler::routes().names(); }
    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override
    {
        return serveRoute(Handler::routes(), event, data, m_unhandledMessage, isAvailable(), m_refusal);
    }

protected:
    WsRoutedHandler(RigvaneController *controller, QObject *parent, QString unhandledMessage,
                    QString refusal = QString())
        : WsHandler(controller, parent)
        , m_unhandledMessage(std::move(unhandledMessage))
        , m_refusal(std::move(refusal))
    {
    }

    // The controller, unless a handler serves from something more.
    virtual bool isAvailable() const { return controller() != nullptr; }

private:
    const QString m_unhandledMessage;
    const QString m_refusal;
};

} // namespace rigvane
