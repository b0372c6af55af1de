#pragma once

#include "cadrelui/components/card.h"

#include <QList>

class QLabel;

namespace cadrel {
class ChannelCell;
}

namespace rigvane {

class RigvaneController;

// The car page's Channel activity card: the sixteen output channels, CH1 first, eight a row
// at most; idle dashes while nothing is transmitted.
class ChannelActivityCard : public cadrel::Card
{
    Q_OBJECT

public:
    explicit ChannelActivityCard(QWidget *parent = nullptr);

    // The channel values the controller sends now.
    void showChannels(const RigvaneController &controller);
    void setRunning(bool running);

    QLabel *subtitleLabel() const { return m_subtitle; }
    const QList<cadrel::ChannelCell *> &cells() const { return m_cells; }

private:
    QLabel *m_subtitle = nullptr;
    QList<cadrel::ChannelCell *> m_cells;
};

} // namespace rigvane
