/*
 * Turns the car's motion samples into a force on the steering wheel. onCarMotion() stores the
 * newest sample and starts the tick timer; a tick then judges the sample's age, has the road feel
 * compute a level, publishes it and, with wheel force feedback on, shapes it and sends it to the
 * wheel. After transmission stops the tick runs on until the road feel is idle, then clears its
 * state and stops itself. Spring, damper and autocenter settings go to the wheel when they are
 * set, the others are read when a force is computed. Telemetry, wheel and motion sink may be null.
 */
#include "core/wheelforcefeedback.h"

#include "cadrelui/store/settingssync.h"

#include "core/corelog.h"
#include "core/inputdevice.h"
#include "core/motionsamplesink.h"
#include "core/receiverffbdetector.h"
#include "core/telemetrystate.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rigvane {

namespace {

// A value that is not a number keeps the current one: it could only come from a broken caller.
float clampedOr(float value, float lo, float hi, float current)
{
    // Infinity also keeps the current value instead of landing on a limit. The check is needed
    // because std::clamp passes NaN through.
    return std::isfinite(value) ? std::clamp(value, lo, hi) : current;
}

} // namespace

WheelForceFeedback::WheelForceFeedback(TelemetryState *telemetry, InputDevice *wheel,
                                       MotionSampleSink *motion, QObject *parent)
    : QObject(parent)
    , m_telemetry(telemetry)
    , m_wheel(wheel)
    , m_motion(motion)
{
    // The lambda shares ownership of the timer, so the timer lives as long as a copy of the clock
    // does.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->nsecsElapsed(); };

    m_detector = new ReceiverFfbDetector(this);
    connect(m_detector, &ReceiverFfbDetector::stateChanged, this,
            &WheelForceFeedback::receiverFfbStateChanged);

    m_tickTimer = new QTimer(this);
    m_tickTimer->setTimerType(Qt::PreciseTimer);
    m_tickTimer->setInterval(TickIntervalMs);
    connect(m_tickTimer, &QTimer::timeout, this, &WheelForceFeedback::onFfbTick);

    if (m_telemetry) {
        connect(m_telemetry, &TelemetryState::carMotionSampled, this, &WheelForceFeedback::onCarMotion);
        connect(m_telemetry, &TelemetryState::carMotionCleared, this, &WheelForceFeedback::clearCarMotion);
    }
}

WheelForceFeedback::~WheelForceFeedback() = default;

void WheelForceFeedback::setClock(Clock nanoseconds)
{
    // An empty function is ignored, so the clock stays callable.
    if (nanoseconds)
        m_clock = std::move(nanoseconds);
}

// ---- Settings ---------------------------------------------------------------------------------

void WheelForceFeedback::noteEdit()
{
    // loadSettings() uses the same setters as an edit; the flag keeps loading from being reported
    // as one.
    if (!m_loading)
        emit settingsEdited();
}

void WheelForceFeedback::loadSettings(const WheelFfbSettings &stored)
{
    // Going through the setters gives stored values the same limits as edited ones and passes them
    // on to the wheel. A stored number that is not finite leaves the present setting in place.
    m_loading = true;
    setStrength(stored.strength);
    setCentering(stored.centering);
    setNativeCentering(stored.nativeCentering);
    setDamping(stored.damping);
    setMinForce(stored.minForce);
    setAutoEngage(stored.autoEngage);
    setFeel(stored.feel);
    m_loading = false;
}

// Nothing is sent here: shapeForce() reads the strength when the next force is computed.
void WheelForceFeedback::setStrength(float value)
{
    m_settings.strength = clampedOr(value, 0.0f, 1.0f, m_settings.strength);
    noteEdit();
}

void WheelForceFeedback::setCentering(float value)
{
    m_settings.centering = clampedOr(value, 0.0f, 1.0f, m_settings.centering);
    // While force feedback is off the value is just stored, and enableWheelFfb() applies it later.
    // Zero stops the spring effect instead of setting it to no strength.
    if (m_wheelFfbEnabled && m_wheel) {
        if (m_settings.centering > 0.0f)
            m_wheel->setSpring(m_settings.centering);
        else
            m_wheel->stopSpring();
    }
    noteEdit();
}

void WheelForceFeedback::setDamping(float value)
{
    m_settings.damping = clampedOr(value, 0.0f, 1.0f, m_settings.damping);
    // Follows the same rule as the spring: sent at once while force feedback is on, otherwise left
    // for enableWheelFfb().
    if (m_wheelFfbEnabled && m_wheel) {
        if (m_settings.damping > 0.0f)
            m_wheel->setDamper(m_settings.damping);
        else
            m_wheel->stopDamper();
    }
    noteEdit();
}

void WheelForceFeedback::setNativeCentering(float value)
{
    m_settings.nativeCentering = clampedOr(value, 0.0f, 1.0f, m_settings.nativeCentering);
    // The opposite condition to setCentering(): the wheel's autocenter is held at zero while force
    // feedback is on, and disableWheelFfb() brings this value back.
    if (!m_wheelFfbEnabled && m_wheel)
        m_wheel->setAutocenter(m_settings.nativeCentering);
    noteEdit();
}

void WheelForceFeedback::setMinForce(float value)
{
    m_settings.minForce = clampedOr(value, 0.0f, 0.25f, m_settings.minForce);
    noteEdit();
}

void WheelForceFeedback::setFeel(const FfbFeel &feel)
{
    // Through the JSON form, so every gain gets the reader's ranges and fallbacks.
    m_settings.feel = FfbFeel::fromJson(feel.toJson(), FfbFeel());
    noteEdit();
}

void WheelForceFeedback::setAutoEngage(bool on)
{
    m_settings.autoEngage = on;
    noteEdit();
}

// ---- Reverse flag -----------------------------------------------------------------------------

QString WheelForceFeedback::reverseSettingsKey(const QString &productName)
{
    // QSettings treats slashes as group separators, so a name holding them would land in another
    // group. "A/B\C" becomes "wheelFfbReverse/A_B_C", and a blank name shares the "_unknown" key.
    QString name = productName.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("_unknown");
    return QStringLiteral("wheelFfbReverse/") + name;
}

QString WheelForceFeedback::wheelProductName() const
{
    return m_wheel && m_wheel->isConnected() ? m_wheel->productName() : QString();
}

void WheelForceFeedback::setReverse(bool on)
{
    // The flag belongs to the product, not to the session. Without a connected wheel the name is
    // empty and the flag is stored under "_unknown".
    const QString name = wheelProductName();
    storeSetting(reverseSettingsKey(name), on);
    // Name and flag are cached together, so isReversed() returns the new value without reading the
    // settings.
    m_reverseProduct = name;
    m_reverse = on;
}

bool WheelForceFeedback::isReversed()
{
    const QString name = wheelProductName();
    // driveWheel() asks on the tick, so the settings are read only when the product name differs
    // from the cached one, as after a change of wheel.
    if (name == m_reverseProduct)
        return m_reverse;
    m_reverse = QSettings().value(reverseSettingsKey(name), false).toBool();
    m_reverseProduct = name;
    return m_reverse;
}

// ---- The wheel --------------------------------------------------------------------------------

bool WheelForceFeedback::wheelReady() const
{
    return m_wheel && m_wheel->isConnected() && m_wheel->hasForceFeedback();
}

float WheelForceFeedback::shapeForce(float level) const
{
    // Strength and minimum force are taken from the settings on each call, so an edit acts on the
    // next force without restarting anything.
    return RoadFeel::shape(level, m_settings.strength, m_settings.minForce);
}

bool WheelForceFeedback::enableWheelFfb()
{
    // Setting a zero force creates the constant-force effect; a wheel that refuses it cannot
    // be driven, and nothing changes.
    if (!wheelReady() || !m_wheel->setConstantForce(0.0f))
        return false;
    // The wheel now holds zero force; the tick's next update must not take it for the old one.
    m_lastWheelForce = 0.0f;
    // The wheel's own centering would add to the spring and the computed force, so it is off until
    // disableWheelFfb().
    m_wheel->setAutocenter(0.0f);
    if (m_settings.centering > 0.0f)
        m_wheel->setSpring(m_settings.centering);
    else
        m_wheel->stopSpring();
    // Calling this while already on sends the effects again, but the counters keep their values
    // and no change is signalled.
    const bool was = m_wheelFfbEnabled;
    m_wheelFfbEnabled = true;
    if (m_settings.damping > 0.0f)
        m_wheel->setDamper(m_settings.damping);
    else
        m_wheel->stopDamper();
    if (!was) {
        m_fadeCount = 0;
        m_shortGapCount = 0;
        m_fadeText.clear();
        emit wheelFfbEnabledChanged(true);
    }
    return true;
}

void WheelForceFeedback::disableWheelFfb()
{
    // The effects are stopped and the autocenter restored even if force feedback was already off;
    // the signal goes out for a real change only.
    const bool was = m_wheelFfbEnabled;
    m_wheelFfbEnabled = false;
    if (m_wheel) {
        m_wheel->stopConstantForce();
        m_wheel->stopSpring();
        m_wheel->stopDamper();
        m_wheel->setAutocenter(m_settings.nativeCentering);
    }
    if (was)
        emit wheelFfbEnabledChanged(false);
}

bool WheelForceFeedback::testForce(float x)
{
    if (!wheelReady())
        return false;
    // Works without force feedback being enabled. The input is limited but not shaped by strength
    // or minimum force, and a value that is not finite gives no force. On a reversed wheel 0.5 is
    // sent as -0.5.
    float force = std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f;
    if (isReversed())
        force = -force;
    return m_wheel->setConstantForce(force);
}

// ---- Transmission and detection ----------------------------------------------------------------

void WheelForceFeedback::onTransmissionStarted()
{
    m_running = true;
    m_detector->onTransmissionStarted();
}

void WheelForceFeedback::onTransmissionStopped()
{
    // The tick keeps running: it resets and stops itself once the filters have settled.
    m_running = false;
    m_detector->onTransmissionStopped();
}

ReceiverFfbState WheelForceFeedback::receiverFfbState() const
{
    return m_detector->state();
}

bool WheelForceFeedback::isTicking() const
{
    return m_tickTimer->isActive();
}

QString WheelForceFeedback::freshnessText(CarMotionFreshness freshness)
{
    switch (freshness) {
    case CarMotionFreshness::Fresh:
        return QStringLiteral("fresh");
    case CarMotionFreshness::Late:
        return QStringLiteral("late");
    case CarMotionFreshness::Lost:
        return QStringLiteral("lost");
    default:
        return QStringLiteral("none");
    }
}

// ---- Samples and the tick ---------------------------------------------------------------------

void WheelForceFeedback::onCarMotion(float lonG, float latG, float vertG)
{
    // One reading of the clock serves both the sample's age and the statistics, so the two agree
    // on when it arrived.
    const qint64 t = now();
    m_carLonG = lonG;
    m_carLatG = latG;
    m_carVertG = vertG;
    m_hasCarMotion = true;
    m_lastMotion.restart(t);
    m_stats.onSample(t);
    m_detector->onCarMotion();
    if (m_motion)
        m_motion->updateGForces(lonG, latG, vertG);
    emit carMotionReceived(lonG, latG, vertG);
    // A sample starts the tick, not the start of transmission, so no ticks run before there is
    // motion to work on.
    if (!m_tickTimer->isActive())
        m_tickTimer->start();
}

// Only the values go to zero. The arrival time stays, so classify() goes on ageing the last sample
// from Fresh to Late to Lost.
void WheelForceFeedback::clearCarMotion()
{
    m_carLonG = 0.0f;
    m_carLatG = 0.0f;
    m_carVertG = 0.0f;
}

CarMotionFreshness WheelForceFeedback::classify(qint64 nowNs) const
{
    if (!m_hasCarMotion)
        return CarMotionFreshness::None;
    // Both limits are inclusive: a sample exactly FreshAgeMs old is still fresh.
    const qint64 age = m_lastMotion.elapsedMs(nowNs);
    if (age <= FreshAgeMs)
        return CarMotionFreshness::Fresh;
    if (age <= LateAgeMs)
        return CarMotionFreshness::Late;
    return CarMotionFreshness::Lost;
}

QString WheelForceFeedback::linkQualityText() const
{
    if (m_telemetry && m_telemetry->hasLink())
        return QStringLiteral("%1%").arg(int(m_telemetry->linkStatistics().linkQuality));
    return QStringLiteral("unknown");
}

void WheelForceFeedback::noteFreshnessChange(CarMotionFreshness next, qint64 nowNs)
{
    if (next == m_freshness)
        return;
    // Counting and logging need a running transmission and at least one sample, so silence after a
    // stop is not recorded as a fade.
    if (m_running && m_hasCarMotion) {
        const int gap = m_telemetry ? m_telemetry->lastSequenceGap() : 0;
        // Reaching Lost counts as a fade from whichever state came before. A gap going from Fresh
        // through Late to Lost therefore counts once as a short gap and once as a fade.
        if (next == CarMotionFreshness::Lost) {
            m_fadeTimer.restart(nowNs);
            ++m_fadeCount;
            m_fadeText = QStringLiteral("no car motion for %1 ms").arg(m_lastMotion.elapsedMs(nowNs));
            qCWarning(lcInput).noquote() << "[FFB] force fading:" << m_fadeText
                                 << QStringLiteral("| %1 lost in a row before the last frame, LQ %2")
                                        .arg(gap)
                                        .arg(linkQualityText());
        } else if (next == CarMotionFreshness::Late && m_freshness == CarMotionFreshness::Fresh) {
            ++m_shortGapCount;
        } else if (next == CarMotionFreshness::Fresh && m_freshness == CarMotionFreshness::Lost) {
            qCWarning(lcInput).noquote() << QStringLiteral("[FFB] force back after %1 ms | %2 lost in a row, LQ %3")
                                        .arg(m_fadeTimer.isValid() ? m_fadeTimer.elapsedMs(nowNs) : 0)
                                        .arg(gap)
                                        .arg(linkQualityText());
        }
    }
    // Taken over even when nothing was logged, so the next comparison starts from the present
    // state.
    m_freshness = next;
}

void WheelForceFeedback::noteLinkQuality()
{
    // Without a transmission or a link the quality does not count as low. Only a change of this
    // result is logged, not every tick spent below the limit.
    const bool low = m_running && m_telemetry && m_telemetry->hasLink()
        && m_telemetry->linkStatistics().linkQuality < LowLinkQuality;
    if (low == m_lowLink)
        return;
    m_lowLink = low;
    if (low)
        qCWarning(lcInput).noquote()
            << QStringLiteral("[FFB] link quality low (%1), force kept while frames arrive").arg(linkQualityText());
    else
        qCWarning(lcInput).noquote() << QStringLiteral("[FFB] link quality back (%1)").arg(linkQualityText());
}

void WheelForceFeedback::onFfbTick()
{
    const qint64 t = now();

    // The first tick has no predecessor and assumes 5 ms. Later steps are held between 1 and 50
    // ms, so after a stall of 200 ms the road feel advances by 50 ms and not by one large jump.
    float dt = 0.005f;
    if (m_dtTimer.isValid())
        dt = std::clamp(float(double(m_dtTimer.elapsedNs(t)) * 1e-9), 0.001f, 0.05f);
    m_dtTimer.restart(t);

    // The lost-frame count is passed in before it is reset; once a window closes, counting starts
    // again for the next one.
    if (m_stats.closeWindow(t, m_telemetry ? m_telemetry->lostMotionFrames() : 0) && m_telemetry)
        m_telemetry->resetLostMotionFrames();

    const CarMotionFreshness freshness = classify(t);
    noteFreshnessChange(freshness, t);
    noteLinkQuality();

    RoadFeel::Input input;
    input.freshness = freshness;
    input.lonG = m_carLonG;
    input.latG = m_carLatG;
    input.vertG = m_carVertG;
    if (m_telemetry) {
        input.hasAttitude = m_telemetry->motionHasAttitude();
        input.yawRateDps = m_telemetry->lastYawRateDps();
        input.bumpG = m_telemetry->lastBumpG();
        // The flag belongs to compact frames; the tick consumes it only while they arrive.
        input.newCompactData = input.hasAttitude && m_telemetry->takeNewCompactData();
    }
    // Started on the first tick and left running by idleReset(), so the phase time is not
    // restarted between transmissions.
    if (!m_bumpPhase.isValid())
        m_bumpPhase.restart(t);
    const float level = m_roadFeel.step(input, dt, m_bumpPhase.elapsedMs(t), m_settings.feel);

    // Listeners get the level as computed; shaping and reversal happen in driveWheel() for the
    // wheel alone.
    publish(level, t);
    driveWheel(level, t);

    // Comes after driveWheel(), so the last level still passes through it before the timer stops.
    // Both conditions are needed: a car at rest during transmission must not end the tick.
    if (m_roadFeel.wasIdle() && !m_running)
        idleReset();
}

void WheelForceFeedback::publish(float level, qint64 nowNs)
{
    const bool due = !m_levelTimer.isValid() || m_levelTimer.elapsedMs(nowNs) >= LevelIntervalMs;
    // Compared with the last level emitted, not the last computed, so small steps add up: after
    // 0.500, 0.501 is held back and 0.503 goes out once the interval has passed.
    const bool changed = std::fabs(level - m_lastLevel) > 0.002f;
    // Reported without waiting and however small the step: from 0.0015 to 0 is below the
    // threshold, yet listeners must not be left showing a remaining force.
    const bool backToZero = level == 0.0f && m_lastLevel != 0.0f;
    if ((changed && due) || backToZero) {
        m_lastLevel = level;
        m_levelTimer.restart(nowNs);
        emit ffbLevelReceived(level);
    }
}

void WheelForceFeedback::driveWheel(float level, qint64 nowNs)
{
    if (!m_wheelFfbEnabled || !wheelReady())
        return;
    float force = shapeForce(level);
    if (isReversed())
        force = -force;
    // With no update sent yet, 1000 ms is assumed, which is past the refresh time, so the first
    // force goes out at once. After that, a change from 0.200 to 0.204 waits for the minimum
    // interval, while one to 0.202 waits for the refresh.
    const qint64 since = m_wheelForceTimer.isValid() ? m_wheelForceTimer.elapsedMs(nowNs) : 1000;
    // At most one update per 10 ms, at least one per 500 ms, and a return to zero at once.
    const bool send = (force == 0.0f && m_lastWheelForce != 0.0f) || since >= WheelRefreshMs
        || (std::fabs(force - m_lastWheelForce) > 0.003f && since >= WheelMinIntervalMs);
    if (!send)
        return;
    m_wheel->setConstantForce(force);
    m_lastWheelForce = force;
    m_wheelForceTimer.restart(nowNs);
}

void WheelForceFeedback::idleReset()
{
    m_roadFeel.reset();
    m_stats.reset();
    if (m_telemetry)
        m_telemetry->resetLostMotionFrames();
    // Makes the next run's first tick use the assumed 5 ms instead of counting the pause as a long
    // step.
    m_dtTimer.invalidate();
    // Starting again from None keeps the first fresh sample of the next run from being logged as a
    // force that came back.
    m_freshness = CarMotionFreshness::None;
    m_lowLink = false;
    m_tickTimer->stop();
}

} // namespace rigvane
