/*
 * Cuts the bytes an application writes to a pseudo-terminal into text lines and binary frames,
 * logs them and answers the lines. Bytes come from the pty into onBytes(), which offers each
 * position to takeFrame() first and passes finished lines to onLine(), where the reply table is
 * searched. Replies go out through sendLine() and sendBytes(), the same calls a test uses, so both
 * share one log. The clock starts at construction and runs on over close() and open(), so times
 * stay comparable.
 */
#include "scriptedpeer.h"

#include <QFile>
#include <QTest>
#include <QTimer>

namespace cadreltest {

ScriptedPeer::ScriptedPeer(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    connect(&m_pty, &PtyPeer::bytesReceived, this, &ScriptedPeer::onBytes);
}

ScriptedPeer::~ScriptedPeer()
{
    close();
}

bool ScriptedPeer::open()
{
    m_pending.clear();
    m_line.clear();
    if (!m_pty.open()) {
        m_error = m_pty.errorString();
        return false;
    }
    if (!m_linkPath.isEmpty()) {
        // QFile::link() does not overwrite, so a link left by an earlier run has to go first.
        QFile::remove(m_linkPath);
        if (!QFile::link(m_pty.devicePath(), m_linkPath)) {
            m_error = QStringLiteral("cannot link %1 to %2").arg(m_linkPath, m_pty.devicePath());
            m_pty.close();
            return false;
        }
    }
    return true;
}

void ScriptedPeer::close()
{
    m_pty.close();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    m_pending.clear();
    m_line.clear();
}

QString ScriptedPeer::portName() const
{
    return m_linkPath.isEmpty() ? m_pty.devicePath() : m_linkPath;
}

void ScriptedPeer::setReply(const QByteArray &line, const Reply &reply)
{
    m_replies.insert(line, reply);
}

void ScriptedPeer::setReply(const QByteArray &line, const QList<QByteArray> &lines)
{
    // A fresh Reply replaces the old entry whole, so an earlier delay or raw part is gone as well.
    Reply reply;
    reply.lines = lines;
    m_replies.insert(line, reply);
}

void ScriptedPeer::setReplies(const ReplyTable &table)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        m_replies.insert(it.key(), it.value());
}

void ScriptedPeer::removeReply(const QByteArray &line)
{
    m_replies.remove(line);
}

bool ScriptedPeer::sendLine(const QByteArray &line)
{
    if (!m_pty.isOpen())
        return false;
    if (!m_pty.write(line + m_lineEnding))
        return false;
    record(EventKind::LineOut, line);
    return true;
}

bool ScriptedPeer::sendBytes(const QByteArray &bytes)
{
    if (!m_pty.isOpen())
        return false;
    if (!m_pty.write(bytes))
        return false;
    record(EventKind::BytesOut, bytes);
    return true;
}

QVector<ScriptedPeer::Event> ScriptedPeer::events(EventKind kind) const
{
    QVector<Event> out;
    for (const Event &e : m_events) {
        if (e.kind == kind)
            out.append(e);
    }
    return out;
}

QList<QByteArray> ScriptedPeer::linesReceived() const
{
    QList<QByteArray> out;
    for (const Event &e : m_events) {
        if (e.kind == EventKind::LineIn)
            out.append(e.bytes);
    }
    return out;
}

void ScriptedPeer::clearEvents()
{
    m_events.clear();
    m_pty.clearReceived();
}

bool ScriptedPeer::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool ScriptedPeer::waitForLine(const QByteArray &line, int timeoutMs)
{
    // The whole log is searched, so a line received before the call counts too. Call clearEvents()
    // first to wait for a new one.
    return waitFor([&] { return linesReceived().contains(line); }, timeoutMs);
}

bool ScriptedPeer::waitForLines(int count, int timeoutMs)
{
    return waitFor([&] { return linesReceived().size() >= count; }, timeoutMs);
}

qsizetype ScriptedPeer::takeFrame(const QByteArray &, qsizetype)
{
    return 0;
}

void ScriptedPeer::record(EventKind kind, const QByteArray &bytes)
{
    m_events.append({m_clock.elapsed(), kind, bytes});
}

void ScriptedPeer::onLine(const QByteArray &line)
{
    if (m_silent)
        return;
    const Reply *reply = findReply(line);
    if (!reply)
        return;
    if (reply->delayMs <= 0) {
        sendReply(*reply);
        return;
    }
    // The table entry may be changed or removed before the timer fires, so the reply is copied. It
    // is sent even if setSilent(true) comes in between, but not while the pty is closed.
    const Reply copy = *reply;
    QTimer::singleShot(reply->delayMs, this, [this, copy] { sendReply(copy); });
}

void ScriptedPeer::onBytes(const QByteArray &bytes)
{
    m_pending += bytes;
    // Answering writes to the pty, which may serve the event loop and bring more bytes here:
    // they are appended and cut by the loop that is already running.
    if (m_cutting)
        return;
    m_cutting = true;
    qsizetype at = 0;
    while (at < m_pending.size()) {
        const qsizetype taken = takeFrame(m_pending, at);
        // An unfinished frame stays in m_pending, and the next bytes are joined to it before
        // takeFrame() sees it again from its first byte.
        if (taken < 0)
            break;
        if (taken > 0) {
            at += taken;
            continue;
        }
        const char c = m_pending.at(at++);
        if (c != '\n') {
            m_line += c;
            continue;
        }
        QByteArray line;
        // m_line is emptied before the handlers run. Between calls it carries half a line over, so
        // AB followed later by C and a line ending is logged as ABC.
        line.swap(m_line);
        if (line.endsWith('\r'))
            line.chop(1);
        record(EventKind::LineIn, line);
        Q_EMIT lineReceived(line);
        onLine(line);
    }
    m_pending.remove(0, at);
    m_cutting = false;
}

const ScriptedPeer::Reply *ScriptedPeer::findReply(const QByteArray &line) const
{
    const auto exact = m_replies.constFind(line);
    if (exact != m_replies.cend())
        return &exact.value();
    if (line.isEmpty())
        return nullptr;
    const Reply *best = nullptr;
    // Starting at -1 lets a bare '*', whose stem has length 0, match as the last resort. With keys
    // SET* and SET P*, the line SET P3 finds stems of 3 and 5 bytes and takes the longer.
    qsizetype bestLength = -1;
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
        const QByteArray &key = it.key();
        if (!key.endsWith('*'))
            continue;
        const QByteArray stem = key.chopped(1);
        if (line.startsWith(stem) && stem.size() > bestLength) {
            best = &it.value();
            bestLength = stem.size();
        }
    }
    return best;
}

void ScriptedPeer::sendReply(const Reply &reply)
{
    for (const QByteArray &line : reply.lines)
        sendLine(line);
    if (!reply.raw.isEmpty())
        sendBytes(reply.raw);
}

} // namespace cadreltest
