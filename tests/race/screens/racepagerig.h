#pragma once

#include "../control/racemanagerrig.h"

#include "race/screens/racecontrolpage.h"

#include <memory>

namespace cadreltest {

// The race control page on a RaceManagerRig's race control and manager, 1280 x 720.
class RacePageRig : public RaceManagerRig
{
public:
    ~RacePageRig() { page.reset(); }

    rigvane::RaceControlPage *makePage()
    {
        page = std::make_unique<rigvane::RaceControlPage>(control(), manager());
        page->resize(1280, 720);
        return page.get();
    }

    std::unique_ptr<rigvane::RaceControlPage> page;
};

} // namespace cadreltest
