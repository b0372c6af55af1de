#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace cadreltest {

namespace {
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QList<QAbstractButton *> buttonsOf(QWidget *w)
{
    if (auto *box = qobject_cast<QMessageBox *>(w))
        return box->buttons();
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
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
}

void ModalAnswerer::answer(const QString &buttonText)
{
    m_queue.push_back({buttonText, QMessageBox::NoButton, false});
    arm();
}

void ModalAnswerer::answer(QMessageBox::StandardButton button)
{
    m_queue.push_back({QString(), button, false});
    arm();
}

void ModalAnswerer::reject()
{
    m_queue.push_back({QString(), QMessageBox::NoButton, true});
    arm();
}

bool ModalAnswerer::waitAllAnswered(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_queue.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_queue.isEmpty();
}

void ModalAnswerer::arm()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void ModalAnswerer::poll()
{
    if (m_queue.isEmpty()) {
        m_timer.stop();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;

    Seen seen;
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    seen.title = modal->windowTitle();
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box) {
        seen.text = box->text();
        seen.informativeText = box->informativeText();
    }
    const QList<QAbstractButton *> buttons = buttonsOf(modal);
    for (QAbstractButton *b : buttons)
        seen.buttons << plain(b->text());

    const Answer a = m_queue.takeFirst();
    QPointer<QWidget> guard(modal);
    if (a.reject) {
        seen.clicked = QStringLiteral("<reject>");
        m_seen.push_back(seen);
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        else
            modal->close();
        return;
    }

    QAbstractButton *target = nullptr;
    if (a.standard != QMessageBox::NoButton && box)
        target = box->button(a.standard);
    if (!target && a.standard != QMessageBox::NoButton) {
        if (auto *bb = modal->findChild<QDialogButtonBox *>())
            target = bb->button(QDialogButtonBox::StandardButton(int(a.standard)));
    }
    if (!target && !a.text.isEmpty()) {
        for (QAbstractButton *b : buttons) {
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
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        return;
    }
    seen.clicked = plain(target->text());
    m_seen.push_back(seen);
    target->click();
}

} // namespace cadreltest
