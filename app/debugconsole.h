#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>

#include <functional>

class QTextEdit;
class QTimer;

namespace rigvane {

// Feeds the car page's debug console: time-stamped log lines, the transmitter's raw bytes in
// hex and the receiver's console lines, kept to about 500 lines. Every line is shown as plain
// text, whatever a device or a log message puts in it. The lines of one turn of the event
// loop go into the view together, shown or hidden, each followed by the trim, so a burst of
// telemetry chunks lays the view out once.
class DebugConsole : public QObject
{
    Q_OBJECT

public:
    // The moment a line comes; the line shows it as a local time of day.
    using Clock = std::function<QDateTime()>;

    // Beyond this many blocks the oldest TrimLines laid-out lines go.
    static constexpr int MaxBlocks = 500;
    static constexpr int TrimLines = 100;

    // A null view comes later (setView): until then the lines are kept, trimmed the same way.
    // A view that goes away takes the console with it: every slot then does nothing.
    explicit DebugConsole(QTextEdit *view, QObject *parent = nullptr);

    // The view of a console made without one; it takes the kept lines. A console that already
    // has (or had) a view keeps it.
    void setView(QTextEdit *view);

    // The system clock by default; tests give a fixed moment.
    void setClock(Clock clock);
    QTextEdit *view() const;

    static QString levelText(QtMsgType type);
    static QString logLine(const QTime &time, QtMsgType type, const QString &message);
    static QString hexLine(const QTime &time, const QByteArray &data);
    static QString receiverLine(const QTime &time, const QString &line);

public Q_SLOTS:
    void onLogMessage(QtMsgType type, const QString &message);
    void onTelemetryReceived(const QByteArray &data);
    void onReceiverDataReceived(const QString &line);
    void onClearConsole();
    // Appends one paragraph after the lines still waiting, scrolls to it and trims the oldest
    // lines past the cap.
    void appendLine(const QString &line);
    // Puts every waiting line into the view now, in the order they came.
    void flush();

private:
    QTime now() const;
    void addLine(const QString &text);
    void trim();
    // No view yet, or one that is still there.
    bool takesLines() const;

    QPointer<QTextEdit> m_view;
    bool m_hadView = false;
    Clock m_clock;
    QStringList m_pending; // lines not in the view yet
    QTimer *m_flushTimer;
};

} // namespace rigvane
