/*
 * Asks the transmitter for a text listing of its ELRS parameters, decodes the answer into a list
 * and sends changes back as CRSF frames. startDiscovery sends the walk command; onTransmitterLine
 * passes FIELD lines through handleFieldLine to decodeEntry, which fills the list and its name
 * index, until the done line makes the state Ready. Setting an option by name needs that state,
 * while raw writes need only configuration mode. Both kinds of write leave through
 * sendToTransmitter, and one timer ends a walk that falls silent.
 */
#include "core/elrsparametermanager.h"

#include "core/corelog.h"
#include "core/crsfprotocol.h"

#include <QDebug>
#include <QMetaMethod>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>

namespace rigvane {

namespace {

constexpr quint8 FrameTypeParameterEntry = 0x2B;
constexpr quint8 FrameTypeElrsStatus = 0x2E;
const char WalkCommand[] = "WALKRF\n";
// indexOfMethod compares text, so this has to be the normalized signature, without const or
// reference.
const char WriterSignature[] = "serialWrite(QByteArray)";

// A text in an entry runs to its 0 byte, or to the end of the data when there is none.
QString readText(const QByteArray &data, int &pos)
{
    if (pos >= data.size())
        return {};
    int end = data.indexOf('\0', pos);
    if (end < 0)
        end = data.size();
    const QString text = QString::fromUtf8(data.constData() + pos, end - pos);
    // Steps past the 0 byte but never beyond the data. From the bytes 'A', 'B', 0, 5 a read at 0
    // returns "AB" and leaves pos at 3; without a 0 byte, pos ends at the size.
    pos = qMin(end + 1, int(data.size()));
    return text;
}

// Does no bounds check of its own, so callers compare pos with the size first. The byte 0xFF comes
// back as -1 when signed and as 255 otherwise.
int readByte(const QByteArray &data, int &pos, bool isSigned)
{
    const char byte = data.at(pos++);
    return isSigned ? int(qint8(byte)) : int(quint8(byte));
}

// One part of a FIELD line: hexadecimal digits only, at most one byte's worth of value.
bool parseHexByte(const QString &part, quint8 *byte)
{
    if (part.isEmpty())
        return false;
    // The digits are checked by hand because toUInt with base 16 would also take a 0x prefix.
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const bool hexDigit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hexDigit)
            return false;
    }
    bool ok = false;
    const uint value = part.toUInt(&ok, 16);
    // The value is limited, not the length: "0007" passes as 7, while "100" is 256 and is refused.
    if (!ok || value > 0xFF)
        return false;
    *byte = quint8(value);
    return true;
}

QString refusalNotConfiguring()
{
    return ElrsParameterManager::tr("Start configuring to read/change ELRS RF settings.");
}

} // namespace

ElrsParameterManager::ElrsParameterManager(CrsfProtocol *crsf, QObject *parent)
    : QObject(parent)
    , m_crsf(crsf)
    , m_walkTimer(new QTimer(this))
{
    m_walkTimer->setSingleShot(true);
    m_walkTimer->setInterval(WalkTimeoutMs);
    connect(m_walkTimer, &QTimer::timeout, this, &ElrsParameterManager::onWalkTimeout);
    if (m_crsf)
        connect(m_crsf, &CrsfProtocol::extendedFrameReceived, this, &ElrsParameterManager::onExtendedFrame);
}

QString ElrsParameterManager::stateName(int state)
{
    switch (state) {
    case Idle: return QStringLiteral("Idle");
    case Pinging: return QStringLiteral("Pinging");
    case WalkingFields: return QStringLiteral("WalkingFields");
    case Ready: return QStringLiteral("Ready");
    case Aborted: return QStringLiteral("Aborted");
    }
    return QStringLiteral("?");
}

void ElrsParameterManager::setState(State state)
{
    if (state == m_state)
        return;
    qCInfo(lcCore).noquote() << "[ELRS] state" << stateName(m_state) << "->" << stateName(state);
    m_state = state;
}

// List and index are emptied together because the index holds positions in the list; one left
// behind would name the wrong entry or run past the end.
void ElrsParameterManager::clearParameters()
{
    m_parameters.clear();
    m_nameIndex.clear();
    m_fieldsSeen = 0;
}

const ElrsParameter *ElrsParameterManager::findParameter(const QString &name) const
{
    const auto it = m_nameIndex.constFind(name);
    if (it == m_nameIndex.constEnd())
        return nullptr;
    return &m_parameters.at(it.value());
}

// The parent's meta-object is asked on each call, so a writer can be any QObject with that
// invokable method, and its class need not be known here.
bool ElrsParameterManager::hasWriter() const
{
    return parent() && parent()->metaObject()->indexOfMethod(WriterSignature) >= 0;
}

// Calls the parent's serialWrite by name, directly, so the bytes are written before this returns.
// The writer's result is read when it reports one (bool, or a byte count as the port gives it).
ElrsParameterManager::SendResult ElrsParameterManager::sendToTransmitter(const QByteArray &data)
{
    if (!hasWriter())
        return SendResult::NoWriter;
    QObject *writer = parent();
    const QMetaMethod method = writer->metaObject()->method(writer->metaObject()->indexOfMethod(WriterSignature));
    bool invoked = false;
    bool written = true;
    // The type named in Q_RETURN_ARG must match the method's own return type or the invocation
    // fails, hence one branch for each type whose result is read.
    switch (method.returnMetaType().id()) {
    case QMetaType::Bool: {
        bool ok = false;
        invoked = QMetaObject::invokeMethod(writer, "serialWrite", Qt::DirectConnection,
                                            Q_RETURN_ARG(bool, ok), Q_ARG(QByteArray, data));
        written = ok;
        break;
    }
    case QMetaType::LongLong: {
        qint64 count = -1;
        invoked = QMetaObject::invokeMethod(writer, "serialWrite", Qt::DirectConnection,
                                            Q_RETURN_ARG(qint64, count), Q_ARG(QByteArray, data));
        // A count of 0 is a failure just like -1: nothing went out.
        written = count > 0;
        break;
    }
    case QMetaType::Int: {
        int count = -1;
        invoked = QMetaObject::invokeMethod(writer, "serialWrite", Qt::DirectConnection,
                                            Q_RETURN_ARG(int, count), Q_ARG(QByteArray, data));
        written = count > 0;
        break;
    }
    default:
        // With no result that can be read, written keeps its initial true, and a call that went
        // through counts as Sent.
        invoked = QMetaObject::invokeMethod(writer, "serialWrite", Qt::DirectConnection, Q_ARG(QByteArray, data));
        break;
    }
    return invoked && written ? SendResult::Sent : SendResult::Failed;
}

// A failed send is only logged. The state stays WalkingFields and the timer still starts, so a
// walk that gets no answer ends in onWalkTimeout.
void ElrsParameterManager::startDiscovery()
{
    if (!m_configMode) {
        qCWarning(lcCore).noquote() << "[ELRS] startDiscovery refused: config mode is not active";
        Q_EMIT error(refusalNotConfiguring());
        return;
    }
    if (!m_crsf) {
        Q_EMIT error(tr("ELRS parameter manager: no CRSF protocol bound."));
        return;
    }
    // A second call during a walk is dropped without a signal, which keeps the entries read so
    // far.
    if (isDiscovering())
        return;

    qCInfo(lcCore).noquote() << "[ELRS] startDiscovery: sending WALKRF";
    // The list is emptied and the state set before the command is written, since FIELD lines are
    // ignored in any state but WalkingFields.
    clearParameters();
    setState(WalkingFields);
    Q_EMIT discoveryStarted();
    Q_EMIT discoveryProgress(0, NominalFieldCount);
    const SendResult sent = sendToTransmitter(QByteArray(WalkCommand));
    if (sent == SendResult::NoWriter)
        qCWarning(lcCore).noquote() << "[ELRS] startDiscovery: no parent writer; cannot send WALKRF";
    else if (sent == SendResult::Failed)
        qCWarning(lcCore).noquote() << "[ELRS] startDiscovery: WALKRF could not be written";
    m_walkTimer->start(WalkTimeoutMs);
}

// Ready also becomes Aborted here. The list is kept, but setParameterByIndex refuses until another
// walk has completed.
void ElrsParameterManager::abortDiscovery()
{
    m_walkTimer->stop();
    if (m_state == Idle || m_state == Aborted)
        return;
    setState(Aborted);
    Q_EMIT discoveryAborted();
}

void ElrsParameterManager::setConfigMode(bool on)
{
    if (on == m_configMode)
        return;
    // Changed before any signal, so a slot on discoveryAborted already sees the mode off. Leaving
    // the mode in Ready keeps both state and list, and the parameters can be set again once it is
    // back on.
    m_configMode = on;
    if (!on && isDiscovering()) {
        qCInfo(lcCore).noquote() << "[ELRS] config mode stopped — aborting in-flight discovery";
        m_walkTimer->stop();
        setState(Aborted);
        Q_EMIT discoveryAborted();
    }
}

void ElrsParameterManager::onTransmitterLine(const QString &rawLine)
{
    const QString line = rawLine.trimmed();

    // A walk the transmitter announces is followed from any state, whether or not startDiscovery
    // asked for it. After startDiscovery this clears the list and emits discoveryStarted a second
    // time, so listeners must cope with the repeat.
    if (line.contains(QLatin1String("WALK: starting"))) {
        qCInfo(lcCore).noquote() << "[ELRS] WALK: starting";
        clearParameters();
        setState(WalkingFields);
        m_walkTimer->start(WalkTimeoutMs);
        Q_EMIT discoveryStarted();
        Q_EMIT discoveryProgress(0, NominalFieldCount);
        return;
    }

    if (line.contains(QLatin1String("WALK: done"))) {
        // A done line that comes after a timeout or an abort must not turn a partial list into
        // Ready.
        if (m_state != WalkingFields)
            return;
        m_walkTimer->stop();
        // One decoded entry is enough for Ready, even when other fields failed to read.
        if (!m_parameters.isEmpty()) {
            setState(Ready);
            QStringList names;
            for (const ElrsParameter &p : std::as_const(m_parameters))
                names << p.name;
            qCInfo(lcCore).noquote() << "[ELRS] WALK: done — params=" << names.join(QLatin1String(", "));
            Q_EMIT discoveryComplete();
        } else {
            qCWarning(lcCore).noquote() << "[ELRS] WALK: done with zero params decoded — send-only board, falling back to Manual";
            setState(Idle);
            Q_EMIT error(tr("No ELRS parameters could be read — this transmitter may be send-only (no half-duplex)."));
        }
        return;
    }

    // The word may stand anywhere in the line; whatever precedes it is cut off before parsing.
    const int fieldAt = line.indexOf(QLatin1String("FIELD "));
    if (fieldAt >= 0 && m_state == WalkingFields)
        handleFieldLine(line.mid(fieldAt));
}

// Splits a line into field number and hexadecimal bytes. "FIELD 5: 00 09 41 00" gives id 5 and
// four bytes, which decodeEntry reads as parent 0, type 9 and the name "A".
void ElrsParameterManager::handleFieldLine(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        qCWarning(lcCore).noquote() << "[ELRS] malformed FIELD line (no colon):" << text;
        return;
    }
    const int idStart = int(qstrlen("FIELD "));
    const QString idText = text.mid(idStart, colon - idStart).trimmed();
    bool idOk = false;
    const int id = idText.toInt(&idOk, 10);
    // Field numbers are one byte on the wire; a larger number would alias another field.
    if (!idOk || id < 0 || id > 0xFF) {
        qCWarning(lcCore).noquote() << "[ELRS] malformed FIELD id:" << idText;
        return;
    }

    // Restarted by each line with a valid id, so WalkTimeoutMs limits the gap between lines and
    // not the length of the whole walk.
    m_walkTimer->start(WalkTimeoutMs);
    // Counted before the entry is looked at, so failed reads and unparseable entries still move
    // the progress on.
    ++m_fieldsSeen;

    const QString rest = text.mid(colon + 1).trimmed();
    if (rest.compare(QLatin1String("(read failed)"), Qt::CaseInsensitive) == 0) {
        qCWarning(lcCore).noquote() << "[ELRS] WALK field" << id << "read failed; skipping";
        Q_EMIT discoveryProgress(m_fieldsSeen, NominalFieldCount);
        return;
    }

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = rest.split(blanks, Qt::SkipEmptyParts);
    QByteArray bytes;
    bytes.reserve(parts.size());
    bool hexOk = true;
    for (const QString &part : parts) {
        quint8 byte = 0;
        if (!parseHexByte(part, &byte)) {
            hexOk = false;
            break;
        }
        bytes.append(char(byte));
    }
    // Two bytes are the least decodeEntry can work with, as it reads parent and type unchecked. A
    // single bad part discards the entire entry, since the bytes behind it would have no sure
    // position.
    if (!hexOk || bytes.size() < 2) {
        qCWarning(lcCore).noquote() << "[ELRS] WALK field" << id << "unparseable hex:" << rest;
        Q_EMIT discoveryProgress(m_fieldsSeen, NominalFieldCount);
        return;
    }

    // Some transmitters print the entry again behind a partial first copy; decode the last copy.
    const int nameEnd = bytes.indexOf('\0', 2);
    // The header is parent, type and name with its 0 byte. In 00 09 41 00 4F 00 09 41 00 4F 6E it
    // is the first four bytes; it is last found at 5, so five bytes are removed. An empty name
    // (nameEnd 2) or one with no 0 byte (-1) skips this.
    if (nameEnd > 2) {
        const QByteArray header = bytes.left(nameEnd + 1);
        const int last = bytes.lastIndexOf(header);
        if (last > 0)
            bytes.remove(0, last);
    }

    decodeEntry(quint8(id), bytes);
    Q_EMIT discoveryProgress(m_fieldsSeen, NominalFieldCount);
}

// Needs at least two bytes, which handleFieldLine ensures. What follows the name depends on the
// type, and parts the entry does not carry keep the defaults of ElrsParameter.
void ElrsParameterManager::decodeEntry(quint8 fieldId, const QByteArray &bytes)
{
    ElrsParameter p;
    p.fieldId = fieldId;
    p.parent = quint8(bytes.at(0));
    p.type = quint8(bytes.at(1));
    const QByteArray data = bytes.mid(2);
    int pos = 0;
    p.name = readText(data, pos);

    switch (p.type) {
    case ElrsParameter::Uint8:
    case ElrsParameter::Int8: {
        const bool isSigned = p.type == ElrsParameter::Int8;
        // Value, minimum, maximum and default are taken only as a complete block. For Int8 the
        // bytes F6 EC 14 00 give -10, -20, 20 and 0.
        if (data.size() - pos >= 4) {
            p.value = readByte(data, pos, isSigned);
            p.min = readByte(data, pos, isSigned);
            p.max = readByte(data, pos, isSigned);
            p.defaultValue = readByte(data, pos, isSigned);
        }
        if (pos < data.size())
            p.units = readText(data, pos);
        break;
    }
    case ElrsParameter::TextSelection: {
        // An entry that ends at its name carries no options; a present text keeps its empty parts.
        if (pos < data.size())
            p.options = readText(data, pos).split(QLatin1Char(';'), Qt::KeepEmptyParts);
        // Each part from here on is read only while data is left, so an entry may end after any of
        // them.
        if (pos < data.size())
            p.value = readByte(data, pos, false);
        if (pos < data.size())
            p.min = readByte(data, pos, false);
        bool haveMax = false;
        if (pos < data.size()) {
            p.max = readByte(data, pos, false);
            haveMax = true;
        }
        // Without a maximum of its own the entry gets the last option's index: "Off;On" has two
        // options, so max is 1 and setParameterByIndex accepts 0 and 1.
        if (!haveMax && !p.options.isEmpty())
            p.max = int(p.options.size()) - 1;
        if (pos < data.size())
            p.defaultValue = readByte(data, pos, false);
        if (pos < data.size())
            p.units = readText(data, pos);
        break;
    }
    // Other types are listed with parent, type and name only; their remaining data is not decoded.
    default:
        break;
    }

    // Inserted before the append, while the size still equals the new entry's position. A repeated
    // name leaves both entries in the list, but the index then points to the later one. An entry
    // with no name is listed yet cannot be found by name.
    if (!p.name.isEmpty())
        m_nameIndex.insert(p.name, int(m_parameters.size()));
    m_parameters.append(p);
    qCInfo(lcCore).noquote() << "[ELRS] param" << p.fieldId << "name=" << p.name << "type=" << p.type
                      << "current=" << p.value << "options=" << p.options.join(QLatin1Char(';'));
}

// Entries decoded before the timeout stay readable through findParameter, but the Idle state keeps
// setParameterByIndex from changing them.
void ElrsParameterManager::onWalkTimeout()
{
    if (m_state != WalkingFields)
        return;
    qCWarning(lcCore).noquote() << "[ELRS] WALK timed out after" << WalkTimeoutMs << "ms;" << m_fieldsSeen << "fields seen";
    setState(Idle);
    Q_EMIT error(tr("ELRS walk timed out"));
}

// Each refusal emits error and returns false before anything is sent. On success the stored value
// changes as soon as the write is accepted; no answer from the module is awaited.
bool ElrsParameterManager::setParameterByIndex(const QString &name, int index)
{
    if (!m_configMode) {
        Q_EMIT error(refusalNotConfiguring());
        return false;
    }
    if (m_state != Ready) {
        Q_EMIT error(tr("ELRS parameters are not yet discovered."));
        return false;
    }
    const auto it = m_nameIndex.constFind(name);
    if (it == m_nameIndex.constEnd()) {
        Q_EMIT error(tr("Unknown ELRS parameter: %1").arg(name));
        return false;
    }
    ElrsParameter &p = m_parameters[it.value()];
    if (p.type != ElrsParameter::TextSelection) {
        Q_EMIT error(tr("Parameter '%1' is not an enum (text selection).").arg(name));
        return false;
    }
    // Both limits are needed because max can come from the wire and disagree with the list. With
    // three options and a max of 1, index 2 is refused; with a max larger than the list, the size
    // check keeps options.at below in range.
    if (index < 0 || index > p.max || index >= p.options.size()) {
        Q_EMIT error(tr("Option index %1 out of range for '%2'.").arg(index).arg(name));
        return false;
    }
    if (!hasWriter()) {
        Q_EMIT error(tr("ELRS parameter manager: no serial writer."));
        return false;
    }

    const QByteArray frame = CrsfProtocol::buildParameterWrite(p.fieldId, QByteArray(1, char(quint8(index))),
                                                               ModuleAddress, HostAddress);
    // A write the port refused must not show as the module's new value.
    if (sendToTransmitter(frame) != SendResult::Sent) {
        qCWarning(lcCore).noquote() << "[ELRS] setParameterByIndex" << name << "->" << index << "not written";
        Q_EMIT error(tr("Couldn't send the ELRS setting to the transmitter."));
        return false;
    }
    p.value = index;
    // Copied before the signal: a slot may start a new walk, which clears the list that p refers
    // into.
    const QString option = p.options.at(index);
    Q_EMIT parameterUpdated(name);
    qCInfo(lcCore).noquote() << "[ELRS] setParameterByIndex" << name << "->" << index << QStringLiteral("(%1)").arg(option);
    return true;
}

// Needs no completed walk and no known parameter, so a field can be written by number alone. The
// stored list is left as it is, and no parameterUpdated follows.
void ElrsParameterManager::writeParamRaw(int field, int value)
{
    if (!m_configMode) {
        Q_EMIT error(refusalNotConfiguring());
        return;
    }
    if (!m_crsf) {
        Q_EMIT error(tr("ELRS parameter manager: no CRSF protocol bound."));
        return;
    }
    if (!hasWriter()) {
        Q_EMIT error(tr("ELRS parameter manager: no serial writer."));
        return;
    }
    if (value < 0 || value > 0xFF) {
        Q_EMIT error(tr("ELRS option index %1 out of byte range.").arg(value));
        return;
    }
    // Field numbers are one byte on the wire; a larger one would write some other field.
    if (field < 0 || field > 0xFF) {
        Q_EMIT error(tr("ELRS field number %1 out of byte range.").arg(field));
        return;
    }

    const QByteArray frame = CrsfProtocol::buildParameterWrite(quint8(field), QByteArray(1, char(quint8(value))),
                                                               ModuleAddress, HostAddress);
    // Nothing acknowledges these writes, so the same frame goes out three times.
    fireRawWrite(quint8(field), value, frame);
    for (int repeat = 1; repeat <= 2; ++repeat) {
        // The repeats run 60 and 120 ms after the first write. The lambda holds copies because
        // this call has returned by then, and with this object as context neither runs after its
        // deletion.
        QTimer::singleShot(repeat * WriteRepeatIntervalMs, this, [this, field, value, frame] {
            fireRawWrite(quint8(field), value, frame);
        });
    }
}

// A failed send is logged without an error signal and does not cancel the repeats still to come.
void ElrsParameterManager::fireRawWrite(quint8 field, int value, const QByteArray &frame)
{
    if (sendToTransmitter(frame) != SendResult::Sent) {
        qCWarning(lcCore).noquote() << "[ELRS] writeParamRaw send failed field=" << field << "value=" << value;
        return;
    }
    qCInfo(lcCore).noquote() << "[ELRS] writeParamRaw fire field=" << field << "value=" << value << "bytes=" << frame.size();
}

// Only logs: neither the state nor the parameters change here, and frames from any origin but the
// module are dropped.
void ElrsParameterManager::onExtendedFrame(quint8 type, quint8 dest, quint8 origin, const QByteArray &payload)
{
    Q_UNUSED(dest)
    if (origin != ModuleAddress)
        return;
    if (type == FrameTypeElrsStatus) {
        qCInfo(lcCore).noquote() << "[ELRS] ELRS_STATUS" << payload.size() << "bytes";
        return;
    }
    if (type == FrameTypeParameterEntry && m_state == WalkingFields) {
        // The walk arrives as text lines; an entry frame during it is a leftover of an older request.
        if (payload.size() <= 1)
            qCWarning(lcCore).noquote() << "[ELRS] PARAMETER_SETTINGS_ENTRY too short";
        else
            qCInfo(lcCore).noquote() << "[ELRS] stale param entry; expected field" << 0 << "got field" << quint8(payload.at(0));
    }
}

} // namespace rigvane
