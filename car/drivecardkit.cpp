/*
 * Builds the pieces of a settings page from Qt widgets and layouts, with the text styles written
 * as inline style sheets. A caller lays out a page, adds cards to it, then passes a card and its
 * layout to the row makers, which append a row and hand back the control to connect. Slider rows
 * come in two kinds: one carries a linked spin box that is found again through a property, the
 * other has only a label that the caller must keep up to date.
 */
#include "car/drivecardkit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char *const kLargeCardTitleStyle = "color: #0F1720; font-weight: bold; font-size: 12pt; border: none;";
const char *const kOptionTitleStyle = "color: #0F1720; font-weight: bold; font-size: 10pt; border: none;";
// makeValueSlider fills %1 with the label's minimum width, so 40 becomes "min-width: 40px". The
// string is no usable style sheet before that.
const char *const kValueLabelStyle =
    "color: #0F1720; font-family: 'Geist Mono'; font-size: 10pt; border: none; min-width: %1px;";
const char *const kSpinBoxStyle =
    "QSpinBox { color: #0F1720; font-family: 'Geist Mono'; font-size: 10pt; background: #F7F9FB; "
    "border: 1px solid #E6EAF0; border-radius: 4px; padding: 2px 4px; }"
    "QSpinBox::up-button, QSpinBox::down-button { width: 0; height: 0; }";

// Returns a layout without a parent; the caller must add it to another layout, which then owns it.
// A null subtitle leaves out the second line.
QHBoxLayout *titleBlock(QLabel *title, QLabel *subtitle)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *block = new QVBoxLayout;
    block->setSpacing(0);
    block->addWidget(title);
    if (subtitle)
        block->addWidget(subtitle);
    row->addLayout(block);
    row->addStretch();
    return row;
}

} // namespace

const char *const DriveCardKit::CardTitleStyle =
    "color: #0F1720; font-weight: bold; font-size: 11pt; border: none;";
const char *const DriveCardKit::SubtitleStyle = "color: #8A94A3; font-size: 9pt; border: none;";
const char *const DriveCardKit::CaptionStyle = "color: #5B6675; font-size: 9pt; border: none;";
const char *const DriveCardKit::PreviewCaptionStyle =
    "color: #8A94A3; font-size: 9pt; font-weight: bold; letter-spacing: 1px; border: none;";
const char *const DriveCardKit::NoteStyle =
    "color: #8A94A3; font-size: 9pt; font-style: italic; border: none;";
const char *const DriveCardKit::TrimButtonStyle =
    "QPushButton { background:#E6EAF0; color:#0F1720; border:none; border-radius:4px; padding:4px; "
    "font-weight:bold; }QPushButton:hover { background:#CFD6DF; }";
const char *const DriveCardKit::LabelColour = "#0F1720";

QLabel *DriveCardKit::styledLabel(const QString &text, const char *style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

QVBoxLayout *DriveCardKit::makePageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    return layout;
}

// Installs a QVBoxLayout, which callers fetch with layout() and cast to that type, so another
// layout class here would break them. The card is a child of the page but not yet in the page's
// layout; adding it is up to the caller.
QFrame *DriveCardKit::makeCard(QWidget *page, const QString &title, const QString &subtitle, bool large)
{
    auto *card = new QFrame(page);
    card->setProperty("dlgCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(large ? 6 : 8);
    layout->addLayout(titleBlock(styledLabel(title, large ? kLargeCardTitleStyle : CardTitleStyle, card),
                                 styledLabel(subtitle, SubtitleStyle, card)));
    if (!large)
        layout->addSpacing(4);
    return card;
}

QSlider *DriveCardKit::makeSliderRow(QWidget *parent, const QString &label, int minimum, int maximum,
                                     int value, QVBoxLayout *layout, const QString &labelColour)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 10pt; border: none;").arg(labelColour));
    caption->setFixedWidth(110);
    row->addWidget(caption);
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    // Both controls get their value before they are connected, so no signal passes between them
    // during setup.
    slider->setValue(value);
    row->addWidget(slider, 1);
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setFixedWidth(65);
    spin->setAlignment(Qt::AlignRight);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setStyleSheet(QString::fromLatin1(kSpinBoxStyle));
    row->addWidget(spin);
    // Each control drives the other. The loop ends by itself because setValue emits nothing for an
    // unchanged value: moving the slider to 30 sets the spin box to 30, which calls the slider
    // with 30 again and stops there.
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    // setSliderRowEnabled and setSliderRowValue look the spin box up under this exact name.
    slider->setProperty("_spinBox", QVariant::fromValue(spin));
    layout->addLayout(row);
    return slider;
}

// Leaves the label blank and the slider at its starting value, moved into the range if need be:
// with 5 to 60 it starts at 5. The caller sets both and refreshes the label on valueChanged.
// valueLabel is written without a check, so it must not be null.
QSlider *DriveCardKit::makeValueSlider(QWidget *parent, const QString &caption, int minimum, int maximum,
                                       QLabel **valueLabel, QVBoxLayout *layout, int labelMinWidth)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    QLabel *captionLabel = styledLabel(caption, CaptionStyle, parent);
    captionLabel->setFixedWidth(110);
    row->addWidget(captionLabel);
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    row->addWidget(slider, 1);
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QString::fromLatin1(kValueLabelStyle).arg(labelMinWidth));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    layout->addLayout(row);
    *valueLabel = label;
    return slider;
}

// The check box comes back unchecked and unconnected; giving it a state and a handler is up to the
// caller.
QCheckBox *DriveCardKit::makeOption(QWidget *parent, const QString &title, const QString &description,
                                    QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *block = new QVBoxLayout;
    block->setSpacing(0);
    block->addWidget(styledLabel(title, kOptionTitleStyle, parent));
    block->addWidget(styledLabel(description, SubtitleStyle, parent));
    row->addLayout(block);
    row->addStretch();
    auto *check = new QCheckBox(parent);
    row->addWidget(check);
    layout->addLayout(row);
    return check;
}

// A slider from makeValueSlider has no such property, so the lookup yields null and only the
// slider itself is switched.
void DriveCardKit::setSliderRowEnabled(QSlider *slider, bool enabled)
{
    slider->setEnabled(enabled);
    if (auto *spin = slider->property("_spinBox").value<QSpinBox *>())
        spin->setEnabled(enabled);
}

void DriveCardKit::setSliderRowValue(QSlider *slider, int value)
{
    slider->setValue(value);
    if (auto *spin = slider->property("_spinBox").value<QSpinBox *>()) {
        // A connected slider has already passed the value on; this second set also covers a slider
        // whose signals are blocked. The blocker keeps the spin box from calling back into the
        // slider.
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    }
}

} // namespace rigvane
