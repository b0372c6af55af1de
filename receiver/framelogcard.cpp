/*
 * Queues what arrives on the link and writes it to the widgets later, in the flush calls. Frames
 * and text lines both pass through appendLogLine into m_pendingLines, which flushLines empties
 * into the log view; the frame and byte counts wait in members until flushCounters puts them in
 * the labels. Without those calls nothing received becomes visible. Commands go the other way,
 * from the input field through the controller's link, and their echo is written to the log at
 * once, past the queue.
 */
#include "receiver/framelogcard.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/theme/colorremap.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "receiver/crsfframelog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>

namespace rigvane {

FrameLogCard::FrameLogCard(RigvaneController *controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
{
    auto *layout = styleAsDialogCard(this, 10);

    auto *header = new QHBoxLayout;
    header->addWidget(makeHeadingLabel(tr("Receiver telemetry (raw)"), this));
    header->addStretch();
    m_rxBytesLabel = new QLabel(tr("RX %1 B").arg(0), this);
    m_rxBytesLabel->setStyleSheet(cadrel::remapColors(
        QStringLiteral("color: #0B7FD0; font-size: 9pt; font-family: 'Geist Mono';")));
    m_rxBytesLabel->setToolTip(tr("Total raw bytes received from the transmitter. If this stays 0, "
                                  "nothing is coming back at all."));
    header->addWidget(m_rxBytesLabel);
    m_frameCountLabel = new QLabel(tr("%1 frames").arg(0), this);
    m_frameCountLabel->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #5B6675; font-size: 9pt;")));
    header->addWidget(m_frameCountLabel);
    m_pause = new QPushButton(tr("Pause"), this);
    // The checked state is the pause flag itself; onCrsfFrameReceived reads it from the button.
    m_pause->setCheckable(true);
    m_pause->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QPushButton { padding: 4px 12px; font-size: 9pt; } QPushButton:checked { background: #FDF1DC; }")));
    header->addWidget(m_pause);
    m_clear = new QPushButton(tr("Clear"), this);
    m_clear->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 12px; font-size: 9pt; }"));
    header->addWidget(m_clear);
    layout->addLayout(header);

    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    // The view drops its oldest lines past this limit, so it stays bounded like the queue.
    m_log->setMaximumBlockCount(MaxLines);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setMinimumHeight(140);
    m_log->setMaximumHeight(220);
    m_log->setPlaceholderText(
        tr("Telemetry frames from the receiver appear here (battery, attitude, GPS, link stats)."));
    m_log->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QPlainTextEdit { font-family: 'Geist Mono'; font-size: 9pt; color: #5B6675; background: #F3F5F8;"
        " border: 1px solid #E6EAF0; border-radius: 6px; }")));
    layout->addWidget(m_log);

    auto *console = new QHBoxLayout;
    console->setSpacing(8);
    m_input = new QLineEdit(this);
    m_input->setPlaceholderText(tr("Type a command (e.g. HELP, STATUS, TELEM 1) and press Enter"));
    m_input->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QLineEdit { font-family: 'Geist Mono'; font-size: 9pt; color: #0F1720; background: #F3F5F8;"
        " border: 1px solid #E6EAF0; border-radius: 4px; padding: 6px 8px; }")));
    console->addWidget(m_input, 1);
    m_send = new QPushButton(tr("Send"), this);
    m_send->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 16px; font-size: 9pt; }"));
    console->addWidget(m_send);
    layout->addLayout(console);

    connect(m_pause, &QPushButton::toggled, this,
            [this](bool paused) { m_pause->setText(paused ? tr("Resume") : tr("Pause")); });
    connect(m_clear, &QPushButton::clicked, this, &FrameLogCard::clear);
    connect(m_input, &QLineEdit::returnPressed, this, &FrameLogCard::sendConsoleCommand);
    connect(m_send, &QPushButton::clicked, this, &FrameLogCard::sendConsoleCommand);
}

void FrameLogCard::onCrsfFrameReceived(uint8_t frameType, const QByteArray &payload)
{
    if (!isLoggedFrameType(frameType))
        return;
    // Counting comes before the pause check, so the count goes on rising while paused; frames that
    // arrive then are not queued and do not turn up after Resume.
    ++m_frameCount;
    m_framesDirty = true;
    if (m_pause->isChecked())
        return;
    appendLogLine(formatLoggedFrameLine(frameType, payload, QTime::currentTime()));
}

// Pause is not consulted here, so the transmitter's text keeps showing while frames are paused.
// Lines of nothing but whitespace are dropped.
void FrameLogCard::onTransmitterTextLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty())
        appendLogLine(trimmed);
}

void FrameLogCard::appendLogLine(const QString &line)
{
    m_pendingLines.append(line);
    // The oldest lines go first: with 401 queued, the range from begin to end - 400 is one line.
    if (m_pendingLines.size() > MaxLines)
        m_pendingLines.erase(m_pendingLines.begin(), m_pendingLines.end() - MaxLines);
}

void FrameLogCard::sendConsoleCommand()
{
    const QString command = m_input->text().trimmed();
    if (command.isEmpty())
        return;
    // A controller that is gone gives -1 and so reads as a failed write. The newline ends the
    // command and counts as sent: HELP is 5 bytes when written whole.
    const qint64 written =
        m_controller ? m_controller->transmitterLink()->write(command.toUtf8() + '\n') : -1;
    // arg() with two strings fills both places in one pass, so a %2 typed into the command stays
    // as typed.
    const QString status = written < 0 ? tr("write FAILED — transmitter not connected")
                                       : tr("sent %1 bytes").arg(written);
    // Plain text: the command is the user's own, the view never reads markup.
    m_log->appendPlainText(QStringLiteral("> %1   [%2]").arg(command, status));
    scrollToBottom();
    m_input->clear();
}

void FrameLogCard::clear()
{
    m_log->clear();
    // Lines still queued must go too, or the next flushLines would bring them back after the
    // clear. The received byte total is left alone.
    m_pendingLines.clear();
    m_frameCount = 0;
    m_framesDirty = false;
    m_frameCountLabel->setText(tr("%1 frames").arg(0));
}

void FrameLogCard::flushCounters()
{
    if (m_framesDirty) {
        m_frameCountLabel->setText(tr("%1 frames").arg(m_frameCount));
        m_framesDirty = false;
    }
    m_rxBytesLabel->setText(tr("RX %1 B").arg(m_rxBytes));
}

void FrameLogCard::flushLines()
{
    // Returning here also leaves the scroll position alone, so a reader who scrolled up is moved
    // only when new lines come.
    if (m_pendingLines.isEmpty())
        return;
    m_log->appendPlainText(m_pendingLines.join(QLatin1Char('\n')));
    m_pendingLines.clear();
    scrollToBottom();
}

void FrameLogCard::scrollToBottom()
{
    QScrollBar *bar = m_log->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace rigvane
