#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <functional>

class QByteArray;
class QTextEdit;

namespace rigvane {

// Feeds the car page's debug console: time-stamped log lines, the transmitter's raw bytes in
// hex and the receiver's console lines, kept to about 500 lines. Every line is shown as plain
// text, whatever a device or a log message puts in it.
class DebugConsole : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QTime()>;

    // Beyond this many blocks the oldest TrimLines laid-out lines go.
    static constexpr int MaxBlocks = 500;
    static constexpr int TrimLines = 100;

    // The view may be null or go away first; every slot then does nothing.
    explicit DebugConsole(QTextEdit *view, QObject *parent = nullptr);

    // Local time of day by default; tests give a fixed one.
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
    // Appends one paragraph, scrolls to it and trims the oldest lines past the cap.
    void appendLine(const QString &line);

private:
    QPointer<QTextEdit> m_view;
    Clock m_clock;
};

} // namespace rigvane
