/*
 * Answers the requests that list and edit the button mappings, keeping no copy of its own between
 * them: the controller holds the set. The single edits copy the current set, change the copy and
 * hand it back through setButtonMappings, while replacing and clearing start from an empty set.
 * Arguments are checked before that call, so a refused request leaves the mappings as they were
 * and answers with a reason.
 */
#include "remote/wsbuttonhandler.h"

#include "core/rigvanecontroller.h"
#include "profiles/buttonmapping.h"
#include "profiles/buttonmappingset.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

WsButtonHandler::WsButtonHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in button handler"))
{
}

const WsRouteTable<WsButtonHandler> &WsButtonHandler::routes()
{
    // Built once, on the first call, and shared by all instances. It holds member pointers and not
    // bound objects, so an instance is needed to call an entry. The event names are what clients
    // send and can't be renamed on this side alone.
    static const WsRouteTable<WsButtonHandler> table {
        {QStringLiteral("get_button_mappings"), &WsButtonHandler::getMappings},
        {QStringLiteral("set_button_mappings"), &WsButtonHandler::setMappings},
        {QStringLiteral("action_add_button_mapping"), &WsButtonHandler::addMapping},
        {QStringLiteral("action_remove_button_mapping"), &WsButtonHandler::removeMapping},
        {QStringLiteral("action_clear_button_mappings"), &WsButtonHandler::clearMappings},
    };
    return table;
}

// The mode travels as its enum number, so renumbering ButtonMode would change what clients see.
QJsonObject WsButtonHandler::mappingToJson(const ButtonMapping &mapping)
{
    return QJsonObject {{QStringLiteral("name"), mapping.name},
                        {QStringLiteral("buttonIndex"), mapping.buttonIndex},
                        {QStringLiteral("channel"), mapping.channel},
                        {QStringLiteral("mode"), int(mapping.mode)},
                        {QStringLiteral("outputValue"), mapping.outputValue},
                        {QStringLiteral("rateUnitsPerSec"), mapping.rateUnitsPerSec},
                        {QStringLiteral("minValue"), mapping.minValue},
                        {QStringLiteral("maxValue"), mapping.maxValue},
                        {QStringLiteral("startValue"), mapping.startValue},
                        {QStringLiteral("activatesPitLimiter"), mapping.activatesPitLimiter}};
}

// Missing fields are filled in, so a short object still gives a whole mapping: one with just
// "buttonIndex" 5 gets channel 3, mode 0, output 2047, range 0 to 2047 and start 1024.
ButtonMapping WsButtonHandler::mappingFromJson(const QJsonObject &o)
{
    ButtonMapping m;
    m.name = WsMessage::readText(o, QStringLiteral("name"));
    m.buttonIndex = WsMessage::readInt(o, QStringLiteral("buttonIndex"), -1);
    m.channel = WsMessage::readInt(o, QStringLiteral("channel"), 3);
    m.mode = ButtonMode(WsMessage::readInt(o, QStringLiteral("mode"), 0));
    m.outputValue = WsMessage::readInt(o, QStringLiteral("outputValue"), 2047);
    m.rateUnitsPerSec = WsMessage::readInt(o, QStringLiteral("rateUnitsPerSec"), 1024);
    m.minValue = WsMessage::readInt(o, QStringLiteral("minValue"), 0);
    m.maxValue = WsMessage::readInt(o, QStringLiteral("maxValue"), 2047);
    m.startValue = WsMessage::readInt(o, QStringLiteral("startValue"), 1024);
    m.activatesPitLimiter = WsMessage::readBool(o, QStringLiteral("activatesPitLimiter"), false);
    return m;
}

// The order of this list matters to clients, because removeMapping takes a place in it and not a
// button number.
QJsonObject WsButtonHandler::getMappings(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    QJsonArray list;
    for (const ButtonMapping &mapping : c->buttonMappings().mappings)
        list.append(mappingToJson(mapping));
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("mappings"), list}});
}

QJsonObject WsButtonHandler::setMappings(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // Tells a forgotten key from an empty array: the first is refused, the second is a valid
    // request that leaves no mappings.
    if (!data.contains(QLatin1String("mappings")))
        return WsMessage::action(event, false, QStringLiteral("Missing 'mappings' array"));
    ButtonMappingSet fresh;
    for (const QJsonValue &value : WsMessage::readArray(data, QStringLiteral("mappings"))) {
        const ButtonMapping mapping = mappingFromJson(value.toObject());
        bool replaced = false;
        // Keeps one mapping per button. A later duplicate overwrites the earlier one in its place,
        // so buttons 4, 7, 4 end as two entries: 4 with the third entry's values, then 7.
        for (ButtonMapping &taken : fresh.mappings) {
            if (taken.buttonIndex == mapping.buttonIndex) {
                taken = mapping;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            fresh.mappings.append(mapping);
    }
    c->setButtonMappings(fresh);
    return WsMessage::action(event, true);
}

QJsonObject WsButtonHandler::addMapping(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // Checked before parsing, since mappingFromJson would quietly turn a missing button into -1.
    if (!data.contains(QLatin1String("buttonIndex")))
        return WsMessage::action(event, false, QStringLiteral("Missing 'buttonIndex' parameter"));
    const ButtonMapping mapping = mappingFromJson(data);
    // Accepts 2 and 11 but refuses 1 and 12. A request without a channel passes, because parsing
    // has already filled in 3.
    if (mapping.channel < 2 || mapping.channel > 11)
        return WsMessage::action(event, false,
                                 QStringLiteral("Channel must be 2-11 (0-1 reserved for steering/throttle)"));
    ButtonMappingSet set = c->buttonMappings();
    set.upsert(mapping);
    c->setButtonMappings(set);
    return WsMessage::action(event, true);
}

QJsonObject WsButtonHandler::removeMapping(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // The fallback of -1 lets one test refuse both a missing index and a negative one.
    const int index = WsMessage::readInt(data, QStringLiteral("index"), -1);
    if (index < 0)
        return WsMessage::action(event, false, QStringLiteral("Missing or invalid 'index' parameter"));
    ButtonMappingSet set = c->buttonMappings();
    // Tested against the same copy that is edited below, as removeAt needs a valid index. With
    // three mappings, 0 to 2 are accepted. Removal moves later entries down one place, so a
    // client's older indexes no longer fit.
    if (index >= set.mappings.size())
        return WsMessage::action(event, false, QStringLiteral("Index %1 out of range (count: %2)")
                                                   .arg(index)
                                                   .arg(set.mappings.size()));
    set.mappings.removeAt(index);
    c->setButtonMappings(set);
    return WsMessage::action(event, true);
}

// Succeeds even when there was nothing to clear.
QJsonObject WsButtonHandler::clearMappings(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->setButtonMappings(ButtonMappingSet());
    return WsMessage::action(event, true);
}

} // namespace rigvane
