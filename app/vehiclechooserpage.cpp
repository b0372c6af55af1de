/*
 * Fills a chooser page with one card per vehicle type, driven by a local table. Each row goes
 * through createVehicleCard(), which decides from the enabled flag whether the card can be clicked
 * or is a dimmed placeholder. A click on an enabled card emits vehicleChosen() with the row's key,
 * so the page itself does not act on the choice.
 */
#include "app/vehiclechooserpage.h"

#include "app/cardtext.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/responsivegrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

VehicleChooserPage::VehicleChooserPage(QWidget *parent)
    : ChooserPage(tr("What are you driving?"), tr("Pick a vehicle type. You can switch at any time."),
                  parent)
{
    const struct
    {
        const char *monogram;
        int style;
        QString title;
        QString description;
        bool enabled;
        // Serves as the emitted value and as the end of the object name, so "rc_car" yields
        // "vehicleCard_rc_car"; code that looks for either depends on it.
        const char *key;
    } cards[] = {
        {"RC", cadrel::Monogram::Red, tr("RC Car"),
         tr("Use your wheel, pedals and shifter to drive an RC car. The original Rigvane experience."),
         true, "rc_car"},
        {"RH", cadrel::Monogram::Blue, tr("RC Helicopter"),
         tr("Fly an RC helicopter with a joystick, throttle and pedals. Set up inputs, channels and "
            "calibration."),
         true, "rc_helicopter"},
        {"RA", cadrel::Monogram::Neutral, tr("RC Airplane"),
         tr("Fixed-wing RC airplane support is on the way."), false, "rc_airplane"},
    };
    for (const auto &c : cards) {
        cadrel::Card *card = createVehicleCard(QLatin1String(c.monogram), c.style, c.title,
                                               c.description, c.enabled, QLatin1String(c.key));
        // The card is created without a parent, so it is given one here before it joins the grid.
        card->setParent(content());
        grid()->addWidget(card);
    }
}

cadrel::Card *VehicleChooserPage::createVehicleCard(const QString &monogram, int monogramStyle,
                                                    const QString &title, const QString &description,
                                                    bool enabled, const QString &key)
{
    auto *card = new cadrel::Card(nullptr, cadrel::Card::Normal);
    card->setObjectName(QStringLiteral("vehicleCard_") + key);
    card->setClickable(enabled);
    card->setMinimumHeight(220);
    QVBoxLayout *body = card->bodyLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->addWidget(new cadrel::Monogram(monogram, monogramStyle, 52, card));
    top->addStretch();
    if (!enabled) {
        auto *soon = new cadrel::Pill(card, cadrel::Pill::Status);
        soon->setDotVisible(false);
        soon->setHeight(26);
        soon->setText(tr("Coming soon"));
        top->addWidget(soon, 0, Qt::AlignTop);
    }
    body->addLayout(top);
    // This stretch takes the spare height of a card at least 220 high and pushes the title and
    // description to the bottom.
    body->addStretch();
    body->addWidget(makeCardTitle(title, 18, -0.27));
    body->addWidget(makeCardDescription(description, 14));

    // The lambda copies key: the parameter refers to a temporary string that is gone by the time
    // of a click. A disabled card gets no connection at all.
    if (enabled)
        connect(card, &cadrel::Card::clicked, this, [this, key] { emit vehicleChosen(key); });
    else
        card->setDimmed(true);
    return card;
}

} // namespace rigvane
