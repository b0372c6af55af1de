/*
 * Fills a chooser page with two product cards and turns clicks on them into navigation requests.
 * The constructor describes each card as a ProductCard; addProductCard lays it out from top to
 * bottom as title row, description and pill row, and adds it to the inherited grid. It returns the
 * card's status pill, which the page keeps and exposes so that its text can be set from outside.
 */
#include "app/dashboardpage.h"

#include "app/cardtext.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/flowlayout.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

namespace {
// A free function, as it runs before the base class is constructed; DashboardPage::tr keeps the
// text in that class's translation context.
QLayout *makeDashboardHeader()
{
    auto *header = new QVBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(cadrel::makeLabel(DashboardPage::tr("Choose a product to get started"),
                                        "subline"));
    return header;
}
} // namespace

DashboardPage::DashboardPage(QWidget *parent)
    : ChooserPage(makeDashboardHeader(), 340, parent)
{
    // Filled by position in the field order of ProductCard; the closing number is the sidebar
    // index that a click sends, 2 here and 1 for the motion card.
    m_transmitterPill = addProductCard(
        {QStringLiteral("RV"), cadrel::Monogram::Red, tr("Quennel Rigvane"), tr("Sim-to-RC transmitter"),
         tr("Drive real RC cars and fly RC helicopters with your sim racing wheel, pedals or "
            "joystick: any that Linux shows as an input device, with force feedback where its "
            "driver offers it."),
         {tr("RC Car"), tr("RC Helicopter")}, 2});
    m_motionPill = addProductCard(
        {QStringLiteral("MS"), cadrel::Monogram::Blue, tr("VEQ Motion System"), tr("Motion platforms"),
         tr("Connect the motion controller over USB, test each movement and tune intensity, "
            "travel, speed, smoothness and park position. One controller drives every platform."),
         {tr("2DOF"), tr("3DOF"), tr("5DOF")}, 1});
}

cadrel::Pill *DashboardPage::addProductCard(const ProductCard &spec)
{
    auto *card = new cadrel::Card(content(), cadrel::Card::Raised);
    card->setClickable(true);
    QVBoxLayout *body = card->bodyLayout();
    body->setContentsMargins(28, 28, 28, 28);
    body->setSpacing(22);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(new cadrel::Monogram(spec.monogram, spec.monogramStyle, 56, card));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(makeCardTitle(spec.title, 19, -0.3));
    QLabel *eyebrow = cadrel::makeLabel(spec.eyebrow, nullptr, card);
    eyebrow->setFont(cadrel::font(13.5, 400));
    cadrel::setTextTone(eyebrow, cadrel::TextTone::Faint);
    titles->addWidget(eyebrow);
    top->addLayout(titles, 1);
    QLabel *arrow = cadrel::makeLabel(QStringLiteral("→"), nullptr, card);
    arrow->setFixedSize(36, 36);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setFont(cadrel::font(16, 400));
    // A radius of 18 px is half the fixed 36 px side, which makes the label's background a circle.
    arrow->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px;")
                             .arg(cadrel::colorName(cadrel::Tokens::ink),
                                  cadrel::colorName(cadrel::Tokens::bg)));
    top->addWidget(arrow);
    body->addLayout(top);

    body->addWidget(makeCardDescription(spec.description, 14.5, 155));

    auto *tagRow = new QWidget(card);
    auto *flow = new cadrel::FlowLayout(tagRow, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Placed before the tags and left without text here; it is returned so that its text can
    // follow the product's state.
    auto *status = new cadrel::Pill(tagRow, cadrel::Pill::Status);
    flow->addWidget(status);
    for (const QString &tag : spec.tags) {
        auto *pill = new cadrel::Pill(tagRow, cadrel::Pill::Status);
        pill->setDotVisible(false);
        pill->setText(tag);
        flow->addWidget(pill);
    }
    body->addWidget(tagRow);
    body->addStretch();

    // Copied out because spec refers to a temporary that is gone once the constructor's call ends,
    // while the click handler lives on with the card.
    const int target = spec.sidebarIndex;
    connect(card, &cadrel::Card::clicked, this, [this, target] { emit navigateRequested(target); });
    grid()->addWidget(card);
    return status;
}

} // namespace rigvane
