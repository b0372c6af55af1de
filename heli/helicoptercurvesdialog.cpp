/*
 * Edits two five-point curves and a motor channel on a private copy of the configuration. The
 * constructor builds both groups, fills the channel list, connects the handlers and then loads the
 * default copy through setConfig. A control the user changes writes its own field into m_config.
 * In the other direction setConfig fills the controls with their signals blocked, so loading is
 * not taken for editing, and showEnabled then derives the greyed state from the copy.
 */
#include "heli/helicoptercurvesdialog.h"

#include "cadrelui/dialogchrome.h"
#include "car/contentscrollarea.h"
#include "heli/curvepreviewwidget.h"
#include "heli/helidialoglabels.h"
#include "heli/helidialogstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace rigvane {

namespace {

// Channel numbers count from zero, so 5 to 15 are listed as CH6 to CH16 and the first five
// channels cannot be picked.
constexpr int FirstMotorChannel = 5;
constexpr int LastMotorChannel = 15;

} // namespace

HelicopterCurvesDialog::HelicopterCurvesDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("helicopterCurvesDialog"));
    setWindowTitle(tr("Curves"));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The groups scroll on a short screen; the buttons stay in view.
    auto *content = new QWidget;
    auto *groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(12);
    groups->addWidget(buildCurveGroup(
        Pitch, tr("Pitch Curve (Collective)"),
        tr("Shapes how the collective stick maps to CH3. Stick low → high gives the blade-pitch "
           "profile. When enabled it replaces the Collective Range.")));
    QGroupBox *throttle = buildCurveGroup(
        Throttle, tr("Throttle Curve (Motor)"),
        tr("Drives the motor channel from the same collective stick (non-governed style). When "
           "enabled it overrides any button mapping on that channel."));
    auto *motorRow = new QHBoxLayout;
    motorRow->addWidget(new QLabel(tr("Motor channel"), throttle));
    m_motorChannel = new QComboBox(throttle);
    m_motorChannel->setObjectName(QStringLiteral("motorChannel"));
    // The item text is one-based and the item data zero-based: channel 5 reads CH6. Loading and
    // storing both go by the data, so a row's position carries no meaning.
    for (int channel = FirstMotorChannel; channel <= LastMotorChannel; ++channel)
        m_motorChannel->addItem(tr("CH%1").arg(channel + 1), channel);
    motorRow->addWidget(m_motorChannel, 1);
    // The cast holds because buildCurveGroup gives its group a QVBoxLayout; another layout type
    // there would break this line.
    static_cast<QVBoxLayout *>(throttle->layout())->addLayout(motorRow);
    groups->addWidget(throttle);

    layout->addWidget(new ContentScrollArea(content, this), 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected after the list is filled: the first item added to an empty combo box becomes
    // current and signals it, which would overwrite the stored motor channel with 5.
    connect(m_motorChannel, &QComboBox::currentIndexChanged, this,
            [this] { m_config.motorChannel = m_motorChannel->currentData().toInt(); });

    setConfig(m_config);
    cadrel::applyDialogChrome(this, QString());
}

// Fills the m_curves entry of this curve, so both groups must be built before setConfig walks the
// array. The handlers capture the curve by value and look up its field when they run.
QGroupBox *HelicopterCurvesDialog::buildCurveGroup(Curve curve, const QString &title, const QString &hint)
{
    CurveControls &c = m_curves[std::size_t(curve)];
    const QString prefix = curve == Pitch ? QStringLiteral("pitch") : QStringLiteral("throttle");
    auto *group = new QGroupBox(title, this);
    auto *layout = new QVBoxLayout(group);
    layout->setSpacing(8);

    c.enable = new QCheckBox(tr("Enable"), group);
    c.enable->setObjectName(prefix + QStringLiteral("Enable"));
    layout->addWidget(c.enable);

    auto *row = new QHBoxLayout;
    c.preview = new CurvePreviewWidget(group);
    c.preview->setObjectName(prefix + QStringLiteral("Preview"));
    row->addWidget(c.preview, 1);
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    // Five rows, one per stored point, at stick positions 0, 25, 50, 75 and 100%.
    for (int i = 0; i < int(c.points.size()); ++i) {
        grid->addWidget(helistyle::hintLabel(QStringLiteral("%1%").arg(i * 25), group, false), i, 0);
        auto *spin = new QSpinBox(group);
        spin->setObjectName(prefix + QStringLiteral("Point%1").arg(i));
        spin->setRange(0, 100);
        spin->setSuffix(QStringLiteral("%"));
        grid->addWidget(spin, i, 1);
        c.points[std::size_t(i)] = spin;
        // Points are stored as fractions: 35 in the box becomes 0.35. The plot is given the whole
        // set again after one point changes.
        connect(spin, &QSpinBox::valueChanged, this, [this, curve, i](int value) {
            HeliCurve &field = curveField(curve);
            field.points[std::size_t(i)] = float(value) / 100.0f;
            m_curves[std::size_t(curve)].preview->setPoints(field.points);
        });
    }
    row->addLayout(grid);
    layout->addLayout(row);

    layout->addWidget(helistyle::hintLabel(hint, group));

    connect(c.enable, &QCheckBox::toggled, this, [this, curve](bool on) {
        curveField(curve).enabled = on;
        showEnabled(curve);
    });
    return group;
}

void HelicopterCurvesDialog::setConfig(const HelicopterConfig &config)
{
    m_config = config;
    for (int curve = Pitch; curve < CurveCount; ++curve) {
        CurveControls &c = m_curves[std::size_t(curve)];
        const HeliCurve &field = curveField(Curve(curve));
        {
            const QSignalBlocker blocker(c.enable);
            c.enable->setChecked(field.enabled);
        }
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // The spin box shows what it can; the stored point stays until the box is changed.
            const QSignalBlocker blocker(c.points[i]);
            c.points[i]->setValue(int(std::lround(field.points[i] * 100.0f)));
        }
        // The plot gets the stored fractions, not the rounded box values: a point of 0.333 reads
        // 33% in its box but is plotted as 0.333.
        c.preview->setPoints(field.points);
    }
    {
        const QSignalBlocker blocker(m_motorChannel);
        const int item = m_motorChannel->findData(m_config.motorChannel);
        // A stored channel outside the list makes findData return -1 and the first row is shown;
        // with the signal blocked, the copy keeps its own number.
        m_motorChannel->setCurrentIndex(item >= 0 ? item : 0);
    }
    // The blocked check boxes did not run their toggled handlers, so the greyed state is set here.
    showEnabled(Pitch);
    showEnabled(Throttle);
}

// Returns a reference into m_config, so writing through it edits the copy itself.
HeliCurve &HelicopterCurvesDialog::curveField(Curve curve)
{
    return curve == Pitch ? m_config.pitchCurve : m_config.throttleCurve;
}

void HelicopterCurvesDialog::showEnabled(Curve curve)
{
    // Only the editing controls follow the switch: the preview always shows the stored points.
    const bool on = curveField(curve).enabled;
    for (QSpinBox *spin : m_curves[std::size_t(curve)].points)
        spin->setEnabled(on);
    // The motor channel matters to the throttle curve alone, so the pitch switch leaves it as it
    // is.
    if (curve == Throttle)
        m_motorChannel->setEnabled(on);
}

} // namespace rigvane
