#pragma once

#include "cadrelui/components/card.h"

#include <QList>

class QLabel;

namespace rigvane {

// The helicopter page's "Firmware" card: one row a device (the transmitter's microcontroller,
// the receiver, the transmitter's system-on-chip) whose Update button asks for its updater; the
// transmitter's rows are dimmed while no transmitter is connected.
class HeliFirmwareCard : public cadrel::Card
{
    Q_OBJECT

public:
    explicit HeliFirmwareCard(QWidget *parent);

    void setTransmitterConnected(bool connected);

    QLabel *subtitle() const { return m_subtitle; }
    QList<QWidget *> rows() const { return m_rows; }
    QList<QWidget *> transmitterRows() const { return m_txRows; }

Q_SIGNALS:
    void updateReceiverFirmwareRequested();
    void updateTransmitterFirmwareRequested();
    void updateTransmitterSocFirmwareRequested();

private:
    QLabel *m_subtitle = nullptr;
    QList<QWidget *> m_rows;
    QList<QWidget *> m_txRows;
};

} // namespace rigvane
