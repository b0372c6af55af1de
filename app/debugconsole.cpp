#include "app/debugconsole.h"

#include <QByteArray>
#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace rigvane {

namespace {

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

QTime localTimeOf(const QDateTime &moment)
{
    return moment.toLocalTime().time();
}

} // namespace

DebugConsole::DebugConsole(QTextEdit *view, QObject *parent)
    : QObject(parent)
    // Universal time costs no time-zone lookup; each line turns it into local time when shown.
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_flushTimer(new QTimer(this))
{
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(FlushMs);
    connect(m_flushTimer, &QTimer::timeout, this, &DebugConsole::flush);
    setView(view);
}

void DebugConsole::setView(QTextEdit *view)
{
    if (!view || m_hadView)
        return;
    m_hadView = true;
    m_view = view;
    m_view->installEventFilter(this);
    scheduleFlush();
}

bool DebugConsole::takesLines() const
{
    return m_view || !m_hadView;
}

bool DebugConsole::eventFilter(QObject *watched, QEvent *event)
{
    // Lines gathered while the view was hidden come in at once when it shows.
    if (event->type() == QEvent::Show && watched == m_view)
        scheduleFlush();
    return QObject::eventFilter(watched, event);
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
    if (!takesLines())
        return;
    if (m_view)
        m_view->clear();
    m_pending.clear();
    m_replaceView = false;
    for (const Line &line : std::as_const(m_lines))
        if (passes(m_filter, line.category))
            m_pending.append(line);
    flush();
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
    return QStringLiteral("[%1] RX: %2").arg(timeText(time),
                                             QString::fromLatin1(data.toHex(' ').toUpper()));
}

QString DebugConsole::receiverLine(const QTime &time, const QString &line)
{
    return QStringLiteral("[%1] RX: %2").arg(timeText(time), line);
}

void DebugConsole::onLogMessage(QtMsgType type, const QString &category, const QString &message)
{
    if (!takesLines())
        return;
    if (!m_categories.contains(category)) {
        m_categories.insert(std::lower_bound(m_categories.begin(), m_categories.end(), category),
                            category);
        emit categoriesChanged();
    }
    addLine(category, logLine(localTimeOf(m_clock()), type, category, message));
}

void DebugConsole::onTelemetryReceived(const QByteArray &data)
{
    if (!takesLines())
        return;
    Line line;
    line.isChunk = true;
    line.chunk = data;
    line.at = m_clock();
    addLine(std::move(line));
}

void DebugConsole::onReceiverDataReceived(const QString &line)
{
    if (takesLines())
        addLine(QString(), receiverLine(localTimeOf(m_clock()), line));
}

void DebugConsole::onClearConsole()
{
    m_lines.clear();
    m_pending.clear();
    m_replaceView = false;
    if (m_view)
        m_view->clear();
}

QString DebugConsole::textOf(const Line &line)
{
    return line.isChunk ? hexLine(localTimeOf(line.at), line.chunk) : line.text;
}

void DebugConsole::addLine(const QString &category, const QString &text)
{
    Line line;
    line.category = category;
    line.text = text;
    addLine(std::move(line));
}

void DebugConsole::addLine(Line line)
{
    m_lines.append(line);
    if (m_lines.size() > MaxBlocks)
        m_lines.remove(0, m_lines.size() - MaxBlocks);
    if (!passes(m_filter, line.category))
        return;
    m_pending.append(std::move(line));
    if (m_pending.size() > MaxBlocks) {
        // The view would trim everything it shows now before these were in.
        m_pending.remove(0, m_pending.size() - MaxBlocks);
        m_replaceView = true;
    }
    scheduleFlush();
}

void DebugConsole::scheduleFlush()
{
    if (m_view && m_view->isVisible() && !m_pending.isEmpty() && !m_flushTimer->isActive())
        m_flushTimer->start();
}

void DebugConsole::appendLine(const QString &line)
{
    if (!takesLines())
        return;
    Line shown;
    shown.text = line;
    m_pending.append(std::move(shown));
    flush();
}

void DebugConsole::flush()
{
    m_flushTimer->stop();
    if (!m_view || m_pending.isEmpty())
        return;
    if (m_replaceView)
        m_view->clear();
    m_replaceView = false;
    QTextDocument *document = m_view->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const Line &line : std::as_const(m_pending)) {
        if (!document->isEmpty())
            cursor.insertBlock();
        // Inserted as text, never read as markup; a line break inside a message keeps it one
        // paragraph, so a trim takes it whole.
        QString text = textOf(line);
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text);
    }
    cursor.endEditBlock();
    m_pending.clear();
    trim();
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void DebugConsole::trim()
{
    QTextDocument *document = m_view->document();
    while (document->blockCount() > MaxBlocks) {
        const int before = document->blockCount();
        // Down moves by laid-out lines, so a wrapped message counts once for each of its lines.
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::Start, QTextCursor::MoveAnchor);
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, TrimLines);
        // A message cut in the middle of its wrapped lines goes whole, so no line is left
        // without its time stamp.
        if (!cursor.atBlockStart())
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (document->blockCount() < before)
            continue;
        // Not laid out: a hundred messages go instead.
        cursor.movePosition(QTextCursor::Start, QTextCursor::MoveAnchor);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, TrimLines);
        cursor.removeSelectedText();
    }
}

} // namespace rigvane
