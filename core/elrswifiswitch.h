#pragma once

#include <QObject>
#include <QString>

namespace rigvane {

class ElrsParameterManager;
class TransmitterLink;

// Puts the transmitter's ELRS module, or the car receiver's through it, into its WiFi mode: in
// configuration mode (entered for the purpose when it was off) the module's "Enable WiFi" or
// "Enable Rx WiFi" parameter is written 1 at 2000 ms and 4 at 2800 ms, and at 4500 ms a
// configuration mode entered here is left again and sent is told.
class ElrsWifiSwitch : public QObject
{
    Q_OBJECT

public:
    // Both must outlive this object.
    ElrsWifiSwitch(TransmitterLink *link, ElrsParameterManager *parameters, QObject *parent = nullptr);

    // False with the reason while a switch runs, while the car is driven or while the
    // transmitter is not connected (checked in that order).
    bool start(bool receiver, bool transmitting, QString *error = nullptr);
    bool isSwitching() const { return m_switching; }

Q_SIGNALS:
    void sent(bool receiver);

private:
    TransmitterLink *m_link = nullptr;
    ElrsParameterManager *m_parameters = nullptr;
    bool m_switching = false;
};

} // namespace rigvane
