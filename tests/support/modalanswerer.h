#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

namespace cadreltest {

// Answers the modal dialogs and message boxes a test provokes: it waits for the active modal
// widget, records what it showed and clicks the button asked for.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;              // a message box's text, else empty
        QString informativeText;
        QStringList buttons;       // button texts in layout order
        QString clicked;
    };

    explicit ModalAnswerer(QObject *parent = nullptr);

    // Queues an answer: the next modal that appears gets the button with this text
    // (mnemonic '&' ignored, case-insensitive).
    void answer(const QString &buttonText);
    // Queues an answer by standard button of a message box or button box.
    void answer(QMessageBox::StandardButton button);
    // Queues an answer that only records the modal and rejects it (Escape).
    void reject();

    int pending() const { return int(m_queue.size()); }
    QVector<Seen> seen() const { return m_seen; }
    Seen last() const { return m_seen.isEmpty() ? Seen() : m_seen.last(); }

    // Spins the event loop until every queued answer was given.
    bool waitAllAnswered(int timeoutMs = 3000);

private:
    struct Answer
    {
        QString text;
        QMessageBox::StandardButton standard = QMessageBox::NoButton;
        bool reject = false;
    };

    void poll();
    void arm();

    QVector<Answer> m_queue;
    QVector<Seen> m_seen;
    QTimer m_timer;
};

} // namespace cadreltest
