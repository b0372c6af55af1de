/*
 * Lays out a card with a title row and a grid of numbered channel cells, and keeps those cells in
 * step with a controller. The cells are created once in the constructor and reused: showChannels
 * passes the current values to them, while setRunning swaps the subtitle and idles the cells on a
 * stop. Neither method checks the other's state, so the caller decides when values are shown.
 */
#include "app/channelactivitycard.h"

#include "core/rigvanecontroller.h"

#include "cadrelui/components/channelcell.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/responsivegrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

ChannelActivityCard::ChannelActivityCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    auto *header = new QHBoxLayout;
    header->addWidget(cadrel::makeLabel(tr("Channel activity"), "h2", this));
    header->addStretch();
    m_subtitle = cadrel::makeLabel(tr("Start transmission to see output"), "muted", this);
    header->addWidget(m_subtitle);
    bodyLayout()->addLayout(header);

    auto *gridHolder = new QWidget(this);
    auto *grid = new cadrel::ResponsiveGrid(68, 8, gridHolder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setMaxColumns(8);
    // Channel numbers start at 1 but list positions at 0: CH1 sits in m_cells[0] and shows
    // channelValue(0).
    for (int channel = 1; channel <= RigvaneController::ChannelCount; ++channel) {
        auto *cell = new cadrel::ChannelCell(channel, gridHolder);
        grid->addWidget(cell);
        m_cells.append(cell);
    }
    bodyLayout()->addWidget(gridHolder);
}

void ChannelActivityCard::showChannels(const RigvaneController &controller)
{
    for (int j = 0; j < m_cells.size(); ++j)
        m_cells[j]->setValue(controller.channelValue(j));
}

void ChannelActivityCard::setRunning(bool running)
{
    // The cells carry channel values (0..2047), so the subtitle names no unit.
    m_subtitle->setText(running ? tr("Live output") : tr("Start transmission to see output"));
    if (!running) {
        for (cadrel::ChannelCell *cell : std::as_const(m_cells))
            cell->setPulseWidth(-1);
    }
}

} // namespace rigvane
