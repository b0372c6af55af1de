#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class QInputDialog;

namespace cadreltest {

// Answers the modal dialogs and message boxes a test provokes, one queued answer per modal in
// order: it waits for the active modal widget, records what it showed and clicks the button
// asked for, or runs a step of the test's own on it. A step may open a modal of its own (run
// the dialog's exec, emit a signal that opens one); the next queued answer then goes to that.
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
        QString clicked;           // the button, "<reject>", or "<step>" for a step of the test
    };

    struct InputSeen
    {
        QString title;
        QString label;
        QString initialText;
    };

    using Step = std::function<void(QWidget *modal)>;

    explicit ModalAnswerer(QObject *parent = nullptr);

    // Queues an answer: the next modal that appears gets the button with this text
    // (mnemonic '&' ignored, case-insensitive).
    void answer(const QString &buttonText);
    // Queues an answer by standard button of a message box or button box.
    void answer(QMessageBox::StandardButton button);
    // Queues an answer that only records the modal and rejects it (Escape).
    void reject();

    // Queues a step for the next modal that was not given a step before.
    void then(Step step);
    // Queues a step for the next modal of type T; modals of other types are left alone meanwhile.
    template <typename T>
    void when(std::function<void(T *)> act)
    {
        enqueue({Kind::Step, QString(), QMessageBox::NoButton,
                 [act](QWidget *modal) { act(static_cast<T *>(modal)); },
                 [](QWidget *modal) { return qobject_cast<T *>(modal) != nullptr; }});
    }

    // Input dialogs: the next one gets this text and is confirmed, is confirmed with the text it
    // offers, or is cancelled. A modal that is no input dialog is closed and counted unexpected.
    void enterText(const QString &text);
    void confirm();
    void cancel();

    int pending() const { return int(m_queue.size()); }
    QVector<Seen> seen() const { return m_seen; }
    Seen last() const { return m_seen.isEmpty() ? Seen() : m_seen.last(); }
    QVector<InputSeen> inputs() const { return m_inputs; }
    // Modals that were not input dialogs where one was expected, by class name.
    QStringList unexpected() const { return m_unexpected; }

    // Spins the event loop until every queued answer was given.
    bool waitAllAnswered(int timeoutMs = 3000);

private:
    enum class Kind { Text, Standard, Reject, Step };
    struct Answer
    {
        Kind kind;
        QString text;
        QMessageBox::StandardButton standard = QMessageBox::NoButton;
        Step step;
        std::function<bool(QWidget *)> accepts; // empty: any modal
    };

    void enqueue(Answer answer);
    void poll();
    void click(QWidget *modal, const Answer &answer, Seen seen);
    QInputDialog *inputDialog(QWidget *modal);

    QVector<Answer> m_queue;
    QVector<Seen> m_seen;
    QVector<InputSeen> m_inputs;
    QStringList m_unexpected;
    // The last modal a step ran on: a step runs once per modal, however long the modal stays.
    QPointer<QWidget> m_stepped;
    QTimer m_timer;
};

} // namespace cadreltest
