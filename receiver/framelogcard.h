#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rigvane {

class RigvaneController;

// The raw view of the transmitter's serial link: one line per telemetry frame of a logged
// type, the transmitter's own text lines, and a console for commands to it. Frames only
// queue lines and count; flush() writes the widgets, so a flood of frames costs one append
// per UI tick and at most MaxLines lines of memory.
class FrameLogCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int MaxLines = 400;

    FrameLogCard(RigvaneController *controller, QWidget *parent = nullptr);

    void onCrsfFrameReceived(uint8_t frameType, const QByteArray &payload);
    void onTransmitterTextLine(const QString &line);
    void addReceivedBytes(qint64 count) { m_rxBytes += count; }
    void sendConsoleCommand();
    void clear();
    // The UI tick's part for this card: counters, then the queued lines in one block.
    void flushCounters();
    void flushLines();

    int frameCount() const { return m_frameCount; }
    qint64 rxBytes() const { return m_rxBytes; }
    int pendingLineCount() const { return int(m_pendingLines.size()); }
    QPlainTextEdit *logView() const { return m_log; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *sendButton() const { return m_send; }
    QLineEdit *consoleInput() const { return m_input; }
    QLabel *frameCountLabel() const { return m_frameCountLabel; }
    QLabel *rxBytesLabel() const { return m_rxBytesLabel; }

private:
    void appendLogLine(const QString &line);
    void scrollToBottom();

    QPointer<RigvaneController> m_controller;
    QPlainTextEdit *m_log = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_frameCountLabel = nullptr;
    QLabel *m_rxBytesLabel = nullptr;
    QLineEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    int m_frameCount = 0;
    bool m_framesDirty = false;
    qint64 m_rxBytes = 0;
    QStringList m_pendingLines;
};

} // namespace rigvane
