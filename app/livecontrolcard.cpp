/*
 * Lays out the card once in the constructor and then only updates what is on it. showInputs takes
 * one reading from the controller, drops it if it equals the last one shown, and otherwise passes
 * it on to the gauge, to three pedal rows through showPedal, and to the gear label. The pedal
 * texts and the gear each remember what they show, so one moving input does not rewrite the
 * others' texts. Force feedback takes its own path: showFfbLevel writes the fourth row directly
 * and is not part of the remembered reading.
 */
#include "app/livecontrolcard.h"

#include "car/steeringgaugewidget.h"
#include "core/rigvanecontroller.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/surfacefill.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace rigvane {

namespace {

// Rounds to the nearest whole percent, halves away from zero: 0.125 becomes 13 and -0.125 becomes
// -13. It serves both the pedals' fractions and the signed force level.
int percentOf(double fraction)
{
    return int(std::lround(fraction * 100.0));
}

} // namespace

LiveControlCard::LiveControlCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Raised)
{
    QVBoxLayout *body = bodyLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(22);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(cadrel::makeLabel(tr("Live control"), "h2", this));
    m_info = new QPushButton(QStringLiteral("?"), this);
    m_info->setProperty("iconRound", true);
    m_info->setFixedSize(24, 24);
    // The radius of 12 is half the fixed side of 24, which makes the button a circle; change the
    // three sizes together.
    m_info->setStyleSheet(QStringLiteral("min-width:24px;max-width:24px;min-height:24px;"
                                         "max-height:24px;border-radius:12px;font-size:9pt;"));
    m_info->setCursor(Qt::PointingHandCursor);
    m_info->setToolTip(tr("What is the input monitor?"));
    connect(m_info, &QPushButton::clicked, this, &LiveControlCard::infoRequested);
    header->addWidget(m_info);
    header->addStretch();
    m_hint = cadrel::makeLabel(tr("Connect devices to see live input"), "muted", this);
    header->addWidget(m_hint);
    body->addLayout(header);

    auto *row = new QHBoxLayout;
    row->setSpacing(28);
    auto *left = new QHBoxLayout;
    left->setSpacing(14);
    m_gauge = new SteeringGaugeWidget(this);
    m_gauge->setFixedSize(140, 140);
    // The gauge, bars and values repaint with every input: each stops its repaint at itself.
    cadrel::setSurfaceFill(m_gauge);
    left->addWidget(m_gauge);

    auto *gearPanel = new QFrame(this);
    gearPanel->setFixedSize(84, 140);
    gearPanel->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 16px; }")
                                 .arg(cadrel::colorName(cadrel::Tokens::bg)));
    auto *gearLayout = new QVBoxLayout(gearPanel);
    gearLayout->setContentsMargins(0, 16, 0, 16);
    gearLayout->setSpacing(0);
    QLabel *gearCaption = cadrel::makeLabel(tr("Gear"), "caption", gearPanel);
    gearCaption->setAlignment(Qt::AlignCenter);
    gearLayout->addWidget(gearCaption);
    gearLayout->addStretch();
    m_gear = new QLabel(QStringLiteral("N"), gearPanel);
    m_gear->setAlignment(Qt::AlignCenter);
    m_gear->setFont(cadrel::font(44, 600));
    // The panel's width, so a new gear repaints the label alone.
    cadrel::fixSizeForTexts(m_gear, {QStringLiteral("R"), QStringLiteral("88")}, QSize(84, 0));
    gearLayout->addWidget(m_gear);
    gearLayout->addStretch();
    left->addWidget(gearPanel);
    row->addLayout(left);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(16);
    // Only the bars' column stretches, and the gauge and gear panel have fixed sizes, so extra
    // card width goes to the bars.
    grid->setColumnStretch(1, 1);
    // The index here is the row everywhere: in m_meters, m_values, the header's accessors and, for
    // the first three, Reading::pedals. A new order has to be made in all of them.
    const QString captions[4] = {tr("Throttle"), tr("Brake"), tr("Clutch"), tr("Force FB")};
    const QColor fills[4] = {cadrel::Tokens::green, cadrel::Tokens::red, cadrel::Tokens::accent,
                             cadrel::Tokens::inverse};
    for (int i = 0; i < 4; ++i) {
        auto *caption = new QLabel(captions[i], this);
        caption->setFont(cadrel::font(13.5, 500));
        cadrel::setTextTone(caption, cadrel::TextTone::Muted);
        caption->setFixedWidth(72);
        grid->addWidget(caption, i, 0);
        m_meters[i] = new cadrel::Meter(this, fills[i]);
        cadrel::setSurfaceFill(m_meters[i]);
        grid->addWidget(m_meters[i], i, 1);
        m_values[i] = new QLabel(QStringLiteral("0%"), this);
        m_values[i]->setFont(cadrel::monoFont(12.5, 400));
        m_values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // These are the longest texts a level of -1 to 1 produces, sign included; the pedal rows
        // get the same size so that the column lines up.
        cadrel::fixSizeForTexts(m_values[i], {QStringLiteral("+100%"), QStringLiteral("-100%")},
                                QSize(46, 0));
        cadrel::setSurfaceFill(m_values[i]);
        grid->addWidget(m_values[i], i, 2);
    }
    // The force level is the one row with negative values; showPedal hands its bars 0 to 1 for
    // inputs of -1 to 1.
    m_meters[3]->setBipolar(true);
    row->addLayout(grid, 1);
    body->addLayout(row);
}

// Nothing else in the card changes this text after construction, so the caller has to replace it
// when the connection state changes.
void LiveControlCard::setHint(const QString &text)
{
    m_hint->setText(text);
}

void LiveControlCard::showInputs(const RigvaneController &controller)
{
    const AxisSettings &axes = controller.axisSettings();
    // The steering angle counts only if it is above zero and below the wheel's rotation. With a
    // rotation of 900, an angle of 540 gives 540, while 0 or 1080 gives 900.
    const int range = axes.steeringAngleDeg > 0 && axes.steeringAngleDeg < axes.wheelRotationDeg
        ? axes.steeringAngleDeg
        : axes.wheelRotationDeg;
    // The range belongs to the reading because the gauge depends on it: a changed axis setting
    // must redraw the gauge even when the wheel stands still.
    const Reading reading{controller.wheelAngleDeg(),
                          range,
                          {controller.throttle(), controller.brake(), controller.clutch()},
                          controller.gear()};
    // This runs every 16 ms, mostly with nothing connected and nothing moving: the same
    // reading as the last shown changes nothing on the card.
    if (m_hasShown && sameReading(reading, m_shownReading))
        return;
    m_hasShown = true;
    m_shownReading = reading;

    const float degrees = reading.degrees;
    // A profile with no wheel rotation would divide by zero; the gauge then stays centred.
    const float value = range > 0 ? qBound(-1.0f, degrees / (float(range) * 0.5f), 1.0f) : 0.0f;
    // The value is a share of half the range, as the wheel turns both ways from centre: with a
    // range of 900, 225 degrees gives 0.5, and 500 is held at 1. The degrees are passed on
    // unclamped.
    m_gauge->setValue(value, degrees);

    for (int row = 0; row < 3; ++row)
        showPedal(row, reading.pedals[row]);

    // The gear's text and style are made only when the gear changed (a new style sheet
    // re-polishes the label).
    const int gear = reading.gear;
    // The remembered gear starts at INT_MIN, so the first reading gets past this test. The return
    // leaves the whole method, so updates unrelated to the gear belong above it.
    if (gear == m_shownGear)
        return;
    m_shownGear = gear;
    m_gear->setText(gear == -1 ? QStringLiteral("R")
                    : gear == 0 ? QStringLiteral("N")
                                : QString::number(gear));
    m_gear->setStyleSheet(QStringLiteral("color: %1;").arg(
        cadrel::colorName(gear == 0 ? cadrel::Tokens::disabled : cadrel::Tokens::ink)));
}

bool LiveControlCard::sameReading(const Reading &a, const Reading &b)
{
    // Bit for bit: a reading that is not a number is the same as the last one only if it is
    // that very value.
    return std::memcmp(&a, &b, sizeof(Reading)) == 0;
}

// The row must be 0 to 2, since m_shownPercent has no entry for force feedback. An input of -1
// gives 0%, 0 gives 50% and 0.5 gives 75%.
void LiveControlCard::showPedal(int row, float input)
{
    const double fraction = (double(input) + 1.0) * 0.5;
    // The bar gets every new fraction, even where the text stays: 0.751 and 0.754 both read 75%.
    m_meters[row]->setValue(fraction);
    // Formatted only when the number shown changes.
    const int percent = percentOf(fraction);
    if (percent == m_shownPercent[row])
        return;
    m_shownPercent[row] = percent;
    m_values[row]->setText(QStringLiteral("%1%").arg(percent));
}

void LiveControlCard::showFfbLevel(float level)
{
    m_meters[3]->setValue(level);
    // The plus starts where rounding first gives 1, so a tiny level reads "0%" and not "+0%". A
    // minus comes with the number itself: 0.42 shows "+42%" and -0.3 shows "-30%".
    const QString sign = level > 0.005f ? QStringLiteral("+") : QString();
    m_values[3]->setText(QStringLiteral("%1%2%").arg(sign).arg(percentOf(double(level))));
}

} // namespace rigvane
