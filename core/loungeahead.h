#pragma once

#include "core/loungerules.h"
#include "core/loungeserved.h"
#include "core/loungestate.h"

#include <QtGlobal>

#include <map>

namespace rigvane {

// Race control's requests the loop applied on its own thread before the GUI thread served
// them. Each stays in force on top of every state the GUI thread publishes until that thread
// reports that very request served: a later request of another client served first does not
// take back an earlier STOP.
class LoungeAhead
{
public:
    const LoungeState &inForce(const LoungeState &published) const
    {
        return m_pending.empty() ? published : m_state;
    }

    // Applies request seq on top of the state in force; returns the rules' effects.
    unsigned hold(quint64 seq, const LoungeRequest &request, const LoungeState &published)
    {
        m_state = inForce(published);
        m_pending.emplace(seq, request);
        return LoungeRules::apply(request, m_state);
    }

    // A state from the GUI thread: what it has served goes, the rest applies again on top.
    void settingsArrived(const LoungeState &published, const LoungeServed &served)
    {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (served.has(it->first))
                it = m_pending.erase(it);
            else
                ++it;
        }
        m_state = published;
        for (const auto &[seq, request] : m_pending)
            LoungeRules::apply(request, m_state);
    }

private:
    LoungeState m_state;
    std::map<quint64, LoungeRequest> m_pending;
};

} // namespace rigvane
