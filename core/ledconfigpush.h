#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace rigvane {

class ReceiverConsoleLink;

// One LED configuration push to the receiver: writes the command lines at once, then waits for
// the receiver's "LED_COMMIT_OK" line, giving up after ReplyTimeoutMs. Knows nothing of the
// port (the caller says whether the console is open, passes its write, and feeds received
// lines), or pushes over a receiver console link, whose lines it hears only while it waits.
class LedConfigPush : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReplyTimeoutMs = 10000;
    using Write = std::function<qint64(const QByteArray &)>;

    explicit LedConfigPush(QObject *parent = nullptr);
    // Waits on the owner's single-shot timer (the owner keeps it alive).
    LedConfigPush(QTimer *timeout, QObject *parent);

    // False while a push waits (nothing emitted), or when the console is closed (finished is
    // emitted with the reason). Otherwise emits started, writes the bytes and waits.
    bool start(bool consoleOpen, const QByteArray &bytes, const Write &write);
    bool start(ReceiverConsoleLink *console, const QByteArray &bytes);
    bool isInProgress() const { return m_inProgress; }
    int timeoutMs() const;

public Q_SLOTS:
    // A line from the receiver console; only the confirmation counts.
    void onLine(const QString &line);
    void onTimeout();

Q_SIGNALS:
    void started();
    void finished(bool success, const QString &message);

private:
    void finish(bool success, const QString &message);

    QTimer *m_timeout = nullptr;
    QMetaObject::Connection m_lineWatcher;
    bool m_inProgress = false;
};

} // namespace rigvane
