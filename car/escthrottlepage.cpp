/*
 * Shows the ESC mode list, the three channel sliders and the preset buttons, all drawn from the
 * state in m_esc. A choice in the combo goes through choose() and comes back as slider values; a
 * slider move goes into the state and then to the preview. No channel value is sent to the
 * controller here, but edits of a selected preset go straight to the shared preset list.
 * Refreshing the combo or sliders blocks their signals, so it is not taken for input, and
 * updateEscControls() has to follow a change of mode or selection.
 */
#include "car/escthrottlepage.h"

#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/messagebox.h"
#include "car/crsfrangepreview.h"
#include "car/drivecardkit.h"
#include "core/rigvanecontroller.h"
#include "profiles/axissettings.h"
#include "profiles/profilemanager.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace rigvane {

EscThrottlePage::EscThrottlePage(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_esc(controller ? controller->profileManager() : nullptr)
{
    const AxisSettings initial;
    // Loaded before the widgets are built, since fillEscModes() and updateEscControls() below read
    // the state. The sliders get the same defaults before they are connected, so building the page
    // runs no setter.
    m_esc.load(initial);

    QVBoxLayout *pageLayout = DriveCardKit::makePageLayout(this);

    QFrame *modeCard = DriveCardKit::makeCard(this, tr("ESC Mode"),
                                              tr("How throttle and brake channels are combined"), true);
    auto *modeLayout = static_cast<QVBoxLayout *>(modeCard->layout());
    m_escModeCombo = new cadrel::ElidedComboBox(modeCard);
    m_escModeCombo->setObjectName(QStringLiteral("escModeCombo"));
    // As wide as its longest mode needs, up to most of the card: a preset name is read whole,
    // and only a very long one ends in "…" (its tool tip holds it whole).
    m_escModeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_escModeCombo->setMinimumWidth(240);
    m_escModeCombo->setMaximumWidth(520);
    modeLayout->addWidget(m_escModeCombo, 0, Qt::AlignLeft);
    pageLayout->addWidget(modeCard);

    QFrame *crsfCard = DriveCardKit::makeCard(this, tr("CRSF Values"), tr("CRSF values for motor control"));
    crsfCard->setObjectName(QStringLiteral("crsfValuesCard"));
    auto *crsfLayout = static_cast<QVBoxLayout *>(crsfCard->layout());
    const QString colour = QString::fromLatin1(DriveCardKit::LabelColour);
    m_neutralSlider = DriveCardKit::makeSliderRow(crsfCard, tr("Neutral"), 0, 2047, initial.escNeutral,
                                                  crsfLayout, colour);
    m_neutralSlider->setObjectName(QStringLiteral("neutralSlider"));
    m_forwardSlider = DriveCardKit::makeSliderRow(crsfCard, tr("Full Forward"), 0, 2047,
                                                  initial.escFullForward, crsfLayout, colour);
    m_forwardSlider->setObjectName(QStringLiteral("forwardSlider"));
    m_reverseSlider = DriveCardKit::makeSliderRow(crsfCard, tr("Full Reverse"), 0, 2047,
                                                  initial.escFullReverse, crsfLayout, colour);
    m_reverseSlider->setObjectName(QStringLiteral("reverseSlider"));
    // The state is set first, as showPreview() reads it and not the sliders. With a preset
    // selected the setter also writes the preset; if the list signal comes back during a drag,
    // onEscPresetsChanged() refills the combo and leaves the sliders alone.
    connect(m_neutralSlider, &QSlider::valueChanged, this, [this](int value) {
        m_esc.setNeutral(value);
        showPreview();
    });
    connect(m_forwardSlider, &QSlider::valueChanged, this, [this](int value) {
        m_esc.setFullForward(value);
        showPreview();
    });
    connect(m_reverseSlider, &QSlider::valueChanged, this, [this](int value) {
        m_esc.setFullReverse(value);
        showPreview();
    });

    crsfLayout->addSpacing(4);
    crsfLayout->addWidget(DriveCardKit::styledLabel(tr("CRSF RANGE PREVIEW"),
                                                    DriveCardKit::PreviewCaptionStyle, crsfCard));
    m_crsfPreview = new CrsfRangePreview(crsfCard);
    m_crsfPreview->setValues(initial.escFullReverse, initial.escNeutral, initial.escFullForward);
    crsfLayout->addWidget(m_crsfPreview);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_savePresetButton = new QPushButton(tr("Save as Preset..."), crsfCard);
    m_savePresetButton->setObjectName(QStringLiteral("savePresetButton"));
    m_savePresetButton->setProperty("small", true);
    connect(m_savePresetButton, &QPushButton::clicked, this, &EscThrottlePage::onSavePreset);
    buttons->addWidget(m_savePresetButton);
    m_deletePresetButton = new QPushButton(tr("Delete Preset"), crsfCard);
    m_deletePresetButton->setObjectName(QStringLiteral("deletePresetButton"));
    m_deletePresetButton->setProperty("danger", true);
    connect(m_deletePresetButton, &QPushButton::clicked, this, &EscThrottlePage::onDeletePreset);
    buttons->addWidget(m_deletePresetButton);
    buttons->addStretch();
    auto *calibration = new QPushButton(tr("Radio Calibration"), crsfCard);
    calibration->setObjectName(QStringLiteral("radioCalibrationButton"));
    calibration->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 10pt; padding: 6px 12px; background: #E3F2FC; } "
        "QPushButton:hover { background: #CDEBFF; }"));
    connect(calibration, &QPushButton::clicked, this, &EscThrottlePage::radioCalibrationRequested);
    buttons->addWidget(calibration);
    crsfLayout->addLayout(buttons);
    pageLayout->addWidget(crsfCard);
    pageLayout->addStretch();

    fillEscModes();
    connect(m_escModeCombo, &QComboBox::currentIndexChanged, this, &EscThrottlePage::onEscModeChanged);
    if (ProfileManager *presets = controller ? controller->profileManager() : nullptr)
        connect(presets, &ProfileManager::escPresetsChanged, this, &EscThrottlePage::onEscPresetsChanged);
    updateEscControls();
}

void EscThrottlePage::load(const AxisSettings &settings)
{
    // The three refreshes read the state, so it comes first. The record's values win over the
    // preset's own: with neutral 1000 in the record and 992 in its preset, the page shows 1000 and
    // the preset keeps 992 until a slider moves or "Update Preset" is pressed.
    m_esc.load(settings);
    fillEscModes();
    showEscValues();
    updateEscControls();
}

void EscThrottlePage::writeTo(AxisSettings &settings) const
{
    m_esc.writeTo(settings);
}

void EscThrottlePage::fillEscModes()
{
    // An unblocked combo would make its first added entry current and report index 0;
    // onEscModeChanged() would then choose the standard mode and replace the user's values with
    // 172, 992 and 1811.
    const QSignalBlocker blocker(m_escModeCombo);
    m_escModeCombo->clear();
    const QList<EscModeItem> items = m_esc.items();
    for (const EscModeItem &item : items) {
        // A separator takes up an index of its own in the combo, which keeps its indexes equal to
        // those of items; currentIndex() depends on that.
        if (item.kind == EscModeItem::Separator)
            m_escModeCombo->insertSeparator(m_escModeCombo->count());
        else
            m_escModeCombo->addItem(item.text, item.data);
    }
    m_escModeCombo->setCurrentIndex(m_esc.currentIndex(items));
}

void EscThrottlePage::showEscValues()
{
    for (auto [slider, value] : {std::pair{m_neutralSlider, m_esc.neutral()},
                                 std::pair{m_forwardSlider, m_esc.fullForward()},
                                 std::pair{m_reverseSlider, m_esc.fullReverse()}}) {
        // Signals would run the setters, and with a preset selected those write to it, so merely
        // showing a record could change the shared preset.
        const QSignalBlocker blocker(slider);
        DriveCardKit::setSliderRowValue(slider, value);
    }
    showPreview();
}

void EscThrottlePage::showPreview()
{
    m_crsfPreview->setValues(m_esc.fullReverse(), m_esc.neutral(), m_esc.fullForward());
}

void EscThrottlePage::updateEscControls()
{
    // Standard locks the sliders and hides both buttons, custom frees the sliders and shows save,
    // and a selected preset adds delete.
    for (QSlider *slider : {m_neutralSlider, m_forwardSlider, m_reverseSlider})
        DriveCardKit::setSliderRowEnabled(slider, m_esc.valuesEditable());
    m_deletePresetButton->setVisible(m_esc.deleteVisible());
    m_savePresetButton->setText(m_esc.saveUpdatesPreset() ? tr("Update Preset") : tr("Save as Preset..."));
    m_savePresetButton->setVisible(m_esc.saveVisible());
}

void EscThrottlePage::onEscModeChanged(int modeIndex)
{
    if (modeIndex < 0)
        return;
    // Picking "Custom..." after a preset keeps the numbers but ends the link, so later slider
    // moves no longer reach that preset.
    if (m_esc.choose(m_escModeCombo->itemData(modeIndex)))
        showEscValues();
    updateEscControls();
}

void EscThrottlePage::onSavePreset()
{
    if (m_esc.saveUpdatesPreset()) {
        if (m_esc.updatePreset()) {
            cadrel::MessageBox::information(window(), tr("Preset Updated"),
                                     tr("The preset has been updated with the current values."),
                                     QMessageBox::Ok);
        } else {
            // updatePreset() has already dropped the selection, so the page turns to custom before
            // the message box blocks.
            fillEscModes();
            updateEscControls();
            cadrel::MessageBox::warning(window(), tr("Preset Not Updated"),
                                 tr("The selected preset no longer exists, so nothing was saved. "
                                    "Save the values as a new preset instead."),
                                 QMessageBox::Ok);
        }
        return;
    }
    bool ok = false;
    const QString name = QInputDialog::getText(window(), tr("Save ESC Preset"), tr("Preset name:"),
                                               QLineEdit::Normal, tr("My ESC Preset"), &ok);
    // Cancel clears ok; an empty name or no manager gives an empty id and leaves the state alone.
    if (!ok || m_esc.saveAsPreset(name).isEmpty())
        return;
    // Needed even if the manager has signalled the new preset: a refill run from inside
    // addEscPreset() comes before the new id is selected.
    fillEscModes();
    updateEscControls();
}

void EscThrottlePage::onDeletePreset()
{
    const QString name = m_esc.presetName();
    if (name.isNull() && !m_esc.deleteVisible())
        return;
    if (m_esc.presetName().isEmpty() && name.isNull())
        return;
    const auto answer = cadrel::MessageBox::question(
        window(), tr("Delete Preset"), tr("Are you sure you want to delete the preset \"%1\"?").arg(name),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The result is not needed, as the refill shows whatever state is left. The values stay, so
    // the sliders need no refresh.
    m_esc.deletePreset();
    fillEscModes();
    updateEscControls();
}

void EscThrottlePage::onEscPresetsChanged()
{
    // Has to come before the refill: a selected id that is gone from the list would make
    // currentIndex() fall back to 0 and show the standard entry while the mode is custom.
    m_esc.syncWithPresets();
    fillEscModes();
    updateEscControls();
}

} // namespace rigvane
