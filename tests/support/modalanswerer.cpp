/*
 * Matches a queue of answers against the active modal widget from a polling timer. The queuing
 * calls end in enqueue(), which starts the timer; poll() takes the front answer once a visible
 * modal fits it, records the modal, and runs the step or passes on to click(). Polling needs a
 * running event loop, so queue the answers before the call that opens a modal and blocks.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QInputDialog>
#include <QPushButton>

namespace cadreltest {

namespace {
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The program's own message box (cadrel::MessageBox) is known by name: the support library
// does not link the widget kit. Its answers are its button box's, without the header's close.
bool isProgramMessageBox(const QWidget *w)
{
    return w->inherits("cadrel::MessageBox");
}

QList<QAbstractButton *> buttonsOf(QWidget *w)
{
    if (auto *box = qobject_cast<QMessageBox *>(w))
        return box->buttons();
    if (isProgramMessageBox(w)) {
        if (auto *buttons = w->findChild<QDialogButtonBox *>())
            return buttons->buttons();
    }
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisible())
            out << b;
    return out;
}
} // namespace

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    // Single shot, started again at the top of each poll: while one answer runs a modal's own
    // event loop, the next poll is a fresh timer that can fire inside it.
    m_timer.setInterval(10);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
}

void ModalAnswerer::answer(const QString &buttonText)
{
    enqueue({Kind::Text, buttonText, QMessageBox::NoButton, {}, {}});
}

void ModalAnswerer::answer(QMessageBox::StandardButton button)
{
    enqueue({Kind::Standard, QString(), button, {}, {}});
}

void ModalAnswerer::reject()
{
    enqueue({Kind::Reject, QString(), QMessageBox::NoButton, {}, {}});
}

void ModalAnswerer::then(Step step)
{
    enqueue({Kind::Step, QString(), QMessageBox::NoButton, std::move(step), {}});
}

void ModalAnswerer::enterText(const QString &text)
{
    then([this, text](QWidget *modal) {
        if (QInputDialog *input = inputDialog(modal)) {
            input->setTextValue(text);
            input->accept();
        }
    });
}

void ModalAnswerer::confirm()
{
    then([this](QWidget *modal) {
        if (QInputDialog *input = inputDialog(modal))
            input->accept();
    });
}

void ModalAnswerer::cancel()
{
    then([this](QWidget *modal) {
        if (QInputDialog *input = inputDialog(modal))
            input->reject();
    });
}

// Records the offered text before a caller changes it, so inputs() shows what the dialog proposed
// and not what was entered. For another kind of modal it returns null after closing it, and the
// callers then do nothing more.
QInputDialog *ModalAnswerer::inputDialog(QWidget *modal)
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

// True means that the queue ran empty. An answer whose button was missing has left the queue too,
// and shows only in seen() and in the warning.
bool ModalAnswerer::waitAllAnswered(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_queue.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_queue.isEmpty();
}

void ModalAnswerer::enqueue(Answer answer)
{
    m_queue.push_back(std::move(answer));
    // poll() does not restart the timer once the queue is empty, so a new answer has to.
    if (!m_timer.isActive())
        m_timer.start();
}

void ModalAnswerer::poll()
{
    if (m_queue.isEmpty())
        return;
    m_timer.start();
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    const Answer &next = m_queue.constFirst();
    // A refused modal leaves the answer at the front, where it also holds back the answers queued
    // behind it.
    if (next.accepts && !next.accepts(modal))
        return;
    // Only steps wait for another modal. After then(step) and answer("OK"), the step runs on a
    // dialog and a later poll clicks OK on that same dialog if it is still open.
    if (next.kind == Kind::Step && modal == m_stepped)
        return;

    Seen seen;
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    seen.title = modal->windowTitle();
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box || isProgramMessageBox(modal)) {
        seen.text = modal->property("text").toString();
        seen.informativeText = modal->property("informativeText").toString();
    }
    for (QAbstractButton *b : buttonsOf(modal))
        seen.buttons << plain(b->text());

    // The answer is moved out of the queue before it acts: a step or click may run a nested event
    // loop, and the poll inside it must find the next answer at the front. From here on the
    // reference next is no longer valid.
    const Answer a = m_queue.takeFirst();
    if (a.kind == Kind::Step) {
        seen.clicked = QStringLiteral("<step>");
        m_seen.push_back(seen);
        // Set before the step runs, so that a poll during the step does not start the next step on
        // the same modal.
        m_stepped = modal;
        a.step(modal);
        return;
    }
    click(modal, a, seen);
}

void ModalAnswerer::click(QWidget *modal, const Answer &a, Seen seen)
{
    if (a.kind == Kind::Reject) {
        seen.clicked = QStringLiteral("<reject>");
        m_seen.push_back(seen);
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        else
            modal->close();
        return;
    }

    auto *box = qobject_cast<QMessageBox *>(modal);
    QAbstractButton *target = nullptr;
    if (a.standard != QMessageBox::NoButton && box)
        target = box->button(a.standard);
    if (!target && a.standard != QMessageBox::NoButton) {
        // Both enums give the same button the same value, so the cast is enough. For
        // answer(QMessageBox::Ok) on a plain QDialog, box is null and the OK button is found here.
        if (auto *bb = modal->findChild<QDialogButtonBox *>())
            target = bb->button(QDialogButtonBox::StandardButton(int(a.standard)));
    }
    if (!target && !a.text.isEmpty()) {
        for (QAbstractButton *b : buttonsOf(modal)) {
            // The whole text must match: "&Delete" and "delete" are equal here, but "Save" does
            // not find "Save As".
            if (plain(b->text()).compare(plain(a.text), Qt::CaseInsensitive) == 0) {
                target = b;
                break;
            }
        }
    }
    if (!target) {
        seen.clicked = QStringLiteral("<no such button: %1>").arg(a.text);
        m_seen.push_back(seen);
        qWarning("ModalAnswerer: no button \"%s\" in \"%s\"", qPrintable(a.text), qPrintable(seen.title));
        // Rejecting ends the dialog's exec(), so a wrong button text does not leave the test
        // blocked in it.
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        return;
    }
    // The text is read and the record stored before the click, which may destroy the button or
    // open the next modal, whose record must follow this one.
    seen.clicked = plain(target->text());
    m_seen.push_back(seen);
    target->click();
}

} // namespace cadreltest
