/*
 * Checks whether a switch may begin, then queues three single-shot steps and returns at once, so
 * the event loop must keep running for them. m_switching stays set until the last step, which
 * keeps two sequences from overlapping.
 */
#include "core/elrswifiswitch.h"

#include "core/elrsparameter.h"
#include "core/elrsparametermanager.h"
#include "core/transmitterlink.h"

#include <QTimer>

namespace rigvane {

ElrsWifiSwitch::ElrsWifiSwitch(TransmitterLink *link, ElrsParameterManager *parameters,
                               QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_parameters(parameters)
{
}

bool ElrsWifiSwitch::start(bool receiver, bool transmitting, QString *error)
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_switching)
        return refuse(tr("Already switching to WiFi mode"));
    if (transmitting)
        return refuse(tr("Stop transmission first"));
    if (!m_link->isConnected())
        return refuse(tr("VEQ Transmitter not connected"));

    const ElrsParameter *parameter = m_parameters->findParameter(
        receiver ? QStringLiteral("Enable Rx WiFi") : QStringLiteral("Enable WiFi"));
    // Copied out of the parameter now, since the pointer may not survive a walk during the delays.
    // When the list lacks the name, 17 serves for the receiver and 16 for the module.
    const int field = parameter ? int(parameter->fieldId) : (receiver ? 17 : 16);

    const bool wasOff = !m_link->isConfigMode();
    if (wasOff)
        m_link->enterConfigMode();

    m_switching = true;
    // This object is the context of every step: none runs once it is gone.
    QTimer::singleShot(2000, this, [this, field] {
        // Checked again at each step, as the mode may have been left in the meantime.
        if (m_link->isConfigMode())
            m_parameters->writeParamRaw(field, 1);
    });
    QTimer::singleShot(2800, this, [this, field] {
        if (m_link->isConfigMode())
            m_parameters->writeParamRaw(field, 4);
    });
    QTimer::singleShot(4500, this, [this, wasOff, receiver] {
        if (wasOff && m_link->isConfigMode())
            m_link->leaveConfigMode();
        // Cleared before the signal, so a slot on sent can call start again.
        m_switching = false;
        emit sent(receiver);
    });
    return true;
}

} // namespace rigvane
