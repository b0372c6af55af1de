/*
 * Shows the sensors held by the controller's telemetry state in a two-column tree and sends the
 * user's edits back to that state. Signals from the state only raise flags; refreshSensors later
 * reads a snapshot and writes the rows, rebuilding them when the list flag is set. Ticks, renames
 * and deletions travel the other way: they call the telemetry state and leave the tree to be
 * corrected by the next refresh. The sensor key, stored in column 0 of each row, ties the two
 * sides together. A guard flag separates the tree's own updates from the user's ticks.
 */
#include "receiver/sensorlistcard.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/components/plaintooltip.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/theme/colorremap.h"
#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char SmallButtonStyle[] = "QPushButton { padding: 4px 12px; font-size: 9pt; }";
// Written through the theme's colour map, so the dark theme keeps the rows readable.
QColor fixedColor(const char *hex)
{
    return QColor(cadrel::remapColors(QLatin1String(hex)));
}

} // namespace

// A null controller is accepted: the widgets are still built, no telemetry signals are connected,
// and the handlers return early or do nothing.
SensorListCard::SensorListCard(RigvaneController *controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
{
    auto *layout = styleAsDialogCard(this, 10);

    auto *header = new QHBoxLayout;
    header->addWidget(makeHeadingLabel(tr("Discovered sensors"), this));
    header->addStretch();
    m_count = new QLabel(tr("%1 sensors").arg(0), this);
    m_count->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #5B6675; font-size: 9pt;")));
    header->addWidget(m_count);
    m_discover = new QPushButton(tr("Discover new"), this);
    m_discover->setCheckable(true);
    m_discover->setToolTip(tr("Add sensors the car sends that are not in the list yet"));
    m_discover->setStyleSheet(QLatin1String(SmallButtonStyle));
    header->addWidget(m_discover);
    m_deleteAll = new QPushButton(tr("Delete all"), this);
    m_deleteAll->setToolTip(tr("Remove every sensor; they come back as they are discovered again"));
    m_deleteAll->setStyleSheet(QLatin1String(SmallButtonStyle));
    header->addWidget(m_deleteAll);
    layout->addLayout(header);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Sensor"), tr("Value")});
    m_tree->setRootIsDecorated(false);
    // Lets the tree measure one row and reuse its height for the rest, which holds because the
    // rows differ only in text and colour.
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setMinimumHeight(170);
    m_tree->setMaximumHeight(280);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QTreeWidget { font-family: 'Geist Mono'; font-size: 10pt; background: #F3F5F8;"
        " border: 1px solid #E6EAF0; border-radius: 6px; }"
        " QTreeWidget::item { padding: 3px 4px; }"
        " QHeaderView::section { background: #F7F9FB; color: #5B6675; font-size: 9pt; }")));
    layout->addWidget(m_tree);

    layout->addWidget(makeHintLabel(
        tr("Tick a sensor to pin it to the Telemetry card on the main page. The list is saved with "
           "the profile, so it is there next time; a sensor with no update for 2 s is greyed.\n"
           "Right-click a sensor to rename or delete it. While Discovering, new sensors appear as "
           "telemetry arrives."),
        this));

    // toggled also fires when code changes the check state, not just on a click.
    // refreshDiscoverButton therefore blocks signals while it copies the state in, or this handler
    // would write the same value straight back.
    connect(m_discover, &QPushButton::toggled, this, [this](bool on) {
        m_discover->setText(on ? tr("Discovering") : tr("Discover new"));
        if (m_controller)
            m_controller->telemetryState()->setTelemetryDiscover(on);
    });
    connect(m_deleteAll, &QPushButton::clicked, this, &SensorListCard::deleteAll);
    connect(m_tree, &QTreeWidget::itemChanged, this, &SensorListCard::onItemChanged);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &SensorListCard::showSensorMenu);
    // A double click in either column works, because the key is read from column 0 of the clicked
    // row.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        renameSensor(item->data(0, Qt::UserRole).toString());
    });

    if (m_controller) {
        connect(m_controller->telemetryState(), &TelemetryState::telemetrySensorsUpdated, this,
                [this] { m_valuesDirty = true; });
        // A list change raises both flags, so rebuilt rows also get their texts. The Discover
        // button is updated at once, as refreshSensors does not touch it.
        connect(m_controller->telemetryState(), &TelemetryState::telemetrySensorListChanged, this, [this] {
            m_valuesDirty = true;
            m_listDirty = true;
            refreshDiscoverButton();
        });
    }
    refreshDiscoverButton();
}

// Copies the discover setting from the telemetry state to the button; without a controller the
// button shows as off.
void SensorListCard::refreshDiscoverButton()
{
    const bool on = m_controller && m_controller->telemetryState()->isTelemetryDiscoverEnabled();
    {
        const QSignalBlocker blocker(m_discover);
        m_discover->setChecked(on);
    }
    // The toggled handler normally sets this text, but it was blocked above, so it is set here as
    // well.
    m_discover->setText(on ? tr("Discovering") : tr("Discover new"));
}

void SensorListCard::refreshSensors()
{
    // With the controller gone the flags stay raised and the rows keep their last contents.
    if (!m_controller || !(m_valuesDirty || m_listDirty))
        return;
    m_valuesDirty = false;
    const QStringList pinned = m_controller->telemetryState()->telemetryDashboard();
    const QList<TelemetryField> sensors = m_controller->telemetryState()->telemetrySensors();
    const qint64 now = m_controller->telemetryState()->epochNow();
    // Creating items and setting their text, colour or check state all emit itemChanged. While
    // this flag is set onItemChanged ignores them; otherwise a half-built tree would be sent back
    // as the new pinned list.
    m_updatingTree = true;

    if (m_listDirty) {
        m_listDirty = false;
        // clear() deletes the items, so the hash of row pointers has to be emptied with it, or
        // later lookups would return dangling pointers.
        m_tree->clear();
        m_sensorRows.clear();
        for (const TelemetryField &sensor : sensors) {
            // A sensor without a key could not be addressed by the menu or the pins, and a
            // repeated key gets no second row.
            if (sensor.key.isEmpty() || m_sensorRows.contains(sensor.key))
                continue;
            auto *item = new QTreeWidgetItem(m_tree);
            item->setData(0, Qt::UserRole, sensor.key);
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, pinned.contains(sensor.key) ? Qt::Checked : Qt::Unchecked);
            // The tooltip is set only during a rebuild, unlike the name and value, which are
            // checked on each refresh that has something to do. For a renamed sensor it shows the
            // original label, since the row itself shows the chosen name.
            item->setToolTip(0, sensor.name.isEmpty()
                                    ? tr("Tick to show this sensor on the main page. Right-click to rename or delete.")
                                    : cadrel::plainToolTip(tr("%1 (renamed). Right-click to rename or delete.")
                                                       .arg(sensor.label)));
            m_sensorRows.insert(sensor.key, item);
        }
    }

    for (const TelemetryField &sensor : sensors) {
        // The hash gives null for a key without a row, such as the empty keys skipped above.
        QTreeWidgetItem *item = m_sensorRows.value(sensor.key);
        if (!item)
            continue;
        const QString name = sensor.name.isEmpty() ? sensor.label : sensor.name;
        // Texts are compared first so that an unchanged cell causes no item change and no repaint.
        if (item->text(0) != name)
            item->setText(0, name);
        const QString value = sensor.value.isEmpty() ? QStringLiteral("—") : sensor.value;
        if (item->text(1) != value)
            item->setText(1, value);
        // A time of 0 counts as stale whatever the clock says. Otherwise the limit is exclusive:
        // an age of exactly 2000 ms is still fresh, 2001 ms is stale.
        const bool stale = sensor.updatedMs == 0 || now - sensor.updatedMs > StaleMs;
        const QBrush brush(fixedColor(stale ? "#9AA4B2" : "#0F1720"));
        item->setForeground(0, brush);
        item->setForeground(1, brush);
    }

    // Lowered only after the last item write; from here on itemChanged is taken as the user's tick
    // again.
    m_updatingTree = false;
    // Counts rows, not entries in the snapshot: five sensors of which one has an empty key give "4
    // sensors".
    m_count->setText(tr("%1 sensors").arg(m_sensorRows.size()));
}

// Sends the complete set of ticked keys, in row order, rather than the one that changed, so the
// stored pinned list is replaced as a whole.
void SensorListCard::onItemChanged(QTreeWidgetItem *, int column)
{
    if (m_updatingTree || column != 0 || !m_controller)
        return;
    QStringList keys;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_tree->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            keys << item->data(0, Qt::UserRole).toString();
    }
    m_controller->telemetryState()->setTelemetryDashboard(keys);
}

void SensorListCard::showSensorMenu(const QPoint &point)
{
    QTreeWidgetItem *item = m_tree->itemAt(point);
    if (!item || !m_controller)
        return;
    // The key is copied before the menu opens. The menu runs its own event loop, in which a UI
    // tick may rebuild the tree and delete this item.
    const QString key = item->data(0, Qt::UserRole).toString();
    QMenu menu(this);
    QAction *rename = menu.addAction(tr("Rename…"));
    QAction *remove = menu.addAction(tr("Delete"));
    // Returns null when the menu is dismissed, which matches neither action. The controller may
    // also have been destroyed meanwhile, hence the second check.
    QAction *chosen = menu.exec(m_tree->viewport()->mapToGlobal(point));
    if (!m_controller)
        return;
    if (chosen == rename)
        renameSensor(key);
    else if (chosen == remove)
        m_controller->telemetryState()->removeTelemetrySensor(key);
}

// Looks the sensor up afresh by key, so a sensor that has since been removed opens no dialog.
void SensorListCard::renameSensor(const QString &key)
{
    TelemetryField sensor;
    if (!m_controller || !m_controller->telemetryState()->findTelemetrySensor(key, &sensor))
        return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Rename sensor"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    // Has to come before the loop below, which can only reach labels that already exist in the
    // dialog.
    dialog.setLabelText(tr("Name for %1 (leave empty for the default):").arg(sensor.label));
    dialog.setTextValue(sensor.name.isEmpty() ? sensor.label : sensor.name);
    // The label comes from the car's frames: never read as markup.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted || !m_controller)
        return;
    const QString entered = dialog.textValue();
    // An empty name means "use the default label". With the label "RxBt", entering " RxBt " stores
    // an empty name, while "Pack" is stored as typed. Accepting the prefilled label unchanged
    // therefore does not count as a rename.
    const QString name = entered.trimmed() == sensor.label ? QString() : entered;
    m_controller->telemetryState()->renameTelemetrySensor(key, name);
}

// Asks first and then only clears the telemetry state; the rows go at a refresh after the state
// reports a list change.
void SensorListCard::deleteAll()
{
    if (!m_controller || m_controller->telemetryState()->telemetrySensors().isEmpty())
        return;
    cadrel::MessageBox box(QMessageBox::Question, tr("Delete all sensors"),
                    tr("Remove every sensor from this car's list? They come back as they are "
                       "discovered again (Discover new)."),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(static_cast<QPushButton *>(nullptr));
    // Escape or closing the box counts as No, so only an explicit Yes deletes anything.
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes && m_controller)
        m_controller->telemetryState()->clearTelemetrySensors();
}

} // namespace rigvane
