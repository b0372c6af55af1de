#pragma once

#include "core/portwriter.h"

#include <QByteArray>

class QObject;
class QTimer;

namespace rigvane {

class TickCpuMeter;
class TransmitterLink;

// Every byte the drive loop writes to the transmitter port, on the loop's thread: its frames,
// its own START and STOP lines and the controller's text, through the port writer, and a 1 ms
// timer that writes what the port could not take at once. The timer is a child of home (the
// loop), so it lives and moves where the loop does.
class DrivePortOutput
{
public:
    // The frame writes are metered in cpu; the loop's own writes are counted on the link.
    DrivePortOutput(TransmitterLink *link, TickCpuMeter &cpu, QObject *home);

    // Every frame kept and written in turn (a test that steps thousands of ticks before its
    // transmitter reads).
    void setKeepEveryFrame(bool keep);
    // Takes ownership of fd; -1 detaches.
    void attach(int fd);
    void setKernelQueue(const PortWriter::KernelQueue &queue);
    // Writes what waits and waits for it to leave the port, for at most timeoutMs; true when
    // it all left.
    bool drain(int timeoutMs);
    // The loop ends: nothing more is written, the port is let go.
    void close();

    // The controller's text. The STOP that follows a safety stop of the loop is already out.
    void writeText(const QByteArray &data);
    // A line of the loop's own (the repeated START).
    void writeLine(const QByteArray &line);
    // The loop's own STOP at a safety stop, ahead of the controller's.
    void writeSafetyStop();
    // A run starts: no STOP of the loop's own waits to be matched.
    void forgetSafetyStop() { m_safetyStopSent = false; }
    void writeFrame(const QByteArray &frame);

private:
    void scheduleFlush();

    TransmitterLink *m_link = nullptr;
    TickCpuMeter &m_cpu;
    QTimer *m_flushTimer = nullptr;
    PortWriter m_writer;
    bool m_safetyStopSent = false;
};

} // namespace rigvane
