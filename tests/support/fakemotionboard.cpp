/*
 * Plays a motion board: it cuts the bytes the application writes into frames, checks and records
 * them, and sends text lines back. takeFrame() decodes by the layout from fieldsOf(), which
 * payloadLength() uses too, so lengths and fields cannot disagree. A good frame is stored,
 * announced by frameReceived and passed to answer(), which replies to 'A' alone; the other lines
 * are sent when a test calls for them.
 */
#include "fakemotionboard.h"

namespace cadreltest {

namespace {

// The casts keep bytes above 0x7F from turning negative where char is signed: 0x01 0xF4 gives 500.
// The caller makes sure that both bytes exist.
int u16At(const QByteArray &bytes, int at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

int byteAt(const QByteArray &bytes, int at)
{
    return quint8(bytes[at]);
}

// The fields of each command, as the board reads them: 'b' one byte, 'w' a big-endian u16.
QByteArray fieldsOf(char letter)
{
    switch (letter) {
    case 'S': return "w";
    case 'C': return "wwwww";
    case 'A': return "bbbbbb";
    case 'I': return "bw";
    case 'Q':
    case 'Z':
    case 'H':
    case 'R': return "";
    case 'M': return "bw";
    case 'T': return "bbwb";
    case 'V': return "bbbb";
    case '6': return "wwwwww";
    // Marks an unknown letter, as an empty string already means a valid command without payload.
    default: return QByteArray(1, '?');
    }
}

} // namespace

FakeMotionBoard::FakeMotionBoard(QObject *parent)
    : ScriptedPeer(parent)
{
    setLineEnding(QByteArrayLiteral("\n"));
}

// Counts only the bytes between the letter and the closing marks: 'T' has the fields bbwb, so 1 +
// 1 + 2 + 1 = 5. An unknown letter gives -1, a command without payload 0.
int FakeMotionBoard::payloadLength(char letter)
{
    const QByteArray fields = fieldsOf(letter);
    if (fields == "?")
        return -1;
    int length = 0;
    for (const char f : fields)
        length += f == 'w' ? 2 : 1;
    return length;
}

QVector<FakeMotionBoard::Frame> FakeMotionBoard::frames(char letter) const
{
    QVector<Frame> out;
    for (const Frame &f : m_frames) {
        if (f.letter == letter)
            out.append(f);
    }
    return out;
}

QByteArray FakeMotionBoard::letters() const
{
    QByteArray out;
    for (const Frame &f : m_frames)
        out.append(f.letter);
    return out;
}

void FakeMotionBoard::clearEvents()
{
    // Both records are emptied together, so the counts in waitForFrames() start again from zero.
    ScriptedPeer::clearEvents();
    m_frames.clear();
}

// The count includes frames recorded before the call, back to the last clearEvents().
bool FakeMotionBoard::waitForFrames(char letter, int count, int timeoutMs)
{
    return waitFor([&] { return frames(letter).size() >= count; }, timeoutMs);
}

bool FakeMotionBoard::say(const QByteArray &line)
{
    // Reports success although nothing is sent, so tests that check the result also work in this
    // mode.
    if (m_failure == Failure::Silent)
        return true;
    return sendLine(line);
}

bool FakeMotionBoard::sendHeartbeat(const QByteArray &state, const QByteArray &items)
{
    QByteArray line = '[' + state + ']';
    if (!items.isEmpty())
        line += ' ' + items;
    return say(line);
}

bool FakeMotionBoard::sendConfigEcho(int intensity, int travel, int speed, int accel, int park,
                                     int stroke)
{
    QByteArray line = QByteArrayLiteral("#CFG i=%1 t=%2 s=%3 a=%4 p=%5");
    line = QString::fromLatin1(line).arg(intensity).arg(travel).arg(speed).arg(accel).arg(park)
               .toLatin1();
    // A negative stroke leaves the field out altogether, while 0 is still sent.
    if (stroke >= 0)
        line += " st=" + QByteArray::number(stroke);
    return say(line);
}

bool FakeMotionBoard::sendMapEcho(const QList<int> &map)
{
    QByteArray line = QByteArrayLiteral("#MAP");
    // 0xFF is written as a dash: 0, 255, 2 become "#MAP 0 - 2#".
    for (const int k : map)
        line += ' ' + (k == 0xFF ? QByteArray("-") : QByteArray::number(k));
    return say(line + '#');
}

bool FakeMotionBoard::sendTestDone()
{
    return say(QByteArrayLiteral("#TST done#"));
}

bool FakeMotionBoard::finishTest()
{
    // Only this method heeds the mode; sendTestDone() can still send the line when called
    // directly.
    if (m_failure == Failure::NeverReportsTestDone)
        return true;
    return sendTestDone();
}

bool FakeMotionBoard::sendPositions(const QList<int> &mm)
{
    QByteArray line = QByteArrayLiteral("@P");
    for (const int v : mm)
        line += ' ' + QByteArray::number(v);
    return say(line);
}

void FakeMotionBoard::answer(const Frame &frame)
{
    if (frame.letter != 'A')
        return;
    switch (m_failure) {
    case Failure::Silent:
    case Failure::NoMapEcho:
        return;
    case Failure::WrongMap:
        // An 'A' frame has six numbers, so this echo lacks the last one.
        sendMapEcho(frame.numbers.mid(0, 5));
        return;
    default:
        sendMapEcho(frame.numbers);
    }
}

// Returns the number of bytes used, 0 if no frame starts at from, or -1 if the frame is still
// incomplete. Nothing is recorded on -1, so the same bytes can be offered again once more have
// arrived.
qsizetype FakeMotionBoard::takeFrame(const QByteArray &buffer, qsizetype from)
{
    // The application writes nothing but frames, so 'P' always begins one.
    if (buffer[from] != 'P')
        return 0;
    if (buffer.size() - from < 2)
        return -1;
    const char letter = buffer[from + 1];
    const int length = payloadLength(letter);
    if (length < 0) {
        // Without a known letter the length is unknown too, so only the 'P' and the letter are
        // consumed.
        record(EventKind::BadFrameIn, buffer.mid(from, 2));
        return 2;
    }
    // Start and letter, payload, two closing marks: 'S' takes 2 + 2 + 2 = 6 bytes. The length
    // comes from the letter and not from a search for "!!", since payload bytes can have that
    // value as well.
    const qsizetype whole = 2 + length + 2;
    if (buffer.size() - from < whole)
        return -1;
    const QByteArray raw = buffer.mid(from, whole);
    if (!raw.endsWith("!!")) {
        record(EventKind::BadFrameIn, raw);
        return whole;
    }
    record(EventKind::FrameIn, raw);
    Frame f;
    f.atMs = elapsedMs();
    f.letter = letter;
    f.raw = raw;
    int at = 2;
    for (const char field : fieldsOf(letter)) {
        if (field == 'w') {
            f.numbers.append(u16At(raw, at));
            at += 2;
        } else {
            f.numbers.append(byteAt(raw, at));
            at += 1;
        }
    }
    // Stored before the signal and the answer, so a slot reacting to either already finds the
    // frame in frames().
    m_frames.append(f);
    Q_EMIT frameReceived(letter, f.numbers);
    answer(f);
    return whole;
}

} // namespace cadreltest
