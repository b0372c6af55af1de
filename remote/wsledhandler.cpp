/*
 * Serves the phone app's LED requests: the route table maps event names to members, which read the
 * request's JSON and return the reply. A setter copies the controller's settings, checks and
 * changes the copy, hands it back with setLedSettings and answers; a refusal returns before that
 * store, so it changes nothing. Changes to the strip's length, brightness, active percentage,
 * colours or zones also set configPending, which this code reports but does not clear.
 * triggerConfig starts the push to the receiver, and its progress comes back through two signals
 * wired in the constructor and sent on as push events.
 */
#include "remote/wsledhandler.h"

#include "core/ledconfigpush.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

#include <algorithm>

namespace rigvane {

namespace {

const QString Success = QStringLiteral("success");
const QString Color = QStringLiteral("color");
const QString Index = QStringLiteral("index");
const QString StartPercent = QStringLiteral("startPercent");
const QString EndPercent = QStringLiteral("endPercent");
const QString SelectedZoneIndex = QStringLiteral("selectedZoneIndex");

// The refusal for a request without its required key, returned before anything is stored.
QJsonObject missing(const QString &event, const QString &key)
{
    return WsMessage::action(event, false, QStringLiteral("Missing '%1' parameter").arg(key));
}

// Also the answer whenever the zone list is empty, as no index then passes the callers' range
// check.
QJsonObject invalidZone(const QString &event)
{
    return WsMessage::action(event, false, QStringLiteral("Invalid zone index"));
}

// The zone a remove or an edit names: its "index", else the selected one.
int targetZone(const QJsonObject &data, const LedSettings &s)
{
    // An "index" that is present but unreadable becomes -1 and fails the callers' range check;
    // falling back to the selected zone would change a zone the request did not name.
    return data.contains(Index) ? WsMessage::readInt(data, Index, -1) : s.selectedZoneIndex;
}

// Puts the values at the top level of the reply, beside "event" and "success", not under "data" as
// the last argument of WsMessage::action would. A value named like one of those two keys would
// replace it.
QJsonObject succeeded(const QString &event, const QJsonObject &values = QJsonObject())
{
    QJsonObject reply = WsMessage::action(event, true);
    for (auto it = values.begin(); it != values.end(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

// Callers look for the key first, so a request without a colour keeps the one they already have.
RgbColor readColor(const QJsonObject &data, const QString &key)
{
    return RgbColor::fromJson(WsMessage::readObject(data, key));
}

// std::clamp needs a low bound no higher than the high one, and a count of 0 would give 0 and -1,
// hence the test. With a count of 10, index 12 becomes 9 and -3 becomes 0. An empty list also
// gives 0, so the result alone does not prove that an entry exists.
int clampedIndex(int index, int count)
{
    return count > 0 ? std::clamp(index, 0, count - 1) : 0;
}

} // namespace

WsLedHandler::WsLedHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in LED handler"))
{
    // The connections below dereference the controller; a handler built without one sends no push
    // progress.
    if (!controller)
        return;
    // Passing this as the context makes Qt drop the connection with the handler, so the lambda
    // cannot run on a destroyed one.
    connect(controller->ledConfigPush(), &LedConfigPush::started, this, [this] {
        Q_EMIT pushEvent(QStringLiteral("event_led_push_progress"),
                         QJsonObject {{QStringLiteral("state"), QStringLiteral("started")}});
    });
    connect(controller->ledConfigPush(), &LedConfigPush::finished, this,
            [this](bool success, const QString &message) {
                // The outcome goes out both as text and as a boolean: a failed push gives "state"
                // as "failed" and "success" as false, with the message beside them.
                Q_EMIT pushEvent(QStringLiteral("event_led_push_progress"),
                                 QJsonObject {{QStringLiteral("state"),
                                               success ? QStringLiteral("success") : QStringLiteral("failed")},
                                              {Success, success},
                                              {QStringLiteral("message"), message}});
            });
}

const WsRouteTable<WsLedHandler> &WsLedHandler::routes()
{
    // Built once, on the first call, and shared by every instance; the entries are member
    // pointers, so the table itself holds nothing of any one handler.
    static const WsRouteTable<WsLedHandler> table {
        {QStringLiteral("get_led_settings"), &WsLedHandler::getSettings},
        {QStringLiteral("set_led_settings"), &WsLedHandler::setSettings},
        {QStringLiteral("set_led_power"), &WsLedHandler::setPower},
        {QStringLiteral("set_led_color"), &WsLedHandler::setColor},
        {QStringLiteral("set_led_brightness"), &WsLedHandler::setBrightness},
        {QStringLiteral("set_led_mode"), &WsLedHandler::setMode},
        {QStringLiteral("set_selected_led"), &WsLedHandler::setSelectedLed},
        {QStringLiteral("set_led_count"), &WsLedHandler::setCount},
        {QStringLiteral("set_active_percentage"), &WsLedHandler::setActivePercentage},
        {QStringLiteral("set_power_button"), &WsLedHandler::setPowerButton},
        {QStringLiteral("trigger_led_config"), &WsLedHandler::triggerConfig},
        {QStringLiteral("get_led_status"), &WsLedHandler::getStatus},
        {QStringLiteral("add_zone"), &WsLedHandler::addZone},
        {QStringLiteral("remove_zone"), &WsLedHandler::removeZone},
        {QStringLiteral("set_zone"), &WsLedHandler::setZone},
        {QStringLiteral("set_selected_zone"), &WsLedHandler::setSelectedZone},
    };
    return table;
}

QJsonObject WsLedHandler::ledSettingsJson(const LedSettings &settings)
{
    return settings.toJson();
}

RgbColor WsLedHandler::ledShownColor(const LedSettings &settings, int index)
{
    if (settings.mode == LedMode::Range) {
        // Keeps the division below from dividing by zero.
        if (settings.ledCount <= 0)
            return settings.globalColor;
        // The LED's place along the strip in percent, rounded down: of 30 LEDs, number 14 is at
        // 1400 / 30 = 46 and the last, number 29, at 96. An index within the strip thus stays
        // below 100, and a zone that ends at 100 covers the last LED.
        const int position = index * 100 / settings.ledCount;
        for (const LedRangeZone &zone : settings.rangeZones) {
            // The start is inside the zone and the end outside, so zones 0 to 50 and 50 to 100
            // meet without sharing an LED. Where zones overlap, the earlier one in the list wins.
            if (zone.startPercent <= position && position < zone.endPercent)
                return zone.color;
        }
    } else if (settings.mode == LedMode::PerLed) {
        // The first entry for this index decides; an LED without one falls through to the global
        // colour.
        for (const LedColorEntry &entry : settings.ledColors) {
            if (entry.index == index)
                return entry.color;
        }
    }
    // Reached in global mode, and in the other modes when no zone or entry matched.
    return settings.globalColor;
}

QJsonObject WsLedHandler::getSettings(const QString &event, const QJsonObject &)
{
    LedSettings s = controller()->ledSettings();
    return WsMessage::getter(event, ledSettingsJson(s));
}

QJsonObject WsLedHandler::setPower(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(QStringLiteral("on")))
        return missing(event, QStringLiteral("on"));
    // The key is known to be there, so the fallback serves a value that is not a boolean: it
    // switches the power off.
    s.powerOn = WsMessage::readBool(data, QStringLiteral("on"), false);
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("powerOn"), s.powerOn}});
}

QJsonObject WsLedHandler::setBrightness(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(QStringLiteral("brightness")))
        return missing(event, QStringLiteral("brightness"));
    // Out of range values are clamped, not refused: 150 is stored as 99, and the reply tells the
    // app which value was kept.
    s.brightness = std::clamp(WsMessage::readInt(data, QStringLiteral("brightness"), 0), 0, MaxBrightness);
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("brightness"), s.brightness}});
}

QJsonObject WsLedHandler::setMode(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(QStringLiteral("mode")))
        return missing(event, QStringLiteral("mode"));
    // The reply names the stored mode instead of echoing the request, so the app sees how its text
    // was understood.
    s.mode = ledModeFromString(WsMessage::readText(data, QStringLiteral("mode")));
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("mode"), ledModeName(s.mode)}});
}

QJsonObject WsLedHandler::setSelectedLed(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(Index))
        return missing(event, Index);
    s.selectedLedIndex = clampedIndex(WsMessage::readInt(data, Index, 0), s.ledCount);
    controller()->setLedSettings(s);
    // The colour is the one shown in the current mode: in global mode that is the global colour,
    // even if the LED has an entry of its own.
    return succeeded(event, {{QStringLiteral("selectedLedIndex"), s.selectedLedIndex},
                             {Color, ledShownColor(s, s.selectedLedIndex).toJson()}});
}

QJsonObject WsLedHandler::setCount(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(QStringLiteral("count")))
        return missing(event, QStringLiteral("count"));
    // The lower bound of 1 keeps the index of the last LED, computed below, from becoming
    // negative; a count that cannot be read is stored as 1 too.
    s.ledCount = std::clamp(WsMessage::readInt(data, QStringLiteral("count"), 0), 1, MaxLedCount);
    // A shorter strip can leave the selection past its end: going from 60 to 20 LEDs moves a
    // selection of 45 to 19.
    if (s.selectedLedIndex >= s.ledCount)
        s.selectedLedIndex = s.ledCount - 1;
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("ledCount"), s.ledCount}});
}

QJsonObject WsLedHandler::setActivePercentage(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(QStringLiteral("percentage")))
        return missing(event, QStringLiteral("percentage"));
    s.activePercentage = std::clamp(WsMessage::readInt(data, QStringLiteral("percentage"), 0), 0, 100);
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("activePercentage"), s.activePercentage}});
}

QJsonObject WsLedHandler::setPowerButton(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(QStringLiteral("buttonIndex")))
        return missing(event, QStringLiteral("buttonIndex"));
    s.powerButtonIndex = WsMessage::readInt(data, QStringLiteral("buttonIndex"), -1);
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("powerButtonIndex"), s.powerButtonIndex}});
}

QJsonObject WsLedHandler::getStatus(const QString &event, const QJsonObject &)
{
    LedSettings s = controller()->ledSettings();
    // Getter replies nest their values under "data", while the setters' replies carry them flat.
    return WsMessage::getter(event, {{QStringLiteral("powerOn"), s.powerOn},
                                     {QStringLiteral("brightness"), s.brightness},
                                     {QStringLiteral("configPending"), s.configPending},
                                     {QStringLiteral("configLedIndex"), s.configLedIndex},
                                     {QStringLiteral("configState"), ledConfigStateName(s.configState)}});
}

// Accepts any subset of the keys: an absent one leaves its setting alone, and none is required.
// The reply carries no values, so an app that needs to know what clamping did has to ask for the
// settings.
QJsonObject WsLedHandler::setSettings(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    const auto has = [&data](const char *key) { return data.contains(QLatin1String(key)); };
    const auto number = [&data](const char *key, int fallback) {
        return WsMessage::readInt(data, QLatin1String(key), fallback);
    };
    // Must come before selectedLedIndex, which is clamped against this count: a request with a
    // count of 10 and a selection of 15 ends with 9 selected.
    if (has("ledCount"))
        s.ledCount = std::clamp(number("ledCount", 0), 1, MaxLedCount);
    if (has("brightness"))
        s.brightness = std::clamp(number("brightness", 0), 0, MaxBrightness);
    if (has("activePercentage"))
        s.activePercentage = std::clamp(number("activePercentage", 0), 0, 100);
    if (has("powerOn"))
        s.powerOn = WsMessage::readBool(data, QStringLiteral("powerOn"), false);
    if (has("powerButtonIndex"))
        s.powerButtonIndex = number("powerButtonIndex", -1);
    if (has("mode"))
        s.mode = ledModeFromString(WsMessage::readText(data, QStringLiteral("mode")));
    if (has("selectedLedIndex"))
        s.selectedLedIndex = clampedIndex(number("selectedLedIndex", 0), s.ledCount);
    if (has("globalColor"))
        s.globalColor = readColor(data, QStringLiteral("globalColor"));
    // Clamped against the zones as they were, before a new list replaces them.
    if (has("selectedZoneIndex"))
        s.selectedZoneIndex = clampedIndex(number("selectedZoneIndex", 0), int(s.rangeZones.size()));
    // The new list replaces the old one and is not merged with it; an empty array, or a value that
    // is not an array, leaves no zones.
    if (has("rangeZones")) {
        s.rangeZones.clear();
        for (const QJsonValue &element : WsMessage::readArray(data, QStringLiteral("rangeZones"))) {
            // An element that is not an object turns into an empty one and still adds a zone, from
            // 0 to 100 in the default colour of LedRangeZone.
            const QJsonObject z = element.toObject();
            LedRangeZone zone;
            zone.startPercent = WsMessage::readInt(z, StartPercent, 0);
            zone.endPercent = WsMessage::readInt(z, EndPercent, 100);
            if (z.contains(Color))
                zone.color = readColor(z, Color);
            s.rangeZones.append(zone);
        }
    }
    // The other keys leave the flag as it was, so a change that is already pending stays pending.
    if (has("ledCount") || has("brightness") || has("activePercentage") || has("globalColor")
        || has("rangeZones"))
        s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event);
}

QJsonObject WsLedHandler::setColor(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    // The starting point for a request that sends single components: those it leaves out keep the
    // global colour's values, in the per-LED and zone modes too.
    RgbColor color = s.globalColor;
    if (data.contains(Color)) {
        color = readColor(data, Color);
    } else {
        const auto component = [&data](const char *key, quint8 current) {
            // Keeps the low eight bits, so values wrap and are not clamped: 256 becomes 0 and -1
            // becomes 255.
            return quint8(quint32(WsMessage::readInt(data, QLatin1String(key), current)) & 0xFFu);
        };
        color.r = component("r", color.r);
        color.g = component("g", color.g);
        color.b = component("b", color.b);
    }

    if (s.mode == LedMode::Global) {
        s.globalColor = color;
    } else if (s.mode == LedMode::PerLed) {
        // Without an index the selected LED is coloured; an index that cannot be read means LED 0.
        const int led = data.contains(Index) ? WsMessage::readInt(data, Index, 0) : s.selectedLedIndex;
        s.setLedColor(led, color);
    } else {
        const QString zoneKey = QStringLiteral("zoneIndex");
        // An unreadable zoneIndex becomes -1, which the range check below rejects, so it does not
        // recolour the selected zone.
        const int zone = data.contains(zoneKey) ? WsMessage::readInt(data, zoneKey, -1) : s.selectedZoneIndex;
        if (zone >= 0 && zone < s.rangeZones.size())
            s.rangeZones[zone].color = color;
    }
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event, {{Color, color.toJson()}});
}

QJsonObject WsLedHandler::addZone(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    LedRangeZone zone;
    // By default the zone continues where the last one in the list ends: after a zone that ends at
    // 40 it runs from 40 to 100. As ledShownColor leaves the end out, the two do not overlap.
    zone.startPercent = WsMessage::readInt(data, StartPercent,
                                           s.rangeZones.isEmpty() ? 0 : s.rangeZones.last().endPercent);
    zone.endPercent = WsMessage::readInt(data, EndPercent, 100);
    zone.color = data.contains(Color) ? readColor(data, Color) : s.globalColor;
    s.rangeZones.append(zone);
    // Selecting the new zone lets a following set_zone without an index edit it.
    s.selectedZoneIndex = int(s.rangeZones.size()) - 1;
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event, {{QStringLiteral("zoneIndex"), s.selectedZoneIndex}});
}

QJsonObject WsLedHandler::removeZone(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    const int zone = targetZone(data, s);
    if (zone < 0 || zone >= s.rangeZones.size())
        return invalidZone(event);
    s.rangeZones.removeAt(zone);
    // Pulls a selection past the end back to the last zone: with three zones and number 2
    // selected, a removal leaves 1. Removing the only zone leaves 0 with an empty list, so users
    // of the selection must still check its range.
    if (s.selectedZoneIndex >= s.rangeZones.size())
        s.selectedZoneIndex = std::max(0, int(s.rangeZones.size()) - 1);
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event, {{SelectedZoneIndex, s.selectedZoneIndex}});
}

QJsonObject WsLedHandler::setZone(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    const int zone = targetZone(data, s);
    if (zone < 0 || zone >= s.rangeZones.size())
        return invalidZone(event);
    // A reference into the local copy: the edits reach the controller only through the store
    // below, and the list must not be resized while it is in use.
    LedRangeZone &z = s.rangeZones[zone];
    if (data.contains(StartPercent))
        z.startPercent = std::clamp(WsMessage::readInt(data, StartPercent, 0), 0, 100);
    if (data.contains(EndPercent))
        z.endPercent = std::clamp(WsMessage::readInt(data, EndPercent, 100), 0, 100);
    if (data.contains(Color))
        z.color = readColor(data, Color);
    s.configPending = true;
    controller()->setLedSettings(s);
    return succeeded(event);
}

QJsonObject WsLedHandler::setSelectedZone(const QString &event, const QJsonObject &data)
{
    LedSettings s = controller()->ledSettings();
    if (!data.contains(Index))
        return missing(event, Index);
    // An index that cannot be read selects the first zone if there is one; a number outside the
    // list is refused below, not clamped.
    const int zone = WsMessage::readInt(data, Index, 0);
    if (zone < 0 || zone >= s.rangeZones.size())
        return invalidZone(event);
    s.selectedZoneIndex = zone;
    const LedRangeZone shown = s.rangeZones[zone];
    controller()->setLedSettings(s);
    return succeeded(event, {{SelectedZoneIndex, zone},
                             {StartPercent, shown.startPercent},
                             {EndPercent, shown.endPercent},
                             {Color, shown.color.toJson()}});
}

QJsonObject WsLedHandler::triggerConfig(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // This check and the next give the app a precise reason; whatever else stops the push shows up
    // only as a false result from pushLedConfig.
    if (c->isLedPushInProgress())
        return WsMessage::action(event, false, QStringLiteral("LED config push already in progress"));
    if (!c->receiverConsoleLink()->isConnected())
        return WsMessage::action(event, false, QStringLiteral("Receiver not connected over USB"));
    // True means only that the push has begun; its outcome follows as an event_led_push_progress
    // event.
    const bool started = c->pushLedConfig();
    return WsMessage::action(event, started,
                             started ? QStringLiteral("LED config push started")
                                     : QStringLiteral("Could not start LED config push"));
}

} // namespace rigvane
