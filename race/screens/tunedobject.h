#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace rigvane {

// One settings object of a station as the car dialog shows it: the station's last known values
// with the operator's newest writes on top until the station answers them. Replies can arrive
// late and out of order, so every request gets a ticket in send order and an answer only speaks
// for the values it is the newest word on: a late reply to an older step never puts back a value
// the operator has stepped past. A write that fails is not rolled back: what the operator asked
// for stays shown until the station reports otherwise.
class TunedObject
{
public:
    const QJsonObject &shown() const { return m_shown; }
    const QJsonObject &known() const { return m_known; }

    // A ticket for a request that reads the whole object.
    int read() { return m_nextTicket++; }
    // Sends a patch: its values show at once, and its ticket is returned.
    int write(const QJsonObject &patch);

    // The station's whole object as it stood when it answered the request with this ticket.
    void takeState(int ticket, const QJsonObject &state);
    // The station took the write with this ticket without reporting its state.
    void accept(int ticket);
    // The write with this ticket failed, was refused or timed out: its values stay as asked.
    void fail(int ticket);

private:
    struct Pending
    {
        int ticket = 0;
        QJsonValue value;
    };

    void rebuild();

    QJsonObject m_known;
    // For each known value, the ticket of the answer it came from.
    QHash<QString, int> m_knownTickets;
    QHash<QString, Pending> m_pending;
    QJsonObject m_shown;
    int m_nextTicket = 1;
};

} // namespace rigvane
