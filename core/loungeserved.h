#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace rigvane {

// Which of race control's requests, numbered on the network thread from 1 as they arrived, the
// GUI thread has served. Clients take turns, so they are served out of that order: every
// number up to through, and those in beyond.
struct LoungeServed
{
    quint64 through = 0;
    std::vector<quint64> beyond;   // ascending, all past through + 1

    bool has(quint64 seq) const
    {
        return seq <= through || std::binary_search(beyond.cbegin(), beyond.cend(), seq);
    }

    // False when seq was served already.
    bool add(quint64 seq)
    {
        if (has(seq))
            return false;
        beyond.insert(std::upper_bound(beyond.begin(), beyond.end(), seq), seq);
        while (!beyond.empty() && beyond.front() == through + 1) {
            ++through;
            beyond.erase(beyond.begin());
        }
        return true;
    }
};

} // namespace rigvane
