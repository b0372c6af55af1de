#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace rigvane {

// A handler's events: each name with the member function that serves it, in the order the
// handler lists them, and flags of the handler's own that say how it checks a request before
// serving it. A request is looked up by its name alone, so reordering the table never
// re-routes an event.
template <typename Handler>
class WsRouteTable
{
public:
    using Serve = QJsonObject (Handler::*)(const QString &event, const QJsonObject &data);
    struct Route
    {
        QString name;
        Serve serve;
        unsigned flags = 0;
    };

    WsRouteTable(std::initializer_list<Route> routes)
        : m_routes(routes)
    {
        for (const Route &route : m_routes)
            m_names.append(route.name);
    }

    // Every name, in table order.
    const QStringList &names() const { return m_names; }
    const QList<Route> &routes() const { return m_routes; }

    // The route of event; nullptr for a name outside the table.
    const Route *route(const QString &event) const
    {
        for (const Route &route : m_routes) {
            if (route.name == event)
                return &route;
        }
        return nullptr;
    }
    // The member serving event; nullptr for a name outside the table.
    Serve find(const QString &event) const
    {
        const Route *found = route(event);
        return found ? found->serve : nullptr;
    }

private:
    QList<Route> m_routes;
    QStringList m_names;
};

} // namespace rigvane
