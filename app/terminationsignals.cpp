/*
 * Carries a Unix signal into the Qt event loop: the handler writes one byte to g_pipe[0], the
 * notifier watching g_pipe[1] wakes, and onSignalled() drains it and quits. The descriptors are
 * global because a signal handler receives no object pointer.
 */
#include "app/terminationsignals.h"

#include <QApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace rigvane {

#ifdef Q_OS_UNIX
namespace {
int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onUnixSignal(int)
{
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a pending quit.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}
} // namespace
#endif

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    // An open pair belongs to an earlier instance; this one then keeps a null notifier, and its
    // destructor leaves the pair alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignalled);
    struct sigaction action = {};
    action.sa_handler = onUnixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    // The handlers go first, so that a late signal cannot write to a closed descriptor.
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

void TerminationSignals::onSignalled()
{
#ifdef Q_OS_UNIX
    char buffer[16];
    [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], buffer, sizeof buffer);
#endif
    // Closing the windows ends modal boxes too; exit() then leaves every running event loop.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

} // namespace rigvane
