/*
 * Shows what the main channels carry for the present stick positions and lets the user pick a rate
 * mode. Each showSticks call reads the role devices through the controller, computes channel
 * values with the configuration passed in, then feeds the gauge from the fractional values and the
 * meters and numbers from the CRSF ticks converted to microseconds. The rate chips form a loop: a
 * choice goes to the controller, whose change signal comes back to refresh them, and a guard flag
 * keeps that refresh from counting as a new choice.
 */
#include "heli/helilivecontrolcard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "core/crsfprotocol.h"
#include "core/helicoptermixer.h"
#include "core/rigvanecontroller.h"
#include "heli/helicontrolgaugewidget.h"
#include "profiles/profilemanager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

// What a row shows until the first showSticks call; meter is the bar position from 0 to 1 that
// belongs to the initial pulse width, so 1500 goes with 0.5 and 1000 with 0.0.
struct LiveRowText
{
    const char *caption;
    const char *initial;
    qreal meter;
};

// The position in the table is the axis number and the grid row, so the order must follow
// LiveAxis. The translation context is spelled out because the table stands outside the class, and
// it has to match the one the constructor's tr() uses.
constexpr LiveRowText liveRowTexts[HeliLiveControlCard::LiveAxisCount] = {
    {QT_TRANSLATE_NOOP("rigvane::HeliLiveControlCard", "CH1 Roll"), "1500", 0.5},
    {QT_TRANSLATE_NOOP("rigvane::HeliLiveControlCard", "CH2 Pitch"), "1500", 0.5},
    {QT_TRANSLATE_NOOP("rigvane::HeliLiveControlCard", "CH3 Throttle"), "1000", 0.0},
    {QT_TRANSLATE_NOOP("rigvane::HeliLiveControlCard", "CH4 Rudder"), "1500", 0.5},
};

// The values the four main channels carry for the sticks as they are now, before the glitch
// hold and the soft start of a running transmission.
struct LiveValues
{
    std::array<float, HeliLiveControlCard::LiveAxisCount> value{};
    std::array<int, HeliLiveControlCard::LiveAxisCount> ticks{};
};

LiveValues liveValues(const HelicopterConfig &config, const HelicopterMixer::Inputs &in,
                      float rateScale)
{
    using Config = HelicopterConfig;
    // Sticks not yet moved since their device appeared rest centred, as the mixing reads
    // them; the collective keeps its idle end.
    const float roll = in.joystick.readCentred(config.joystickXAxis);
    const float pitch = in.joystick.readCentred(config.joystickYAxis);
    const float collective = in.throttle.read(config.throttleAxis);
    float rudder = 0.0f;
    // Two separate pedals make one rudder value: each reading is moved from -1..1 to 0..1 and the
    // first is subtracted from the second. Readings of 0.5 on pedalsAxis2 and -0.5 on pedalsAxis
    // give 0.75 - 0.25 = 0.5, while equal pressure on both cancels to 0. Without a second axis or
    // connected pedals, the single-axis reading is used.
    if (config.pedalsDifferential && config.pedalsAxis2 >= 0 && in.pedals.connected) {
        rudder = std::clamp((in.pedals.read(config.pedalsAxis2) + 1.0f) / 2.0f
                                - (in.pedals.read(config.pedalsAxis) + 1.0f) / 2.0f,
                            -1.0f, 1.0f);
    } else {
        rudder = in.pedals.readCentred(config.pedalsAxis);
    }

    LiveValues out;
    // The zero only fills the collective's slot so that the array can be indexed by axis number;
    // the loop leaves that axis out, since it is unipolar and is handled below.
    const float bipolar[] = {roll, pitch, 0.0f, rudder};
    for (int axis : {int(Config::Roll), int(Config::Pitch), int(Config::Rudder)}) {
        // The rate scales the calibrated result, not the raw stick: a calibrated 0.8 at a rate
        // scale of 0.5 gives 0.4. The collective gets no rate scaling.
        const float v = config.calibration[std::size_t(axis)].apply(bipolar[axis], true) * rateScale;
        out.value[std::size_t(axis)] = v;
        out.ticks[std::size_t(axis)] = bipolarToCrsf(v);
    }
    const AxisConfig &lever = config.calibration[Config::Collective];
    float v = lever.apply(collective, false);
    if (config.pitchCurve.enabled) {
        // The curve sees the whole lever travel whatever output range the collective has.
        AxisConfig full = lever;
        full.minOutput = 0.0f;
        full.maxOutput = 1.0f;
        // The curve's result replaces the lever value computed above, and the collective's own
        // output range is not applied to it afterwards.
        v = evaluateCurve5(config.pitchCurve, std::clamp(full.apply(collective, false), 0.0f, 1.0f));
    }
    out.value[Config::Collective] = v;
    out.ticks[Config::Collective] = unipolarToCrsf(v);
    return out;
}

} // namespace

HeliLiveControlCard::HeliLiveControlCard(RigvaneController *controller, QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Raised)
    , m_controller(controller)
{
    cadrel::Card *card = this;
    QVBoxLayout *body = bodyLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(22);

    auto *header = new QHBoxLayout;
    header->addWidget(cadrel::makeLabel(tr("Live control"), "h2", card));
    header->addStretch();
    header->addWidget(cadrel::makeLabel(tr("Move each control to verify the output"), "muted", card));
    body->addLayout(header);

    m_gauge = new HeliControlGaugeWidget(card);
    body->addWidget(m_gauge);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    grid->setColumnStretch(1, 1);
    for (int axis = 0; axis < LiveAxisCount; ++axis) {
        const LiveRowText &t = liveRowTexts[axis];
        auto *caption = new QLabel(tr(t.caption), card);
        caption->setFont(cadrel::font(13.5, 500));
        cadrel::setTextTone(caption, cadrel::TextTone::Muted);
        caption->setMinimumWidth(96);
        auto *meter = new cadrel::Meter(card, cadrel::Tokens::accent);
        meter->setCenterMark(true, Qt::white);
        meter->setValue(t.meter);
        auto *value = new QLabel(tr("%1 µs").arg(QLatin1String(t.initial)), card);
        value->setFont(cadrel::monoFont(12.5, 400));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Pulse widths stay within four digits.
        cadrel::fixSizeForTexts(value, {tr("%1 µs").arg(8888)}, QSize(70, 0));
        grid->addWidget(caption, axis, 0);
        grid->addWidget(meter, axis, 1);
        grid->addWidget(value, axis, 2);
        m_meters[std::size_t(axis)] = meter;
        m_valueLabels[std::size_t(axis)] = value;
    }
    body->addLayout(grid);

    auto *rates = new QVBoxLayout;
    rates->setSpacing(8);
    rates->addWidget(cadrel::makeLabel(tr("Rate"), "muted", card));
    m_rateChips = new cadrel::Segmented({tr("Beginner"), tr("Sport"), tr("3D")}, card);
    m_rateChips->setObjectName(QStringLiteral("heliRateChips"));
    rates->addWidget(m_rateChips);
    body->addLayout(rates);

    // Only a change made outside updateRateChips reaches the controller.
    connect(m_rateChips, &cadrel::Segmented::currentIndexChanged, this, [this](int index) {
        if (!m_rateGuard)
            m_controller->setHeliRateMode(index);
    });
    connect(m_controller, &RigvaneController::heliRateModeChanged, this,
            &HeliLiveControlCard::updateRateChips);
    // Replaces the plain chip names with the stored percentages and selects the current mode, as
    // no change signal has arrived yet.
    updateRateChips();
}

void HeliLiveControlCard::showSticks(const HelicopterConfig &config)
{
    HelicopterMixer::Inputs inputs;
    inputs.joystick = HelicopterMixer::readDevice(m_controller->heliJoystickDevice());
    inputs.throttle = HelicopterMixer::readDevice(m_controller->heliThrottleDevice());
    inputs.pedals = HelicopterMixer::readDevice(m_controller->heliPedalsDevice());
    const LiveValues live = liveValues(config, inputs, m_controller->heliRateScale());

    m_gauge->setRoll(live.value[RollAxis]);
    m_gauge->setPitch(live.value[PitchAxis]);
    m_gauge->setCollective(live.value[CollectiveAxis]);
    m_gauge->setYaw(live.value[RudderAxis]);
    for (int axis = 0; axis < LiveAxisCount; ++axis) {
        // The number is derived from the rounded channel ticks, not from the fraction the gauge
        // gets, so it shows the resolution of the channel itself.
        const int us = crsfToMicroseconds(live.ticks[std::size_t(axis)]);
        // Maps 1000..2000 µs onto the bar's 0..1, so 1500 lands on the centre mark at 0.5.
        m_meters[std::size_t(axis)]->setValue((us - 1000) / 1000.0);
        // Formatted only when the number changes: the monitor asks every 16 ms.
        if (us != m_shownUs[std::size_t(axis)]) {
            m_shownUs[std::size_t(axis)] = us;
            m_valueLabels[std::size_t(axis)]->setText(tr("%1 µs").arg(us));
        }
    }
}

void HeliLiveControlCard::updateRateChips()
{
    // Reads the profile manager's configuration, whereas showSticks works on the one its caller
    // passes in.
    const HelicopterConfig current = m_controller->profileManager()->helicopterConfig();
    const HeliDualRates &rates = current.dualRates;
    // Changing the items or the index in code can emit currentIndexChanged; without the guard the
    // handler would pass that back to the controller as a user's choice.
    m_rateGuard = true;
    // The last percent sign is literal text: a beginnerPct of 50 puts "50%" on the line below the
    // name.
    m_rateChips->setItems({tr("%1\n%2%").arg(tr("Beginner")).arg(rates.beginnerPct),
                           tr("%1\n%2%").arg(tr("Sport")).arg(rates.sportPct),
                           tr("%1\n%2%").arg(tr("3D")).arg(rates.threeDPct)});
    // Set after the items so that the selection applies to the new chips, and taken from the
    // controller, which holds the mode in force.
    m_rateChips->setCurrentIndex(m_controller->heliRateMode(), true);
    m_rateChips->setEnabled(rates.enabled);
    m_rateChips->setToolTip(rates.enabled ? QString()
                                          : tr("Dual rates are off — enable them in Fly settings"));
    m_rateGuard = false;
}

} // namespace rigvane
