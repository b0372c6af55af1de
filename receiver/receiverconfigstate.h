#pragma once

#include "core/receiverconfighost.h"
#include "core/receiverconsolelink.h"
#include "core/telemetrystate.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "profiles/receiversettings.h"
#include "receiver/receiverconfigmanager.h"

#include <QSet>
#include <QString>
#include <QTimer>

namespace rigvane {

class ReceiverElrsLink;

// What the receiver manager's console, radio and operations parts all read: what the receiver
// reported and how far each path has come. The manager owns it and hands it to each part.
struct ReceiverConfigState
{
    ReceiverConfigHost *host = nullptr;
    ReceiverElrsLink *elrs = nullptr;

    // The console path: the probe and what the receiver's replies said.
    bool probing = false;
    bool synced = false;
    bool noReply = false;
    ReceiverSettings reported;
    QSet<QString> featureKeys;
    QString imuAxes;
    QString firmwareVersion;
    int reportedType = 0;

    // The radio path.
    ReceiverConfigManager::ElrsSyncState elrsSyncState = ReceiverConfigManager::ElrsSyncState::None;
    int elrsApplyPasses = 0;
    bool directWritePending = false;
    bool osdUnanswered = false;
    bool hudUnanswered = false;

    const Profile *profile() const
    {
        ProfileManager *profiles = host ? host->profileManager() : nullptr;
        return profiles ? profiles->constActiveProfile() : nullptr;
    }
    bool isUsbConnected() const { return host && host->receiverConsoleLink()->isConnected(); }
    bool isCarLinked() const { return host && host->telemetryState()->isCarLinked(); }
};

// A named timer of one of the parts; tests reach each by its name.
inline QTimer *makeReceiverTimer(QObject *parent, const char *name, bool singleShot, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(singleShot);
    timer->setInterval(interval);
    return timer;
}

} // namespace rigvane
