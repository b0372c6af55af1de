#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace rigvane {

// A handler's events: each name with the member function that serves it, in the order the
// handler lists them. A request is looked up by its name alone, so reordering the table never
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

    // The member serving event; nullptr for a name outside the table.
    Serve find(const QString &event) const
    {
        for (const Route &route : m_routes) {
            if (route.name == event)
                return route.serve;
        }
        return nullptr;
    }

private:
    QList<Route> m_routes;
    QStringList m_names;
};

} // namespace rigvane
