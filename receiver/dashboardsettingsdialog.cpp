/*
 * Edits a copy of the dashboard settings. The top speed field works in the unit on display, with
 * m_showingMph recording which one that is; onUnitChanged() converts the number when the unit
 * changes, and onAccept() turns it back into km/h, saves the copy and closes the dialog. Cancel
 * leaves both the copy and the store as they were.
 */
#include "receiver/dashboardsettingsdialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// A slider with its value shown live beside it.
QSlider *sliderRow(QFormLayout *form, const QString &label, int low, int high, int value, QWidget *parent,
                   const char *name)
{
    auto *row = new QHBoxLayout;
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(low, high);
    slider->setValue(value);
    // The text comes from the slider, not from the argument, so it shows the value after the
    // slider has clamped it to its range.
    auto *shown = new QLabel(QString::number(slider->value()), parent);
    shown->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
    shown->setStyleSheet(QStringLiteral("color: #0F1720; min-width: 32px;"));
    QObject::connect(slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(QString::number(v)); });
    row->addWidget(slider, 1);
    row->addWidget(shown);
    form->addRow(label, row);
    return slider;
}

} // namespace

DashboardSettingsDialog::DashboardSettingsDialog(const DashboardSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_showingMph(settings.useMph)
{
    setObjectName(QStringLiteral("dashboardSettingsDialog"));
    setWindowTitle(tr("Dashboard Settings"));
    setMinimumWidth(360);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(12);

    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("units"));
    m_units->addItems({tr("km/h"), tr("mph")});
    m_units->setCurrentIndex(settings.useMph ? 1 : 0);
    form->addRow(tr("Units"), m_units);

    auto *speedRow = new QHBoxLayout;
    m_topSpeed = new QSpinBox(this);
    m_topSpeed->setObjectName(QStringLiteral("topSpeed"));
    // The range has to be set before the value: a spin box starts with 0 to 99 and would cut 120
    // down to 99.
    m_topSpeed->setRange(10, 999);
    m_topSpeed->setValue(settings.useMph ? DashboardSettings::kmhToMph(settings.topSpeedKmh) : settings.topSpeedKmh);
    m_unitLabel = new QLabel(settings.useMph ? tr("mph") : tr("km/h"), this);
    m_unitLabel->setObjectName(QStringLiteral("unitLabel"));
    speedRow->addWidget(m_topSpeed, 1);
    speedRow->addWidget(m_unitLabel);
    form->addRow(tr("Top speed"), speedRow);

    m_accel = sliderRow(form, tr("Acceleration"), 5, 150, settings.accel, this, "accel");
    m_decel = sliderRow(form, tr("Deceleration"), 5, 300, settings.decel, this, "decel");
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *save = new QPushButton(tr("Save"), this);
    save->setObjectName(QStringLiteral("ok"));
    cadrel::setStyleProperty(save, "primary", true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // Connected last, because filling the unit list and choosing its entry also emit this signal,
    // and the slot needs the spin box and the label to exist.
    connect(m_units, &QComboBox::currentIndexChanged, this, &DashboardSettingsDialog::onUnitChanged);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &DashboardSettingsDialog::onAccept);
    cadrel::applyDialogChrome(this, QString());
}

void DashboardSettingsDialog::onUnitChanged(int index)
{
    const bool mph = index == 1;
    // A repeated call with the same unit must not convert the number a second time.
    if (mph == m_showingMph)
        return;
    // Goes through km/h in whole numbers, so 120 km/h becomes 75 mph, and 75 mph becomes 121 km/h.
    // The spin box then limits the result to 10 to 999: 999 mph would be 1608 km/h and is shown as
    // 999.
    int value = m_topSpeed->value();
    if (m_showingMph)
        value = DashboardSettings::mphToKmh(value);
    if (mph)
        value = DashboardSettings::kmhToMph(value);
    m_topSpeed->setValue(value);
    m_unitLabel->setText(mph ? tr("mph") : tr("km/h"));
    m_showingMph = mph;
}

void DashboardSettingsDialog::onAccept()
{
    m_settings.useMph = m_units->currentIndex() == 1;
    // The spin box holds the displayed unit while the settings hold km/h, so 75 mph is stored as
    // 121.
    m_settings.topSpeedKmh = m_settings.useMph ? DashboardSettings::mphToKmh(m_topSpeed->value()) : m_topSpeed->value();
    m_settings.accel = m_accel->value();
    m_settings.decel = m_decel->value();
    // Saved before accept(), so the store and settings() already agree when the opener's exec()
    // returns.
    m_settings.save();
    accept();
}

} // namespace rigvane
