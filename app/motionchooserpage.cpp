/*
 * Fills a chooser page with one clickable card per motion platform. The constructor hands each
 * card's texts and key to addPlatformCard(), and a click sends that key out through
 * platformChosen(). The page keeps no choice itself and switches nothing; whoever listens to the
 * signal acts on it.
 */
#include "app/motionchooserpage.h"

#include "app/cardtext.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/responsivegrid.h"

#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

MotionChooserPage::MotionChooserPage(QWidget *parent)
    : ChooserPage(tr("Which platform do you have?"),
                  tr("One controller drives every platform — pick yours to see its tests."), parent)
{
    grid()->setMaxColumns(3);
    addPlatformCard(QStringLiteral("2D"), tr("2DOF VEQ Motion System"),
                    tr("Two degrees of freedom — yaw and surge motion platform."),
                    QStringLiteral("motion_2dof"));
    addPlatformCard(QStringLiteral("3D"), tr("3DOF VEQ Motion System"),
                    tr("Three degrees of freedom — pitch, roll and heave motion platform."),
                    QStringLiteral("motion_3dof"));
    addPlatformCard(QStringLiteral("5D"), tr("5DOF VEQ Motion System"),
                    tr("Five degrees of freedom — pitch, roll, heave, yaw and surge motion platform."),
                    QStringLiteral("motion_5dof"));
}

void MotionChooserPage::addPlatformCard(const QString &monogram, const QString &title,
                                        const QString &description, const QString &key)
{
    auto *card = new cadrel::Card(content(), cadrel::Card::Normal);
    // The key makes the object name unique, for example motionCard_motion_2dof, so a card can be
    // found by name.
    card->setObjectName(QStringLiteral("motionCard_") + key);
    card->setClickable(true);
    card->setMinimumHeight(220);
    QVBoxLayout *body = card->bodyLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(14);
    body->addWidget(new cadrel::Monogram(monogram, cadrel::Monogram::Blue, 52, card));
    // The stretch takes up the spare height, which keeps the monogram at the top and the texts at
    // the bottom.
    body->addStretch();
    body->addWidget(makeCardTitle(title, 18, -0.27));
    body->addWidget(makeCardDescription(description, 14));
    // The key is captured by value: the parameter is a reference that may be gone by the time of a
    // click.
    connect(card, &cadrel::Card::clicked, this, [this, key] { emit platformChosen(key); });
    grid()->addWidget(card);
}

} // namespace rigvane
