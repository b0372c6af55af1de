/*
 * Builds a row of caption, horizontal slider and value text in which the slider alone holds the
 * number. A change, whether dragged or made through setValue, comes back through the slider's
 * valueChanged, which rewrites the text first and then emits the row's own signal, so listeners
 * find the text already up to date.
 */
#include "cadrelui/components/sliderrow.h"

#include "cadrelui/theme/fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace cadrel {

SliderRow::SliderRow(const QString &label, int minimum, int maximum, int value, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_valueLabel(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(label);
    m_label->setFont(cadrel::font(14, 500));
    m_label->setMinimumWidth(110);
    m_slider->setCursor(Qt::PointingHandCursor);
    m_valueLabel->setTextFormat(Qt::PlainText);
    m_valueLabel->setFont(cadrel::monoFont(13, 400));
    // A fixed width keeps the slider's length the same while the value text grows or shrinks.
    m_valueLabel->setFixedWidth(72);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_label, 0);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_valueLabel, 0);

    // The range goes first because a slider clamps its value to the range in force: with Qt's
    // default 0 to 99, a value of 150 would be cut to 99. Both calls come before the connection,
    // so construction emits nothing.
    m_slider->setRange(minimum, maximum);
    m_slider->setValue(value);
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        updateValueText();
        emit valueChanged(v);
    });
    // The first value was set before the connection existed, so its text is written here.
    updateValueText();
}

void SliderRow::setFormatter(std::function<QString(int)> formatter)
{
    m_formatter = std::move(formatter);
    updateValueText();
}

void SliderRow::setLabelWidth(int pixels)
{
    // A caption wider than the column keeps its whole text; the rows around it still line up
    // whenever their captions fit.
    m_label->setFixedWidth(std::max(pixels, m_label->minimumSizeHint().width()));
}

void SliderRow::setValue(int value)
{
    // Qt clamps to the range and stays silent when the value is unchanged.
    m_slider->setValue(value);
}

int SliderRow::value() const
{
    return m_slider->value();
}

void SliderRow::updateValueText()
{
    const int v = m_slider->value();
    m_valueLabel->setText(m_formatter ? m_formatter(v) : QString::number(v));
}

} // namespace cadrel
