/*
 * Lays out the caption and value labels once; after that showStatistics only rewrites the value
 * texts and shows or hides the hint. The Cell enum ties it together: it indexes the captions,
 * places each pair in the grid and finds the label to update.
 */
#include "receiver/linkstatuscard.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/theme/colorremap.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char CaptionStyle[] = "color: #5B6675; font-size: 9pt; letter-spacing: 0.5px;";
const char ValueStyle[] = "color: #0F1720; font-family: 'Geist Mono'; font-size: 13pt; font-weight: 700;";

// A reading of 0 is shown as a dash, not as 0 dBm; -87 gives "-87".
QString rssiText(int rssi)
{
    return rssi == 0 ? QStringLiteral("—") : QString::number(rssi);
}

} // namespace

LinkStatusCard::LinkStatusCard(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = styleAsDialogCard(this, 10);
    layout->addWidget(makeHeadingLabel(tr("Link status"), this));

    // The order must follow the Cell enum, since the loop stores each value label under its
    // caption's index.
    const QString captions[CellCount] = {tr("RSSI 1 (dBm)"), tr("RSSI 2 (dBm)"), tr("Link Quality"),
                                         tr("SNR (dB)"),     tr("TX Power"),     tr("RF Mode")};
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    for (int cell = 0; cell < CellCount; ++cell) {
        // Three cells to a group, each group taking two grid rows: cell 4 (TxPower) has group 1
        // and column 1, so its caption is in row 2 and its value in row 3.
        const int group = cell / 3;
        const int column = cell % 3;
        auto *caption = new QLabel(captions[cell], this);
        caption->setStyleSheet(cadrel::remapColors(QLatin1String(CaptionStyle)));
        auto *value = new QLabel(QStringLiteral("—"), this);
        // Keeps text passed in from outside, such as txPowerText, from being read as markup.
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(cadrel::remapColors(QLatin1String(ValueStyle)));
        grid->addWidget(caption, 2 * group, column);
        grid->addWidget(value, 2 * group + 1, column);
        m_values[cell] = value;
    }
    layout->addLayout(grid);

    m_hint = makeHintLabel(tr("Link status appears when connected to a receiver."), this);
    layout->addWidget(m_hint);
}

void LinkStatusCard::showStatistics(const LinkStatistics &stats, bool hasLink, const QString &txPowerText)
{
    if (!hasLink) {
        for (Cell cell : {Rssi1, Rssi2, LinkQuality, Snr, RfMode})
            m_values[cell]->setText(QStringLiteral("--"));
        // The power text does not come from the statistics, so it can be shown without a link.
        m_values[TxPower]->setText(txPowerText.isEmpty() ? QStringLiteral("--") : txPowerText);
        m_hint->show();
        return;
    }
    m_hint->hide();
    m_values[Rssi1]->setText(rssiText(stats.uplinkRssi1));
    m_values[Rssi2]->setText(rssiText(stats.uplinkRssi2));
    // Capped for display: 130 would show as 100%.
    m_values[LinkQuality]->setText(QStringLiteral("%1%").arg(qMin(int(stats.linkQuality), 100)));
    m_values[Snr]->setText(QString::number(int(stats.snr)));
    m_values[TxPower]->setText(txPowerText.isEmpty() ? QString::number(int(stats.txPower)) : txPowerText);
    m_values[RfMode]->setText(QString::number(int(stats.rfMode)));
}

} // namespace rigvane
