#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace cadreltest {

// Records every message logged while it lives (any level, any thread) and still passes each
// one on to the handler installed before it, so QTest's own checks keep working.
class LogCapture
{
public:
    struct Message
    {
        QtMsgType type = QtDebugMsg;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Message> messages() const;
    // The texts of the messages that contain the needle, oldest first.
    QStringList matching(const QString &needle) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace cadreltest
