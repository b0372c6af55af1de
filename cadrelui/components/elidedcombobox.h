#pragma once

#include "cadrelui/components/lazypopupcombobox.h"

namespace cadrel {

// A combo box whose shown text, when the box is narrower than it, ends in "…" instead of being
// cut mid-word; the whole text is then its tool tip.
class ElidedComboBox : public LazyPopupComboBox
{
    Q_OBJECT

public:
    explicit ElidedComboBox(QWidget *parent = nullptr);

    // The text as the box paints it at its present width.
    QString shownText() const;

    // Sizes the box from minimumContentsLength() and the icon size alone, never from its items:
    // what AdjustToMinimumContentsLengthWithIcon gives, without setting that policy, which makes
    // the box build its whole popup at once.
    void setSizedByContentsLength(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString fullText() const;
    QString elided(const QString &text, const QStyleOptionComboBox &option) const;
    void updateToolTip();
    QSize contentsLengthSize() const;

    QString m_ownToolTip;
    bool m_sizedByContentsLength = false;
};

} // namespace cadrel
