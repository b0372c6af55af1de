/*
 * Drives a lap-timing decoder over Bluetooth LE and turns Qt's asynchronous results into the base
 * class's signals. A scan fills m_seen, connectToDevice() picks its device from there, and service
 * discovery must have finished before openLapService() can create the service object.
 * Notifications and writes then need that service's details to be discovered. The three release
 * functions clear the member pointer and cut the signals before they let go of an object, so an
 * ending requested here is not reported as an event.
 */
#include "race/control/qtlapwiztransport.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaEnum>

namespace rigvane {

namespace {

const QBluetoothUuid LapServiceUuid(quint16(0xFFF0));
const QBluetoothUuid NotifyUuid(quint16(0xFFF4));
const QBluetoothUuid WriteUuid(quint16(0xFFF3));

// The same text is sent out with deviceFound and compared in connectToDevice(), so both must take
// it from here.
QString deviceKey(const QBluetoothDeviceInfo &info)
{
    // Platforms that hide the MAC address identify a device by its UUID instead.
    return info.address().isNull() ? info.deviceUuid().toString() : info.address().toString();
}

// E must be an enum known to Qt's meta-object system; a value without a key gives an empty string.
template <typename E>
QString enumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

} // namespace

QtLapWizTransport::QtLapWizTransport(QObject *parent)
    : LapWizTransport(parent)
{
}

QtLapWizTransport::~QtLapWizTransport()
{
    // Cuts the signals while this object is still whole; the Qt objects are its children, so any
    // still waiting for deleteLater() go with it.
    closeAll();
}

bool QtLapWizTransport::hasAdapter() const
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

void QtLapWizTransport::startScan(int timeoutMs)
{
    // Drops a scan still running, so a second call starts over with an empty device list.
    releaseAgent();
    m_seen.clear();
    m_agent = new QBluetoothDeviceDiscoveryAgent(this);
    m_agent->setLowEnergyDiscoveryTimeout(timeoutMs);
    QBluetoothDeviceDiscoveryAgent *agent = m_agent;
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            [this](const QBluetoothDeviceInfo &info) {
                // Stored before the signal, because a listener may call connectToDevice() straight
                // from it.
                m_seen.append(info);
                Q_EMIT deviceFound(info.name(), deviceKey(info));
            });
    connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &LapWizTransport::scanFinished);
    connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this, agent](QBluetoothDeviceDiscoveryAgent::Error error) {
                // Tells a switched-off or missing adapter from other scan errors.
                const bool off = error == QBluetoothDeviceDiscoveryAgent::PoweredOffError
                    || error == QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError;
                Q_EMIT scanError(off, agent->errorString());
            });
    agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtLapWizTransport::stopScan()
{
    releaseAgent();
}

void QtLapWizTransport::connectToDevice(const QString &name, const QString &address)
{
    releaseController();
    QBluetoothDeviceInfo info;
    // Runs to the end without a break, so the latest report of a device seen twice is used.
    for (const QBluetoothDeviceInfo &seen : std::as_const(m_seen)) {
        if (deviceKey(seen) == address)
            info = seen;
    }
    releaseAgent();
    // An address not in m_seen gets a record built from its text, so a connection does not depend
    // on a scan.
    if (!info.isValid())
        info = QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0);
    m_controller = QLowEnergyController::createCentral(info, this);
    QLowEnergyController *controller = m_controller;
    connect(controller, &QLowEnergyController::connected, this, &LapWizTransport::connected);
    connect(controller, &QLowEnergyController::disconnected, this, &LapWizTransport::disconnected);
    connect(controller, &QLowEnergyController::discoveryFinished, this, [this, controller] {
        QStringList uuids;
        for (const QBluetoothUuid &uuid : controller->services())
            uuids.append(uuid.toString());
        Q_EMIT servicesDiscovered(uuids);
    });
    connect(controller, &QLowEnergyController::errorOccurred, this,
            [this, controller](QLowEnergyController::Error error) {
                Q_EMIT controllerError(enumName(error), controller->errorString());
            });
    // Started last, with the signals already connected, so no early result is lost.
    controller->connectToDevice();
}

void QtLapWizTransport::discoverServices()
{
    if (m_controller)
        m_controller->discoverServices();
}

// True means only that detail discovery has begun; the characteristics are usable once
// serviceStateChanged reports RemoteServiceDiscovered.
bool QtLapWizTransport::openLapService()
{
    releaseService();
    if (!m_controller)
        return false;
    // Gives null unless the controller has already discovered this service on the device.
    m_service = m_controller->createServiceObject(LapServiceUuid, this);
    if (!m_service)
        return false;
    QLowEnergyService *service = m_service;
    connect(service, &QLowEnergyService::stateChanged, this,
            [this](QLowEnergyService::ServiceState state) {
                Q_EMIT serviceStateChanged(enumName(state), state == QLowEnergyService::RemoteServiceDiscovered);
            });
    connect(service, &QLowEnergyService::errorOccurred, this,
            [this](QLowEnergyService::ServiceError error) { Q_EMIT serviceError(enumName(error)); });
    connect(service, &QLowEnergyService::characteristicChanged, this,
            [this](const QLowEnergyCharacteristic &characteristic, const QByteArray &value) {
                if (characteristic.uuid() == NotifyUuid)
                    Q_EMIT notified(value);
            });
    // Finds the characteristics and descriptors without reading their values.
    service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
    return true;
}

bool QtLapWizTransport::hasNotifyCharacteristic() const
{
    return m_service && m_service->characteristic(NotifyUuid).isValid();
}

bool QtLapWizTransport::hasWriteCharacteristic() const
{
    return m_service && m_service->characteristic(WriteUuid).isValid();
}

bool QtLapWizTransport::enableNotifications()
{
    if (!m_service)
        return false;
    const QLowEnergyDescriptor descriptor = m_service->characteristic(NotifyUuid)
        .descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!descriptor.isValid())
        return false;
    // The bytes 01 00 are the little-endian value 1, which switches notifications on; a failed
    // write arrives later as serviceError.
    m_service->writeDescriptor(descriptor, QByteArray::fromHex("0100"));
    return true;
}

bool QtLapWizTransport::writeCommand(const QByteArray &frame)
{
    if (!m_service)
        return false;
    const QLowEnergyCharacteristic characteristic = m_service->characteristic(WriteUuid);
    if (!characteristic.isValid())
        return false;
    // Without a response the device confirms nothing, so true means handed over, not received.
    m_service->writeCharacteristic(characteristic, frame, QLowEnergyService::WriteWithoutResponse);
    return true;
}

void QtLapWizTransport::closeAll()
{
    releaseAgent();
    releaseService();
    releaseController();
}

void QtLapWizTransport::releaseAgent()
{
    if (!m_agent)
        return;
    QBluetoothDeviceDiscoveryAgent *agent = m_agent;
    m_agent = nullptr;
    // Disconnected before stop(), and deleted later because this may run inside one of the agent's
    // own signals.
    agent->disconnect(this);
    if (agent->isActive())
        agent->stop();
    agent->deleteLater();
}

void QtLapWizTransport::releaseService()
{
    if (!m_service)
        return;
    QLowEnergyService *service = m_service;
    m_service = nullptr;
    service->disconnect(this);
    service->deleteLater();
}

void QtLapWizTransport::releaseController()
{
    if (!m_controller)
        return;
    QLowEnergyController *controller = m_controller;
    m_controller = nullptr;
    // Cut first, so a connection closed from this side does not emit disconnected.
    controller->disconnect(this);
    controller->disconnectFromDevice();
    controller->deleteLater();
}

} // namespace rigvane
