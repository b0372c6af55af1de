#include "app/debugconsole.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace rigvane {

namespace {

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

} // namespace

DebugConsole::DebugConsole(QTextEdit *view, QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_flushTimer(new QTimer(this))
{
    // Zero: the lines of this turn of the event loop, no later.
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(0);
    connect(m_flushTimer, &QTimer::timeout, this, &DebugConsole::flush);
    setView(view);
}

void DebugConsole::setView(QTextEdit *view)
{
    if (!view || m_hadView)
        return;
    m_hadView = true;
    m_view = view;
    flush();
}

bool DebugConsole::takesLines() const
{
    return m_view || !m_hadView;
}

void DebugConsole::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QTextEdit *DebugConsole::view() const
{
    return m_view;
}

QTime DebugConsole::now() const
{
    return m_clock().toLocalTime().time();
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
    return QStringLiteral("[%1] RX: %2").arg(timeText(time),
                                             QString::fromLatin1(data.toHex(' ').toUpper()));
}

QString DebugConsole::receiverLine(const QTime &time, const QString &line)
{
    return QStringLiteral("[%1] RX: %2").arg(timeText(time), line);
}

void DebugConsole::onLogMessage(QtMsgType type, const QString &message)
{
    if (takesLines())
        addLine(logLine(now(), type, message));
}

void DebugConsole::onTelemetryReceived(const QByteArray &data)
{
    if (takesLines())
        addLine(hexLine(now(), data));
}

void DebugConsole::onReceiverDataReceived(const QString &line)
{
    if (takesLines())
        addLine(receiverLine(now(), line));
}

void DebugConsole::onClearConsole()
{
    m_pending.clear();
    if (m_view)
        m_view->clear();
}

void DebugConsole::addLine(const QString &text)
{
    m_pending.append(text);
    if (m_view) {
        if (!m_flushTimer->isActive())
            m_flushTimer->start();
        return;
    }
    // No view to lay the lines out yet: the oldest hundred go, as they would unwrapped.
    if (m_pending.size() > MaxBlocks)
        m_pending.remove(0, TrimLines);
}

void DebugConsole::appendLine(const QString &line)
{
    if (!takesLines())
        return;
    m_pending.append(line);
    flush();
}

void DebugConsole::flush()
{
    m_flushTimer->stop();
    if (!m_view || m_pending.isEmpty())
        return;
    QTextDocument *document = m_view->document();
    QTextCursor cursor(document);
    for (QString &text : m_pending) {
        cursor.movePosition(QTextCursor::End);
        if (!document->isEmpty())
            cursor.insertBlock();
        // Inserted as text, never read as markup; a line break inside a message keeps it one
        // paragraph, shown on lines of its own.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text);
        trim();
    }
    m_pending.clear();
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void DebugConsole::trim()
{
    QTextDocument *document = m_view->document();
    if (document->blockCount() <= MaxBlocks)
        return;
    const int before = document->blockCount();
    // Down moves by laid-out lines, so a wrapped message counts once for each of its lines.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start, QTextCursor::MoveAnchor);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, TrimLines);
    cursor.removeSelectedText();
    if (document->blockCount() < before)
        return;
    // Nothing laid out to move down through: a hundred messages go instead, so the document
    // never grows past the cap.
    cursor.movePosition(QTextCursor::Start, QTextCursor::MoveAnchor);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, TrimLines);
    cursor.removeSelectedText();
}

} // namespace rigvane
