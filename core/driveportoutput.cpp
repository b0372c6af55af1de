/*
 * Hands text and channel frames to the port writer and keeps flushing what is still pending.
 * Writes end in scheduleFlush, which arms a 1 ms single-shot timer while bytes wait; each timeout
 * flushes and arms it again if needed. A safety stop also sets a flag that affects a later
 * writeText.
 */
#include "core/driveportoutput.h"

#include "core/driveframebuilder.h"
#include "core/tickcpumeter.h"
#include "core/transmitterlink.h"

#include <QTimer>

namespace rigvane {

DrivePortOutput::DrivePortOutput(TransmitterLink *link, TickCpuMeter &cpu, QObject *home)
    : m_link(link)
    , m_cpu(cpu)
    , m_flushTimer(new QTimer(home))
{
    m_writer.setFramePeriodMs(DriveFrameBuilder::TickMs);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(1);
    QObject::connect(m_flushTimer, &QTimer::timeout, home, [this] {
        m_writer.flush();
        scheduleFlush();
    });
}

void DrivePortOutput::setKeepEveryFrame(bool keep)
{
    m_writer.setKeepEveryFrame(keep);
}

void DrivePortOutput::attach(int fd)
{
    if (fd < 0) {
        m_writer.detach();
        return;
    }
    m_writer.attach(fd);
}

void DrivePortOutput::setKernelQueue(const PortWriter::KernelQueue &queue)
{
    m_writer.setKernelQueue(queue);
}

bool DrivePortOutput::drain(int timeoutMs)
{
    m_flushTimer->stop();
    const bool drained = m_writer.drain(timeoutMs);
    // A drain that times out can leave bytes pending, and the timer was stopped above.
    scheduleFlush();
    return drained;
}

void DrivePortOutput::close()
{
    m_flushTimer->stop();
    m_writer.detach();
}

void DrivePortOutput::writeText(const QByteArray &data)
{
    // The loop has already sent this STOP itself, so one matching line is swallowed; clearing the
    // flag lets the next STOP through.
    if (m_safetyStopSent && data == TransmitterLink::StopLine) {
        m_safetyStopSent = false;
        return;
    }
    m_writer.write(data, false);
    scheduleFlush();
}

void DrivePortOutput::writeLine(const QByteArray &line)
{
    m_writer.write(line, false);
    m_link->noteWritten();
    scheduleFlush();
}

void DrivePortOutput::writeSafetyStop()
{
    writeLine(TransmitterLink::StopLine);
    m_safetyStopSent = true;
}

void DrivePortOutput::writeFrame(const QByteArray &frame)
{
    const double cpuBefore = TickCpuMeter::threadCpuNs();
    m_writer.write(frame, true);
    m_cpu.writeDone(cpuBefore);
    m_link->noteWritten();
    scheduleFlush();
}

void DrivePortOutput::scheduleFlush()
{
    // Starting an active QTimer restarts its interval, so frequent writes would keep postponing
    // the flush.
    if (m_writer.hasPending() && !m_flushTimer->isActive())
        m_flushTimer->start();
}

} // namespace rigvane
