#pragma once

#include "helidevicerig.h"

#include "heli/helicoptersetupwidget.h"
#include "profiles/profilemanager.h"

#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/listrow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace cadreltest {

// The helicopter page, shown, over the helicopter device rig with a helicopter profile active.
// Devices and the transmitter are connected through the page's own controls.
class HeliPageRig
{
public:
    HeliPageRig()
    {
        profiles()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                            QStringLiteral("Heli"));
        page = std::make_unique<rigvane::HelicopterSetupWidget>(controller(), nullptr);
        page->resize(1200, 1600);
        page->show();
    }

    rigvane::RigvaneController *controller() const { return heli.rig.controller.get(); }
    rigvane::ProfileManager *profiles() const { return controller()->profileManager(); }

    // Picks the role's device (joystick 3, throttle 4, pedals 5 in the device list) and
    // presses the row's button.
    bool connectRole(int role)
    {
        cadrel::DeviceRow *row = page->roleRow(role);
        const int item = row->combo()->findData(3 + role);
        if (item < 0)
            return false;
        row->combo()->setCurrentIndex(item);
        row->button()->click();
        return row->state() == cadrel::DeviceRow::Connected;
    }

    bool connectTransmitter()
    {
        if (!heli.rig.openTransmitter())
            return false;
        page->fillTransmitterPorts();
        const int item = page->portPicker()->findData(heli.rig.transmitter.portName());
        if (item < 0)
            return false;
        page->portPicker()->setCurrentIndex(item);
        page->connectButton()->click();
        return controller()->isSerialConnected();
    }

    cadrel::ListRow *configureRow(const QString &title) const
    {
        const auto rows = page->findChildren<cadrel::ListRow *>();
        for (cadrel::ListRow *row : rows) {
            if (row->text() == title)
                return row;
        }
        qWarning("no configure row %s", qPrintable(title));
        return nullptr;
    }

    // One input poll as the controller's 16 ms monitor gives it: the devices are read and
    // inputChanged, which the page follows, is emitted.
    void poll(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            controller()->onMonitorTimer();
    }

    QString readout(int axis) const { return page->valueLabel(axis)->text(); }

    QByteArray profileFile() const
    {
        QFile file(profiles()->profileFilePath(profiles()->activeProfileId()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HeliDeviceRig heli;
    std::unique_ptr<rigvane::HelicopterSetupWidget> page;
};

} // namespace cadreltest
