#pragma once

#include "app/chooserpage.h"

#include <QStringList>

namespace cadrel {
class Pill;
}

namespace rigvane {

// Page 0: the two product cards, Rigvane (the RC transmitter) and the VEQ Motion System, each
// with a status pill the window keeps up to date.
class DashboardPage : public ChooserPage
{
    Q_OBJECT

public:
    explicit DashboardPage(QWidget *parent = nullptr);

    cadrel::Pill *transmitterPill() const { return m_transmitterPill; }
    cadrel::Pill *motionPill() const { return m_motionPill; }

Q_SIGNALS:
    // The sidebar item whose section the clicked card opens.
    void navigateRequested(int sidebarIndex);

private:
    struct ProductCard
    {
        QString monogram;
        int monogramStyle;
        QString title;
        QString eyebrow;
        QString description;
        QStringList tags;
        int sidebarIndex;
    };
    cadrel::Pill *addProductCard(const ProductCard &card);

    cadrel::Pill *m_transmitterPill = nullptr;
    cadrel::Pill *m_motionPill = nullptr;
};

} // namespace rigvane
