/*
 * Turns each row of manualRfSettings() into a label, a drop-down and a mark, and collects the
 * user's choices as writes. A change runs onComboChanged, which stores it in m_pendingWrites by
 * field id and emits pendingChanged; the owner then takes the map with takePendingWrites or drops
 * it with discard or clear. Those three emit nothing, so the caller has to refresh whatever
 * depends on the pending count.
 */
#include "receiver/manualrfpanel.h"

#include "cadrelui/theme/colorremap.h"
#include "receiver/manualrfsettings.h"
#include "receiver/rfbanner.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace rigvane {

ManualRfPanel::ManualRfPanel(QWidget *parent)
    : QFrame(parent)
{
    // The name limits the style to this frame; a plain QFrame rule would also reach the labels,
    // since QLabel is a QFrame.
    setObjectName(QStringLiteral("manualPanel"));
    setStyleSheet(QStringLiteral("QFrame#manualPanel { background: transparent; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QLabel *bannerLabel = nullptr;
    QFrame *banner = makeRfBanner(QStringLiteral("manualBanner"), &bannerLabel, this);
    bannerLabel->setText(tr("Manual mode — settings can't be read back on this transmitter. Values "
                            "shown are defaults; changes are sent blind."));
    layout->addWidget(banner);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    const QList<ManualRfSetting> &settings = manualRfSettings();
    for (int row = 0; row < settings.size(); ++row) {
        const ManualRfSetting &setting = settings.at(row);
        // The settings table's labels are translated in the RF page's context.
        auto *label = new QLabel(QCoreApplication::translate("rigvane::RfSettingsTab",
                                                             setting.label.toUtf8().constData()),
                                 this);
        label->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #0F1720; font-size: 10pt;")));
        auto *combo = new QComboBox(this);
        // The option's position is stored as item data, and that number is the value later
        // written.
        for (int option = 0; option < setting.options.size(); ++option)
            combo->addItem(setting.options.at(option), option);
        // Set before the signal is connected, so the starting value does not count as a change.
        combo->setCurrentIndex(setting.defaultIndex);
        auto *mark = new QLabel(this);
        mark->setMinimumWidth(56);
        mark->hide();
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(mark, row, 2);
        // Rows are appended in table order, so the row number captured below is also the index
        // into m_rows.
        m_rows.append({int(setting.fieldId), combo, mark, setting.defaultIndex});
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, row](int index) { onComboChanged(row, index); });
    }
    layout->addLayout(grid);

    m_hint = new QLabel(tr("Press Start Configuring to send RF settings."), this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #5B6675; font-size: 9pt; padding: 4px 0px;")));
    m_hint->hide();
    layout->addWidget(m_hint);
}

QMap<int, int> ManualRfPanel::takePendingWrites()
{
    // Hands the map over and leaves an empty one behind. The "unsaved" marks stay until hideMarks
    // is called.
    return std::exchange(m_pendingWrites, {});
}

void ManualRfPanel::setConfigMode(bool config)
{
    for (const Row &row : std::as_const(m_rows))
        row.combo->setEnabled(config);
    m_hint->setVisible(!config);
}

void ManualRfPanel::hideMarks()
{
    for (const Row &row : std::as_const(m_rows))
        row.mark->hide();
}

void ManualRfPanel::discard()
{
    for (const Row &row : std::as_const(m_rows)) {
        // Rows with no held write keep their present selection.
        if (!m_pendingWrites.contains(row.fieldId))
            continue;
        if (row.defaultIndex >= 0 && row.defaultIndex < row.combo->count()) {
            // Without the blocker the reset would run onComboChanged and emit pendingChanged in
            // the middle of the loop.
            const QSignalBlocker blocker(row.combo);
            row.combo->setCurrentIndex(row.defaultIndex);
        }
        row.mark->hide();
    }
    // Emptied only after the loop, which uses the map to tell which rows changed.
    m_pendingWrites.clear();
}

void ManualRfPanel::clear()
{
    m_pendingWrites.clear();
    hideMarks();
}

void ManualRfPanel::onComboChanged(int row, int index)
{
    // The index is -1 when the drop-down has no selection, which gives no value to write.
    if (index < 0)
        return;
    const Row &manual = m_rows.at(row);
    // A later choice for the same field replaces the earlier one: Packet Rate at 500Hz and then
    // 150Hz leaves only 1 -> 2. Going back to the default is held as a write too.
    m_pendingWrites.insert(manual.fieldId, manual.combo->itemData(index).toInt());
    Q_EMIT pendingChanged();
    manual.mark->setText(tr("unsaved"));
    manual.mark->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #D98A00; font-size: 9pt; font-weight: 700;")));
    manual.mark->show();
}

} // namespace rigvane
