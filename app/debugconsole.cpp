#include "app/debugconsole.h"

#include <QByteArray>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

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

QStringList DebugConsole::categories() const
{
    return m_categories;
}

QString DebugConsole::categoryFilter() const
{
    return m_filter;
}

void DebugConsole::setCategoryFilter(const QString &category)
{
    if (category == m_filter)
        return;
    m_filter = category;
    if (!m_view)
        return;
    m_view->clear();
    for (const Line &line : std::as_const(m_lines))
        if (passes(m_filter, line.category))
            appendLine(line.text);
}

// A device line (no category) passes no filter but the empty one.
bool DebugConsole::passes(const QString &filter, const QString &category)
{
    if (filter.isEmpty())
        return true;
    return category == filter
        || (category.size() > filter.size() && category.startsWith(filter)
            && category.at(filter.size()) == QLatin1Char('.'));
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
QString DebugConsole::logLine(const QTime &time, QtMsgType type, const QString &category,
                              const QString &message)
{
    return QStringLiteral("[%1] %2 %3: %4").arg(timeText(time), levelText(type), category, message);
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

void DebugConsole::onLogMessage(QtMsgType type, const QString &category, const QString &message)
{
    if (!m_view)
        return;
    if (!m_categories.contains(category)) {
        m_categories.insert(std::lower_bound(m_categories.begin(), m_categories.end(), category),
                            category);
        emit categoriesChanged();
    }
    addLine(category, logLine(m_clock(), type, category, message));
}

void DebugConsole::onTelemetryReceived(const QByteArray &data)
{
    if (m_view)
        addLine(QString(), hexLine(m_clock(), data));
}

void DebugConsole::onReceiverDataReceived(const QString &line)
{
    if (m_view)
        addLine(QString(), receiverLine(m_clock(), line));
}

void DebugConsole::onClearConsole()
{
    m_lines.clear();
    if (m_view)
        m_view->clear();
}

void DebugConsole::addLine(const QString &category, const QString &text)
{
    m_lines.append({category, text});
    if (m_lines.size() > MaxBlocks)
        m_lines.remove(0, m_lines.size() - MaxBlocks);
    if (passes(m_filter, category))
        appendLine(text);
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
