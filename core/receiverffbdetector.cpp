/*
 * Works out from events whether motion samples arrive while transmitting. A start opens a check
 * with a single-shot timer, and whichever comes first, a sample, the timeout, a stop or a lost
 * transmitter, closes it. The handlers compare the state before calling setState(), because that
 * emits stateChanged without looking.
 */
#include "core/receiverffbdetector.h"

#include <QTimer>

namespace rigvane {

ReceiverFfbDetector::ReceiverFfbDetector(QObject *parent)
    : QObject(parent)
{
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(CheckTimeoutMs);
    connect(m_checkTimer, &QTimer::timeout, this, &ReceiverFfbDetector::onCheckTimeout);
}

bool ReceiverFfbDetector::isChecking() const
{
    return m_checkTimer->isActive();
}

QString ReceiverFfbDetector::stateText(ReceiverFfbState state)
{
    switch (state) {
    case ReceiverFfbState::Checking:
        return QStringLiteral("checking");
    case ReceiverFfbState::Detected:
        return QStringLiteral("detected");
    case ReceiverFfbState::Missing:
        return QStringLiteral("missing");
    // Covers Unknown and also a number cast to the enum that has no name.
    default:
        return QStringLiteral("unknown");
    }
}

void ReceiverFfbDetector::onTransmissionStarted()
{
    if (m_state != ReceiverFfbState::Checking)
        setState(ReceiverFfbState::Checking);
    // Starting a running timer begins again, so each start of transmission gets the full 5000 ms.
    m_checkTimer->start();
}

void ReceiverFfbDetector::onTransmissionStopped()
{
    // A result already found survives the stop; only an open question is dropped.
    m_checkTimer->stop();
    if (m_state == ReceiverFfbState::Checking)
        setState(ReceiverFfbState::Unknown);
}

void ReceiverFfbDetector::onCarMotion()
{
    m_checkTimer->stop();
    // A sample that comes after the timeout still turns Missing into Detected; further samples
    // emit nothing.
    if (m_state != ReceiverFfbState::Detected)
        setState(ReceiverFfbState::Detected);
}

void ReceiverFfbDetector::onTransmitterConnectedChanged(bool connected)
{
    if (connected)
        return;
    m_checkTimer->stop();
    if (m_state != ReceiverFfbState::Unknown)
        setState(ReceiverFfbState::Unknown);
}

void ReceiverFfbDetector::onCheckTimeout()
{
    m_checkTimer->stop();
    // Only an open check can end as Missing, so a late or direct call cannot overwrite Detected.
    if (m_state == ReceiverFfbState::Checking)
        setState(ReceiverFfbState::Missing);
}

void ReceiverFfbDetector::setState(ReceiverFfbState state)
{
    m_state = state;
    emit stateChanged(state);
}

} // namespace rigvane
