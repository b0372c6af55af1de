#include "race/screens/tunedobject.h"

namespace rigvane {

int TunedObject::write(const QJsonObject &patch)
{
    const int ticket = m_nextTicket++;
    for (auto it = patch.begin(); it != patch.end(); ++it)
        m_pending.insert(it.key(), {ticket, it.value()});
    rebuild();
    return ticket;
}

void TunedObject::takeState(int ticket, const QJsonObject &state)
{
    // The station answers in the order it was asked, so a state speaks for every value last
    // answered before this request; a value answered by a later request is newer and stays.
    for (auto it = state.begin(); it != state.end(); ++it) {
        if (m_knownTickets.value(it.key(), 0) < ticket) {
            m_known.insert(it.key(), it.value());
            m_knownTickets.insert(it.key(), ticket);
        }
    }
    const QStringList keys = m_known.keys();
    for (const QString &key : keys) {
        if (!state.contains(key) && m_knownTickets.value(key, 0) < ticket) {
            m_known.remove(key);
            m_knownTickets.remove(key);
        }
    }
    // Writes sent before this request are answered by it: the station's word holds (it may have
    // clamped what was asked).
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->ticket <= ticket)
            it = m_pending.erase(it);
        else
            ++it;
    }
    rebuild();
}

void TunedObject::accept(int ticket)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->ticket == ticket) {
            if (m_knownTickets.value(it.key(), 0) < ticket) {
                m_known.insert(it.key(), it->value);
                m_knownTickets.insert(it.key(), ticket);
            }
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    rebuild();
}

void TunedObject::fail(int ticket)
{
    // Taken like an accepted write: the asked value shows until a newer answer speaks for it.
    accept(ticket);
}

void TunedObject::rebuild()
{
    m_shown = m_known;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        m_shown.insert(it.key(), it->value);
}

} // namespace rigvane
