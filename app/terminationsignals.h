#pragma once

#include <QObject>

class QSocketNotifier;

namespace rigvane {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit: every window is closed and the event
// loops end, so the main window's shutdown runs and a transmitting car receives its stop command
// instead of the process dying mid-transmission. The signal handler only writes one byte into a
// socket pair; the quit happens on the GUI thread. On other systems it does nothing.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void onSignalled();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace rigvane
