#pragma once

#include <QJsonObject>
#include <QString>

namespace rigvane {

class ProfileManager;

// What the presets panel needs of whoever owns the live settings: a snapshot of one family, its
// application, and the profile manager that keeps the saved presets.
class PresetHost
{
public:
    virtual ProfileManager *profileManager() const = 0;
    virtual QJsonObject capturePreset(const QString &kind) const = 0;
    // True when the kind was handled; may leave a message for the user.
    virtual bool applyPreset(const QString &kind, const QJsonObject &data, QString *message = nullptr) = 0;

protected:
    ~PresetHost() = default;
};

} // namespace rigvane
