#include "app/debugconsole.h"

#include <QByteArray>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace rigvane {

namespace {

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

} // namespace

DebugConsole::DebugConsole(QTextEdit *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_clock([] { return QTime::currentTime(); })
{
}

void DebugConsole::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QTextEdit *DebugConsole::view() const
{
    return m_view;
}

QString DebugConsole::levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DBG");
    case QtWarningMsg:
        return QStringLiteral("WARN");
    case QtCriticalMsg:
        return QStringLiteral("CRIT");
    case QtFatalMsg:
        return QStringLiteral("FATAL");
    case QtInfoMsg:
        break;
    }
    return QStringLiteral("LOG");
}

// The placeholders are filled in one step, so a "%1" in the message stays as it is.
QString DebugConsole::logLine(const QTime &time, QtMsgType type, const QString &message)
{
    return QStringLiteral("[%1] %2: %3").arg(timeText(time), levelText(type), message);
}

QString DebugConsole::hexLine(const QTime &time, const QByteArray &data)
{
    QString hex;
    hex.reserve(data.size() * 3);
    for (const char byte : data)
        hex += QStringLiteral("%1 ").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("[%1] RX: %2").arg(timeText(time), hex.trimmed());
}

QString DebugConsole::receiverLine(const QTime &time, const QString &line)
{
    return QStringLiteral("[%1] RX: %2").arg(timeText(time), line);
}

void DebugConsole::onLogMessage(QtMsgType type, const QString &message)
{
    if (m_view)
        appendLine(logLine(m_clock(), type, message));
}

void DebugConsole::onTelemetryReceived(const QByteArray &data)
{
    if (m_view)
        appendLine(hexLine(m_clock(), data));
}

void DebugConsole::onReceiverDataReceived(const QString &line)
{
    if (m_view)
        appendLine(receiverLine(m_clock(), line));
}

void DebugConsole::onClearConsole()
{
    if (m_view)
        m_view->clear();
}

void DebugConsole::appendLine(const QString &line)
{
    if (!m_view)
        return;
    // Escaped, so a receiver line or a log text is never read as markup; the span keeps its
    // runs of blanks as they came.
    m_view->append(QLatin1String("<span style=\"white-space:pre-wrap\">") + line.toHtmlEscaped()
                   + QLatin1String("</span>"));
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());

    QTextDocument *document = m_view->document();
    if (document->blockCount() <= MaxBlocks)
        return;
    // Down moves by laid-out lines, so a wrapped message counts once for each of its lines.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start, QTextCursor::MoveAnchor);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, TrimLines);
    // A message cut in the middle of its wrapped lines goes whole, so no line is left
    // without its time stamp.
    if (!cursor.atBlockStart())
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace rigvane
