#pragma once

#include <QAbstractButton>

namespace cadrel {

// One of the title bar's painted window buttons: minimise, maximise/restore or close.
class WinButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum Kind { Minimize = 0, Maximize = 1, Close = 2 };

    explicit WinButton(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool isHovered() const { return m_hovered; }
    bool isMaximized() const { return m_maximized; }
    // Only the maximise button draws it: the restore glyph while the window is maximised.
    void setMaximized(bool maximized);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    bool m_hovered = false;
    bool m_maximized = false;
};

} // namespace cadrel
