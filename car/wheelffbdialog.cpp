/*
 * Lets the user check a wheel, tune its forces and start or stop force feedback from the car.
 * Control moves go straight to the controller's WheelForceFeedback, so there is nothing to apply
 * on closing. The constructor fills the controls before it connects most of them, while the road
 * feel column uses m_updating to keep its own changes from being taken for the user's. runCheck,
 * run on each show and on request, decides whether the test and enable buttons can be used. A
 * timer and a state signal keep the receiver line current, and done ends a test force that is
 * still playing.
 */
#include "car/wheelffbdialog.h"

#include "cadrelui/components/components.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "car/contentscrollarea.h"
#include "car/ffbbar.h"
#include "car/presetspanel.h"
#include "car/roadfeelpresets.h"
#include "core/carmotionstats.h"
#include "core/ffbstatus.h"
#include "core/inputdevice.h"
#include "core/receiverffbstate.h"
#include "core/rigvanecontroller.h"
#include "core/wheelforcefeedback.h"
#include "profiles/wheelffbsettings.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace rigvane {

namespace {

const char kGreen[] = "#12A66A";
const char kAmber[] = "#D98A00";
const char kRed[] = "#E5262B";
const char kMuted[] = "#5B6675";
const char kHelpStyle[] = "color: #5B6675; font-size: 9pt;";

// The macro only marks the texts for translation; tr() looks them up where they are shown. The
// order is the row number that runCheck passes to setCheckRow, so a new or moved label needs the
// same change there.
const char *const kCheckLabels[WheelFfbDialog::CheckRowCount] = {
    QT_TRANSLATE_NOOP("rigvane::WheelFfbDialog", "Wheel detected"),
    QT_TRANSLATE_NOOP("rigvane::WheelFfbDialog", "Force feedback capable"),
    QT_TRANSLATE_NOOP("rigvane::WheelFfbDialog", "Exclusive access"),
    QT_TRANSLATE_NOOP("rigvane::WheelFfbDialog", "Steering FFB axis"),
    QT_TRANSLATE_NOOP("rigvane::WheelFfbDialog", "Constant-force effect"),
};

QLabel *helpLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QLatin1String(kHelpStyle));
    return label;
}

// A plain function has no tr() of its own, so it names the dialog's translation context itself. As
// a row formatter it shows 0 as "Off" and 15 as "15%".
QString offOrPercent(int v)
{
    return v == 0 ? QCoreApplication::translate("rigvane::WheelFfbDialog", "Off")
                  : QStringLiteral("%1%").arg(v);
}

} // namespace

// A null controller is allowed: the dialog then shows fixed starting values, has no presets panel,
// and its handlers send nothing.
WheelFfbDialog::WheelFfbDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(tr("Wheel Force Feedback"));
    setMinimumWidth(900);

    // The controls start at the controller's values, rounded, and are connected only after,
    // so opening the dialog writes nothing.
    WheelFfbSettings values;
    if (m_controller)
        values = m_controller->wheelForceFeedback()->settings();
    // The settings hold fractions and the sliders whole percents, so a strength of 0.35 is shown
    // as 35. The literal numbers apply only without a controller.
    const int strength = m_controller ? RoadFeelPresets::percent(values.strength) : 35;
    const int centering = m_controller ? RoadFeelPresets::percent(values.centering) : 50;
    const int damping = m_controller ? RoadFeelPresets::percent(values.damping) : 15;
    const int minForce = m_controller ? RoadFeelPresets::percent(values.minForce) : 8;

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(20, 20, 20, 20);
    main->setSpacing(14);
    // The two columns scroll above "Close" when the screen is shorter than they are.
    auto *body = new QWidget;
    auto *columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(28);
    auto *left = new QVBoxLayout;
    left->setSpacing(14);
    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    // Both columns are attached to body's layout before they are filled. Widgets created with the
    // dialog as parent are therefore moved under body when they are added, and scroll with it.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    main->addWidget(new ContentScrollArea(body, this), 1);

    auto *compat = new QLabel(tr("Compatibility"), this);
    compat->setProperty("role", "h2");
    left->addWidget(compat);
    for (int i = 0; i < CheckRowCount; ++i) {
        m_checkRows[i] = new QLabel(tr("•  %1").arg(tr(kCheckLabels[i])), this);
        m_checkRows[i]->setObjectName(QStringLiteral("checkRow%1").arg(i));
        m_checkRows[i]->setStyleSheet(QStringLiteral("color: #5B6675; font-family: 'Geist Mono';"));
        left->addWidget(m_checkRows[i]);
    }

    m_receiverLine = new QLabel(this);
    m_receiverLine->setObjectName(QStringLiteral("receiverLine"));
    m_receiverLine->setWordWrap(true);
    m_receiverLine->setTextFormat(Qt::PlainText);
    left->addWidget(m_receiverLine);
    // Called before the controller is tested because it copes with a missing one and then shows
    // the "start transmission" text.
    refreshReceiverLine();
    if (m_controller) {
        // The signal shows a new receiver state at once. The timer below is needed as well, since
        // frame rate, loss and gaps keep changing while the state stays Detected.
        connect(m_controller->wheelForceFeedback(), &WheelForceFeedback::receiverFfbStateChanged, this,
                [this] { refreshReceiverLine(); });
        auto *refresh = new QTimer(this);
        refresh->setObjectName(QStringLiteral("receiverRefreshTimer"));
        connect(refresh, &QTimer::timeout, this, [this] { refreshReceiverLine(); });
        refresh->start(ReceiverRefreshMs);
    }

    m_verdict = new QLabel(tr("Run a check…"), this);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setTextFormat(Qt::PlainText);
    m_verdict->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold; color: #5B6675;"));
    m_verdict->setAlignment(Qt::AlignCenter);
    left->addWidget(m_verdict);

    auto *recheck = new QPushButton(tr("Re-check"), this);
    auto *recheckRow = new QHBoxLayout;
    recheckRow->addStretch();
    recheckRow->addWidget(recheck);
    recheckRow->addStretch();
    left->addLayout(recheckRow);
    connect(recheck, &QPushButton::clicked, this, &WheelFfbDialog::runCheck);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(QStringLiteral("color: #E6EAF0;"));
    left->addWidget(separator);

    auto *forceRow = new QHBoxLayout;
    auto *forceLabel = new QLabel(tr("Force"), this);
    forceLabel->setStyleSheet(QStringLiteral("color: #5B6675;"));
    m_forceBar = new FfbBar(this);
    forceRow->addWidget(forceLabel);
    forceRow->addWidget(m_forceBar, 1);
    left->addLayout(forceRow);

    // Adds one captioned 0 to 100 slider with its value label and hands both back through the
    // pointers. The label's object name comes from the slider's: "strengthSlider" gives
    // "strengthValue", so a name passed here should contain "Slider". The label's first text is
    // set here because the change handler is not connected yet.
    auto sliderLine = [this, left](const QString &caption, int value, QSlider **slider,
                                   QLabel **valueLabel, const char *name) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, this));
        *slider = new QSlider(Qt::Horizontal, this);
        (*slider)->setObjectName(QLatin1String(name));
        (*slider)->setRange(0, 100);
        (*slider)->setValue(value);
        row->addWidget(*slider, 1);
        *valueLabel = new QLabel(QStringLiteral("%1%").arg(value), this);
        (*valueLabel)->setObjectName(QString::fromLatin1(name).replace(QLatin1String("Slider"),
                                                                 QLatin1String("Value")));
        (*valueLabel)->setStyleSheet(QStringLiteral("color: #0F1720; min-width: 40px;"));
        row->addWidget(*valueLabel);
        left->addLayout(row);
    };
    sliderLine(tr("Strength"), strength, &m_strengthSlider, &m_strengthValue, "strengthSlider");
    sliderLine(tr("Centering"), centering, &m_centeringSlider, &m_centeringValue,
               "centeringSlider");
    left->addWidget(
        helpLabel(tr("Return-to-center spring (replaces the wheel's built-in centering)."), this));

    m_dampingRow = new cadrel::SliderRow(tr("Damping"), 0, 100, damping, this);
    m_dampingRow->setObjectName(QStringLiteral("dampingRow"));
    m_dampingRow->setFormatter(offOrPercent);
    left->addWidget(m_dampingRow);
    left->addWidget(
        helpLabel(tr("Steady weight when you turn the wheel. Played by the wheel itself."), this));

    m_minForceRow = new cadrel::SliderRow(tr("Minimum force"), 0, 25, minForce, this);
    m_minForceRow->setObjectName(QStringLiteral("minForceRow"));
    m_minForceRow->setFormatter(offOrPercent);
    left->addWidget(m_minForceRow);
    left->addWidget(helpLabel(
        tr("Lets light forces get past a belt or gear wheel. Off for direct drive."), this));

    auto *reverseRow = new QHBoxLayout;
    reverseRow->addWidget(new QLabel(tr("Reverse force"), this));
    reverseRow->addStretch();
    m_reverseToggle = new cadrel::Toggle(this);
    m_reverseToggle->setObjectName(QStringLiteral("reverseToggle"));
    m_reverseToggle->setChecked(m_controller && m_controller->wheelForceFeedback()->isReversed());
    reverseRow->addWidget(m_reverseToggle);
    left->addLayout(reverseRow);
    left->addWidget(
        helpLabel(tr("Turn on if Test Right turns the wheel left. Saved for this wheel."), this));

    auto *testRow = new QHBoxLayout;
    m_testLeft = new QPushButton(tr("◀ Test Left"), this);
    m_testRight = new QPushButton(tr("Test Right ▶"), this);
    testRow->addWidget(m_testLeft);
    testRow->addWidget(m_testRight);
    left->addLayout(testRow);

    m_enableButton = new QPushButton(tr("Enable FFB from car telemetry"), this);
    m_enableButton->setObjectName(QStringLiteral("enableButton"));
    m_enableButton->setCheckable(true);
    cadrel::setStyleProperty(m_enableButton, "danger", false);
    cadrel::setStyleProperty(m_enableButton, "primary", true);
    // The toggled signal is connected further down, so checking the button here only shows that
    // feedback is already running and does not enable it a second time.
    if (m_controller && m_controller->wheelForceFeedback()->isWheelFfbEnabled()) {
        m_enableButton->setChecked(true);
        m_enableButton->setText(tr("FFB ON — streaming from car (click to stop)"));
    }
    left->addWidget(m_enableButton);

    auto *warning = new QLabel(
        tr("Direct-drive bases are strong — start at low strength and increase gradually."), this);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #D98A00; font-size: 9pt;"));
    left->addWidget(warning);

    if (m_controller) {
        auto *hairline = new QFrame(this);
        hairline->setProperty("hairline", true);
        hairline->setFixedHeight(1);
        left->addWidget(hairline);
        auto *presets = new PresetsPanel(
            m_controller, QStringLiteral("ffb"), tr("Presets"),
            tr("Save these settings under a name and load them again later, in any profile."),
            this);
        // A loaded preset changes the controller's settings behind the controls, so onPresetLoaded
        // has to bring them back in line.
        connect(presets, &PresetsPanel::presetLoaded, this, &WheelFfbDialog::onPresetLoaded);
        left->addWidget(presets);
    }
    left->addStretch();

    buildFeel(right);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    closeRow->addWidget(close);
    main->addLayout(closeRow);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // One timer serves both test buttons. Testing left and then right before it runs out replaces
    // the force and starts the full time again, so the first click's stop cannot cut the second
    // test short.
    m_testStopTimer = new QTimer(this);
    m_testStopTimer->setObjectName(QStringLiteral("testStopTimer"));
    m_testStopTimer->setSingleShot(true);
    // Never earlier than promised: a coarse timer may fire a few percent early.
    m_testStopTimer->setTimerType(Qt::PreciseTimer);
    m_testStopTimer->setInterval(TestStopMs);
    connect(m_testStopTimer, &QTimer::timeout, this, [this] {
        if (m_controller)
            m_controller->wheelForceFeedback()->testForce(0.0f);
    });

    // Every handler is connected after the controls hold their values.
    connect(m_strengthSlider, &QSlider::valueChanged, this, &WheelFfbDialog::onStrengthChanged);
    connect(m_centeringSlider, &QSlider::valueChanged, this, &WheelFfbDialog::onCenteringChanged);
    connect(m_dampingRow, &cadrel::SliderRow::valueChanged, this, [this](int v) {
        if (m_controller)
            m_controller->wheelForceFeedback()->setDamping(float(v) / 100.0f);
    });
    connect(m_minForceRow, &cadrel::SliderRow::valueChanged, this, [this](int v) {
        if (m_controller)
            m_controller->wheelForceFeedback()->setMinForce(float(v) / 100.0f);
    });
    connect(m_reverseToggle, &cadrel::Toggle::clicked, this, [this](bool checked) {
        if (m_controller)
            m_controller->wheelForceFeedback()->setReverse(checked);
    });
    // The sign is the direction and 0.25 the share of the strength setting that a test plays, with
    // left negative.
    connect(m_testLeft, &QPushButton::clicked, this, [this] { testForce(-0.25f); });
    connect(m_testRight, &QPushButton::clicked, this, [this] { testForce(0.25f); });
    connect(m_enableButton, &QPushButton::toggled, this, &WheelFfbDialog::onEnableToggled);

    if (m_controller) {
        FfbBar *bar = m_forceBar;
        // The bar is the connection's context object, so the connection ends with the bar and the
        // captured pointer is not used after it is gone.
        connect(m_controller->wheelForceFeedback(), &WheelForceFeedback::ffbLevelReceived, bar,
                [bar](float level) { bar->setValue(level); });
    }
    cadrel::applyDialogChrome(this, QString());
}

// Builds the road feel column. Unlike the left column, its handlers are connected before the
// sliders get their real values. That is harmless because applyFeelPreset, called at the end, sets
// m_updating while it moves them, so building the column sends nothing to the controller.
void WheelFfbDialog::buildFeel(QVBoxLayout *column)
{
    auto *title = new QLabel(tr("Road feel"), this);
    title->setProperty("role", "h2");
    column->addWidget(title);
    QLabel *intro = cadrel::makeLabel(tr("What the wheel does with the car's movement. Pick a "
                                         "style, or set each effect yourself. Changes apply "
                                         "right away while you drive."),
                                      "muted", this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    QStringList styles;
    // Runs one past the last style, which gives the selector an extra entry; the handler below
    // ignores any index from StyleCount on.
    for (int i = 0; i <= RoadFeelPresets::StyleCount; ++i)
        styles << RoadFeelPresets::styleName(i);
    m_feelSelector = new cadrel::Segmented(styles, this);
    m_feelSelector->setObjectName(QStringLiteral("feelSelector"));
    // Custom is shown when the sliders match no style; it cannot be picked.
    m_feelSelector->setItemEnabled(RoadFeelPresets::Custom, false);
    column->addWidget(m_feelSelector);
    connect(m_feelSelector, &cadrel::Segmented::currentIndexChanged, this, [this](int i) {
        // feelTexts also moves the selector, to show which style the sliders match. Without the
        // m_updating test that move would count as a pick and apply the style over the user's
        // sliders.
        if (m_updating || i < 0 || i >= RoadFeelPresets::StyleCount)
            return;
        // applyFeelPreset moves the sliders silently, then commitFeel sends the result once. The
        // order matters, because commitFeel reads the values back from the sliders.
        applyFeelPreset(RoadFeelPresets::preset(i));
        commitFeel();
    });

    for (int e = 0; e < RoadFeelPresets::EffectCount; ++e) {
        column->addSpacing(6);
        auto *effectTitle = new QLabel(RoadFeelPresets::title(e), this);
        effectTitle->setFont(cadrel::font(14, 600));
        column->addWidget(effectTitle);
        QLabel *description = cadrel::makeLabel(RoadFeelPresets::description(e), "muted", this);
        description->setWordWrap(true);
        column->addWidget(description);
        const bool smoothing = e == RoadFeelPresets::Smoothing;
        // The starting values of 50 and 100 are placeholders that the applyFeelPreset call at the
        // end of this method replaces.
        auto *slider = new cadrel::SliderRow(RoadFeelPresets::caption(e), 0,
                                             RoadFeelPresets::maximum(e), smoothing ? 50 : 100,
                                             this);
        slider->setObjectName(QStringLiteral("feelSlider%1").arg(e));
        slider->setLabelWidth(110);
        // Smoothing shows a plain "0%" at zero, where the other effects read "Off".
        if (smoothing)
            slider->setFormatter([](int v) { return QStringLiteral("%1%").arg(v); });
        else
            slider->setFormatter(offOrPercent);
        column->addWidget(slider);
        m_feelSliders[e] = slider;
        m_feelHelp[e] = helpLabel(QString(), this);
        m_feelHelp[e]->setObjectName(QStringLiteral("feelHelp%1").arg(e));
        column->addWidget(m_feelHelp[e]);
        // Any slider sends the whole feel, since setFeel takes all the effects together. feelTexts
        // then picks the matching style again and renews the help lines, so moving one slider away
        // from a style also changes the selector.
        connect(slider, &cadrel::SliderRow::valueChanged, this, [this] {
            if (m_updating)
                return;
            if (m_controller)
                m_controller->wheelForceFeedback()->setFeel(currentFeel());
            feelTexts();
        });
    }

    column->addSpacing(4);
    QPushButton *normal = cadrel::makeButton(tr("Back to normal"), false, this);
    column->addWidget(normal, 0, Qt::AlignLeft);
    connect(normal, &QPushButton::clicked, this, [this] {
        applyFeelPreset(RoadFeelPresets::preset(RoadFeelPresets::Normal));
        commitFeel();
    });
    column->addStretch();

    // Shows the controller's own feel, or the Normal style when there is no controller.
    applyFeelPreset(m_controller ? m_controller->wheelForceFeedback()->settings().feel
                                 : RoadFeelPresets::preset(RoadFeelPresets::Normal));
}

// Moves the feel sliders to the given values and refreshes the texts, but does not write to the
// controller. A caller that wants the change to take effect must call commitFeel afterwards.
void WheelFfbDialog::applyFeelPreset(const FfbFeel &feel)
{
    // The sliders are created in order, so once the last one exists they all do.
    if (!m_feelSelector || !m_feelSliders.back())
        return;
    // Without the flag each setValue would run the slider's handler and send a mix of old and new
    // effects to the controller, once for every slider that moved.
    m_updating = true;
    for (int e = 0; e < RoadFeelPresets::EffectCount; ++e)
        m_feelSliders[e]->setValue(RoadFeelPresets::percent(RoadFeelPresets::field(feel, e)));
    m_updating = false;
    feelTexts();
}

// Reads the sliders and not the controller, so the result is always in whole percents: a slider at
// 80 gives 0.8. All the feel sliders must exist before it is called.
FfbFeel WheelFfbDialog::currentFeel() const
{
    FfbFeel feel;
    for (int e = 0; e < RoadFeelPresets::EffectCount; ++e)
        RoadFeelPresets::setField(feel, e, float(m_feelSliders[e]->value()) / 100.0f);
    return feel;
}

// Sends the feel in one write after applyFeelPreset, whose flag kept the sliders' own handlers
// from doing so.
void WheelFfbDialog::commitFeel()
{
    if (m_controller)
        m_controller->wheelForceFeedback()->setFeel(currentFeel());
    feelTexts();
}

// Derives the selector and the help lines from the slider positions alone. Setting the sliders by
// hand to a style's values therefore shows that style, just as picking it would.
void WheelFfbDialog::feelTexts()
{
    // The flag is set and then cleared outright, not restored to what it was. This method must not
    // be called in the middle of a change that still relies on the flag, which is why
    // applyFeelPreset clears it first and calls this last.
    m_updating = true;
    m_feelSelector->setCurrentIndex(RoadFeelPresets::match(currentFeel()), false);
    m_updating = false;
    for (int e = 0; e < RoadFeelPresets::EffectCount; ++e) {
        const int v = m_feelSliders[e]->value();
        m_feelHelp[e]->setText(RoadFeelPresets::helpText(e, RoadFeelPresets::helpLevel(e, v)));
    }
}

void WheelFfbDialog::onPresetLoaded()
{
    if (!m_controller)
        return;
    // Each control's handler hands its value back to the controller, as a user's move would.
    const WheelFfbSettings values = m_controller->wheelForceFeedback()->settings();
    // The settings were copied into values beforehand. The handlers write to the controller while
    // the later controls are still to be set, and the copy keeps those writes from changing what
    // is read next.
    m_strengthSlider->setValue(RoadFeelPresets::percent(values.strength));
    m_centeringSlider->setValue(RoadFeelPresets::percent(values.centering));
    m_dampingRow->setValue(RoadFeelPresets::percent(values.damping));
    m_minForceRow->setValue(RoadFeelPresets::percent(values.minForce));
    // The feel sliders do not hand their values back: applyFeelPreset mutes their handlers, so the
    // controller keeps the loaded feel exactly and not rounded to whole percents.
    applyFeelPreset(values.feel);
}

// Turns the percent into the controller's fraction, so 35 is sent as 0.35. The label follows even
// without a controller.
void WheelFfbDialog::onStrengthChanged(int pct)
{
    if (m_controller)
        m_controller->wheelForceFeedback()->setStrength(float(pct) / 100.0f);
    m_strengthValue->setText(QStringLiteral("%1%").arg(pct));
}

void WheelFfbDialog::onCenteringChanged(int pct)
{
    if (m_controller)
        m_controller->wheelForceFeedback()->setCentering(float(pct) / 100.0f);
    m_centeringValue->setText(QStringLiteral("%1%").arg(pct));
}

void WheelFfbDialog::testForce(float direction)
{
    pulse(direction);
}

// Scales the test by the strength slider as it stands at the click: a strength of 40 with Test
// Right gives 0.4 × 0.25 = 0.1. At strength 0 the test force is zero.
void WheelFfbDialog::pulse(float level)
{
    if (!m_controller)
        return;
    m_controller->wheelForceFeedback()->testForce(float(m_strengthSlider->value()) / 100.0f * level);
    // The force ends TestStopMs after the last click.
    m_testStopTimer->start();
}

void WheelFfbDialog::onEnableToggled(bool on)
{
    if (!m_controller)
        return;
    if (on) {
        // The button is already checked when this runs, but its text changes only once the wheel
        // has accepted, so the button does not claim to stream after a failed start.
        if (m_controller->wheelForceFeedback()->enableWheelFfb()) {
            m_enableButton->setText(tr("FFB ON — streaming from car (click to stop)"));
            return;
        }
        // Unchecking runs the off branch through toggled(false).
        m_enableButton->setChecked(false);
        // Set after the uncheck, whose nested call has by then switched feedback off and put the
        // button's text back. Only the words change here; the verdict keeps its colour until the
        // next runCheck rewrites both.
        m_verdict->setText(tr("Could not enable FFB — re-check the wheel."));
        return;
    }
    m_controller->wheelForceFeedback()->disableWheelFfb();
    m_enableButton->setText(tr("Enable FFB from car telemetry"));
}

// Rows outside the table are ignored.
void WheelFfbDialog::setCheckRow(int row, bool ok, const QString &label)
{
    if (row < 0 || row >= CheckRowCount)
        return;
    m_checkRows[row]->setText(QStringLiteral("%1  %2").arg(ok ? QStringLiteral("✓")
                                                              : QStringLiteral("✗"),
                                                           label));
    // A new style sheet replaces the old one completely, so the font has to be named again along
    // with the colour.
    m_checkRows[row]->setStyleSheet(QStringLiteral("color: %1; font-family: 'Geist Mono';")
                                        .arg(QLatin1String(ok ? kGreen : kRed)));
}

// Takes one status snapshot from the wheel base and fills the rows, the verdict and the button
// states from it, so they agree with each other. It starts no force.
void WheelFfbDialog::runCheck()
{
    if (!m_controller)
        return;
    // The wheel may have changed since the dialog was built.
    m_reverseToggle->setChecked(m_controller->wheelForceFeedback()->isReversed());
    const FfbStatus status = m_controller->wheelBaseDevice()->ffbStatus();
    setCheckRow(0, status.deviceOpen, tr(kCheckLabels[0]));
    setCheckRow(1, status.hasForceFeedback, tr(kCheckLabels[1]));
    // Where the input layer cannot grab the wheel, the row says what was checked instead.
    setCheckRow(2, status.ffbAccess,
                status.exclusiveSupported ? tr(kCheckLabels[2]) : tr("Force-feedback access (shared, never grabbed)"));
    setCheckRow(3, status.hasFfbAxes, tr(kCheckLabels[3]));
    // A code only where the device gave one: without a wheel base there is nothing to try.
    const QString effectLabel = status.effectReady || (status.deviceOpen && status.lastError == 0)
        ? tr(kCheckLabels[4])
        : !status.deviceOpen
        ? tr("Constant-force effect  (no wheel base connected)")
        : tr("Constant-force effect  [err 0x%1]")
              .arg(QString::number(quint32(status.lastError), 16).rightJustified(8, QLatin1Char('0')));
    // A label with a code appears when the device is open, the effect is not ready and an error
    // was recorded. The code is cast to 32 unsigned bits and padded to eight digits, so 5 reads
    // 0x00000005 and -1 reads 0xffffffff. An open device without an error keeps the plain label,
    // and the mark alone tells the result.
    setCheckRow(4, status.effectReady, effectLabel);

    const bool full = status.isFull();
    QString text;
    // Red is the starting value because the last two outcomes, no force feedback and no wheel
    // base, both keep it.
    const char *colour = kRed;
    // The tests run from best to worst and the first match wins. A wheel that has force feedback
    // but is not full therefore reads PARTIAL, and its text depends on whether access was granted.
    if (full) {
        text = tr("FULL — ready for force feedback");
        colour = kGreen;
    } else if (status.hasForceFeedback) {
        text = status.ffbAccess ? tr("PARTIAL — limited support")
                                : tr("PARTIAL — close other sim software (it holds the wheel)");
        colour = kAmber;
    } else if (status.deviceOpen) {
        text = tr("INCOMPATIBLE — no force feedback");
    } else {
        text = tr("No wheelbase connected");
    }
    // The device's own error text goes on a second line, and only while the effect is not ready,
    // so an old error does not show beside a working effect.
    if (!status.effectReady && !status.lastErrorText.isEmpty())
        text += tr("\n%1").arg(status.lastErrorText);
    m_verdict->setText(text);
    m_verdict->setWordWrap(true);
    m_verdict->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold; color: %1;")
                                 .arg(QLatin1String(colour)));

    // Anything short of a full result leaves starting and testing disabled. After plugging in a
    // wheel, the user has to press "Re-check" or reopen the dialog to enable them.
    m_enableButton->setEnabled(full);
    m_testLeft->setEnabled(full);
    m_testRight->setEnabled(full);
}

// Builds the whole line anew from the controller's present state and keeps nothing between calls,
// so the timer and the signal may call it in any order or right after each other.
void WheelFfbDialog::refreshReceiverLine()
{
    const ReceiverFfbState state =
        m_controller ? m_controller->wheelForceFeedback()->receiverFfbState() : ReceiverFfbState::Unknown;
    const char *colour = kMuted;
    QString text;
    switch (state) {
    case ReceiverFfbState::Unknown:
        text = tr("•  Receiver: start transmission to check");
        break;
    case ReceiverFfbState::Checking:
        text = tr("…  Receiver: waiting for car motion");
        break;
    case ReceiverFfbState::Detected: {
        text = tr("✓  Receiver with FFB (car motion telemetry)");
        colour = kGreen;
        // The controller needs no null test here, since without one the state is Unknown and this
        // case is not reached.
        const WheelForceFeedback *ffb = m_controller->wheelForceFeedback();
        if (!ffb)
            break;
        const CarMotionStats &stats = ffb->motionStats();
        // The figures are shown only once a frame rate is known. Rate and loss are rounded to
        // whole numbers, so 59.6 frames/s with 0.4% lost reads 60 and 0%.
        if (stats.frameRate() > 0) {
            text += tr(" · %1 frames/s · %2% lost · longest gap %3 ms")
                        .arg(std::lround(stats.frameRate()))
                        .arg(std::lround(stats.lossPercent()))
                        .arg(stats.longestGapMs());
            const QString freshness =
                WheelForceFeedback::freshnessText(m_controller->wheelForceFeedback()->freshness());
            // These are compared with the words freshnessText returns. Changing "late" or "lost"
            // there would make the notes vanish here without any compile error; other words add
            // nothing.
            if (freshness == QLatin1String("late"))
                text += tr(" · motion late, holding");
            else if (freshness == QLatin1String("lost"))
                text += tr(" · motion lost, easing out");
        }
        // Both counters stand outside the frame rate test, so earlier gaps and fades stay listed
        // even when no frames are arriving.
        if (ffb->shortGapCount() > 0)
            text += tr("\n   Short gaps bridged: %1").arg(ffb->shortGapCount());
        // %n takes the count and picks the plural form in the translation, while %1 is filled with
        // the text of the last fade.
        if (ffb->fadeCount() > 0)
            text += tr("\n   Force faded %n time(s), last: %1", nullptr, ffb->fadeCount())
                        .arg(ffb->fadeText());
        break;
    }
    case ReceiverFfbState::Missing:
        text = tr("✗  Receiver sends no car motion. On a VEQ receiver V4, connect it to this PC "
                  "by USB once to switch it on.");
        colour = kRed;
        break;
    }
    m_receiverLine->setText(text);
    m_receiverLine->setStyleSheet(QStringLiteral("color: %1; font-family: 'Geist Mono';")
                                      .arg(QLatin1String(colour)));
}

// Checks on each show and not in the constructor, so a dialog that is kept and opened again
// reports the wheel connected now. It also sets the test and enable buttons, which start out
// enabled, before the user can press them.
void WheelFfbDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    runCheck();
}

// Close, Escape and the window's close button all end here, which makes it the one place to stop a
// test.
void WheelFfbDialog::done(int r)
{
    // A test force must not outlive the dialog, unless road feel now drives the wheel.
    if (m_controller && !m_controller->wheelForceFeedback()->isWheelFfbEnabled()) {
        // The timer is stopped first because the zero force is sent right here and no later stop
        // is needed.
        m_testStopTimer->stop();
        m_controller->wheelForceFeedback()->testForce(0.0f);
    }
    QDialog::done(r);
}

} // namespace rigvane
