#pragma once

#include <QPointer>

class QObject;

namespace rigvane {

class AutoConnectRetry;
class RigvaneController;

// Connects the devices the active profile saved when the program starts: one attempt at once,
// then, while any is missing, a retry in the background for a while.
class SavedDevicesReconnect
{
public:
    explicit SavedDevicesReconnect(RigvaneController *controller);

    // Every device the active profile saved (transmitter port, wheel base, pedals, shifter) is
    // connected; unsaved ones do not count.
    static bool allConnected(const RigvaneController *controller);

    // The retry is a child of the parent.
    void start(QObject *parent);
    // No reconnect starts after this (the program shuts down).
    void stop();
    // The retry while it runs, else null.
    AutoConnectRetry *retry() const;

private:
    RigvaneController *m_controller;
    QPointer<AutoConnectRetry> m_retry;
};

} // namespace rigvane
