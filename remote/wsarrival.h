#pragma once

#include <QtGlobal>

namespace rigvane {

// What the network thread noted about one request when it arrived: when (on the stamping
// clock, -1 when nobody stamps) and, for a request already applied to the car there, its
// number in the order of such requests (0 for every other request).
struct WsArrival
{
    qint64 ms = -1;
    quint64 safetySeq = 0;
};

} // namespace rigvane
