/*
 * Answers the phone app's requests about user presets and pushes a kind's list when the profile
 * manager signals a change. Each event name in routes() leads to a method that reads the request's
 * fields, calls the ProfileManager and wraps the outcome with WsMessage. No preset is kept here:
 * the manager stores them, and the controller captures and applies their contents. The methods
 * that save, load, rename or delete use profiles() without a null check, so they may run only
 * while isAvailable() is true.
 */
#include "remote/wspresethandler.h"

#include "core/rigvanecontroller.h"
#include "profiles/profilemanager.h"
#include "profiles/userpreset.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

namespace {

const QString Id = QStringLiteral("id");
const QString Kind = QStringLiteral("kind");
const QString Name = QStringLiteral("name");

} // namespace

WsPresetHandler::WsPresetHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in preset handler"),
                      QStringLiteral("Profiles are not available"))
{
    if (ProfileManager *profiles = controller ? controller->profileManager() : nullptr) {
        // The push carries the same object as the get_presets answer, both from presetListJson(),
        // so a client can read them alike. With this as context, the connection ends when the
        // handler is destroyed.
        connect(profiles, &ProfileManager::userPresetsChanged, this, [this](const QString &kind) {
            Q_EMIT pushEvent(QStringLiteral("event_presets_changed"), presetListJson(kind));
        });
    }
}

const WsRouteTable<WsPresetHandler> &WsPresetHandler::routes()
{
    static const WsRouteTable<WsPresetHandler> table {
        {QStringLiteral("get_presets"), &WsPresetHandler::getPresets},
        {QStringLiteral("action_save_preset"), &WsPresetHandler::savePreset},
        {QStringLiteral("action_load_preset"), &WsPresetHandler::loadPreset},
        {QStringLiteral("action_rename_preset"), &WsPresetHandler::renamePreset},
        {QStringLiteral("action_delete_preset"), &WsPresetHandler::deletePreset},
    };
    return table;
}

QJsonObject WsPresetHandler::presetListJson(const QString &kind) const
{
    QJsonArray list;
    // Checked here because the method is public and needs no route to be called. Without a manager
    // the list is empty, but the kind is still returned.
    const ProfileManager *profiles = controller() ? controller()->profileManager() : nullptr;
    if (profiles) {
        for (const UserPreset &preset : profiles->userPresets(kind)) {
            list.append(QJsonObject {
                {Id, preset.id},
                {Name, preset.name},
                {QStringLiteral("modifiedAt"), preset.modifiedAt.toString(Qt::ISODate)}});
        }
    }
    return QJsonObject {{Kind, kind}, {QStringLiteral("presets"), list}};
}

ProfileManager *WsPresetHandler::profiles() const
{
    return controller() ? controller()->profileManager() : nullptr;
}

QJsonObject WsPresetHandler::getPresets(const QString &event, const QJsonObject &data)
{
    return WsMessage::getter(event, presetListJson(WsMessage::readText(data, Kind)));
}

QJsonObject WsPresetHandler::savePreset(const QString &event, const QJsonObject &data)
{
    const QString kind = WsMessage::readText(data, Kind);
    const QString name = WsMessage::readText(data, Name).trimmed();
    // The name is tested after trimming, so "  " is refused like an empty one and " Rain " is
    // saved as "Rain".
    if ((kind != QLatin1String("ffb") && kind != QLatin1String("controls")) || name.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Give the preset a name"));
    // An empty id from the manager means the save failed, and success is derived from it.
    const QString saved = profiles()->saveUserPreset(kind, name, controller()->capturePreset(kind));
    QJsonObject reply = WsMessage::action(event, !saved.isEmpty());
    reply.insert(Id, saved);
    return reply;
}

QJsonObject WsPresetHandler::loadPreset(const QString &event, const QJsonObject &data)
{
    const UserPreset *found = profiles()->findUserPreset(WsMessage::readText(data, Id));
    if (!found)
        return WsMessage::action(event, false, QStringLiteral("Preset not found"));
    // Copies: applying the preset may change the manager's list under the pointer.
    const QString kind = found->kind;
    const QJsonObject stored = found->data;
    QString remark;
    // The remark goes out with success as well as with failure. The kind is added because the
    // request named only an id.
    const bool applied = controller()->applyPreset(kind, stored, &remark);
    QJsonObject reply = WsMessage::action(event, applied, remark);
    reply.insert(Kind, kind);
    return reply;
}

QJsonObject WsPresetHandler::renamePreset(const QString &event, const QJsonObject &data)
{
    return WsMessage::action(event, profiles()->renameUserPreset(WsMessage::readText(data, Id),
                                                                 WsMessage::readText(data, Name)));
}

QJsonObject WsPresetHandler::deletePreset(const QString &event, const QJsonObject &data)
{
    return WsMessage::action(event, profiles()->removeUserPreset(WsMessage::readText(data, Id)));
}

bool WsPresetHandler::isAvailable() const
{
    return profiles() != nullptr;
}

} // namespace rigvane
