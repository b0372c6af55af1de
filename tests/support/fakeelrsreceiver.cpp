/*
 * Simulates radio devices that answer CRSF pings and parameter requests in memory. Frames from the
 * application reach onFrame() through the transmitter's signal; it logs the requests, applies
 * writes to the parameter table and injects replies through the same transmitter. Pings and car
 * radio requests are answered on the spot, while receiver parameters go through answerEntry(),
 * which builds the entry from the table at that moment and sends one chunk of it. A parameter
 * changed between two chunk requests therefore changes the remaining chunks too.
 */
#include "fakeelrsreceiver.h"

#include "faketransmitter.h"

namespace cadreltest {

namespace {

// Five CRSF frame types, followed by three device addresses. The first payload byte of a parameter
// request holds the address that decides which device answers.
constexpr quint8 kPing = 0x28;
constexpr quint8 kInfo = 0x29;
constexpr quint8 kEntry = 0x2B;
constexpr quint8 kRead = 0x2C;
constexpr quint8 kWrite = 0x2D;
constexpr quint8 kReceiver = 0xC8;
constexpr quint8 kCarRadio = 0xEC;
constexpr quint8 kHost = 0xEF;

} // namespace

FakeElrsReceiver::FakeElrsReceiver(FakeTransmitter *transmitter, QObject *parent)
    : QObject(parent)
    , m_tx(transmitter)
{
    connect(m_tx, &FakeTransmitter::frameReceived, this, &FakeElrsReceiver::onFrame);
}

void FakeElrsReceiver::setSelection(quint8 id, int value, const QByteArray &options)
{
    Param p;
    // The types 9, 0x0C and 0x0D mean selection, info and command; entry() picks the byte layout
    // by them.
    p.type = 9;
    p.options = options;
    p.value = value;
    m_params.insert(id, p);
}

void FakeElrsReceiver::setInfo(quint8 id, const QByteArray &text)
{
    Param p;
    p.type = 0x0C;
    p.text = text;
    m_params.insert(id, p);
}

void FakeElrsReceiver::setCommand(quint8 id, int status, const QByteArray &info)
{
    Param p;
    p.type = 0x0D;
    // The status shares the value field with selections, so a write to a command without a script
    // replaces its status with the written number.
    p.value = status;
    p.text = info;
    m_params.insert(id, p);
}

void FakeElrsReceiver::setCommandScript(quint8 id, const QList<QPair<int, QByteArray>> &steps)
{
    m_scripts.insert(id, steps);
    // Without this, a read before the first write would describe the id as a selection, the
    // default type. A command already set keeps its status.
    if (!m_params.contains(id))
        setCommand(id, 0, QByteArray());
}

void FakeElrsReceiver::setCarRadio(const QString &deviceName, int count, const QByteArray &version,
                                   const QByteArray &build)
{
    m_carRadioName = deviceName;
    m_carRadioCount = count;
    m_carRadioVersion = version;
    m_carRadioBuild = build;
}

QByteArray FakeElrsReceiver::entry(quint8 id) const
{
    // An id missing from the table gives a default Param, so it is described as a selection with
    // no options and value 0.
    const Param p = m_params.value(id);
    QByteArray e;
    e.append(char(0)).append(char(p.type));
    e.append("Param ").append(QByteArray::number(id)).append('\0');
    if (p.type == 9) {
        e.append(p.options).append('\0');
        // Value, minimum, maximum and default, then an empty unit string. The maximum is fixed and
        // does not follow the number of options.
        e.append(char(p.value)).append(char(0)).append(char(10)).append(char(0));
        e.append('\0');
    } else if (p.type == 0x0C) {
        e.append(p.text).append('\0');
    } else {
        e.append(char(p.value)).append(char(50)).append(p.text).append('\0');
    }
    return e;
}

QByteArray FakeElrsReceiver::entryPayload(quint8 id, int remaining, const QByteArray &data)
{
    QByteArray p;
    p.append(char(kHost)).append(char(kReceiver)).append(char(id)).append(char(remaining));
    return p + data;
}

QByteArray FakeElrsReceiver::deviceInfoPayload(quint8 origin, const QString &name,
                                               const QByteArray &serial, int major, int minor,
                                               int patch, int count)
{
    QByteArray p;
    p.append(char(0xEA)).append(char(origin));
    p.append(name.toLatin1()).append('\0');
    // The serial field is exactly four bytes: longer text is cut and shorter text padded with
    // zeros, so the fields after it keep their offsets.
    p.append(serial.left(4).leftJustified(4, '\0'));
    p.append(QByteArray(4, '\0'));
    p.append(char(0)).append(char(major)).append(char(minor)).append(char(patch));
    p.append(char(count)).append(char(0));
    return p;
}

void FakeElrsReceiver::onFrame(quint8 type, const QByteArray &payload)
{
    if (type == kPing) {
        // Logged before the failure check, so pings() also counts those left unanswered.
        m_pings.append(m_tx->elapsedMs());
        if (failure == Failure::Silent)
            return;
        // Only the serial differs in this mode; name, version and parameter count stay the same.
        const QByteArray id = failure == Failure::NotOurs ? QByteArrayLiteral("ELRS") : serial;
        m_tx->injectFrame(kInfo, deviceInfoPayload(kReceiver, name, id, major, minor, patch, paramCount));
        if (!m_carRadioName.isEmpty())
            m_tx->injectFrame(kInfo, deviceInfoPayload(kCarRadio, m_carRadioName, "ELRS", 3, 5, 0,
                                                       m_carRadioCount));
        return;
    }
    // Destination, origin, id and one argument byte are the least a request needs; shorter ones
    // are dropped without being logged.
    if ((type != kRead && type != kWrite) || payload.size() < 4)
        return;
    const quint8 destination = quint8(payload.at(0));
    const quint8 id = quint8(payload.at(2));
    // The chunk number for a read, the new value for a write.
    const int arg = quint8(payload.at(3));
    if (destination == kCarRadio) {
        m_carRadioReads.append(id);
        // The car radio has no parameter table: whatever id is asked, the reply is one info entry
        // with the version in the name field and the build as its text.
        QByteArray data;
        data.append(char(0)).append(char(0x0C)).append(m_carRadioVersion).append('\0');
        data.append(m_carRadioBuild).append('\0');
        QByteArray p;
        p.append(char(kHost)).append(char(kCarRadio)).append(char(id)).append(char(0));
        m_tx->injectFrame(kEntry, p + data);
        return;
    }
    if (destination != kReceiver)
        return;
    if (type == kRead) {
        m_reads.append({id, arg});
    } else {
        m_writes.append({id, arg});
        // A script takes precedence over kept, so its steps advance even for an id listed there.
        if (m_scripts.contains(id) && !m_scripts[id].isEmpty()) {
            // A command steps through its script, one step per write; the last step stays.
            QList<QPair<int, QByteArray>> &script = m_scripts[id];
            const QPair<int, QByteArray> step = script.size() > 1 ? script.takeFirst() : script.first();
            setCommand(id, step.first, step.second);
        } else if (!kept.contains(id)) {
            m_params[id].value = arg;
        }
    }
    if (failure == Failure::Silent || unanswered.contains(id))
        return;
    // The request has already been logged and a write already applied; only the answer is lost.
    // The flag lets later requests through, so a retry succeeds.
    if (failure == Failure::OneAnswerLate && !m_lateDone) {
        m_lateDone = true;
        return;
    }
    // A write is answered with the first chunk of the updated entry, which shows the value the
    // receiver now holds.
    answerEntry(id, type == kRead ? arg : 0);
}

void FakeElrsReceiver::answerEntry(quint8 id, int chunk)
{
    const QByteArray data = entry(id);
    const int size = chunkSize > 0 ? chunkSize : int(data.size());
    // Rounds up: 25 bytes at a chunk size of 10 give (25 + 9) / 10 = 3 chunks. An entry is never
    // empty, so size cannot be zero here.
    const int chunks = qMax(1, int((data.size() + size - 1) / size));
    // Whichever chunk is asked for, the same first eight bytes go out with one chunk still to
    // come, so the entry never completes.
    if (failure == Failure::NeverLastChunk) {
        m_tx->injectFrame(kEntry, entryPayload(id, 1, data.mid(0, 8)));
        return;
    }
    if (chunk >= chunks)
        return;
    // The remaining count falls to 0 at the last chunk: of three chunks, the first carries 2 and
    // the third 0. mid() shortens the last one to the bytes left.
    m_tx->injectFrame(kEntry, entryPayload(id, chunks - 1 - chunk, data.mid(chunk * size, size)));
}

} // namespace cadreltest
