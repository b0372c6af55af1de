/*
 * On Windows, makes sure an inbound firewall rule allows TCP connections to the given port by
 * running netsh. ensure first looks for the rule by name and adds it only if the lookup fails. Two
 * atomic flags steer it: one limits the work to a single attempt per process, the other says
 * whether it applies at all.
 */
#include "remote/firewallrule.h"

#include "core/processrunner.h"
#include "remote/remotelog.h"

#include <QDebug>
#include <QStringList>

#include <atomic>

namespace rigvane {

namespace {

std::atomic<bool> s_done {false};
#ifdef Q_OS_WIN
std::atomic<bool> s_applies {true};
#else
std::atomic<bool> s_applies {false};
#endif

// Passed to the lookup and to the add separately, not as a limit for both together.
constexpr int StepTimeoutMs = 5000;

} // namespace

void FirewallRule::ensure(quint16 port)
{
    // exchange marks the attempt as made and tells whether it already was, so of two simultaneous
    // callers only one goes on. The mark is set even when rules do not apply; after
    // setApplies(true), resetOnce is then needed before ensure does anything.
    if (s_done.exchange(true) || !s_applies.load())
        return;
    const QString program = QStringLiteral("netsh");
    const QString name = QStringLiteral("name=%1").arg(QStringLiteral("Quennel Rigvane"));
    const ProcessRunner &runner = ProcessRunner::current();

    const int lookup = runner.run(program,
                                  {QStringLiteral("advfirewall"), QStringLiteral("firewall"),
                                   QStringLiteral("show"), QStringLiteral("rule"), name},
                                  StepTimeoutMs);
    // netsh exits with 0 when a rule of that name is found.
    if (lookup == 0) {
        qCInfo(lcRemote).noquote() << "WebSocketServer: Firewall rule already exists";
        return;
    }
    const int added = runner.run(program,
                                 {QStringLiteral("advfirewall"), QStringLiteral("firewall"),
                                  QStringLiteral("add"), QStringLiteral("rule"), name,
                                  QStringLiteral("dir=in"), QStringLiteral("action=allow"),
                                  QStringLiteral("protocol=TCP"),
                                  QStringLiteral("localport=%1").arg(port)},
                                 StepTimeoutMs);
    // Failure is only logged: the caller gets no result, and the attempt is not repeated until
    // resetOnce.
    if (added == 0) {
        qCInfo(lcRemote).noquote() << "WebSocketServer: Firewall rule added successfully";
    } else {
        qCWarning(lcRemote).noquote() << "WebSocketServer: Could not add firewall rule (may need admin rights)."
                             << "Mobile devices may not be able to connect.";
    }
}

bool FirewallRule::applies()
{
    return s_applies.load();
}

void FirewallRule::setApplies(bool applies)
{
    s_applies.store(applies);
}

void FirewallRule::resetOnce()
{
    s_done.store(false);
}

} // namespace rigvane
