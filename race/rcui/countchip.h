#pragma once

#include <QWidget>

namespace cadrel::race {

// A rounded chip with a status dot, a count and its label ("3 online").
class CountChip : public QWidget
{
public:
    CountChip(int dotKind, const QString &label, QWidget *parent);

    int count() const { return m_count; }
    void setCount(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_dotKind = 2;
    QString m_label;
    int m_count = 0;
};

} // namespace cadrel::race
