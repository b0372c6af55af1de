#pragma once

#include <QComboBox>

namespace cadrel {

// A combo box that makes its popup (list, viewport, scroll bars: nine widgets) only when it is
// first opened. A plain QComboBox makes it as soon as its font changes, and the application's
// style sheet gives combo boxes their own font size, so every box would carry its popup from
// its first polish whether or not anyone opens it.
class LazyPopupComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LazyPopupComboBox(QWidget *parent = nullptr);

    // True once the popup exists.
    bool hasPopup() const;

    void showPopup() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_popupFontPending = false;
};

} // namespace cadrel
