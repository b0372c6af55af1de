#pragma once

#include <QComboBox>

namespace cadrel {

// A combo box whose shown text, when the box is narrower than it, ends in "…" instead of being
// cut mid-word; the whole text is then its tool tip.
class ElidedComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ElidedComboBox(QWidget *parent = nullptr);

    // The text as the box paints it at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString fullText() const;
    QString elided(const QString &text, const QStyleOptionComboBox &option) const;
    void updateToolTip();

    QString m_ownToolTip;
};

} // namespace cadrel
