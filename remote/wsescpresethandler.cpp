/*
 * Lets a client list, create, change, rename and delete ESC presets, which are kept by the profile
 * manager and not here. Each action checks that its required texts are present, hands the work to
 * the manager and turns the manager's answer into a reply. Clients learn of changes through a
 * separate push that carries no data, so they have to fetch the list again. The methods depend on
 * a profile manager being there, which isAvailable() reports.
 */
#include "remote/wsescpresethandler.h"

#include "core/rigvanecontroller.h"
#include "profiles/escpreset.h"
#include "profiles/profilemanager.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

namespace {

// Used both for reading requests and for writing the list, so a preset can be sent back under the
// names it came with.
const QString Id = QStringLiteral("id");
const QString Name = QStringLiteral("name");
const QString Neutral = QStringLiteral("neutral");
const QString FullForward = QStringLiteral("fullForward");
const QString FullReverse = QStringLiteral("fullReverse");

} // namespace

WsEscPresetHandler::WsEscPresetHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in ESC preset handler"),
                      QStringLiteral("Profiles are not available"))
{
    // Covers a missing controller and a missing manager in one test; in either case no change is
    // ever pushed.
    if (ProfileManager *profiles = controller ? controller->profileManager() : nullptr) {
        connect(profiles, &ProfileManager::escPresetsChanged, this,
                [this] { Q_EMIT pushEvent(QStringLiteral("event_esc_presets_changed"), QJsonObject()); });
    }
}

const WsRouteTable<WsEscPresetHandler> &WsEscPresetHandler::routes()
{
    static const WsRouteTable<WsEscPresetHandler> table {
        {QStringLiteral("get_esc_presets"), &WsEscPresetHandler::getPresets},
        {QStringLiteral("action_create_esc_preset"), &WsEscPresetHandler::createPreset},
        {QStringLiteral("action_update_esc_preset"), &WsEscPresetHandler::updatePreset},
        {QStringLiteral("action_rename_esc_preset"), &WsEscPresetHandler::renamePreset},
        {QStringLiteral("action_delete_esc_preset"), &WsEscPresetHandler::deletePreset},
    };
    return table;
}

ProfileManager *WsEscPresetHandler::profiles() const
{
    return controller() ? controller()->profileManager() : nullptr;
}

// Repeats the id from the request, so the client can see which one was refused. Update, rename and
// delete use it whenever the manager returns false.
QString WsEscPresetHandler::notFound(const QJsonObject &data)
{
    return QStringLiteral("ESC preset not found: ") + WsMessage::readText(data, Id);
}

// An empty list is a normal reply, not an error.
QJsonObject WsEscPresetHandler::getPresets(const QString &event, const QJsonObject &)
{
    QJsonArray list;
    for (const EscPreset &preset : profiles()->escPresets()) {
        list.append(QJsonObject {{Id, preset.id},
                                 {Name, preset.name},
                                 {Neutral, preset.neutral},
                                 {FullForward, preset.fullForward},
                                 {FullReverse, preset.fullReverse}});
    }
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("presets"), list}});
}

QJsonObject WsEscPresetHandler::createPreset(const QString &event, const QJsonObject &data)
{
    const QString name = WsMessage::readText(data, Name);
    if (name.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'name' parameter"));
    // Values left out take these defaults: a request with only a name and neutral 1000 creates a
    // preset with 1000, 1811 and 172. An update falls back to 0 instead.
    const QString created = profiles()->addEscPreset(name, WsMessage::readInt(data, Neutral, 992),
                                                     WsMessage::readInt(data, FullForward, 1811),
                                                     WsMessage::readInt(data, FullReverse, 172));
    // The manager returns the new preset's id, and an empty one means that nothing was created.
    // The client needs the id for later updates, as they do not go by name.
    if (created.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Failed to create ESC preset"));
    return WsMessage::action(event, true, QString(), QJsonObject {{Id, created}});
}

QJsonObject WsEscPresetHandler::updatePreset(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    if (id.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
    // All three at once: a value left out is stored as 0.
    if (!profiles()->updateEscPreset(id, WsMessage::readInt(data, Neutral, 0),
                                     WsMessage::readInt(data, FullForward, 0),
                                     WsMessage::readInt(data, FullReverse, 0)))
        return WsMessage::action(event, false, notFound(data));
    return WsMessage::action(event, true);
}

QJsonObject WsEscPresetHandler::renamePreset(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    const QString name = WsMessage::readText(data, Name);
    // Both are required, so a preset cannot be renamed to an empty name, just as it cannot be
    // created with one.
    if (id.isEmpty() || name.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' or 'name' parameter"));
    if (!profiles()->renameEscPreset(id, name))
        return WsMessage::action(event, false, notFound(data));
    return WsMessage::action(event, true);
}

QJsonObject WsEscPresetHandler::deletePreset(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    if (id.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
    if (!profiles()->removeEscPreset(id))
        return WsMessage::action(event, false, notFound(data));
    return WsMessage::action(event, true);
}

// The request methods use profiles() without a null check, so none of them may run while this is
// false.
bool WsEscPresetHandler::isAvailable() const
{
    return profiles() != nullptr;
}

} // namespace rigvane
