#pragma once

#include <QWidget>

namespace cadrel {

// Dims the window behind an open dialog. It covers the window, follows its size and never takes
// mouse input.
class DimOverlay : public QWidget
{
    Q_OBJECT

public:
    // Covers the window and watches it for resizes.
    explicit DimOverlay(QWidget *window);

    qreal progress() const { return m_progress; }
    // 0 (clear) to 1 (fully dimmed); repaints.
    void setProgress(qreal progress);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_progress = 0;
};

} // namespace cadrel
