#pragma once

#include "racemanagerrig.h"

#include "race/control/racetvboard.h"

#include <memory>

namespace cadreltest {

// A race manager rig with a TV board on the rig's stepped wall clock.
class TvBoardRig : public RaceManagerRig
{
public:
    rigvane::RaceTvBoard *makeBoard()
    {
        rigvane::RaceClocks clocks;
        clocks.wallMs = [this] { return wall; };
        clocks.monotonicMs = [this] { return monotonic; };
        m_board = std::make_unique<rigvane::RaceTvBoard>(manager(), nullptr, clocks);
        return m_board.get();
    }

    rigvane::RaceTvBoard *board() const { return m_board.get(); }

    ~TvBoardRig() { m_board.reset(); }

private:
    std::unique_ptr<rigvane::RaceTvBoard> m_board;
};

} // namespace cadreltest
