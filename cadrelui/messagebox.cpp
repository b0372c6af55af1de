/*
 * Builds message boxes whose text is plain unless rich text is asked for, and offers one-call
 * dialogs on top of them. The constructors and the two text setters keep the main and the
 * informative text in the same format. The static functions each pass their icon to run, which
 * adds the buttons, picks the default, blocks in exec and turns the result into a standard button.
 */
#include "cadrelui/messagebox.h"

#include <QDialogButtonBox>
#include <QLabel>

namespace cadrel {

MessageBox::MessageBox(QWidget *parent)
    : QMessageBox(parent)
{
    setTextFormat(Qt::PlainText);
}

// The base gets an empty text, so the real one is set only once the format is fixed and is never
// shown under the base's own format guessing.
MessageBox::MessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons, QWidget *parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, QString(), buttons, parent, flags)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

// Anything but RichText, Markdown and AutoText included, ends as PlainText. The base method is not
// virtual, so a call through a QMessageBox pointer goes past this one and its rule.
void MessageBox::setTextFormat(Qt::TextFormat format)
{
    // Auto-detection would turn a name with a '<' into markup: a format is chosen, never guessed.
    QMessageBox::setTextFormat(format == Qt::RichText ? Qt::RichText : Qt::PlainText);
    applyFormatToInformative();
}

void MessageBox::setInformativeText(const QString &text)
{
    QMessageBox::setInformativeText(text);
    // The base call creates the label when it first gets a text, so the format can only be applied
    // after it. With no label yet the helper does nothing, which makes either order of
    // setTextFormat and setInformativeText work.
    applyFormatToInformative();
}

void MessageBox::applyFormatToInformative()
{
    // QMessageBox guesses the informative text's format from its content; here it is the
    // main text's, chosen, never guessed.
    if (auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(textFormat());
}

// Null when the box has no such button, so check the result before using it.
QPushButton *MessageBox::button(QMessageBox::StandardButton which) const
{
    return qobject_cast<QPushButton *>(QMessageBox::button(which));
}

// As QMessageBox's own static functions: each standard button in order, the default the one
// asked for or else the first accepting one; a box closed without a button answers Cancel.
QMessageBox::StandardButton MessageBox::run(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                            const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    // Created without buttons because the loop adds them; passing them here as well would add each
    // one twice.
    MessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    // Walks the button flags from the lowest bit to the highest. For Yes | No that is 0x4000 and
    // then 0x10000, so Yes is added first whatever order the caller wrote.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const uint standard = uint(buttons) & mask;
        if (!standard)
            continue;
        QPushButton *button = box.addButton(QMessageBox::StandardButton(standard));
        // Once a default is set, later buttons are still added but no longer compete for it.
        if (box.defaultButton())
            continue;
        if ((defaultButton == QMessageBox::NoButton && buttonBox
             && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
            || (defaultButton != QMessageBox::NoButton && standard == uint(defaultButton)))
            box.setDefaultButton(button);
    }
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton MessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return run(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

// Yes has YesRole, not AcceptRole, so with the default arguments run sets no default button
// itself; name one in defaultButton to fix the choice.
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

QMessageBox::StandardButton MessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return run(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

} // namespace cadrel
