#pragma once

#include "remote/monotonicclock.h"

#include <QtGlobal>

#include <functional>

namespace rigvane {

// The monotonic milliseconds a lounge object measures its windows on: the process's own clock,
// or the one a test steps.
class LoungeClock
{
public:
    using Source = std::function<qint64()>;

    // An empty source goes back to the process's monotonic clock.
    void set(Source source) { m_source = std::move(source); }
    qint64 now() const { return m_source ? m_source() : monotonicMs(); }

private:
    Source m_source;
};

} // namespace rigvane
