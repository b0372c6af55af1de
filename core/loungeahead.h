#pragma once

#include "core/loungestate.h"

#include <QtGlobal>

namespace rigvane {

// The lounge state race control's request made on the loop's thread before the GUI thread has
// served it. It is in force until settings arrive whose loungeSeq has caught up with it.
class LoungeAhead
{
public:
    const LoungeState &inForce(const LoungeState &published) const
    {
        return m_active ? m_state : published;
    }

    void hold(quint64 seq, const LoungeState &state)
    {
        m_state = state;
        m_seq = seq;
        m_active = true;
    }

    // Settings up to loungeSeq have arrived: the GUI thread's state holds again.
    void settingsArrived(quint64 loungeSeq)
    {
        if (m_active && loungeSeq >= m_seq)
            m_active = false;
    }

private:
    LoungeState m_state;
    quint64 m_seq = 0;
    bool m_active = false;
};

} // namespace rigvane
