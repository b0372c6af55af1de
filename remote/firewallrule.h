#pragma once

#include <QtGlobal>

namespace rigvane {

// Makes sure, once per run, that the Windows firewall lets the server's port in, through the
// system's "netsh" tool. Elsewhere there is no such rule to add and it does nothing.
class FirewallRule
{
public:
    // Only the first call of the process does anything (the flag is taken first, so a failure
    // is not retried). Blocks up to 5000 ms per step.
    static void ensure(quint16 port);

    // Whether this platform needs the rule; tests switch the steps on to check them.
    static bool applies();
    static void setApplies(bool applies);
    // Lets the next ensure() run again.
    static void resetOnce();
};

} // namespace rigvane
