/*
 * Finds the receiver over the radio with pings, then reads and writes its parameters one request
 * at a time. The state runs from Idle through Searching and Reading to Ready, and reset() leads
 * back to Idle. An accepted device info fills the queue, pumpQueue() sends its head,
 * onEntryChunk() gathers the reply, and finishEntry() stores it and pumps again. m_inFlight and
 * m_current describe the one open request, which onRetryTimer() repeats. A direct write skips the
 * queue and needs the Idle state. A driver check holds back pings and queued requests.
 */
#include "receiver/receiverelrslink.h"

#include "core/crsfprotocol.h"
#include "core/linkstatistics.h"
#include "core/receiverconfighost.h"
#include "core/telemetrystate.h"
#include "receiver/receiverlog.h"
#include "core/transmitterlink.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <memory>

namespace rigvane {

namespace {

constexpr int kKindPing = 0;
constexpr int kKindRead = 1;
constexpr int kKindWrite = 2;
// Entry types as they compare after decodeEntry() has masked off the top bit of the type byte.
constexpr uint8_t kTypeSelection = 0x09;
constexpr uint8_t kTypeInfo = 0x0C;
constexpr uint8_t kTypeCommand = 0x0D;
// The name, its NUL and serial (4), hardware (4), software (4) and the parameter count.
constexpr int kDeviceInfoTail = 13;

// Waits after a ping by the count of pings sent before it.
int pingWaitMs(int countBefore)
{
    // A full search without driver checks sends five pings and waits 1500 + 3000 + 5000 + 8000 +
    // 3000 ms, so it gives up after 20.5 s.
    static constexpr int waits[] = {1500, 3000, 5000, 8000};
    return countBefore < 4 ? waits[countBefore] : 3000;
}

// A NUL-terminated Latin-1 string at from; false when the NUL is missing.
bool readString(const QByteArray &bytes, int from, QString *text, int *next)
{
    // from may equal the size: the search then finds no NUL and the call fails. The outputs are
    // written on success only, so callers keep their old values otherwise.
    if (from < 0 || from > bytes.size())
        return false;
    const int end = int(bytes.indexOf('\0', from));
    if (end < 0)
        return false;
    *text = QString::fromLatin1(bytes.constData() + from, end - from);
    *next = end + 1;
    return true;
}

QTimer *makeTimer(QObject *parent, const char *name, bool singleShot, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(singleShot);
    // An interval of 0 marks a timer whose wait is passed to start() each time.
    if (interval > 0)
        timer->setInterval(interval);
    return timer;
}

} // namespace

ReceiverElrsLink::ReceiverElrsLink(ReceiverConfigHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    qRegisterMetaType<rigvane::ReceiverElrsLink::State>();
    // The lambda shares ownership of the elapsed timer, so it lives as long as some copy of the
    // clock does.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };

    m_searchTimer = makeTimer(this, "elrsSearchTimer", true, 0);
    m_retryTimer = makeTimer(this, "elrsRetryTimer", true, RetryIntervalMs);
    m_watchdogTimer = makeTimer(this, "elrsWatchdogTimer", false, WatchdogIntervalMs);
    m_researchTimer = makeTimer(this, "elrsResearchTimer", true, 0);
    m_pumpTimer = makeTimer(this, "elrsPumpTimer", true, DriverCheckWaitMs);
    connect(m_searchTimer, &QTimer::timeout, this, &ReceiverElrsLink::onSearchTimer);
    connect(m_retryTimer, &QTimer::timeout, this, &ReceiverElrsLink::onRetryTimer);
    connect(m_watchdogTimer, &QTimer::timeout, this, &ReceiverElrsLink::onWatchdogTimer);
    connect(m_researchTimer, &QTimer::timeout, this, &ReceiverElrsLink::onResearchTimer);
    connect(m_pumpTimer, &QTimer::timeout, this, &ReceiverElrsLink::pumpQueue);
}

void ReceiverElrsLink::onRunningChanged()
{
    // A start and a stop both begin afresh. Passing false leaves the search unmarked as failed, so
    // the next noteActivity() may search at once.
    reset(false);
}

void ReceiverElrsLink::onLinkStatistics(const LinkStatistics &stats)
{
    if (stats.linkQuality != 0)
        heard();
}

void ReceiverElrsLink::onCarLinkChanged(bool linked)
{
    // In Idle nothing is reset, so a direct write under way and a pending repeat of the search
    // survive the loss of the link.
    if (!linked && m_state != State::Idle)
        reset(false);
}

void ReceiverElrsLink::setClock(Clock clock)
{
    // An empty function is ignored because now() calls the clock without a check.
    if (clock)
        m_clock = std::move(clock);
}

bool ReceiverElrsLink::canTalk() const
{
    return m_host && m_host->isRunning() && !m_host->transmitterLink()->isConfigMode();
}

bool ReceiverElrsLink::driverCheckAsked() const
{
    return m_host && m_host->isDriverCheckAsked();
}

void ReceiverElrsLink::setState(State state)
{
    // Emits even when the state stays the same. Directly connected slots run before this returns
    // and may change the state again, so callers look at m_state afterwards.
    m_state = state;
    emit stateChanged();
}

// ---- Search ---------------------------------------------------------------------------------

void ReceiverElrsLink::startSearch()
{
    // Allowed while Searching as well, where it starts the ping count over; once the receiver is
    // found it does nothing.
    if (!canTalk() || (m_state != State::Idle && m_state != State::Searching))
        return;
    m_searchFailed = false;
    m_pingCount = 0;
    heard();
    setState(State::Searching);
    // A slot of stateChanged may have reset the link; no ping may go out then.
    if (m_state != State::Searching)
        return;
    // The first ping waits for the driver check. m_pingCount stays 0, so onSearchTimer() still has
    // all five pings to send.
    if (driverCheckAsked()) {
        m_searchTimer->start(DriverCheckWaitMs);
        return;
    }
    sendPing();
    m_pingCount = 1;
    m_searchTimer->start(pingWaitMs(0));
}

void ReceiverElrsLink::onSearchTimer()
{
    if (m_state != State::Searching)
        return;
    // Waiting for the driver check uses up no ping.
    if (driverCheckAsked()) {
        m_searchTimer->start(DriverCheckWaitMs);
        return;
    }
    if (m_pingCount < SearchPings) {
        sendPing();
        m_searchTimer->start(pingWaitMs(m_pingCount));
        ++m_pingCount;
        return;
    }
    giveUp();
}

void ReceiverElrsLink::giveUp()
{
    qCInfo(lcReceiver).noquote() << QStringLiteral(
                             "[RX-ELRS] no VEQ receiver answered (firmware older than 4.3.0?) - "
                             "retry in %1 s")
                             .arg(m_retryWaitMs / 1000);
    // reset() stops m_researchTimer, so the timer has to be started after it. A wait of 0 or less
    // turns the automatic repeat off.
    reset(true);
    if (m_retryWaitMs > 0)
        m_researchTimer->start(m_retryWaitMs);
}

void ReceiverElrsLink::onResearchTimer()
{
    // The conditions are checked anew because the wait is long: another search may have begun or
    // the car may be gone. The timer is single-shot and a refusal does not start it again.
    if (m_state != State::Idle || !m_searchFailed || !m_host
        || !m_host->telemetryState()->isCarLinked())
        return;
    qCInfo(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] searching again");
    startSearch();
}

void ReceiverElrsLink::noteActivity()
{
    heard();
    // After a failed search the repeat is left to m_researchTimer; otherwise each sign of activity
    // would set off another round of pings.
    if (m_state == State::Idle && !m_searchFailed)
        startSearch();
}

void ReceiverElrsLink::sendPing()
{
    // 0x00 is the CRSF broadcast address, so the receiver and the car's radio can both answer one
    // ping. onCrsfFrame() tells the replies apart by origin.
    if (m_host)
        m_host->transmitterLink()->write(CrsfProtocol::buildDevicePing(0x00, PingOrigin));
}

// ---- Frames ---------------------------------------------------------------------------------

void ReceiverElrsLink::onCrsfFrame(uint8_t frameType, const QByteArray &payload)
{
    // Byte 0 is the destination and byte 1 the origin, so two bytes are needed before the origin
    // can be read.
    if ((frameType != CrsfProtocol::DeviceInfo && frameType != CrsfProtocol::ParameterSettingsEntry)
        || payload.size() < 2)
        return;
    const uint8_t origin = uint8_t(payload.at(1));
    const QByteArray body = payload.mid(2);
    const bool info = frameType == CrsfProtocol::DeviceInfo;
    if (origin == ReceiverAddress) {
        if (info)
            onDeviceInfo(body);
        else
            onEntryChunk(body);
    } else if (origin == CarRadioAddress) {
        if (info)
            onCarRadioInfo(body);
        else
            onCarRadioEntry(body);
    }
}

void ReceiverElrsLink::onDeviceInfo(const QByteArray &body)
{
    QString name;
    int at = 0;
    if (!readString(body, 0, &name, &at) || body.size() < at + kDeviceInfoTail)
        return;
    // Offsets count from the byte after the name's NUL: serial at 0, hardware at 4, software at 8,
    // count at 12. The first software byte is skipped, so 0, 4, 3, 0 gives "4.3.0".
    const QByteArray serial = body.mid(at, 4);
    const int major = uint8_t(body.at(at + 9));
    const int minor = uint8_t(body.at(at + 10));
    const int patch = uint8_t(body.at(at + 11));
    const int count = uint8_t(body.at(at + 12));

    // More than 13 parameters are required because the initial reads begin with parameter 14.
    const bool v4 = serial == QByteArrayLiteral("VEQ4") && count > 13;
    const bool older = serial == QByteArrayLiteral("VEQ1") && count > 0;
    if (!v4 && !older) {
        qCInfo(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] device 0xC8 is %1 - not a VEQ receiver").arg(name);
        // Another device at this address ends the search as failed. Unlike giveUp(), this path
        // starts no timer for a repeat.
        if (m_state == State::Searching)
            reset(true);
        return;
    }
    // Several pings can bring several answers; those after the first accepted one must not restart
    // the reading.
    if (m_state != State::Searching)
        return;
    m_searchTimer->stop();
    m_firmware = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    m_paramCount = count;
    m_olderReceiver = older;
    qCInfo(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] found %1 firmware %2").arg(name, m_firmware);
    // Set before the watchdog starts, so the silence is measured from this answer.
    heard();
    m_watchdogTimer->start();
    setState(State::Reading);
    queueInitialReads();
}

// Lists the ids to read, none above paramCount, since a read that stays unanswered resets the
// whole link. With 21 parameters the order is 14, 21, 1, 3, 4, 7, 8, 9, 10, 12, 5, 15, 18, 19, 20.
QList<uint8_t> ReceiverElrsLink::initialReads(bool olderReceiver, int paramCount)
{
    if (olderReceiver)
        return {1};
    QList<uint8_t> ids{14, 1, 3, 4, 7, 8, 9, 10, 12, 5};
    if (paramCount > 20)
        ids.insert(1, 21);
    if (paramCount > 14)
        ids.append(15);
    if (paramCount > 19)
        ids.append({18, 19, 20});
    if (paramCount > 21)
        ids.append(22);
    if (paramCount > 22)
        ids.append(23);
    return ids;
}

void ReceiverElrsLink::queueInitialReads()
{
    // Also reached when a slot of stateChanged reset the link just before; the search then begins
    // again.
    if (!isFound()) {
        startSearch();
        return;
    }
    for (uint8_t id : initialReads(m_olderReceiver, m_paramCount)) {
        // Reads that a slot has already queued are not queued twice.
        const bool queued = std::any_of(m_queue.cbegin(), m_queue.cend(), [id](const Request &r) {
            return r.kind == kKindRead && r.param == id;
        });
        if (!queued)
            m_queue.append(Request{kKindRead, id, 0, 0});
    }
    pumpQueue();
}

// ---- Queue ----------------------------------------------------------------------------------

void ReceiverElrsLink::requestRead(uint8_t param)
{
    if (!isFound())
        return;
    // A write in flight counts too: its reply carries the entry and is decoded like that of a
    // read.
    if (m_inFlight && m_current.param == param)
        return;
    for (const Request &r : std::as_const(m_queue)) {
        if (r.kind == kKindRead && r.param == param)
            return;
    }
    m_queue.append(Request{kKindRead, param, 0, 0});
    pumpQueue();
}

// Replaces a waiting write of the same parameter, so just the latest value goes out. With write
// 5=1, write 6=3 and read 7 queued, asking for 5=2 leaves write 6=3, write 5=2, read 7. A write
// already in flight is not touched; the new one follows it.
void ReceiverElrsLink::requestWrite(uint8_t param, uint8_t value)
{
    if (!isFound())
        return;
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [param](const Request &r) {
                                     return r.kind == kKindWrite && r.param == param;
                                 }),
                  m_queue.end());
    // Writes stand before reads, in the order they were asked.
    int at = 0;
    while (at < m_queue.size() && m_queue.at(at).kind == kKindWrite)
        ++at;
    m_queue.insert(at, Request{kKindWrite, param, value, 0});
    pumpQueue();
}

void ReceiverElrsLink::pumpQueue()
{
    if (m_inFlight)
        return;
    if (driverCheckAsked()) {
        // The driver check owns the parameter channel: hold everything until it is over.
        if (!m_queue.isEmpty()) {
            // Starting an active timer would begin its wait anew, so frequent calls could put off
            // the next try again and again.
            if (!m_pumpTimer->isActive())
                m_pumpTimer->start();
        } else {
            emit idle();
        }
        return;
    }
    if (m_queue.isEmpty()) {
        emit idle();
        return;
    }
    m_current = m_queue.takeFirst();
    m_current.retries = 0;
    // arg is a chunk number for a read but the value for a write, so a write must not take its
    // index from it.
    m_chunkIndex = m_current.kind == kKindRead ? m_current.arg : 0;
    m_inFlight = true;
    m_chunkBuffer.clear();
    sendRequest(m_current);
    m_retryTimer->start();
}

void ReceiverElrsLink::sendRequest(const Request &request)
{
    // Without a host nothing is sent, yet the caller's retry timer still runs and ends the
    // request.
    if (!m_host)
        return;
    TransmitterLink *link = m_host->transmitterLink();
    switch (request.kind) {
    case kKindPing:
        sendPing();
        break;
    case kKindRead:
        link->write(CrsfProtocol::buildParameterRead(request.param, request.arg, ReceiverAddress,
                                                     HostAddress));
        break;
    case kKindWrite:
        link->write(CrsfProtocol::buildParameterWrite(
            request.param, QByteArray(1, char(request.arg)), ReceiverAddress, HostAddress));
        break;
    default:
        break;
    }
}

void ReceiverElrsLink::onRetryTimer()
{
    if (!m_inFlight)
        return;
    // A queued request waits out the driver check without using up a retry. A direct write goes on
    // being repeated.
    if (driverCheckAsked() && !m_directWriteActive) {
        m_retryTimer->start();
        return;
    }
    // The first send and three retries stand 1500 ms apart, so a request fails 6 s after it was
    // first sent, driver checks aside.
    if (m_current.retries >= MaxRetries) {
        const uint8_t id = m_current.param;
        if (m_directWriteActive) {
            qCWarning(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] no answer to the direct write of param %1").arg(id);
            // Both flags are cleared before the signal, so a slot may start the next direct write
            // at once.
            m_inFlight = false;
            m_directWriteActive = false;
            emit directWriteDone(id, false, -1);
            return;
        }
        qCWarning(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] no answer to param %1 - receiver lost").arg(id);
        // One unanswered queued request counts as losing the receiver: the queue and all values
        // read so far go with it.
        reset(false);
        return;
    }
    ++m_current.retries;
    // A retry repeats the chunk being waited for, not the entire entry; the chunks before it stay
    // in the buffer.
    m_chunkIndex = m_current.kind == kKindRead ? m_current.arg : 0;
    sendRequest(m_current);
    m_retryTimer->start();
}

// Writes one parameter without a search, hence only in Idle with nothing in flight. False means
// that nothing was sent and no signal follows; after true the result comes through
// directWriteDone. The reply takes the same path as a queued one.
bool ReceiverElrsLink::directWrite(uint8_t param, uint8_t value)
{
    if (!canTalk() || m_state != State::Idle || m_inFlight)
        return false;
    m_current = Request{kKindWrite, param, value, 0};
    m_chunkIndex = 0;
    m_inFlight = true;
    m_directWriteActive = true;
    m_chunkBuffer.clear();
    sendRequest(m_current);
    m_retryTimer->start();
    return true;
}

// ---- Entries --------------------------------------------------------------------------------

void ReceiverElrsLink::onEntryChunk(const QByteArray &body)
{
    // The body holds the parameter id, the number of chunks still to come, then the data. Replies
    // for a parameter other than the open one are dropped.
    if (body.size() < 2 || !m_inFlight
        || (m_current.kind != kKindRead && m_current.kind != kKindWrite)
        || uint8_t(body.at(0)) != m_current.param)
        return;
    // A first chunk, from a read or a write, starts a new entry; later chunks are appended.
    if (!(m_current.kind == kKindRead && m_current.arg > 0))
        m_chunkBuffer.clear();
    m_chunkBuffer.append(body.mid(2));
    m_retryTimer->stop();

    if (uint8_t(body.at(1)) == 0) {
        finishEntry(true);
        return;
    }
    const int next = m_chunkIndex + 1;
    // Chunks 0 to 31 are accepted. An entry past either limit is dropped undecoded, and
    // finishEntry() moves on to the next request.
    if (next >= MaxEntryChunks || m_chunkBuffer.size() > MaxEntryBytes) {
        finishEntry(false);
        return;
    }
    // The rest is fetched by reads even after a write, so a retry from here on does not write the
    // value a second time. Each chunk gets its own full set of retries.
    m_current = Request{kKindRead, m_current.param, uint8_t(next), 0};
    m_chunkIndex = next;
    sendRequest(m_current);
    m_retryTimer->start();
}

void ReceiverElrsLink::finishEntry(bool decode)
{
    const uint8_t id = m_current.param;
    // m_inFlight is still true while valueChanged is emitted, so requests made by a slot are
    // queued and not sent into the open exchange; the pumping below picks them up.
    if (decode)
        decodeEntry(id, m_chunkBuffer);
    m_chunkBuffer.clear();
    m_inFlight = false;

    if (m_directWriteActive) {
        m_directWriteActive = false;
        emit directWriteDone(id, decode, decode ? value(id) : -1);
        return;
    }
    if (m_state == State::Reading) {
        // Ready is reached once the queue has run dry, not after a fixed number of entries.
        if (!m_queue.isEmpty()) {
            pumpQueue();
            return;
        }
        setState(State::Ready);
    }
    // Slots of the signals above may have reset the link.
    if (!isFound())
        return;
    // The car radio is asked once per connection, when nothing else is waiting. Its parameter
    // count serves as the id, which addresses its last parameter. This read bypasses the queue and
    // has no retry.
    if (m_queue.isEmpty() && !m_inFlight && !m_carRadioAsked && m_carRadioParamCount > 0
        && canTalk() && !driverCheckAsked()) {
        m_carRadioAsked = true;
        m_host->transmitterLink()->write(CrsfProtocol::buildParameterRead(
            uint8_t(m_carRadioParamCount), 0, CarRadioAddress, HostAddress));
    }
    pumpQueue();
}

void ReceiverElrsLink::decodeEntry(uint8_t param, const QByteArray &entry)
{
    if (entry.size() < 3)
        return;
    // CRSF uses the top bit of the type byte as a flag for hidden entries; without the mask a
    // hidden one would match no type.
    const uint8_t type = uint8_t(entry.at(1)) & 0x7F;
    QString name;
    int at = 0;
    if (!readString(entry, 2, &name, &at))
        return;

    if (type == kTypeSelection) {
        QString options;
        if (!readString(entry, at, &options, &at) || entry.size() < at + 4)
            return;
        const int received = uint8_t(entry.at(at));
        // value() gives -1 for an unread parameter, so a first value of 0 still counts as a
        // change.
        if (value(param) != received) {
            m_values.insert(param, received);
            emit valueChanged(param);
        }
    } else if (type == kTypeInfo) {
        QString text;
        if (!readString(entry, at, &text, &at))
            return;
        if (m_texts.value(param) != text) {
            m_texts.insert(param, text);
            emit valueChanged(param);
        }
    } else if (type == kTypeCommand) {
        QString info;
        int end = 0;
        // A command entry has its status byte at the offset and a timeout byte after it, so the
        // info text begins two bytes on.
        if (entry.size() < at + 2 || !readString(entry, at + 2, &info, &end))
            return;
        m_values.insert(param, uint8_t(entry.at(at)));
        m_texts.insert(param, info);
        // Emitted for each decoded command reply, changed or not, unlike the two types above.
        emit valueChanged(param);
    }
}

// ---- The car's own radio --------------------------------------------------------------------

void ReceiverElrsLink::onCarRadioInfo(const QByteArray &body)
{
    QString name;
    int at = 0;
    if (!readString(body, 0, &name, &at) || body.size() < at + kDeviceInfoTail)
        return;
    m_carRadioName = name;
    // Kept for finishEntry(), which asks for the version later; a count of 0 means that it never
    // asks.
    m_carRadioParamCount = uint8_t(body.at(at + 12));
}

void ReceiverElrsLink::onCarRadioEntry(const QByteArray &body)
{
    // The answer is taken once, and only if asked for. The body has id, remaining chunks, parent
    // and type before the name at byte 4, and here the name is the version.
    if (!m_carRadioAsked || !m_carRadioVersion.isEmpty() || body.size() < 5
        || uint8_t(body.at(0)) != m_carRadioParamCount)
        return;
    QString version;
    int at = 0;
    if (!readString(body, 4, &version, &at) || version.isEmpty())
        return;
    QString build;
    if ((uint8_t(body.at(3)) & 0x7F) == kTypeInfo && !readString(body, at, &build, &at))
        build.clear();
    m_carRadioVersion = version;
    qCInfo(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] car radio %1 firmware %2 build %3")
                             .arg(m_carRadioName, version, build);

    static const QRegularExpression versionPattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = versionPattern.match(version);
    if (m.hasMatch()) {
        // Packs the version into one number for comparing: 3.2.1 gives 30201 and 3.5.3 gives
        // 30503. Text that does not start with three numbers brings no warning.
        const qint64 number = m.captured(1).toLongLong() * 10000 + m.captured(2).toLongLong() * 100
            + m.captured(3).toLongLong();
        if (number < 30201)
            qCWarning(lcReceiver).noquote()
                << QStringLiteral("*** CAR RADIO FIRMWARE OLDER THAN ELRS 3.2.1: it can take race "
                                  "data for its own 'set model ID' message and stop obeying (Model "
                                  "Match mismatch). Update it.");
    }
    // The state is the same, but listeners need a signal to read the new carRadioVersion().
    emit stateChanged();
}

// ---- Silence and reset ----------------------------------------------------------------------

void ReceiverElrsLink::onWatchdogTimer()
{
    // Entry replies do not refresh the time; link statistics and noteActivity() do. With a check
    // each second and a limit of 5 s, silence is noticed after roughly 5 to 6 s.
    if (!isFound() || m_lastHeardMs < 0 || driverCheckAsked())
        return;
    if (now() - m_lastHeardMs > SilenceLimitMs) {
        qCWarning(lcReceiver).noquote() << QStringLiteral("[RX-ELRS] car silent - receiver lost");
        reset(false);
    }
}

void ReceiverElrsLink::reset(bool failed)
{
    // A direct write still open is reported as failed, so its caller is not left waiting for
    // directWriteDone.
    if (m_directWriteActive) {
        const uint8_t id = m_current.param;
        m_directWriteActive = false;
        m_inFlight = false;
        m_retryTimer->stop();
        emit directWriteDone(id, false, -1);
    }
    m_searchTimer->stop();
    m_retryTimer->stop();
    m_watchdogTimer->stop();
    m_researchTimer->stop();
    m_pumpTimer->stop();
    m_queue.clear();
    m_inFlight = false;
    m_chunkBuffer.clear();
    // From here value() returns -1 and text() an empty string until the parameters are read again.
    m_values.clear();
    m_texts.clear();
    m_firmware.clear();
    m_paramCount = 0;
    m_olderReceiver = false;
    m_carRadioName.clear();
    m_carRadioParamCount = 0;
    m_carRadioAsked = false;
    m_carRadioVersion.clear();

    // Compared before the fields are overwritten, so a second equal reset stays silent. setState()
    // is not used because both fields must be set before listeners are told.
    const bool changed = m_state != State::Idle || m_searchFailed != failed;
    m_state = State::Idle;
    m_searchFailed = failed;
    if (changed)
        emit stateChanged();
}

} // namespace rigvane
