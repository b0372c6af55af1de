/*
 * Plays a constant force, a spring and a damper on one device and finds out in which form that
 * device accepts them. initForceFeedback() tries ways to hold the device and to name its axes
 * until a constant-force effect is created; the spring and damper then reuse the axes that worked.
 * setConstantForce() runs it on demand and again when updates keep failing, spaced by
 * ReinitIntervalMs, while status() may run it at once. Remembered strengths let an initialisation
 * start the spring and damper itself.
 */
#include "core/forcefeedbackeffects.h"

#include "core/corelog.h"
#include "core/inputbackend.h"
#include "core/inputbackenddevice.h"
#include "core/inputbackendeffect.h"
#include "core/inputdevice.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// The least time between two initialisations started by setConstantForce(), so a wheel that
// refuses effects is not reset on every force update.
constexpr quint64 ReinitIntervalMs = 1000;

// The cast to quint32 keeps a negative code within eight digits: -1 gives ffffffff. Callers write
// the 0x themselves.
QString hexCode(InputResult code)
{
    return QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0'));
}

// NaN would make the integer conversion undefined; it counts as no force.
float clampUnit(float x, float low)
{
    // std::clamp would hand NaN back, since its comparisons with NaN are all false.
    if (std::isnan(x))
        return 0.0f;
    return std::clamp(x, low, 1.0f);
}

qint32 coefficient(float strength)
{
    // 0.5 gives 5000, and 1.7 is held at 10000.
    return qint32(clampUnit(strength, 0.0f) * 10000.0f);
}

// Symmetric around the centre, without a dead band and with full saturation, so the strength alone
// sets how firmly the wheel resists.
ConditionParameters condition(float strength)
{
    ConditionParameters c;
    c.offset = 0;
    c.positiveCoefficient = coefficient(strength);
    c.negativeCoefficient = c.positiveCoefficient;
    c.positiveSaturation = 10000;
    c.negativeSaturation = 10000;
    c.deadBand = 0;
    return c;
}

} // namespace

// m_info is a reference, so the owner's description must outlive this object.
ForceFeedbackEffects::ForceFeedbackEffects(InputBackend *backend, const InputDeviceInfo &info)
    : m_backend(backend)
    , m_info(info)
{
}

// Defined here because the unique_ptr members need the complete InputBackendEffect to delete it,
// and the header only declares that class.
ForceFeedbackEffects::~ForceFeedbackEffects() = default;

InputBackend *ForceFeedbackEffects::backend() const
{
    return m_backend ? m_backend : InputBackend::current();
}

// Swaps the pointer only. Effects made on the old device stay in their members, which is why
// release() has to come first.
void ForceFeedbackEffects::setDevice(InputBackendDevice *device)
{
    m_device = device;
}

quintptr ForceFeedbackEffects::effectWindow() const
{
    return InputDevice::windowHandle() ? InputDevice::windowHandle() : backend()->desktopWindow();
}

// Keeps the first two actuator axes in enumeration order and returns how many there are, 0 to 2. A
// missing device or a failed enumeration counts as none.
int ForceFeedbackEffects::findForceFeedbackAxes()
{
    m_ffAxisCount = 0;
    if (!m_device)
        return 0;
    QVector<InputObject> objects;
    if (!inputSucceeded(m_device->enumObjects(&objects)))
        return 0;
    for (const InputObject &object : std::as_const(objects)) {
        if (object.kind != InputObject::Axis || !object.forceFeedbackActuator)
            continue;
        m_ffOffsets[size_t(m_ffAxisCount)] = object.offset;
        m_ffTypeIds[size_t(m_ffAxisCount)] = object.typeId;
        // The arrays have two places, so the search ends once both are filled.
        if (++m_ffAxisCount == 2)
            break;
    }
    return m_ffAxisCount;
}

// The part all three effects share; the caller adds the magnitude or the condition. The effect
// plays until stopped, and no button triggers it.
EffectParameters ForceFeedbackEffects::effectParameters(const AxisSpecification &spec) const
{
    EffectParameters p;
    p.flags = spec.flags;
    p.duration = InfiniteDuration;
    p.samplePeriod = 0;
    p.gain = 10000;
    p.triggerButton = NoTriggerButton;
    p.triggerRepeatInterval = 0;
    p.axisCount = spec.axisCount;
    p.axes = spec.axes;
    // With two axes the vector (1, 0) puts the whole force on the first axis and none on the
    // second.
    p.direction = spec.axisCount == 2 ? std::array<qint32, 2>{{1, 0}} : std::array<qint32, 2>{{0, 0}};
    p.hasEnvelope = false;
    p.startDelay = 0;
    return p;
}

// Returns true once a constant-force effect exists, even if the spring or damper cannot be
// started. It resets the device's force feedback on the way, so it is no harmless query.
bool ForceFeedbackEffects::initForceFeedback()
{
    if (!m_device || !m_info.hasForceFeedback)
        return false;

    // Starts as a failure, so a run that never reaches createEffect() still ends in the fallback
    // after the loop.
    InputResult result = InputResults::Fail;
    QStringList diagnostics;
    const quintptr window = effectWindow();
    // Background comes first because it keeps the wheel when the window loses focus. Foreground is
    // tried only if that yields no effect.
    const struct
    {
        const char *name;
        quint32 level;
    } levels[] = {
        {"bg", CooperativeLevel::Exclusive | CooperativeLevel::Background},
        {"fg", CooperativeLevel::Exclusive | CooperativeLevel::Foreground},
    };

    for (const auto &level : levels) {
        if (inputSucceeded(result))
            break;
        const QString levelName = QString::fromLatin1(level.name);
        // The cooperative level can be changed only while the device is not acquired.
        m_device->unacquire();
        InputResult r = m_device->setCooperativeLevel(window, level.level);
        if (inputSucceeded(r))
            r = m_device->acquire();
        if (!inputSucceeded(r)) {
            diagnostics << QStringLiteral("acq:%1=0x%2").arg(levelName, hexCode(r));
            continue;
        }
        // Set before any effect is tried; the fallback after the loop takes it back when none can
        // be created.
        m_exclusive = true;
        m_device->setAutocenter(false);
        m_device->sendForceFeedbackCommand(ForceFeedbackCommand::Reset);

        const int axes = findForceFeedbackAxes();
        if (axes == 0) {
            diagnostics << QStringLiteral("%1:noaxis").arg(levelName);
            continue;
        }

        // The forms are tried in this order: the fixed X offset, the first enumerated axis by
        // offset and by id, then both axes together. The first one createEffect() accepts ends the
        // search.
        QVector<AxisSpecification> specs;
        specs.append({QStringLiteral("X/offset"), EffectFlags::Cartesian | EffectFlags::ObjectOffsets, 1,
                      {{RawJoystickState::OffsetX, 0}}});
        specs.append({QStringLiteral("enum0/offset"), EffectFlags::Cartesian | EffectFlags::ObjectOffsets, 1,
                      {{m_ffOffsets[0], 0}}});
        specs.append({QStringLiteral("enum0/id"), EffectFlags::Cartesian | EffectFlags::ObjectIds, 1,
                      {{m_ffTypeIds[0], 0}}});
        if (axes >= 2) {
            specs.append({QStringLiteral("enum2/offset"), EffectFlags::Cartesian | EffectFlags::ObjectOffsets, 2,
                          m_ffOffsets});
            specs.append({QStringLiteral("enum2/id"), EffectFlags::Cartesian | EffectFlags::ObjectIds, 2,
                          m_ffTypeIds});
        }
        diagnostics << QStringLiteral("%1 axes=%2 ofs=[%3,%4]")
                           .arg(levelName)
                           .arg(axes)
                           .arg(m_ffOffsets[0])
                           .arg(m_ffOffsets[1]);

        for (const AxisSpecification &spec : std::as_const(specs)) {
            EffectParameters p = effectParameters(spec);
            // Creating the effect must not move the wheel; the real magnitude arrives with the
            // first update in setConstantForce().
            p.constantMagnitude = 0;
            std::unique_ptr<InputBackendEffect> effect;
            result = m_device->createEffect(EffectType::ConstantForce, p, &effect);
            if (inputSucceeded(result) && !effect)
                result = InputResults::Fail; // a backend that claims success must hand over the effect
            diagnostics << QStringLiteral("%1=0x%2").arg(spec.name, hexCode(result));
            if (inputSucceeded(result)) {
                m_constantEffect = std::move(effect);
                m_constantRunning = false;
                // Lets createConditionEffect() name the axes the way the device has just accepted.
                m_chosenSpec = spec;
                m_specChosen = true;
                diagnostics << QStringLiteral("OK via %1/%2").arg(levelName, spec.name);
                break;
            }
        }
    }

    // Neither level gave an effect, so the exclusive hold is given up and the device is acquired
    // shared, for reading its input.
    if (!inputSucceeded(result)) {
        m_exclusive = false;
        m_device->unacquire();
        m_device->setCooperativeLevel(window, CooperativeLevel::NonExclusive | CooperativeLevel::Background);
        m_device->acquire();
    }

    m_lastResult = result;
    m_lastDiagnostics = diagnostics.join(QStringLiteral("  "));
    qCWarning(lcInput).noquote() << "[FFB]" << m_info.productName << m_lastDiagnostics;
    if (!inputSucceeded(result))
        return false;

    // A spring marked as running is left alone. Otherwise it starts at the remembered strength,
    // 0.5 until setSpring() changes it, so the first force update can also bring in a spring.
    if (!m_springRunning) {
        m_springStrength = clampUnit(m_springStrength, 0.0f);
        if (!m_springEffect) {
            m_device->setAutocenter(false);
            createConditionEffect(EffectType::Spring, m_springStrength, &m_springEffect);
        }
        if (m_springEffect) {
            setConditionStrength(m_springEffect.get(), m_springStrength);
            // One iteration is enough: with an infinite duration it lasts until stop().
            m_springRunning = inputSucceeded(m_springEffect->start(1, 0));
        }
    }

    // A damper starts here only if setDamper() asked for one, and unlike the spring it is set and
    // started again even when already running.
    if (m_damperStrength > 0.0f) {
        m_damperStrength = std::min(m_damperStrength, 1.0f);
        if (!m_damperEffect)
            createConditionEffect(EffectType::Damper, m_damperStrength, &m_damperEffect);
        if (!m_damperEffect) {
            qCWarning(lcInput).noquote() << "[FFB]" << m_info.productName << "damper effect not supported";
        } else {
            setConditionStrength(m_damperEffect.get(), m_damperStrength);
            m_damperRunning = inputSucceeded(m_damperEffect->start(1, 0));
        }
    }
    return true;
}

// Uses the axes chosen for the constant force or, before any were chosen, the first actuator axis
// by offset. *effect is replaced only on success.
bool ForceFeedbackEffects::createConditionEffect(EffectType type, float strength,
                                                 std::unique_ptr<InputBackendEffect> *effect)
{
    if (!m_device || !m_info.hasForceFeedback)
        return false;
    AxisSpecification spec;
    if (m_specChosen) {
        spec = m_chosenSpec;
    } else {
        if (findForceFeedbackAxes() == 0)
            return false;
        spec.flags = EffectFlags::Cartesian | EffectFlags::ObjectOffsets;
        spec.axisCount = 1;
        spec.axes = {{m_ffOffsets[0], 0}};
    }
    EffectParameters p = effectParameters(spec);
    p.condition = condition(strength);
    std::unique_ptr<InputBackendEffect> created;
    if (!inputSucceeded(m_device->createEffect(type, p, &created)) || !created)
        return false;
    *effect = std::move(created);
    return true;
}

// The flags limit the update to gain and condition, so the axes and duration left at their
// defaults in p are not applied. It does not start the effect; callers do that next.
void ForceFeedbackEffects::setConditionStrength(InputBackendEffect *effect, float strength)
{
    EffectParameters p;
    p.gain = 10000;
    p.condition = condition(strength);
    effect->setParameters(p, EffectParameterFlags::Gain | EffectParameterFlags::TypeSpecific);
}

bool ForceFeedbackEffects::setConstantForce(float x)
{
    if (!m_device || !m_info.hasForceFeedback)
        return false;

    if (!m_constantEffect) {
        const quint64 now = backend()->tickCountMs();
        // After an attempt at 5000 ms, a call at 5400 gives up and one at 6000 tries again. A
        // clock that reads earlier than the last attempt does not block.
        if (m_initTimeRecorded && now >= m_lastInitTimeMs && now - m_lastInitTimeMs < ReinitIntervalMs)
            return false;
        m_lastInitTimeMs = now;
        m_initTimeRecorded = true;
        if (!initForceFeedback())
            return false;
    }

    EffectParameters p;
    // The sign gives the side: -0.25 becomes -2500.
    p.constantMagnitude = qint32(clampUnit(x, -1.0f) * 10000.0f);
    // With Start, one call both sets the magnitude and plays the effect.
    const quint32 flags = EffectParameterFlags::TypeSpecific | EffectParameterFlags::Start;

    const InputResult e = m_constantEffect->setParameters(p, flags);
    if (inputSucceeded(e)) {
        m_lastLoggedForceError = 0;
        m_constantRunning = true;
        return true;
    }

    // Recovery goes from cheap to costly: acquire the device again and repeat the update, then
    // rebuild the effect if the interval allows. e keeps the first error for the log.
    InputResult r = e;
    if (inputSucceeded(m_device->acquire()))
        r = m_constantEffect->setParameters(p, flags);
    const quint64 now = backend()->tickCountMs();
    const bool intervalPassed = !m_initTimeRecorded || now < m_lastInitTimeMs
        || now - m_lastInitTimeMs >= ReinitIntervalMs;
    if (!inputSucceeded(r) && intervalPassed) {
        m_lastInitTimeMs = now;
        m_initTimeRecorded = true;
        // The old effect goes before its replacement is created. If that fails, the member stays
        // null and the next call takes the first-time path above.
        m_constantEffect.reset();
        m_constantRunning = false;
        if (initForceFeedback())
            r = m_constantEffect->setParameters(p, flags);
    }

    // The same error is logged once, not on every update; an update that succeeds at the first
    // attempt clears the memory.
    if (e != m_lastLoggedForceError) {
        m_lastLoggedForceError = e;
        const QString outcome = inputSucceeded(r) ? QStringLiteral("recovered")
                                                  : QStringLiteral("still failing 0x%1").arg(hexCode(r));
        qCWarning(lcInput).noquote() << "[FFB]" << m_info.productName
                             << QStringLiteral("force update failed 0x%1, %2").arg(hexCode(e), outcome);
    }

    m_constantRunning = inputSucceeded(r);
    return m_constantRunning;
}

bool ForceFeedbackEffects::setSpring(float x)
{
    if (!m_device || !m_info.hasForceFeedback)
        return false;
    m_springStrength = clampUnit(x, 0.0f);
    if (!m_springEffect) {
        // The device's own centring would otherwise act on top of this spring.
        m_device->setAutocenter(false);
        if (!createConditionEffect(EffectType::Spring, m_springStrength, &m_springEffect))
            return false;
    }
    setConditionStrength(m_springEffect.get(), m_springStrength);
    if (!inputSucceeded(m_springEffect->start(1, 0)))
        return false;
    m_springRunning = true;
    return true;
}

bool ForceFeedbackEffects::setDamper(float x)
{
    // Stored before the device is checked, so a strength asked for without a device is applied by
    // the next successful initForceFeedback().
    m_damperStrength = clampUnit(x, 0.0f);
    if (m_damperStrength == 0.0f) {
        if (m_damperRunning && m_damperEffect)
            m_damperEffect->stop();
        m_damperRunning = false;
        return true;
    }
    if (!m_device || !m_info.hasForceFeedback)
        return false;
    if (!m_damperEffect && !createConditionEffect(EffectType::Damper, m_damperStrength, &m_damperEffect)) {
        qCWarning(lcInput).noquote() << "[FFB]" << m_info.productName << "damper effect not supported";
        return false;
    }
    setConditionStrength(m_damperEffect.get(), m_damperStrength);
    m_damperRunning = inputSucceeded(m_damperEffect->start(1, 0));
    return m_damperRunning;
}

// The strength is kept, so a later initialisation starts the spring again with it.
void ForceFeedbackEffects::stopSpring()
{
    if (m_springRunning && m_springEffect)
        m_springEffect->stop();
    m_springRunning = false;
}

void ForceFeedbackEffects::stopConstantForce()
{
    if (m_constantRunning && m_constantEffect)
        m_constantEffect->stop();
    m_constantRunning = false;
}

void ForceFeedbackEffects::stopDamper()
{
    // Zero keeps a later initialisation from bringing the damper back.
    m_damperStrength = 0.0f;
    if (m_damperRunning && m_damperEffect)
        m_damperEffect->stop();
    m_damperRunning = false;
}

// The device knows only on and off, so 0.2 and 1.0 do the same.
void ForceFeedbackEffects::setAutocenter(float value)
{
    if (m_device)
        m_device->setAutocenter(value > 0.0f);
}

// Tries the background level alone. On failure the device is acquired shared again rather than
// left unacquired.
void ForceFeedbackEffects::acquireExclusive(quintptr window)
{
    if (!m_device)
        return;
    m_device->unacquire();
    InputResult r = m_device->setCooperativeLevel(window, CooperativeLevel::Exclusive | CooperativeLevel::Background);
    if (inputSucceeded(r))
        r = m_device->acquire();
    m_exclusive = inputSucceeded(r);
    if (!m_exclusive) {
        m_device->setCooperativeLevel(window, CooperativeLevel::NonExclusive | CooperativeLevel::Background);
        m_device->acquire();
    }
}

// May take the exclusive hold and build the effects, so calling it can change what the wheel does.
FfbStatus ForceFeedbackEffects::status()
{
    FfbStatus status;
    status.hasForceFeedback = m_info.hasForceFeedback;
    if (m_info.hasForceFeedback && !m_exclusive && m_device)
        acquireExclusive(effectWindow());
    status.exclusiveSupported = backend()->grantsExclusiveAccess();
    status.ffbAccess = m_exclusive;
    status.exclusive = m_exclusive && status.exclusiveSupported;
    if (m_info.hasForceFeedback && m_device) {
        status.hasFfbAxes = findForceFeedbackAxes() >= 1;
        // An existing effect counts as ready without a test; otherwise an initialisation runs
        // here, without the interval setConstantForce() keeps.
        status.effectReady = m_constantEffect != nullptr || initForceFeedback();
        if (!status.effectReady) {
            status.lastError = m_lastResult;
            status.lastErrorText = m_lastDiagnostics;
        }
    }
    return status;
}

// Effects are stopped while their pointers still exist, then freed. The damper strength is cleared
// on the way, the spring strength is not.
void ForceFeedbackEffects::release()
{
    stopSpring();
    stopConstantForce();
    stopDamper();
    m_springEffect.reset();
    m_damperEffect.reset();
    m_constantEffect.reset();
}

} // namespace rigvane
