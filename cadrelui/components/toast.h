#pragma once

#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace cadrel {

// The window's short, self-dismissing notice at its bottom centre. One per window, reused by
// every message; it never takes the pointer.
class Toast : public QWidget
{
    Q_OBJECT
public:
    explicit Toast(QWidget *window);

    QString text() const { return m_text; }
    qreal opacity() const { return m_opacity; }

    // Shows the text, fading in from the present opacity, and restarts the 1800 ms hold.
    void showMessage(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fadeOut();
    void placeAt(qreal opacity);

    QString m_text;
    qreal m_opacity = 0;
    QVariantAnimation *m_fade;
    QTimer *m_hold;
};

// Shows the text in the toast of the widget's window, creating the toast on first use.
// No widget: nothing.
void showToast(QWidget *widget, const QString &text);

} // namespace cadrel
