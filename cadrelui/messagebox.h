#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;

namespace cadrel {

// The program's message box: a question, warning or note in the dialog chrome every other
// dialog wears (one header with the title, the card, the dim behind it), so it looks the same
// with and without a window manager. It speaks QMessageBox's enums and the part of its API the
// program uses. Texts are plain unless the caller asks for rich text (only for its own fixed
// texts: a name, an address or an error from outside stays plain).
class MessageBox : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString informativeText READ informativeText WRITE setInformativeText)

public:
    explicit MessageBox(QWidget *parent = nullptr);
    MessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons = QMessageBox::NoButton, QWidget *parent = nullptr);

    QMessageBox::Icon icon() const { return m_icon; }
    void setIcon(QMessageBox::Icon icon) { m_icon = icon; }

    QString text() const;
    void setText(const QString &text);
    QString informativeText() const;
    void setInformativeText(const QString &text);
    // Qt::RichText only for the program's own fixed texts; anything else shows as typed.
    void setTextFormat(Qt::TextFormat format);
    // The format the text is shown in.
    Qt::TextFormat textFormat() const;

    void setStandardButtons(QMessageBox::StandardButtons buttons);
    QMessageBox::StandardButtons standardButtons() const;
    QPushButton *addButton(QMessageBox::StandardButton button);
    QPushButton *addButton(const QString &text, QMessageBox::ButtonRole role);
    QList<QAbstractButton *> buttons() const;
    QPushButton *button(QMessageBox::StandardButton which) const;
    QMessageBox::StandardButton standardButton(QAbstractButton *button) const;

    // Enter presses it; null: Enter presses nothing (a question whose answer must be chosen).
    void setDefaultButton(QPushButton *button);
    void setDefaultButton(QMessageBox::StandardButton button);
    // The button Enter presses (chosen at the show when the caller chose none); null: none.
    QPushButton *defaultButton() const { return m_default; }
    // Escape and the header's close press it; without one, the Cancel-like button does.
    void setEscapeButton(QAbstractButton *button);
    void setEscapeButton(QMessageBox::StandardButton button);

    // The button that closed the box; null when it was closed without one.
    QAbstractButton *clickedButton() const { return m_clicked; }

    // exec() returns the clicked standard button, or NoButton for a closed box; a custom
    // button gives -1 (read clickedButton()).
    void reject() override;

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons
                                                = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QMessageBox::StandardButton run(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);
    void prepareButton(QPushButton *button, QMessageBox::ButtonRole role);
    void onClicked(QAbstractButton *button);
    QAbstractButton *escapeButton() const;
    void applyDefault();

    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QLabel *m_text;
    QLabel *m_informative;
    QDialogButtonBox *m_buttons;
    QAbstractButton *m_escape = nullptr;
    QAbstractButton *m_clicked = nullptr;
    QPointer<QPushButton> m_default;
    bool m_defaultChosen = false;
};

} // namespace cadrel
