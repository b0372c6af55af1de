#pragma once

#include "scriptedpeer.h"

#include <QList>

namespace cadreltest {

// A scripted motion controller board. It cuts the 'P' … "!!" command frames out of what it
// receives (by its own table of frame lengths, so a wrongly sized frame shows as a bad one) and
// decodes their numbers; it speaks the board's text lines when the test asks.
//
//   frames() / frames(letter)   every whole frame received, oldest first
//   sendHeartbeat(state)        "[ready] ax1=75mm ax2=75mm slp=a", or with the given items
//   sendConfigEcho / sendMapEcho / sendTestDone / sendPositions   the board's echo lines
//   finishTest()                "#TST done#", unless the board never reports a test done
//   setFailure(mode)            Silent: says nothing at all; NoMapEcho: ignores 'A';
//                               WrongMap: answers 'A' with five numbers; NeverReportsTestDone
//
// Unless told otherwise the board answers every 'A' frame with the map it received.
class FakeMotionBoard : public ScriptedPeer
{
    Q_OBJECT

public:
    enum class Failure { None, Silent, NoMapEcho, WrongMap, NeverReportsTestDone };

    struct Frame
    {
        qint64 atMs = 0;
        char letter = 0;
        QList<int> numbers;   // the payload after the letter, field by field
        QByteArray raw;       // the whole frame, 'P' to "!!"
    };

    static inline const QByteArray DefaultItems = QByteArrayLiteral("ax1=75mm ax2=75mm slp=a");

    explicit FakeMotionBoard(QObject *parent = nullptr);

    void setFailure(Failure failure) { m_failure = failure; }
    Failure failure() const { return m_failure; }

    QVector<Frame> frames() const { return m_frames; }
    QVector<Frame> frames(char letter) const;
    QByteArray letters() const;   // the letters of every frame, in order
    int badFrameCount() const { return int(events(EventKind::BadFrameIn).size()); }
    void clearEvents() override;
    bool waitForFrames(char letter, int count, int timeoutMs = 2000);

    bool sendHeartbeat(const QByteArray &state = QByteArrayLiteral("ready"),
                       const QByteArray &items = DefaultItems);
    bool sendConfigEcho(int intensity, int travel, int speed, int accel, int park, int stroke = -1);
    bool sendMapEcho(const QList<int> &map);   // 0xFF is written '-'
    bool sendTestDone();
    bool finishTest();
    bool sendPositions(const QList<int> &mm);

    // Payload length after the letter, or -1 for a letter the board does not know.
    static int payloadLength(char letter);

Q_SIGNALS:
    void frameReceived(char letter, const QList<int> &numbers);

protected:
    qsizetype takeFrame(const QByteArray &buffer, qsizetype from) override;

private:
    bool say(const QByteArray &line);
    void answer(const Frame &frame);

    Failure m_failure = Failure::None;
    QVector<Frame> m_frames;
};

} // namespace cadreltest
