#pragma once

#include "ptypeer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

namespace cadreltest {

// A scripted serial device on a pseudo-terminal. The application opens portName(); every text
// line it writes is looked up in the reply table and answered; the test sends further lines or
// raw bytes whenever it likes; both directions are recorded in order with timestamps.
//
//   setReply(line, reply)   answer an exact line (without its line feed; "" is the bare "\n").
//                           A key ending in '*' answers every non-empty line that starts with
//                           the text before it; the longest such key wins; exact keys win first.
//   sendLine / sendBytes    speak unasked (a line gets lineEnding(), "\r\n" unless set).
//   events()                everything received and sent, oldest first.
//   close() / open()        unplug and plug in again: a new pty, or the same linkPath() if set.
//
// Subclasses cut binary frames out of the received stream with takeFrame().
class ScriptedPeer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        QList<QByteArray> lines;   // each sent with the line ending
        QByteArray raw;            // sent as it is, after the lines
        int delayMs = 0;           // 0 answers before the next received byte is looked at
    };
    using ReplyTable = QHash<QByteArray, Reply>;

    enum class EventKind {
        LineIn,      // bytes: the line without line feed and one trailing carriage return
        FrameIn,     // bytes: the whole frame as received
        BadFrameIn,  // bytes: what looked like a frame but failed its check
        LineOut,     // bytes: the line without its ending
        BytesOut,    // bytes: raw bytes sent
    };
    struct Event
    {
        qint64 atMs = 0;   // since the peer was constructed
        EventKind kind = EventKind::LineIn;
        QByteArray bytes;
    };

    explicit ScriptedPeer(QObject *parent = nullptr);
    ~ScriptedPeer() override;

    bool open();
    void close();
    bool isOpen() const { return m_pty.isOpen(); }
    // The name the application opens: linkPath() when set, else the pty's own path.
    QString portName() const;
    QString devicePath() const { return m_pty.devicePath(); }
    QString errorString() const { return m_error; }

    // A fixed path (a symbolic link to the current pty) that survives close() and open(),
    // as a USB device keeps its name when plugged back. Set before open().
    void setLinkPath(const QString &path) { m_linkPath = path; }
    QString linkPath() const { return m_linkPath; }

    void setReply(const QByteArray &line, const Reply &reply);
    void setReply(const QByteArray &line, const QList<QByteArray> &lines);
    void setReplies(const ReplyTable &table);
    void removeReply(const QByteArray &line);
    void clearReplies() { m_replies.clear(); }
    // While silent nothing is answered; lines are still recorded.
    void setSilent(bool silent) { m_silent = silent; }

    void setLineEnding(const QByteArray &ending) { m_lineEnding = ending; }
    QByteArray lineEnding() const { return m_lineEnding; }

    // See PtyPeer.
    void setReading(bool reading) { m_pty.setReading(reading); }
    int masterFd() const { return m_pty.masterFd(); }
    int unreadByApplication() const { return m_pty.unreadByApplication(); }

    bool sendLine(const QByteArray &line);
    bool sendBytes(const QByteArray &bytes);

    QVector<Event> events() const { return m_events; }
    QVector<Event> events(EventKind kind) const;
    QList<QByteArray> linesReceived() const;
    QByteArray bytesReceived() const { return m_pty.received(); }
    virtual void clearEvents();
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    // Serve the event loop until the condition holds; false on timeout.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 2000);
    bool waitForLine(const QByteArray &line, int timeoutMs = 2000);
    bool waitForLines(int count, int timeoutMs = 2000);

Q_SIGNALS:
    void lineReceived(const QByteArray &line);

protected:
    // Called at every received byte that would otherwise be text. Returns the number of bytes
    // the subclass took as one frame (and recorded with recordFrame/recordBadFrame), 0 when the
    // first byte is text, -1 when a frame has begun but is not complete yet.
    virtual qsizetype takeFrame(const QByteArray &buffer, qsizetype from);
    void record(EventKind kind, const QByteArray &bytes);
    // Answers one received line (already recorded); the default looks it up in the table.
    virtual void onLine(const QByteArray &line);

private:
    void onBytes(const QByteArray &bytes);
    const Reply *findReply(const QByteArray &line) const;
    void sendReply(const Reply &reply);

    PtyPeer m_pty;
    QElapsedTimer m_clock;
    QString m_error;
    QString m_linkPath;
    ReplyTable m_replies;
    bool m_silent = false;
    QByteArray m_lineEnding = QByteArrayLiteral("\r\n");
    QByteArray m_pending;    // received, not yet cut into lines or frames
    bool m_cutting = false;
    QByteArray m_line;       // text of the line being received
    QVector<Event> m_events;
};

} // namespace cadreltest
