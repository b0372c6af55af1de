/*
 * Builds the telemetry card and fills it from values the caller passes in; it reads no clock or
 * radio itself. rebuildDashboard() creates a tile for each pinned id and records its value label
 * in m_valueLabels, and refreshDashboard() later walks that map to update text and staleness
 * without touching the layout. The two fixed tiles follow a separate path: showLinkStatistics()
 * writes them, while showCarLink() resets them whenever the car is not linked.
 */
#include "app/telemetrycard.h"

#include "app/stattile.h"
#include "core/linkstatistics.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/plaintooltip.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/theme/fonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const QString emDash = QString(QChar(0x2014));

} // namespace

TelemetryCard::TelemetryCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(12);

    m_settings = new QPushButton(tr("Settings"), this);
    m_settings->setProperty("small", true);
    m_settings->setCursor(Qt::PointingHandCursor);
    m_settings->setToolTip(tr("Radio settings, and the receiver's OSD, GPS and motion"));
    body->addLayout(
        cadrel::makeCardHeader(tr("Telemetry"), tr("Live data from the car"), m_settings));

    m_carLink = new QLabel(this);
    m_carLink->setTextFormat(Qt::RichText);
    body->addWidget(m_carLink);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    m_signal = addStatTile(tr("Signal"), tiles, this, 1, {QStringLiteral("-128 dBm")});
    m_linkQuality = addStatTile(tr("Link quality"), tiles, this, 1, {QStringLiteral("100%")});
    body->addLayout(tiles);

    m_tiles = new QWidget(this);
    m_grid = new cadrel::ResponsiveGrid(120, 10, m_tiles);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_tiles->hide();
    body->addWidget(m_tiles);

    m_allSensors = new cadrel::ListRow(tr("All sensors"), this);
    m_allSensors->setSubtitle(tr("Every sensor; pin your favourites here"));
    body->addWidget(m_allSensors);
}

QString TelemetryCard::tileTitle(const QString &id, const TelemetryField &field)
{
    const QString display = field.name.isEmpty() ? field.label : field.name;
    return display.isEmpty() ? id : display;
}

QString TelemetryCard::tileCaption(const QString &id, const TelemetryField &field)
{
    QString caption = tileTitle(id, field);
    const QString separator = QStringLiteral(" · ");
    // Only a title that comes from the label or the id loses its part up to the first separator:
    // the label "GPS · Speed" gives "Speed", while the same text in name stays whole. The tooltip
    // still shows the full title.
    if (field.name.isEmpty()) {
        const qsizetype at = caption.indexOf(separator);
        if (at >= 0)
            caption = caption.mid(at + separator.size());
    }
    caption.remove(QStringLiteral(" (radio copy)"));
    return caption;
}

void TelemetryCard::rebuildDashboard(const QStringList &pinnedIds, const SensorLookup &lookup)
{
    // The map must be emptied before the tiles go, since it holds bare pointers to their labels
    // and refreshDashboard() would follow them.
    m_valueLabels.clear();
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once so a tile on its way out never shows beside its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }

    for (const QString &id : pinnedIds) {
        const TelemetryField field = lookup ? lookup(id) : TelemetryField();
        auto *tile = new QFrame(m_tiles);
        tile->setProperty("tile", true);
        // Sensor names come from the radio or the user: a name that looks like markup is shown
        // as the characters it is made of.
        const QString title = tileTitle(id, field);
        tile->setToolTip(cadrel::plainToolTip(title, Qt::WhiteSpacePre));
        auto *layout = new QVBoxLayout(tile);
        layout->setContentsMargins(14, 10, 14, 10);
        layout->setSpacing(2);
        QLabel *caption = cadrel::makeLabel(tileCaption(id, field), "muted", tile);
        caption->setWordWrap(true);
        caption->setTextFormat(Qt::PlainText);
        layout->addWidget(caption);
        auto *value = new QLabel(field.value.isEmpty() ? emDash : field.value, tile);
        value->setTextFormat(Qt::PlainText);
        value->setFont(cadrel::font(17, 600));
        layout->addWidget(value);
        m_grid->addWidget(tile);
        m_valueLabels.insert(id, value);
    }
    m_tiles->setVisible(!pinnedIds.isEmpty());
}

void TelemetryCard::refreshDashboard(const SensorLookup &lookup, qint64 nowMs)
{
    for (auto it = m_valueLabels.cbegin(); it != m_valueLabels.cend(); ++it) {
        const TelemetryField field = lookup ? lookup(it.key()) : TelemetryField();
        QLabel *label = it.value();
        // An empty value leaves the last text in place, so a reading that stops arriving greys out
        // instead of vanishing.
        if (!field.value.isEmpty())
            label->setText(field.value);
        // A time of 0 means never updated. With the limit at 2000 ms, a value 2000 ms old is still
        // fresh and one 2001 ms old is stale.
        const bool stale = field.updatedMs == 0 || nowMs - field.updatedMs > StaleAfterMs;
        // A new label has no such property, which reads as false, so the first stale refresh does
        // set the grey. Later calls touch the style sheet only when the state flips.
        if (stale != label->property("stale").toBool()) {
            label->setProperty("stale", stale);
            label->setStyleSheet(stale ? QStringLiteral("color: #9AA4B2;") : QString());
        }
    }
}

QString TelemetryCard::signalText(int uplinkRssi1)
{
    // Only the low byte counts, and it may hold the level as a magnitude or as a signed byte. 70
    // gives -70 dBm; 186 is above 127, so it is read as signed 8-bit, 186 - 256 = -70 dBm. Zero
    // means no reading.
    const int low = uplinkRssi1 & 0xFF;
    if (low == 0)
        return emDash;
    const int dbm = low > 127 ? int(qint8(quint8(low))) : -low;
    return QStringLiteral("%1 dBm").arg(dbm);
}

void TelemetryCard::showLinkStatistics(const LinkStatistics &stats, bool carLinked)
{
    if (!carLinked) {
        resetLinkTiles();
        return;
    }
    m_signal->setText(signalText(stats.uplinkRssi1));
    // With both figures zero there is no measurement and the dash is shown; a quality of 0 beside
    // a nonzero RSSI is a real 0%.
    const bool any = stats.linkQuality != 0 || (stats.uplinkRssi1 & 0xFF) != 0;
    m_linkQuality->setText(any ? QStringLiteral("%1%").arg(stats.linkQuality) : emDash);
}

void TelemetryCard::resetLinkTiles()
{
    m_signal->setText(emDash);
    m_linkQuality->setText(QStringLiteral("0%"));
}

void TelemetryCard::showCarLink(bool linked, bool running)
{
    if (linked) {
        m_carLink->setText(QStringLiteral("<span style='color:#16A34A'>&#9679;</span> ")
                           + tr("Connected to the car").toHtmlEscaped());
        return;
    }
    const QString text = running
        ? tr("Not connected · the car is not answering (off or out of range)")
        : tr("Not connected · start transmission");
    m_carLink->setText(QStringLiteral("<span style='color:#DC2626'>&#9679;</span> ")
                       + text.toHtmlEscaped());
    resetLinkTiles();
}

} // namespace rigvane
