/*
 * Edits the steering trim and the three end points and sends them to the controller as they
 * change. The center slider holds the real center; the trim slider is a second view of it, and
 * m_trimGuard stops the two from setting each other in a loop. A user's move runs through
 * setEndpoint(), which stores the value, redraws the preview and pushes all three. load() instead
 * sets the widgets silently and pushes once, while restore() sends back what the constructor read
 * from the controller.
 */
#include "car/escsteeringpage.h"

#include "car/drivecardkit.h"
#include "car/steeringrangepreview.h"
#include "car/steeringtrim.h"
#include "core/rigvanecontroller.h"
#include "profiles/axissettings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace rigvane {

EscSteeringPage::EscSteeringPage(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // The defaults are only shown: nothing reaches the controller until load() or a slider move.
    const AxisSettings initial;
    m_left = initial.steeringLeft;
    m_center = initial.steeringCenter;
    m_right = initial.steeringRight;
    // Read before load() can push anything, so restore() has the values from before the page.
    // Without a controller restore() does nothing.
    if (m_controller) {
        const AxisSettings &live = m_controller->axisSettings();
        m_savedLeft = live.steeringLeft;
        m_savedCenter = live.steeringCenter;
        m_savedRight = live.steeringRight;
    }

    QVBoxLayout *pageLayout = DriveCardKit::makePageLayout(this);

    auto *trimCard = new QFrame(this);
    trimCard->setProperty("dlgCard", true);
    auto *trimLayout = new QVBoxLayout(trimCard);
    trimLayout->setContentsMargins(16, 12, 16, 14);
    trimLayout->setSpacing(8);
    auto *trimTitles = new QVBoxLayout;
    trimTitles->setSpacing(0);
    trimTitles->addWidget(DriveCardKit::styledLabel(tr("Steering Trim"), DriveCardKit::CardTitleStyle, trimCard));
    trimTitles->addWidget(DriveCardKit::styledLabel(tr("Center the car — adjust until it drives straight"),
                                                    DriveCardKit::SubtitleStyle, trimCard));
    trimLayout->addLayout(trimTitles);
    trimLayout->addSpacing(4);

    auto *trimRow = new QHBoxLayout;
    trimRow->setSpacing(6);
    QLabel *trimCaption = DriveCardKit::styledLabel(
        tr("Trim"), "color: #0F1720; font-size: 10pt; border: none;", trimCard);
    trimCaption->setFixedWidth(50);
    trimRow->addWidget(trimCaption);
    auto *minus = new QPushButton(QString(QChar(0x2212)), trimCard);
    minus->setObjectName(QStringLiteral("trimMinusButton"));
    m_trimSlider = new QSlider(Qt::Horizontal, trimCard);
    m_trimSlider->setObjectName(QStringLiteral("trimSlider"));
    // The range goes first: a QSlider starts with 0 to 99 and would clamp a negative trim to 0.
    // The signal is connected further down, so the start value does not reach onTrimChanged().
    m_trimSlider->setRange(-SteeringTrim::Range, SteeringTrim::Range);
    m_trimSlider->setValue(SteeringTrim::trimForCenter(m_center));
    auto *plus = new QPushButton(QStringLiteral("+"), trimCard);
    plus->setObjectName(QStringLiteral("trimPlusButton"));
    for (QPushButton *button : {minus, plus}) {
        button->setFixedWidth(32);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QString::fromLatin1(DriveCardKit::TrimButtonStyle));
    }
    m_trimLabel = DriveCardKit::styledLabel(
        QString(), "color: #0F1720; font-family:'Geist Mono'; font-size:10pt; border:none;", trimCard);
    m_trimLabel->setObjectName(QStringLiteral("trimLabel"));
    m_trimLabel->setFixedWidth(150);
    m_trimLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    trimRow->addWidget(minus);
    trimRow->addWidget(m_trimSlider, 1);
    trimRow->addWidget(plus);
    trimRow->addWidget(m_trimLabel);
    trimLayout->addLayout(trimRow);
    QLabel *hint = DriveCardKit::styledLabel(
        tr("Move the trim and the car responds live. Press Apply to save, or close to discard."),
        DriveCardKit::SubtitleStyle, trimCard);
    hint->setWordWrap(true);
    trimLayout->addWidget(hint);
    connect(m_trimSlider, &QSlider::valueChanged, this, &EscSteeringPage::onTrimChanged);
    // The buttons step the slider, not the center, so they take the same path as a drag; at either
    // end QSlider clamps the step and emits nothing.
    connect(minus, &QPushButton::clicked, this, [this] { m_trimSlider->setValue(m_trimSlider->value() - 1); });
    connect(plus, &QPushButton::clicked, this, [this] { m_trimSlider->setValue(m_trimSlider->value() + 1); });
    pageLayout->addWidget(trimCard);

    QFrame *endCard = DriveCardKit::makeCard(this, tr("Steering Endpoints"), tr("CRSF values for servo control"));
    endCard->setObjectName(QStringLiteral("steeringEndpointsCard"));
    auto *endLayout = static_cast<QVBoxLayout *>(endCard->layout());
    const QString colour = QString::fromLatin1(DriveCardKit::LabelColour);
    m_leftSlider = DriveCardKit::makeSliderRow(endCard, tr("Full Left"), 0, 2047, m_left, endLayout, colour);
    m_leftSlider->setObjectName(QStringLiteral("steeringLeftSlider"));
    m_centerSlider = DriveCardKit::makeSliderRow(endCard, tr("Center"), 0, 2047, m_center, endLayout, colour);
    m_centerSlider->setObjectName(QStringLiteral("steeringCenterSlider"));
    m_rightSlider = DriveCardKit::makeSliderRow(endCard, tr("Full Right"), 0, 2047, m_right, endLayout, colour);
    m_rightSlider->setObjectName(QStringLiteral("steeringRightSlider"));
    // The member goes in by reference: with 0/1024/2047 set, dragging "Full Right" to 1900 sends
    // 0/1024/1900.
    connect(m_leftSlider, &QSlider::valueChanged, this, [this](int value) { setEndpoint(m_left, value); });
    connect(m_centerSlider, &QSlider::valueChanged, this, &EscSteeringPage::onCenterChanged);
    connect(m_rightSlider, &QSlider::valueChanged, this, [this](int value) { setEndpoint(m_right, value); });
    endLayout->addSpacing(4);
    endLayout->addWidget(DriveCardKit::styledLabel(tr("STEERING RANGE"), DriveCardKit::PreviewCaptionStyle,
                                                   endCard));
    m_preview = new SteeringRangePreview(endCard);
    m_preview->setValues(m_left, m_center, m_right);
    endLayout->addWidget(m_preview);
    endLayout->addStretch();
    pageLayout->addWidget(endCard);
    pageLayout->addStretch();
}

void EscSteeringPage::load(const AxisSettings &settings)
{
    m_left = settings.steeringLeft;
    m_center = settings.steeringCenter;
    m_right = settings.steeringRight;
    // The members have to be set first, as both calls read them. The sliders stay silent, so the
    // controller gets one push and not one for each slider that moved.
    showEndpoints();
    push();
}

void EscSteeringPage::writeTo(AxisSettings &settings) const
{
    settings.steeringLeft = m_left;
    settings.steeringCenter = m_center;
    settings.steeringRight = m_right;
}

void EscSteeringPage::restore()
{
    // The members and sliders keep the edited values, so a later slider move would push those
    // again.
    if (m_controller)
        m_controller->setSteeringEndpoints(m_savedLeft, m_savedCenter, m_savedRight);
}

void EscSteeringPage::showEndpoints()
{
    for (auto [slider, value] : {std::pair{m_leftSlider, m_left}, std::pair{m_centerSlider, m_center},
                                 std::pair{m_rightSlider, m_right}}) {
        // Without the block each changed slider would run its handler and push. That skips
        // onCenterChanged() too, so the preview, trim and label are set by hand below.
        const QSignalBlocker blocker(slider);
        DriveCardKit::setSliderRowValue(slider, value);
    }
    m_preview->setValues(m_left, m_center, m_right);
    // The trim slider cannot go past its range, so for a center further out it stops short.
    // Unguarded, onTrimChanged() would turn that limit back into a center and overwrite the loaded
    // one.
    m_trimGuard = true;
    m_trimSlider->setValue(SteeringTrim::trimForCenter(m_center));
    m_trimGuard = false;
    m_trimLabel->setText(SteeringTrim::labelText(m_center));
}

void EscSteeringPage::push()
{
    if (m_controller)
        m_controller->setSteeringEndpoints(m_left, m_center, m_right);
}

void EscSteeringPage::setEndpoint(int &endpoint, int value)
{
    endpoint = value;
    m_preview->setValues(m_left, m_center, m_right);
    push();
}

void EscSteeringPage::onCenterChanged(int value)
{
    setEndpoint(m_center, value);
    // When the center itself was moved, the trim follows it. When the trim caused the move, the
    // guard is already set and the trim stays where the user put it.
    if (!m_trimGuard) {
        m_trimGuard = true;
        m_trimSlider->setValue(SteeringTrim::trimForCenter(value));
        m_trimGuard = false;
    }
    m_trimLabel->setText(SteeringTrim::labelText(value));
}

void EscSteeringPage::onTrimChanged(int trim)
{
    if (m_trimGuard)
        return;
    m_trimGuard = true;
    // setValue() runs onCenterChanged() before it returns, which stores and pushes the center and
    // updates the label. If the center slider already has the value, no signal comes and nothing
    // is pushed.
    m_centerSlider->setValue(SteeringTrim::centerForTrim(trim));
    m_trimGuard = false;
}

} // namespace rigvane
