/*
 * A list row built on QAbstractButton, which supplies the press, click and keyboard handling. The
 * class adds two texts beyond the title, a hover flag and its own drawing.
 */
#pragma once

#include <QAbstractButton>

namespace cadrel {

// A clickable list entry: title, optional subtitle, trailing text and a chevron.
class ListRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ListRow(const QString &title, QWidget *parent = nullptr);

    QString subtitle() const { return m_subtitle; }
    QString trailingText() const { return m_trailing; }
    bool isHovered() const { return m_hovered; }

    void setSubtitle(const QString &text);
    void setTrailingText(const QString &text);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Pure virtual in QAbstractButton, so the row has to draw itself in full.
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_subtitle;
    QString m_trailing;
    bool m_hovered = false;
};

} // namespace cadrel
