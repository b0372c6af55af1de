/*
 * Shows one control's raw axis, live meter, invert box and Detect button, and reports user actions
 * by signals without touching any mapping. A detection takes the row from startListening() to
 * either showDetected() or restore(), both of which end the listening state. m_generation goes up
 * at each of these steps, which lets a delayed reset notice that it is out of date.
 */
#include "car/axismappingrow.h"

#include "cadrelui/components/meter.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "car/axispill.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace rigvane {

AxisMappingRow::AxisMappingRow(const QString &name, QWidget *parent)
    : QFrame(parent)
{
    setProperty("row", true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(12);

    m_name = new QLabel(name, this);
    m_name->setFont(cadrel::font(14.5, 600));
    m_name->setMinimumWidth(72);
    layout->addWidget(m_name);

    m_raw = new QLabel(this);
    m_raw->setStyleSheet(axisPillStyleSheet(AxisPill::Neutral));
    layout->addWidget(m_raw);

    m_meter = new cadrel::Meter(this, cadrel::Tokens::inverse);
    m_meter->setBarHeight(6);
    m_meter->setMinimumWidth(60);
    layout->addWidget(m_meter, 1);

    m_invert = new QCheckBox(tr("Invert"), this);
    m_invert->setToolTip(tr("Hardware inversion (for pedals that rest at max value)"));
    layout->addWidget(m_invert);
    connect(m_invert, &QCheckBox::toggled, this, &AxisMappingRow::invertToggled);

    m_detect = new QPushButton(tr("Detect"), this);
    m_detect->setProperty("small", true);
    m_detect->setCursor(Qt::PointingHandCursor);
    m_detect->setMinimumWidth(92);
    m_detect->setToolTip(tr("Move the %1 input to detect which raw axis it uses").arg(name));
    layout->addWidget(m_detect);
    connect(m_detect, &QPushButton::clicked, this, &AxisMappingRow::detectRequested);
}

// Only the text changes, so a page refresh while the detected colours are shown leaves them in
// place until their timer ends.
void AxisMappingRow::setRawAxis(int rawIndex)
{
    m_raw->setText(rawAxisName(rawIndex));
}

void AxisMappingRow::setInverted(bool inverted)
{
    // A value set from code must not emit invertToggled, which the mapping page would treat as a
    // user's edit and send to the controller.
    const QSignalBlocker blocker(m_invert);
    m_invert->setChecked(inverted);
}

void AxisMappingRow::startListening()
{
    ++m_generation;
    m_listening = true;
    m_detect->setText(tr("Listening…"));
    // The button stays disabled until the detection ends, so this row cannot ask for a second one
    // meanwhile.
    m_detect->setEnabled(false);
    m_raw->setText(tr("Listening…"));
    m_raw->setStyleSheet(axisPillStyleSheet(AxisPill::Listening));
    cadrel::setStyleProperty(this, "listening", true);
}

void AxisMappingRow::showDetected(int rawIndex)
{
    const int generation = ++m_generation;
    m_listening = false;
    cadrel::setStyleProperty(this, "listening", false);
    m_raw->setText(rawAxisName(rawIndex));
    m_raw->setStyleSheet(axisPillStyleSheet(AxisPill::Detected));
    m_detect->setText(tr("Detected!"));
    m_detect->setEnabled(true);
    // If this call makes the generation 5 and a new detection starts before the delay is over, the
    // counter reads 6 and the old timer leaves the listening display alone. The row is the timer's
    // context object, so the callback is dropped if the row is destroyed first.
    QTimer::singleShot(DetectedShownMs, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_detect->setText(tr("Detect"));
        m_raw->setStyleSheet(axisPillStyleSheet(AxisPill::Neutral));
    });
}

void AxisMappingRow::restore(int rawIndex)
{
    // Raising the counter here also makes a pending reset from showDetected() do nothing.
    ++m_generation;
    m_listening = false;
    cadrel::setStyleProperty(this, "listening", false);
    m_raw->setText(rawAxisName(rawIndex));
    m_raw->setStyleSheet(axisPillStyleSheet(AxisPill::Neutral));
    m_detect->setText(tr("Detect"));
    m_detect->setEnabled(true);
}

} // namespace rigvane
