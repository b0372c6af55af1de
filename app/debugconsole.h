#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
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
// text, whatever a device or a log message puts in it. Each log line names its category, and a
// category filter shows only the lines of that category and its children ("cadrel.core" shows
// "cadrel.core.link" too); the device lines have no category and show only unfiltered.
// A line per telemetry frame would lay the view out again for each of them: lines are gathered
// and added together every FlushMs while the view is shown, and when it is shown again. The
// transmitter's chunks arrive many times a second: each keeps its bytes and the moment it came,
// and is written out in hex, at the local time of that moment, only when a view shows it.
class DebugConsole : public QObject
{
    Q_OBJECT

public:
    // The moment a line comes; the line shows it as a local time of day.
    using Clock = std::function<QDateTime()>;

    // Beyond this many blocks the oldest TrimLines laid-out lines go.
    static constexpr int MaxBlocks = 500;
    static constexpr int TrimLines = 100;
    // How long a line waits at most before it is shown in a visible view.
    static constexpr int FlushMs = 100;

    // A null view comes later (setView): until then the lines are kept as for a hidden view.
    // A view that goes away takes the console with it: every slot then does nothing.
    explicit DebugConsole(QTextEdit *view, QObject *parent = nullptr);

    // The view of a console made without one; it shows the kept lines the filter lets through
    // once it is visible. A console that already has (or had) a view keeps it.
    void setView(QTextEdit *view);

    // The system clock by default; tests give a fixed moment.
    void setClock(Clock clock);
    QTextEdit *view() const;

    // The categories seen so far, sorted, for the filter's choices.
    QStringList categories() const;
    QString categoryFilter() const;
    // Empty shows every line. Changing it shows again, from the kept lines, what it lets through.
    void setCategoryFilter(const QString &category);
    static bool passes(const QString &filter, const QString &category);

    static QString levelText(QtMsgType type);
    static QString logLine(const QTime &time, QtMsgType type, const QString &category,
                           const QString &message);
    static QString hexLine(const QTime &time, const QByteArray &data);
    static QString receiverLine(const QTime &time, const QString &line);

public Q_SLOTS:
    void onLogMessage(QtMsgType type, const QString &category, const QString &message);
    void onTelemetryReceived(const QByteArray &data);
    void onReceiverDataReceived(const QString &line);
    void onClearConsole();
    // Appends one paragraph after the lines still waiting, scrolls to it and trims the oldest
    // lines past the cap.
    void appendLine(const QString &line);
    // Shows every waiting line now, in the order they came.
    void flush();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // A log line of a category not seen before arrived.
    void categoriesChanged();

private:
    struct Line
    {
        QString category; // empty for the device lines
        QString text; // the line as shown; empty for a chunk not written out yet
        bool isChunk = false;
        QByteArray chunk;
        QDateTime at;
    };
    static QString textOf(const Line &line);
    // Keeps the line for a later filter change and shows it if the filter lets it through.
    void addLine(const QString &category, const QString &text);
    void addLine(Line line);
    void scheduleFlush();
    void trim();
    // No view yet, or one that is still there.
    bool takesLines() const;

    QPointer<QTextEdit> m_view;
    bool m_hadView = false;
    Clock m_clock;
    QString m_filter;
    QStringList m_categories;
    QList<Line> m_lines; // the newest MaxBlocks lines, shown or not
    QList<Line> m_pending; // lines the filter lets through, not in the view yet
    // More lines waited than the view keeps: the next flush replaces what it shows.
    bool m_replaceView = false;
    QTimer *m_flushTimer;
};

} // namespace rigvane
