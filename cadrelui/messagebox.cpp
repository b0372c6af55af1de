#include "cadrelui/messagebox.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace cadrel {

namespace {

QLabel *makeTextLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wide enough that a short sentence stays on one line, narrow enough to read.
    label->setMinimumWidth(380);
    label->setMaximumWidth(560);
    return label;
}

} // namespace

MessageBox::MessageBox(QWidget *parent)
    : QDialog(parent)
    , m_text(makeTextLabel(this))
    , m_informative(makeTextLabel(this))
    , m_buttons(new QDialogButtonBox(Qt::Horizontal, this))
{
    setModal(true);
    setStyleProperty(m_informative, "role", QStringLiteral("muted"));
    m_informative->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(m_text);
    layout->addWidget(m_informative);
    layout->addSpacing(8);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::clicked, this, &MessageBox::onClicked);
    applyDialogChrome(this);
}

MessageBox::MessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons, QWidget *parent)
    : MessageBox(parent)
{
    setIcon(icon);
    setWindowTitle(title);
    setText(text);
    setStandardButtons(buttons);
}

QString MessageBox::text() const
{
    return m_text->text();
}

void MessageBox::setText(const QString &text)
{
    m_text->setText(text);
}

QString MessageBox::informativeText() const
{
    return m_informative->text();
}

void MessageBox::setInformativeText(const QString &text)
{
    m_informative->setText(text);
    m_informative->setHidden(text.isEmpty());
}

void MessageBox::setTextFormat(Qt::TextFormat format)
{
    // Auto-detection would turn a name with a '<' into markup: a format is chosen, never guessed.
    const Qt::TextFormat chosen = format == Qt::RichText ? Qt::RichText : Qt::PlainText;
    m_text->setTextFormat(chosen);
    m_text->setOpenExternalLinks(chosen == Qt::RichText);
    if (chosen == Qt::RichText)
        m_text->setTextInteractionFlags(Qt::TextBrowserInteraction);
}

Qt::TextFormat MessageBox::textFormat() const
{
    return m_text->textFormat();
}

void MessageBox::setStandardButtons(QMessageBox::StandardButtons buttons)
{
    m_buttons->setStandardButtons(QDialogButtonBox::StandardButtons(int(buttons)));
    const QList<QAbstractButton *> all = m_buttons->buttons();
    for (QAbstractButton *each : all) {
        if (auto *push = qobject_cast<QPushButton *>(each))
            prepareButton(push, QMessageBox::ButtonRole(m_buttons->buttonRole(each)));
    }
}

QMessageBox::StandardButtons MessageBox::standardButtons() const
{
    return QMessageBox::StandardButtons(int(m_buttons->standardButtons()));
}

QPushButton *MessageBox::addButton(QMessageBox::StandardButton button)
{
    QPushButton *added = m_buttons->addButton(QDialogButtonBox::StandardButton(int(button)));
    if (added)
        prepareButton(added, QMessageBox::ButtonRole(m_buttons->buttonRole(added)));
    return added;
}

QPushButton *MessageBox::addButton(const QString &text, QMessageBox::ButtonRole role)
{
    QPushButton *added = m_buttons->addButton(text, QDialogButtonBox::ButtonRole(int(role)));
    if (added)
        prepareButton(added, role);
    return added;
}

QList<QAbstractButton *> MessageBox::buttons() const
{
    return m_buttons->buttons();
}

QPushButton *MessageBox::button(QMessageBox::StandardButton which) const
{
    return m_buttons->button(QDialogButtonBox::StandardButton(int(which)));
}

QMessageBox::StandardButton MessageBox::standardButton(QAbstractButton *button) const
{
    return QMessageBox::StandardButton(int(m_buttons->standardButton(button)));
}

void MessageBox::setDefaultButton(QPushButton *button)
{
    m_defaultChosen = true;
    m_default = button;
    applyDefault();
}

void MessageBox::applyDefault()
{
    const QList<QAbstractButton *> all = m_buttons->buttons();
    for (QAbstractButton *each : all) {
        if (auto *push = qobject_cast<QPushButton *>(each)) {
            push->setDefault(push == m_default);
            // With no default, no button may become one by holding the focus either.
            push->setAutoDefault(m_default != nullptr);
        }
    }
    if (m_default)
        m_default->setFocus();
}

void MessageBox::setDefaultButton(QMessageBox::StandardButton which)
{
    setDefaultButton(button(which));
}

void MessageBox::setEscapeButton(QAbstractButton *button)
{
    m_escape = button;
}

void MessageBox::setEscapeButton(QMessageBox::StandardButton which)
{
    m_escape = button(which);
}

void MessageBox::reject()
{
    if (QAbstractButton *escape = escapeButton()) {
        escape->click();
        return;
    }
    m_clicked = nullptr;
    QDialog::reject();
}

void MessageBox::showEvent(QShowEvent *event)
{
    // A note given no buttons still needs a way to be dismissed.
    if (m_buttons->buttons().isEmpty())
        addButton(QMessageBox::Ok);
    if (!m_defaultChosen) {
        // As a question reads: Enter gives the accepting answer, else the first one offered.
        QPushButton *chosen = nullptr;
        const QList<QAbstractButton *> all = m_buttons->buttons();
        for (QAbstractButton *each : all) {
            const QDialogButtonBox::ButtonRole role = m_buttons->buttonRole(each);
            if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole) {
                chosen = qobject_cast<QPushButton *>(each);
                break;
            }
        }
        if (!chosen && !all.isEmpty())
            chosen = qobject_cast<QPushButton *>(all.first());
        m_default = chosen;
    }
    // Again at every show: the button box makes its first accepting button the default when
    // it is shown, which would answer a question meant to have none.
    applyDefault();
    QDialog::showEvent(event);
}

QAbstractButton *MessageBox::escapeButton() const
{
    if (m_escape)
        return m_escape;
    const QList<QAbstractButton *> all = m_buttons->buttons();
    if (all.size() == 1)
        return all.first();
    for (const QDialogButtonBox::ButtonRole wanted : {QDialogButtonBox::RejectRole, QDialogButtonBox::NoRole}) {
        for (QAbstractButton *each : all) {
            if (m_buttons->buttonRole(each) == wanted)
                return each;
        }
    }
    return nullptr;
}

void MessageBox::prepareButton(QPushButton *button, QMessageBox::ButtonRole role)
{
    button->setCursor(Qt::PointingHandCursor);
    if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole || role == QMessageBox::ApplyRole)
        setStyleProperty(button, "primary", true);
}

void MessageBox::onClicked(QAbstractButton *button)
{
    m_clicked = button;
    const QMessageBox::StandardButton standard = standardButton(button);
    done(standard != QMessageBox::NoButton ? int(standard) : -1);
}

QMessageBox::StandardButton MessageBox::run(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                            const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    // On the heap: an opener that goes away while the box is open takes the box with it.
    QPointer<MessageBox> box = new MessageBox(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    box->exec();
    if (!box)
        return QMessageBox::NoButton;
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    delete box;
    return answer;
}

QMessageBox::StandardButton MessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return run(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return run(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return run(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

} // namespace cadrel
