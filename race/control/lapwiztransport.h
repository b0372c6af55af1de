#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace rigvane {

// The Bluetooth LE road to one LapWiz decoder as the lap timer needs it: scan, connect, find
// the decoder's service, switch notifications on and write commands. One transport serves one
// lap timer; tests install a factory that hands out scripted ones.
class LapWizTransport : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<LapWizTransport *(QObject *parent)>;

    explicit LapWizTransport(QObject *parent = nullptr);
    ~LapWizTransport() override;

    // A transport from the installed factory, or Qt Bluetooth's when none is installed.
    static LapWizTransport *create(QObject *parent);
    // Installs a factory the caller keeps valid; an empty one brings back Qt Bluetooth's.
    static void installFactory(Factory factory);

    virtual bool hasAdapter() const = 0;
    // LE scan only; ends by itself after timeoutMs with scanFinished().
    virtual void startScan(int timeoutMs) = 0;
    virtual void stopScan() = 0;
    virtual void connectToDevice(const QString &name, const QString &address) = 0;
    virtual void discoverServices() = 0;
    // Opens the decoder's service and discovers its details; false when the device has none.
    virtual bool openLapService() = 0;
    virtual bool hasNotifyCharacteristic() const = 0;
    virtual bool hasWriteCharacteristic() const = 0;
    // Writes 0x01 0x00 to the notify characteristic's configuration descriptor; false when
    // the descriptor is missing.
    virtual bool enableNotifications() = 0;
    // Write without response to the command characteristic.
    virtual bool writeCommand(const QByteArray &frame) = 0;
    // Ends scan, service and connection; nothing of this attempt signals afterwards.
    virtual void closeAll() = 0;

Q_SIGNALS:
    void deviceFound(const QString &name, const QString &address);
    void scanFinished();
    // adapterOff: the adapter is switched off or unusable.
    void scanError(bool adapterOff, const QString &text);
    void connected();
    void disconnected();
    void controllerError(const QString &name, const QString &text);
    void servicesDiscovered(const QStringList &uuids);
    void serviceStateChanged(const QString &stateName, bool detailsDiscovered);
    void serviceError(const QString &name);
    void notified(const QByteArray &value);
};

} // namespace rigvane
