#pragma once

#include "core/ffbstatus.h"
#include "core/inputdeviceinfo.h"
#include "core/inputtypes.h"

#include <QString>

#include <array>
#include <memory>

namespace rigvane {

class InputBackend;
class InputBackendDevice;
class InputBackendEffect;

// The force-feedback side of one open game controller: the exclusive hold the effects need,
// a constant force (road feel), a spring and a damper, and the status the wheel screens show.
// Owned by InputDevice, which calls it only while holding its device lock: this class has no
// lock of its own and makes every backend call on that lock's behalf.
class ForceFeedbackEffects
{
public:
    // backend null means the current backend at each call. info is the owner's description of
    // its open device (product name, whether it has force feedback), read live.
    ForceFeedbackEffects(InputBackend *backend, const InputDeviceInfo &info);
    ~ForceFeedbackEffects();
    ForceFeedbackEffects(const ForceFeedbackEffects &) = delete;
    ForceFeedbackEffects &operator=(const ForceFeedbackEffects &) = delete;

    // The device the effects play on; null once it closes (after release()).
    void setDevice(InputBackendDevice *device);

    bool initForceFeedback();
    bool setConstantForce(float x);
    bool setSpring(float x);
    bool setDamper(float x);
    void stopSpring();
    void stopConstantForce();
    void stopDamper();
    void setAutocenter(float value);
    void acquireExclusive(quintptr window);
    // A device without force feedback is never held exclusively; a mark left by the device
    // opened before would make the status lie.
    void clearExclusive() { m_exclusive = false; }
    // Every field but deviceOpen, which the owner knows.
    FfbStatus status();
    // Stops and frees every effect, before the device they belong to goes.
    void release();

private:
    // How the constant force names its axes; the condition effects reuse the chosen one.
    struct AxisSpecification
    {
        QString name;
        quint32 flags = EffectFlags::Cartesian | EffectFlags::ObjectOffsets;
        int axisCount = 1;
        std::array<quint32, 2> axes{{0, 0}};
    };

    InputBackend *backend() const;
    quintptr effectWindow() const;
    int findForceFeedbackAxes();
    EffectParameters effectParameters(const AxisSpecification &spec) const;
    bool createConditionEffect(EffectType type, float strength,
                               std::unique_ptr<InputBackendEffect> *effect);
    static void setConditionStrength(InputBackendEffect *effect, float strength);

    InputBackend *m_backend = nullptr;
    const InputDeviceInfo &m_info;
    InputBackendDevice *m_device = nullptr;
    bool m_exclusive = false;
    std::unique_ptr<InputBackendEffect> m_constantEffect;
    bool m_constantRunning = false;
    std::unique_ptr<InputBackendEffect> m_springEffect;
    bool m_springRunning = false;
    float m_springStrength = 0.5f;
    std::unique_ptr<InputBackendEffect> m_damperEffect;
    bool m_damperRunning = false;
    float m_damperStrength = 0.0f;
    InputResult m_lastResult = 0;
    QString m_lastDiagnostics;
    InputResult m_lastLoggedForceError = 0;
    quint64 m_lastInitTimeMs = 0;
    bool m_initTimeRecorded = false;
    int m_ffAxisCount = 0;
    std::array<quint32, 2> m_ffOffsets{{0, 0}};
    std::array<quint32, 2> m_ffTypeIds{{0, 0}};
    bool m_specChosen = false;
    AxisSpecification m_chosenSpec;
};

} // namespace rigvane
