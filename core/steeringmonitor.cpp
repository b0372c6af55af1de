/*
 * Judges from the wheel, pedal and channel values of each tick whether steering reaches the car,
 * and emits healthChanged when the verdict changes. update checks the end points first, then
 * whether the wheel has left its reference, and gathers the lowest and highest values of a window;
 * missing movement is judged only when that window closes. healthCode and healthMessage turn a
 * verdict into a fixed identifier and a translated text.
 */
#include "core/steeringmonitor.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rigvane {

namespace {

constexpr float kWheelWindowMovement = 0.25f;
// Far below the window threshold: going from 0.00 to 0.02 is enough to show that the wheel sends
// input.
constexpr float kWheelReferenceMovement = 0.01f;
constexpr int kChannelMovement = 16;
constexpr float kPedalMovement = 0.3f;
constexpr int kNoInputWindows = 3;
constexpr int kMinEndPointSpan = 100;

// The untouched default end points say nothing about the calibration.
bool areDefaultEndPoints(int left, int center, int right)
{
    return left == 0 && center == 1024 && right == 2047;
}

} // namespace

SteeringMonitor::SteeringMonitor(QObject *parent)
    : QObject(parent)
{
}

void SteeringMonitor::update(float wheel, int steeringChannel, float throttle, float brake, int left, int center,
                             int right, int dtMs)
{
    // Left 1000 and right 1050 span 50 and are invalid; 1000 and 1100 pass, in either order. The
    // difference is taken in 64 bits so extreme values cannot overflow. While invalid, the window
    // and the reference stay as they were.
    if (!areDefaultEndPoints(left, center, right) && std::llabs(qint64(right) - qint64(left)) < kMinEndPointSpan) {
        setHealth(SteeringHealth::CalibrationInvalid);
        return;
    }
    if (m_health == SteeringHealth::CalibrationInvalid)
        setHealth(SteeringHealth::Ok);

    if (!m_referenceCaptured) {
        m_reference = wheel;
        m_referenceCaptured = true;
    }
    // The reference is the first wheel value after a reset and does not follow the wheel. Once it
    // is left, m_wheelMoved stays set until reset, which rules out NoInput from then on.
    if (!m_wheelMoved && std::fabs(wheel - m_reference) > kWheelReferenceMovement) {
        m_wheelMoved = true;
        m_noInputCount = 0;
        if (m_health == SteeringHealth::NoInput)
            setHealth(SteeringHealth::Ok);
    }

    const float pedal = std::max(brake, throttle);
    // The first tick of a window sets both extremes, so nothing from the previous window widens
    // the new one.
    if (m_windowFresh) {
        m_wheelMin = m_wheelMax = wheel;
        m_channelMin = m_channelMax = steeringChannel;
        m_pedalMin = m_pedalMax = pedal;
        m_windowFresh = false;
    } else {
        m_wheelMin = std::min(m_wheelMin, wheel);
        m_wheelMax = std::max(m_wheelMax, wheel);
        m_channelMin = std::min(m_channelMin, steeringChannel);
        m_channelMax = std::max(m_channelMax, steeringChannel);
        m_pedalMin = std::min(m_pedalMin, pedal);
        m_pedalMax = std::max(m_pedalMax, pedal);
    }

    // Summed in 64 bits: one huge tick must not wrap the window clock.
    m_windowElapsedMs = int32_t(std::min<qint64>(qint64(m_windowElapsedMs) + std::max(dtMs, 0), WindowMs));
    if (m_windowElapsedMs < WindowMs)
        return;

    m_windowElapsedMs = 0;
    m_windowFresh = true;
    // Only a window with real wheel travel sets or clears NotReachingChannel. A channel going from
    // 1000 to 1015 moves 15 and fails; reaching 1016 passes.
    if (m_wheelMax - m_wheelMin > kWheelWindowMovement) {
        if (qint64(m_channelMax) - m_channelMin < kChannelMovement)
            setHealth(SteeringHealth::NotReachingChannel);
        else if (m_health == SteeringHealth::NotReachingChannel)
            setHealth(SteeringHealth::Ok);
    } else if (!m_wheelMoved && m_pedalMax - m_pedalMin > kPedalMovement) {
        // Counts windows where a pedal moved but the wheel never left its reference. Windows
        // without pedal movement leave the count alone, so the three need not follow each other.
        ++m_noInputCount;
        if (m_noInputCount >= kNoInputWindows && m_health == SteeringHealth::Ok)
            setHealth(SteeringHealth::NoInput);
    }
}

void SteeringMonitor::reset()
{
    m_referenceCaptured = false;
    m_wheelMoved = false;
    m_noInputCount = 0;
    m_windowElapsedMs = 0;
    m_windowFresh = true;
    setHealth(SteeringHealth::Ok);
}

void SteeringMonitor::setHealth(SteeringHealth health)
{
    if (health == m_health)
        return;
    m_health = health;
    emit healthChanged(health);
}

QString SteeringMonitor::healthCode(SteeringHealth health)
{
    switch (health) {
    case SteeringHealth::CalibrationInvalid:
        return QStringLiteral("calibration_invalid");
    case SteeringHealth::NotReachingChannel:
        return QStringLiteral("not_reaching_channel");
    case SteeringHealth::NoInput:
        return QStringLiteral("no_input");
    case SteeringHealth::Ok:
        break;
    }
    return QStringLiteral("ok");
}

// The text is looked up at each call, in the language installed then. Ok has no message and gives
// an empty string.
QString SteeringMonitor::healthMessage(SteeringHealth health)
{
    switch (health) {
    case SteeringHealth::CalibrationInvalid:
        return QCoreApplication::translate("SteeringMonitor",
                                           "Steering calibration is invalid (left and right are almost the same), "
                                           "so the car's steering can't move. Recalibrate the steering.");
    case SteeringHealth::NotReachingChannel:
        return QCoreApplication::translate("SteeringMonitor",
                                           "The wheel is turning but the car's steering channel (CH1) isn't moving. "
                                           "Check the steering calibration and settings.");
    case SteeringHealth::NoInput:
        return QCoreApplication::translate("SteeringMonitor",
                                           "No steering input from the wheel. Turn the wheel; if nothing changes, "
                                           "reconnect the wheel base.");
    case SteeringHealth::Ok:
        break;
    }
    return QString();
}

} // namespace rigvane
