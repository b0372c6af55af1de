/*
 * Lays out one tab per axis record and passes bulk calls on to the four groups inside the tabs.
 * The page keeps no values itself: each group is built with the same controller and working
 * pointer plus its own axis index, from 0 to 3. When the record is changed from outside, load()
 * has to follow so that the groups show it, while updatePreviews() is what the dialog's live tick
 * calls.
 */
#include "car/axiscalibrationpage.h"

#include "cadrelui/messagebox.h"
#include "car/axissettingsgroup.h"
#include "profiles/axissettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace rigvane {

// The working pointer is already read here for the tab names, so it must be non-null and its axes
// must carry their names before the page is built. load() does not touch the tab titles, so a
// later change of a name would not show.
AxisCalibrationPage::AxisCalibrationPage(RigvaneController *controller, AxisSettings *working,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    header->setSpacing(8);
    auto *title = new QLabel(tr("Axis Settings"), this);
    title->setProperty("role", "h2");
    header->addWidget(title);
    auto *help = new QPushButton(QStringLiteral("?"), this);
    help->setProperty("iconRound", true);
    help->setToolTip(tr("What are Axis Settings?"));
    connect(help, &QPushButton::clicked, this, &AxisCalibrationPage::onAxisSettingsInfoClicked);
    header->addWidget(help);
    header->addStretch();
    layout->addLayout(header);

    m_tabs = new QTabWidget(this);
    for (int i = 0; i < 4; ++i) {
        m_groups[std::size_t(i)] = new AxisSettingsGroup(controller, working, i, m_tabs);
        // The record's own names, untranslated, as stored in the profile.
        m_tabs->addTab(m_groups[std::size_t(i)], working->axes[std::size_t(i)].name);
    }
    layout->addWidget(m_tabs);
}

// The index comes from outside and is checked first: 0 to 3 give a group, while -1 or 4 give
// nullptr, which the caller has to handle.
AxisSettingsGroup *AxisCalibrationPage::group(int axis) const
{
    return axis >= 0 && axis < 4 ? m_groups[std::size_t(axis)] : nullptr;
}

void AxisCalibrationPage::load()
{
    for (AxisSettingsGroup *g : m_groups)
        g->load();
}

void AxisCalibrationPage::updatePreviews()
{
    for (AxisSettingsGroup *g : m_groups)
        g->updateAxisPreview();
}

void AxisCalibrationPage::onAxisSettingsInfoClicked()
{
    cadrel::MessageBox box(QMessageBox::Information, tr("About Axis Settings"),
                    tr("<h3>Axis Settings</h3>"
                       "<p><b>Invert Axis</b>: reverses the direction of the axis.</p>"
                       "<p><b>Deadzone</b>: ignores small inputs near the rest position, so a "
                       "jittery sensor does not move the car.</p>"
                       "<p><b>Min Output / Max Output</b>: limits the output range of the "
                       "axis.</p>"
                       "<p><b>Curve</b>: how input turns into output.<br>"
                       "Linear: direct 1:1 response.<br>"
                       "Exponential: fine control at low inputs.<br>"
                       "Logarithmic: fast response at low inputs.</p>"
                       "<p><b>Exponent</b>: the intensity of the curve (Exponential and "
                       "Logarithmic only).</p>"
                       "<p><b>Input Calibration</b>: move the hardware to its limits and press "
                       "Set Min and Set Max (and Set Center, for steering only) so the full travel "
                       "of your device is used.</p>"),
                    QMessageBox::Ok, this);
    // Rich text is set explicitly, so the tags are rendered without relying on Qt's detection of
    // the format.
    box.setTextFormat(Qt::RichText);
    box.exec();
}

} // namespace rigvane
