/*
 * Hooks the Qt message handler for the lifetime of one object and stores what passes through. Qt
 * calls the static handle(), which finds the object through s_active, so one capture at a time can
 * be live. m_mutex guards the list between logging threads and readers.
 */
#include "logcapture.h"

#include "unsharedcopy.h"

#include <QMutexLocker>
#include <QStringList>

namespace cadreltest {

namespace {
LogCapture *s_active = nullptr;
} // namespace

LogCapture::LogCapture()
{
    s_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
}

QList<LogCapture::Message> LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return cadreltest::unsharedCopy(m_messages);
}

QStringList LogCapture::matching(const QString &needle) const
{
    QStringList out;
    const auto all = messages();
    for (const Message &m : all) {
        if (m.text.contains(needle))
            out.append(m.text);
    }
    return out;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogCapture *self = s_active;
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_messages.append({type, text});
    }
    // The lock is released before forwarding, so m_mutex is not held while the previous handler
    // runs.
    if (self->m_previous)
        self->m_previous(type, context, text);
}

} // namespace cadreltest
