#include "remote/wsescpresethandler.h"

#include "core/rigvanecontroller.h"
#include "profiles/escpreset.h"
#include "profiles/profilemanager.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

namespace {

const QString Id = QStringLiteral("id");
const QString Name = QStringLiteral("name");
const QString Neutral = QStringLiteral("neutral");
const QString FullForward = QStringLiteral("fullForward");
const QString FullReverse = QStringLiteral("fullReverse");

} // namespace

WsEscPresetHandler::WsEscPresetHandler(RigvaneController *controller, QObject *parent)
    : WsHandler(controller, parent)
{
    if (ProfileManager *profiles = controller ? controller->profileManager() : nullptr) {
        connect(profiles, &ProfileManager::escPresetsChanged, this,
                [this] { Q_EMIT pushEvent(QStringLiteral("event_esc_presets_changed"), QJsonObject()); });
    }
}

QStringList WsEscPresetHandler::eventNames() const
{
    return {QStringLiteral("get_esc_presets"), QStringLiteral("action_create_esc_preset"),
            QStringLiteral("action_update_esc_preset"), QStringLiteral("action_rename_esc_preset"),
            QStringLiteral("action_delete_esc_preset")};
}

QJsonObject WsEscPresetHandler::handleEvent(const QString &event, const QJsonObject &data)
{
    const QStringList names = eventNames();
    if (!names.contains(event))
        return unhandled(event, QStringLiteral("Unhandled event in ESC preset handler"));
    ProfileManager *profiles = controller() ? controller()->profileManager() : nullptr;
    if (!profiles)
        return WsMessage::action(event, false, QStringLiteral("Profiles are not available"));

    const QString id = WsMessage::readText(data, Id);
    const QString name = WsMessage::readText(data, Name);
    const QString notFound = QStringLiteral("ESC preset not found: ") + id;

    if (event == names.at(0)) {
        QJsonArray list;
        for (const EscPreset &preset : profiles->escPresets()) {
            list.append(QJsonObject {{Id, preset.id},
                                     {Name, preset.name},
                                     {Neutral, preset.neutral},
                                     {FullForward, preset.fullForward},
                                     {FullReverse, preset.fullReverse}});
        }
        return WsMessage::getter(event, QJsonObject {{QStringLiteral("presets"), list}});
    }
    if (event == names.at(1)) {
        if (name.isEmpty())
            return WsMessage::action(event, false, QStringLiteral("Missing 'name' parameter"));
        const QString created = profiles->addEscPreset(name, WsMessage::readInt(data, Neutral, 992),
                                                       WsMessage::readInt(data, FullForward, 1811),
                                                       WsMessage::readInt(data, FullReverse, 172));
        if (created.isEmpty())
            return WsMessage::action(event, false, QStringLiteral("Failed to create ESC preset"));
        return WsMessage::action(event, true, QString(), QJsonObject {{Id, created}});
    }
    if (event == names.at(2)) {
        if (id.isEmpty())
            return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
        // All three at once: a value left out is stored as 0.
        if (!profiles->updateEscPreset(id, WsMessage::readInt(data, Neutral, 0),
                                       WsMessage::readInt(data, FullForward, 0),
                                       WsMessage::readInt(data, FullReverse, 0)))
            return WsMessage::action(event, false, notFound);
        return WsMessage::action(event, true);
    }
    if (event == names.at(3)) {
        if (id.isEmpty() || name.isEmpty())
            return WsMessage::action(event, false, QStringLiteral("Missing 'id' or 'name' parameter"));
        if (!profiles->renameEscPreset(id, name))
            return WsMessage::action(event, false, notFound);
        return WsMessage::action(event, true);
    }
    if (id.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
    if (!profiles->removeEscPreset(id))
        return WsMessage::action(event, false, notFound);
    return WsMessage::action(event, true);
}

} // namespace rigvane
