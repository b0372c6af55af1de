#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QInputDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>

namespace cadreltest {

// Runs one queued step on each modal widget as it appears: types into an input dialog, cancels
// it, or inspects a message box before answering. Covers what a button click cannot express.
class ModalScript
{
public:
    using Step = std::function<void(QWidget *modal)>;

    struct InputSeen
    {
        QString title;
        QString label;
        QString initialText;
    };

    ModalScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    }

    void then(Step step)
    {
        m_steps.push_back(std::move(step));
        m_timer.start();
    }

    // The next input dialog gets this text and is confirmed.
    void enterText(const QString &text)
    {
        then([this, text](QWidget *modal) {
            auto *input = record(modal);
            if (!input)
                return;
            input->setTextValue(text);
            input->accept();
        });
    }

    // The next input dialog is confirmed with the text it offers.
    void confirm()
    {
        then([this](QWidget *modal) {
            if (auto *input = record(modal))
                input->accept();
        });
    }

    // The next input dialog is cancelled.
    void cancel()
    {
        then([this](QWidget *modal) {
            if (auto *input = record(modal))
                input->reject();
        });
    }

    bool waitDone(int timeoutMs = 3000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_steps.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_steps.isEmpty();
    }

    int pending() const { return int(m_steps.size()); }
    QVector<InputSeen> inputs() const { return m_inputs; }
    // Modals that were not input dialogs where one was expected, by class name.
    QStringList unexpected() const { return m_unexpected; }

private:
    QInputDialog *record(QWidget *modal)
    {
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (!input) {
            m_unexpected << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
            return nullptr;
        }
        m_inputs.push_back({input->windowTitle(), input->labelText(), input->textValue()});
        return input;
    }

    void poll()
    {
        if (m_steps.isEmpty()) {
            m_timer.stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        const Step step = m_steps.takeFirst();
        step(modal);
    }

    QVector<Step> m_steps;
    QVector<InputSeen> m_inputs;
    QStringList m_unexpected;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

} // namespace cadreltest
