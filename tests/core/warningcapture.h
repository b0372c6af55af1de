#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects warnings while it lives, so a test can assert exactly which lines were written
// (and that no other line was). Restores the previous handler on destruction.
namespace cadreltest {

class WarningCapture
{
public:
    WarningCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }

    QStringList lines() const { return s_lines; }
    QStringList take()
    {
        QStringList l = s_lines;
        s_lines.clear();
        return l;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            s_lines.append(message);
    }

    QtMessageHandler m_previous = nullptr;
    static inline QStringList s_lines;
};

} // namespace cadreltest
