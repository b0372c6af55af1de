/*
 * Offers scanning, connecting and talking to the decoder as plain calls whose results arrive
 * through the base class's signals; the calls build on each other, from scan to connection,
 * service discovery, opened service and finally notifications or writes.
 */
#pragma once

#include "race/control/lapwiztransport.h"

#include <QBluetoothDeviceInfo>
#include <QPointer>

class QBluetoothDeviceDiscoveryAgent;
class QLowEnergyController;
class QLowEnergyService;

namespace rigvane {

// The LapWiz road through Qt Bluetooth: discovery agent, central LE controller and the
// decoder's 0xFFF0 service.
class QtLapWizTransport : public LapWizTransport
{
    Q_OBJECT

public:
    explicit QtLapWizTransport(QObject *parent = nullptr);
    ~QtLapWizTransport() override;

    bool hasAdapter() const override;
    void startScan(int timeoutMs) override;
    void stopScan() override;
    void connectToDevice(const QString &name, const QString &address) override;
    void discoverServices() override;
    bool openLapService() override;
    bool hasNotifyCharacteristic() const override;
    bool hasWriteCharacteristic() const override;
    bool enableNotifications() override;
    bool writeCommand(const QByteArray &frame) override;
    void closeAll() override;

private:
    void releaseAgent();
    void releaseService();
    void releaseController();

    // These become null by themselves when the object is deleted, so a null check is enough before
    // use.
    QPointer<QBluetoothDeviceDiscoveryAgent> m_agent;
    QPointer<QLowEnergyController> m_controller;
    QPointer<QLowEnergyService> m_service;
    // Kept after the scan stops, for connectToDevice().
    QList<QBluetoothDeviceInfo> m_seen;
};

} // namespace rigvane
