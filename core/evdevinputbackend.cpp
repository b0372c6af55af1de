/*
 * Reads joysticks and drives their force feedback through the Linux event nodes in one directory.
 * The system object scans that directory anew on each call and opens the node whose GUID matches;
 * the device feeds the node's events to a translator when polled and hands out the translated
 * state. Effects are built by converting the caller's parameters to the kernel's form and
 * uploading them, then played by writing events to the same node. Device and effects share one
 * open node, so a loss seen by a poll fails their later writes too. State is current only as of
 * the last poll, so poll comes before getDeviceState.
 */
#include "core/evdevinputbackend.h"

#include "core/evdevlayout.h"
#include "core/evdevstatetranslator.h"
#include "core/inputbackenddevice.h"
#include "core/inputbackendeffect.h"
#include "core/inputsystem.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rigvane {

namespace {

// Namespace of the name-based device GUIDs; never change it, saved profiles hold the results.
const QUuid GuidNamespace(0x6f3c2a51, 0x9d4e, 0x4b7a, 0x8e, 0x21, 0x5c, 0x0f, 0x7a, 0x3d, 0x91, 0xb6);

// Asks the kernel for the bitmap of one event type and copies it bit by bit: bit 10 is bit 2 of
// byte 1. On failure the caller's bits stay as they were.
template <size_t N>
bool readBits(int fd, unsigned int type, std::bitset<N> *bits)
{
    // Rounded up to whole bytes, so 13 bits take 2, and zeroed, because the kernel may fill fewer
    // bytes than it is offered.
    unsigned char buffer[(N + 7) / 8] = {};
    if (::ioctl(fd, EVIOCGBIT(type, sizeof buffer), buffer) < 0)
        return false;
    bits->reset();
    for (size_t i = 0; i < N; ++i) {
        if (buffer[i / 8] & (1u << (i % 8)))
            bits->set(i);
    }
    return true;
}

// Only the first query, for the event types, decides success. A later one that fails leaves its
// part of caps at the default, so the node counts as lacking that feature rather than as
// unreadable.
bool readCapabilities(int fd, EvdevCapabilities *caps)
{
    if (!readBits(fd, 0, &caps->events))
        return false;
    readBits(fd, EV_KEY, &caps->keys);
    readBits(fd, EV_ABS, &caps->abs);
    readBits(fd, EV_FF, &caps->ff);
    unsigned char props[(INPUT_PROP_CNT + 7) / 8] = {};
    if (::ioctl(fd, EVIOCGPROP(sizeof props), props) >= 0) {
        for (size_t i = 0; i < size_t(INPUT_PROP_CNT); ++i) {
            if (props[i / 8] & (1u << (i % 8)))
                caps->properties.set(i);
        }
    }
    // Ranges are asked only for the axes the node reported above, so the abs bits must be read
    // first.
    for (size_t code = 0; code < size_t(ABS_CNT); ++code) {
        if (caps->abs.test(code))
            ::ioctl(fd, EVIOCGABS(code), &caps->absInfo[code]);
    }
    return true;
}

// The request must encode a length of at most 256, the size of the buffer. A failed query gives an
// empty string, which instanceGuidFor relies on to choose its fallback key.
QString readText(int fd, unsigned long request)
{
    char buffer[256] = {};
    if (::ioctl(fd, request, buffer) < 0)
        return QString();
    // The kernel cuts a long text at the requested length without ending it, so the last byte is
    // forced to zero.
    buffer[sizeof buffer - 1] = '\0';
    return QString::fromUtf8(buffer);
}

// Must get errno before another system call can change it. Codes not listed become Fail, for
// instance ENOSPC when the device has no effect slot left.
InputResult resultFromErrno(int error)
{
    switch (error) {
    case ENODEV:
        return InputResults::InputLost;
    case EACCES:
    case EPERM:
    case EBADF:
        return InputResults::AccessDenied;
    case EINVAL:
        return InputResults::InvalidParam;
    case ENOSYS:
    case EOPNOTSUPP:
        return InputResults::NotImplemented;
    default:
        return InputResults::Fail;
    }
}

struct NodeDescription
{
    QString path;
    InputDeviceInstance instance;
};

// The joystick nodes in numeric order (event2 before event10).
QVector<NodeDescription> scanNodes(const QString &dir)
{
    // QDir::System is needed because device nodes are not regular files; QDir::Files also admits
    // plain ones.
    QStringList names = QDir(dir).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });

    QVector<NodeDescription> nodes;
    for (const QString &name : std::as_const(names)) {
        const QString path = dir + QLatin1Char('/') + name;
        // Opened only to look, so reading is enough, and closed again below. A node that cannot be
        // opened is left out of the list without an error.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        EvdevCapabilities caps;
        if (readCapabilities(fd, &caps) && EvdevLayout::fromCapabilities(caps).joystick) {
            input_id id{};
            ::ioctl(fd, EVIOCGID, &id);
            NodeDescription node;
            node.path = path;
            node.instance.instanceName = readText(fd, EVIOCGNAME(256));
            node.instance.productName = node.instance.instanceName;
            // The GUID is derived again on each scan from what the node reports, so createDevice
            // can find a device by the GUID an earlier enumeration gave.
            node.instance.instanceGuid = EvdevInputBackend::instanceGuidFor(
                readText(fd, EVIOCGPHYS(256)), readText(fd, EVIOCGUNIQ(256)), node.instance.instanceName, id);
            node.instance.productGuid = EvdevInputBackend::productGuidFor(id);
            nodes.append(node);
        }
        ::close(fd);
    }
    return nodes;
}

// The open node, shared by the device and its effects so that an effect outliving its device
// fails cleanly instead of writing to a closed descriptor.
struct EvdevNode
{
    int fd = -1;
    // False when the node could only be opened for reading: input still works, while effects, gain
    // and autocenter are denied.
    bool writable = false;
    // Set by a failed read in poll and not cleared again, so a device that was plugged in anew
    // needs a new createDevice.
    bool lost = false;
    // Kernel ids of the effects now alive on this node: createEffect adds them, the effect's
    // destructor removes them, and the reset command stops each one.
    QVector<qint16> effectIds;

    ~EvdevNode()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // The lost check comes before the writable one, so a read-only node that was unplugged reports
    // InputLost, not AccessDenied. A successful write must take the whole event.
    InputResult writeEvent(quint16 type, quint16 code, qint32 value)
    {
        if (lost)
            return InputResults::InputLost;
        if (!writable)
            return InputResults::AccessDenied;
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        if (::write(fd, &event, sizeof event) != ssize_t(sizeof event))
            return resultFromErrno(errno);
        return InputResults::Ok;
    }
};

// One effect slot in the kernel. It keeps a full copy of its parameters, because the kernel takes
// a whole effect at each upload while callers change only parts of it. Its share of the node keeps
// the descriptor open even after the device object is gone.
class EvdevEffect : public InputBackendEffect
{
public:
    EvdevEffect(std::shared_ptr<EvdevNode> node, EffectType type, const EffectParameters &parameters, qint16 id)
        : m_node(std::move(node))
        , m_type(type)
        , m_parameters(parameters)
        , m_id(id)
    {
    }

    ~EvdevEffect() override
    {
        // The id leaves the list first, since the kernel may give a freed id to the next effect,
        // and a reset must not stop an effect through a stale entry.
        m_node->effectIds.removeAll(m_id);
        if (!m_node->lost)
            ::ioctl(m_node->fd, EVIOCRMFF, int(m_id));
    }

    // Merges only the gain and the type-specific values that flags names; other changes, such as a
    // new duration, are ignored. Uploading under the existing id updates the effect in place
    // instead of taking another slot. With the Start flag it is then played once.
    InputResult setParameters(const EffectParameters &parameters, quint32 flags) override
    {
        if (m_node->lost)
            return InputResults::InputLost;
        if (flags & EffectParameterFlags::Gain)
            m_parameters.gain = parameters.gain;
        if (flags & EffectParameterFlags::TypeSpecific) {
            m_parameters.constantMagnitude = parameters.constantMagnitude;
            m_parameters.condition = parameters.condition;
        }
        ff_effect effect = EvdevInputBackend::toKernelEffect(m_type, m_parameters, m_id);
        if (::ioctl(m_node->fd, EVIOCSFF, &effect) < 0)
            return resultFromErrno(errno);
        if (flags & EffectParameterFlags::Start)
            return start(1, 0);
        return InputResults::Ok;
    }

    InputResult start(quint32 iterations, quint32) override
    {
        // The event's value is the number of plays. It is signed, so the count is capped:
        // 0xffffffff would otherwise turn into -1, and becomes 0x7fffffff instead. A count of 0
        // stops the effect, as stop() does.
        return m_node->writeEvent(EV_FF, quint16(m_id), qint32(std::min<quint32>(iterations, 0x7fffffff)));
    }

    InputResult stop() override { return m_node->writeEvent(EV_FF, quint16(m_id), 0); }

private:
    std::shared_ptr<EvdevNode> m_node;
    EffectType m_type;
    EffectParameters m_parameters;
    qint16 m_id;
};

// Answers the backend's device calls from the layout found at opening and the translator's running
// state. Axis, hat and button numbers seen by callers are positions in that layout, not kernel
// codes.
class EvdevDevice : public InputBackendDevice
{
public:
    EvdevDevice(std::shared_ptr<EvdevNode> node, const EvdevCapabilities &caps, const InputDeviceInstance &instance)
        : m_node(std::move(node))
        , m_translator(EvdevLayout::fromCapabilities(caps), caps)
        , m_instance(instance)
    {
        // Nothing is written here: the enumeration creates every device once to count it,
        // and must not change the gain another program set. The reset command sets it.
        resync();
    }

    InputResult getCapabilities(InputCapabilities *caps) override
    {
        const EvdevLayout &layout = m_translator.layout();
        caps->axes = layout.axisCount;
        caps->buttons = layout.buttonCount;
        caps->povs = layout.hatCount;
        caps->forceFeedback = layout.hasForceFeedback();
        return InputResults::Ok;
    }

    InputResult setJoystickDataFormat() override { return InputResults::Ok; }

    InputResult setCooperativeLevel(quintptr, quint32 level) override
    {
        // Exclusive access is granted only where force feedback can be written. Nothing is claimed
        // from the kernel, so other programs keep receiving the device's events.
        if (level & CooperativeLevel::Exclusive)
            return m_node->writable && m_translator.layout().hasForceFeedback() ? InputResults::Ok
                                                                                 : InputResults::AccessDenied;
        return InputResults::Ok;
    }

    InputResult enumObjects(QVector<InputObject> *objects) override
    {
        // Indexed by layout field, so the order must match the layout's field numbers.
        static constexpr quint32 offsets[EvdevLayout::FieldCount] = {
            RawJoystickState::OffsetX,  RawJoystickState::OffsetY,  RawJoystickState::OffsetZ,
            RawJoystickState::OffsetRx, RawJoystickState::OffsetRy, RawJoystickState::OffsetRz,
            RawJoystickState::OffsetSlider0, RawJoystickState::OffsetSlider1,
        };
        const EvdevLayout &layout = m_translator.layout();
        const int ffField = layout.forceFeedbackField();
        objects->clear();
        // Fields without a kernel axis are skipped but keep their number: a device with only
        // fields 0 and 3 reports type ids 0x100 and 0x103.
        for (int field = 0; field < EvdevLayout::FieldCount; ++field) {
            if (layout.absForField[size_t(field)] >= 0)
                objects->append({InputObject::Axis, offsets[field], axisTypeId(field), field == ffField});
        }
        // Each hat takes four bytes of the raw state, so hat 2 lies 8 bytes after the first. The
        // 0x200 and 0x300 bases keep hat and button ids apart from the axes' 0x100.
        for (int hat = 0; hat < layout.hatCount; ++hat)
            objects->append({InputObject::Pov, RawJoystickState::OffsetPov0 + 4 * quint32(hat), 0x200u | quint32(hat), false});
        for (int button = 0; button < layout.buttonCount; ++button)
            objects->append({InputObject::Button, RawJoystickState::OffsetButton0 + quint32(button), 0x300u | quint32(button), false});
        return InputResults::Ok;
    }

    InputResult setAxisRange(quint32 typeId, qint32 minimum, qint32 maximum) override
    {
        // Takes apart the ids enumObjects gives: 0x103 is field 3, while 0x203 is a hat and is
        // refused. The field bound keeps the translator from getting an index outside the layout.
        if ((typeId & 0xFF00u) != 0x100u || (typeId & 0xFFu) >= quint32(EvdevLayout::FieldCount) || minimum > maximum)
            return InputResults::InvalidParam;
        m_translator.setFieldRange(int(typeId & 0xFFu), minimum, maximum);
        return InputResults::Ok;
    }

    InputResult acquire() override { return m_node->lost ? InputResults::Unplugged : InputResults::Ok; }
    InputResult unacquire() override { return InputResults::Ok; }

    // Takes everything queued on the node without waiting, then repairs the state if the
    // translator asks for it. The read loop goes on until the queue is empty, so the state
    // reflects the newest event and not one from an older batch.
    InputResult poll() override
    {
        if (m_node->lost)
            return InputResults::InputLost;
        input_event events[64];
        for (;;) {
            const ssize_t n = ::read(m_node->fd, events, sizeof events);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // The node is non-blocking, so EAGAIN only says that no event is waiting and is no
                // error.
                if (errno == EAGAIN)
                    break;
                m_node->lost = true; // ENODEV once the device is unplugged
                return InputResults::InputLost;
            }
            if (n == 0)
                break;
            for (size_t i = 0; i < size_t(n) / sizeof(input_event); ++i)
                m_translator.feed(events[i]);
            // A batch that did not fill the buffer has emptied the queue, which saves a further
            // read that would only return EAGAIN.
            if (size_t(n) < sizeof events)
                break;
        }
        // Done only after the queued events are fed; otherwise older events would overwrite the
        // fresh values read from the kernel.
        if (m_translator.needsResync())
            resync();
        return InputResults::Ok;
    }

    // Reads nothing from the node; it copies what the last poll or resync left in the translator.
    InputResult getDeviceState(RawJoystickState *state) override
    {
        if (m_node->lost)
            return InputResults::InputLost;
        *state = m_translator.state();
        return InputResults::Ok;
    }

    InputResult getDeviceInfo(InputDeviceInstance *instance) override
    {
        *instance = m_instance;
        return InputResults::Ok;
    }

    InputResult setAutocenter(bool on) override
    {
        if (!m_translator.layout().autocenter)
            return InputResults::NotImplemented;
        return m_node->writeEvent(EV_FF, FF_AUTOCENTER, on ? 0xFFFF : 0);
    }

    // Whichever command is passed, this does the reset. Effects are stopped but stay uploaded, so
    // their objects can start them again. Results of the stops are ignored; a lost node still
    // shows in the value returned at the end.
    InputResult sendForceFeedbackCommand(ForceFeedbackCommand) override
    {
        if (!m_translator.layout().hasForceFeedback())
            return InputResults::NotImplemented;
        // Reset: every effect of ours stops and the device gain is full again.
        for (qint16 id : std::as_const(m_node->effectIds))
            m_node->writeEvent(EV_FF, quint16(id), 0);
        if (m_translator.layout().gain)
            return m_node->writeEvent(EV_FF, FF_GAIN, 0xFFFF);
        return m_node->lost ? InputResults::InputLost : InputResults::Ok;
    }

    // Uploads the effect without playing it; start() does that. The checks run from what the
    // device lacks, through its present condition, to the caller's parameters, so an unsupported
    // type gives NotImplemented even on a lost node.
    InputResult createEffect(EffectType type, const EffectParameters &parameters,
                             std::unique_ptr<InputBackendEffect> *effect) override
    {
        const EvdevLayout &layout = m_translator.layout();
        const bool supported = (type == EffectType::ConstantForce && layout.constantForce)
            || (type == EffectType::Spring && layout.spring) || (type == EffectType::Damper && layout.damper);
        if (!supported)
            return InputResults::NotImplemented;
        if (m_node->lost)
            return InputResults::InputLost;
        if (!m_node->writable)
            return InputResults::AccessDenied;
        if (!namesActuator(parameters))
            return InputResults::InvalidParam;
        // Id -1 asks the kernel for a new slot; the upload writes the id it chose back into
        // kernelEffect, where it is read below.
        ff_effect kernelEffect = EvdevInputBackend::toKernelEffect(type, parameters, -1);
        if (::ioctl(m_node->fd, EVIOCSFF, &kernelEffect) < 0)
            return resultFromErrno(errno);
        m_node->effectIds.append(kernelEffect.id);
        *effect = std::make_unique<EvdevEffect>(m_node, type, parameters, kernelEffect.id);
        return InputResults::Ok;
    }

private:
    static quint32 axisTypeId(int field) { return 0x100u | quint32(field); }

    // The kernel drives the motor whatever axis an effect names; an effect must still name the
    // one axis we report as the actuator, so that a wrong specification fails as it should.
    bool namesActuator(const EffectParameters &p) const
    {
        const int field = m_translator.layout().forceFeedbackField();
        if (field < 0 || p.axisCount != 1)
            return false;
        QVector<InputObject> objects;
        const_cast<EvdevDevice *>(this)->enumObjects(&objects);
        for (const InputObject &o : std::as_const(objects)) {
            if (!o.forceFeedbackActuator)
                continue;
            // The flags tell how the caller names the axis. For field 0, an offset must be OffsetX
            // and an object id must be 0x100.
            if ((p.flags & EffectFlags::ObjectOffsets) && p.axes[0] == o.offset)
                return true;
            if ((p.flags & EffectFlags::ObjectIds) && p.axes[0] == o.typeId)
                return true;
        }
        return false;
    }

    // Reads the present axis values and keys straight from the kernel, since events report only
    // changes: at opening, a held button or a turned wheel would otherwise go unseen. A query that
    // fails leaves the translator's values as they are.
    void resync()
    {
        const EvdevLayout &layout = m_translator.layout();
        for (int code = 0; code < ABS_CNT; ++code) {
            input_absinfo info{};
            if (::ioctl(m_node->fd, EVIOCGABS(code), &info) >= 0)
                m_translator.setAbsValue(code, info.value);
        }
        unsigned char keys[(KEY_CNT + 7) / 8] = {};
        if (::ioctl(m_node->fd, EVIOCGKEY(sizeof keys), keys) >= 0) {
            for (int button = 0; button < layout.buttonCount; ++button) {
                const int code = layout.keyForButton[size_t(button)];
                // The bitmap is indexed by kernel key code: code 288 is bit 0 of byte 36.
                m_translator.setKeyPressed(code, keys[code / 8] & (1u << (code % 8)));
            }
        }
        m_translator.resynced();
    }

    std::shared_ptr<EvdevNode> m_node;
    EvdevStateTranslator m_translator;
    InputDeviceInstance m_instance;
};

// Keeps no list of devices: each call scans the directory again, so nodes that came or went since
// the last call are taken into account.
class EvdevSystem : public InputSystem
{
public:
    explicit EvdevSystem(const QString &dir)
        : m_dir(dir)
    {
    }

    // Appends to the list without clearing it, so the caller passes an empty one to get just the
    // present devices.
    InputResult enumDevices(QVector<InputDeviceInstance> *devices) override
    {
        for (const NodeDescription &node : scanNodes(m_dir))
            devices->append(node.instance);
        return InputResults::Ok;
    }

    InputResult createDevice(const QUuid &instanceGuid, std::unique_ptr<InputBackendDevice> *device) override
    {
        // A node is matched by GUID and then opened again by path, as the scan closes its own
        // descriptors. The first match in numeric order is the one used.
        for (const NodeDescription &node : scanNodes(m_dir)) {
            if (node.instance.instanceGuid != instanceGuid)
                continue;
            const QByteArray path = QFile::encodeName(node.path);
            auto shared = std::make_shared<EvdevNode>();
            shared->fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            // Must be taken before the read-only attempt below, which also leaves a valid
            // descriptor. That fallback keeps a wheel usable for input where the user may not
            // write to it.
            shared->writable = shared->fd >= 0;
            if (shared->fd < 0)
                shared->fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (shared->fd < 0)
                return resultFromErrno(errno);
            EvdevCapabilities caps;
            if (!readCapabilities(shared->fd, &caps))
                return resultFromErrno(errno);
            *device = std::make_unique<EvdevDevice>(shared, caps, node.instance);
            return InputResults::Ok;
        }
        return InputResults::DeviceNotRegistered;
    }

private:
    QString m_dir;
};

} // namespace

EvdevInputBackend::EvdevInputBackend(const QString &devicesDir)
    : m_devicesDir(devicesDir)
{
}

std::unique_ptr<InputSystem> EvdevInputBackend::createSystem()
{
    return std::make_unique<EvdevSystem>(m_devicesDir);
}

// Counts on the steady clock, so setting the system time does not make it jump. Only differences
// between two values have a meaning.
quint64 EvdevInputBackend::tickCountMs() const
{
    using namespace std::chrono;
    return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The same inputs give the same GUID in any run. The port path is part of the key, so two equal
// wheels on different ports differ, and a wheel moved to another port gets a new GUID. Only when
// path and unique id are both empty do name, bus, vendor and product form the key.
QUuid EvdevInputBackend::instanceGuidFor(const QString &physicalPath, const QString &uniqueId,
                                         const QString &name, const input_id &id)
{
    QString key = physicalPath + QLatin1Char('\n') + uniqueId;
    if (physicalPath.isEmpty() && uniqueId.isEmpty())
        key = QStringLiteral("name\n%1\n%2:%3:%4").arg(name).arg(id.bustype).arg(id.vendor).arg(id.product);
    return QUuid::createUuidV5(GuidNamespace, key);
}

// Built from the model's numbers alone, so two units of one model share it. The prefix keeps these
// keys apart from the instance keys.
QUuid EvdevInputBackend::productGuidFor(const input_id &id)
{
    return QUuid::createUuidV5(GuidNamespace,
                               QStringLiteral("product\n%1:%2:%3").arg(id.bustype).arg(id.vendor).arg(id.product));
}

// Converts from the caller's scale, where 10000 is full, to the kernel's 16-bit ranges. An id of
// -1 asks for a new effect, any other names the one to update.
ff_effect EvdevInputBackend::toKernelEffect(EffectType type, const EffectParameters &p, qint16 id)
{
    // Clamps, applies the gain, then scales: 5000 at gain 5000 gives 2500, then 8191 of 32767. The
    // products are formed in 64 bits, and the clamp keeps the result within qint16.
    auto scaleSigned = [&](qint32 value) {
        const qint64 withGain = qint64(std::clamp(value, -10000, 10000)) * qint64(std::min<quint32>(p.gain, 10000)) / 10000;
        return qint16(withGain * 0x7fff / 10000);
    };
    // For saturations and the dead band, which the gain does not touch: 5000 becomes 32767 of
    // 65535, and larger inputs stop at full scale.
    auto scaleUnsigned = [](quint32 value) { return quint16(quint64(std::min<quint32>(value, 10000)) * 0xffff / 10000); };

    ff_effect e{};
    e.id = id;
    // Pointing along the wheel's axis, as the constant force's sign expects.
    e.direction = 0x4000;
    e.trigger.button = 0;
    e.trigger.interval = 0;
    // Microseconds become the kernel's milliseconds, so 20000 gives 20, capped at 65535. The
    // kernel plays a length of 0 until it is stopped, which is how an infinite duration is passed.
    e.replay.length = p.duration == InfiniteDuration ? 0 : quint16(std::min<quint32>(p.duration / 1000, 0xffff));
    e.replay.delay = quint16(std::min<quint32>(p.startDelay / 1000, 0xffff));
    if (type == EffectType::ConstantForce) {
        e.type = FF_CONSTANT;
        e.u.constant.level = scaleSigned(p.constantMagnitude);
    } else {
        e.type = type == EffectType::Spring ? FF_SPRING : FF_DAMPER;
        // The kernel holds one condition for each of two axes; both get the same values, so it
        // does not matter which one the driver uses.
        for (ff_condition_effect &c : e.u.condition) {
            c.right_coeff = scaleSigned(p.condition.positiveCoefficient);
            c.left_coeff = scaleSigned(p.condition.negativeCoefficient);
            c.right_saturation = scaleUnsigned(p.condition.positiveSaturation);
            c.left_saturation = scaleUnsigned(p.condition.negativeSaturation);
            // A negative dead band is raised to 0 before the cast, which would otherwise turn it
            // into a huge unsigned value and so into full scale.
            c.deadband = scaleUnsigned(quint32(std::max(p.condition.deadBand, 0)));
            // The centre is a position, not a force, so the gain is left out: an offset of -10000
            // gives -32767 at any gain.
            c.center = qint16(qint64(std::clamp(p.condition.offset, -10000, 10000)) * 0x7fff / 10000);
        }
    }
    return e;
}

} // namespace rigvane
