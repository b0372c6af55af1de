/*
 * Lets clients read and change the receiver's configuration, start tasks on it and follow its
 * state. Each routed method works through the ReceiverConfigManager and answers with makeReply(),
 * which attaches the whole configuration from configJson(). The manager's change signals restart
 * one timer, and its timeout pushes that same configuration; console lines bypass the timer. The
 * routed methods use manager() without a null check, so isAvailable() must be true before one
 * runs.
 */
#include "remote/wsreceiverhandler.h"

#include "core/rigvanecontroller.h"
#include "profiles/receivercaps.h"
#include "profiles/receiversettings.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/wsmessage.h"

#include <QTimer>

namespace rigvane {

WsReceiverHandler::WsReceiverHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in receiver handler"))
{
    // Created before the manager is looked up, so m_pushTimer is valid even when the constructor
    // returns early. As a child of this handler it is deleted with it.
    m_pushTimer = new QTimer(this);
    m_pushTimer->setObjectName(QStringLiteral("receiverConfigPushTimer"));
    m_pushTimer->setSingleShot(true);
    m_pushTimer->setInterval(PushDelayMs);
    connect(m_pushTimer, &QTimer::timeout, this, &WsReceiverHandler::onPushTimer);

    ReceiverConfigManager *m = manager();
    if (!m)
        return;
    // A burst of changes becomes one push after the last of them.
    const auto schedule = [this] { m_pushTimer->start(); };
    // Calling start() on a running timer begins the wait again. Changes at 0 and at half of
    // PushDelayMs give one push, one and a half delays after the first; changes that keep coming
    // closer together than the delay hold it back until they pause.
    connect(m, &ReceiverConfigManager::settingsChanged, this, schedule);
    connect(m, &ReceiverConfigManager::capsChanged, this, schedule);
    connect(m, &ReceiverConfigManager::stateChanged, this, schedule);
    connect(m, &ReceiverConfigManager::gyroCalChanged, this, schedule);
    connect(m, &ReceiverConfigManager::mountingChanged, this, schedule);
    // Each line is content of its own and would be lost if merged into a later push, so it goes
    // out at once.
    connect(m, &ReceiverConfigManager::consoleLine, this, [this](const QString &line) {
        Q_EMIT pushEvent(QStringLiteral("event_receiver_console"), QJsonObject {{QStringLiteral("line"), line}});
    });
}

ReceiverConfigManager *WsReceiverHandler::manager() const
{
    return controller() ? controller()->receiverConfigManager() : nullptr;
}

// The configuration is read when the timer fires, so the push shows the values of that moment and
// not those of the signal that started it.
void WsReceiverHandler::onPushTimer()
{
    // The whole configuration is built for a client that takes it, not for nobody.
    const QString event = QStringLiteral("event_receiver_config");
    if (isHeard(event))
        Q_EMIT pushEvent(event, configJson());
}

const WsRouteTable<WsReceiverHandler> &WsReceiverHandler::routes()
{
    static const WsRouteTable<WsReceiverHandler> table {
        {QStringLiteral("get_receiver_config"), &WsReceiverHandler::getConfig},
        {QStringLiteral("set_receiver_config"), &WsReceiverHandler::setConfig},
        {QStringLiteral("action_receiver_sync"), &WsReceiverHandler::sync},
        {QStringLiteral("action_receiver_command"), &WsReceiverHandler::sendCommand},
        {QStringLiteral("action_receiver_calibrate_gyro"), &WsReceiverHandler::calibrateGyro},
        {QStringLiteral("action_receiver_detect_mounting"), &WsReceiverHandler::detectMounting},
        {QStringLiteral("action_receiver_search_elrs"), &WsReceiverHandler::searchElrs},
        {QStringLiteral("action_receiver_set_mode"), &WsReceiverHandler::setMode},
    };
    return table;
}

QJsonObject WsReceiverHandler::getConfig(const QString &event, const QJsonObject &)
{
    // Uses the action form though it only reads, so this answer has the same shape as the others
    // here.
    return makeReply(event, true);
}

QJsonObject WsReceiverHandler::sync(const QString &event, const QJsonObject &)
{
    ReceiverConfigManager *m = manager();
    if (!m->isUsbConnected())
        return makeReply(event, false, QStringLiteral("Receiver not connected"));
    // The reply shows the state right after this call. What changes later reaches the client
    // through the timed push.
    m->resync();
    return makeReply(event, true);
}

QJsonObject WsReceiverHandler::sendCommand(const QString &event, const QJsonObject &data)
{
    ReceiverConfigManager *m = manager();
    if (m->sendCommand(WsMessage::readText(data, QStringLiteral("command"))))
        return makeReply(event, true);
    // The connection is looked at only after the refusal, to choose the text that fits it.
    return makeReply(event, false,
                     m->isUsbConnected() ? QStringLiteral("Command refused")
                                         : QStringLiteral("Receiver not connected"));
}

QJsonObject WsReceiverHandler::calibrateGyro(const QString &event, const QJsonObject &)
{
    ReceiverConfigManager *m = manager();
    // True says only that the calibration was accepted. How it goes is read from gyroCal and
    // gyroCalText, which a push renews after gyroCalChanged.
    if (!m->calibrateGyro())
        return makeReply(event, false, QStringLiteral("Connect the receiver (USB or ELRS) first"));
    return makeReply(event, true);
}

QJsonObject WsReceiverHandler::detectMounting(const QString &event, const QJsonObject &data)
{
    ReceiverConfigManager *m = manager();
    // The default of -1 lies outside the accepted steps, so a request without a step is refused
    // instead of starting step 0.
    const int step = WsMessage::readInt(data, QStringLiteral("step"), -1);
    if (step != 0 && step != 1)
        return makeReply(event, false, QStringLiteral("step must be 0 or 1"));
    if (m->detectMounting(step))
        return makeReply(event, true);
    // The receiver can be reached, so the refusal means a step is under way.
    return makeReply(event, false,
                     m->canDetectMounting() ? QStringLiteral("A step is already running")
                               : QStringLiteral("Connect the receiver (USB, or ELRS with firmware 4.4.3+) first"));
}

QJsonObject WsReceiverHandler::searchElrs(const QString &event, const QJsonObject &)
{
    ReceiverConfigManager *m = manager();
    // The call gives no result to test, so success here means that the search was asked for, not
    // that anything was found.
    m->searchElrs();
    return makeReply(event, true);
}

QJsonObject WsReceiverHandler::setMode(const QString &event, const QJsonObject &data)
{
    ReceiverConfigManager *m = manager();
    const QString mode = WsMessage::readText(data, QStringLiteral("mode"));
    if (mode != QLatin1String("car") && mode != QLatin1String("heli"))
        return makeReply(event, false, QStringLiteral("mode must be car or heli"));
    if (m->setReceiverMode(mode))
        return makeReply(event, true);
    // The manager's note gives the reason if it has one; the busy text stands in when the note is
    // empty.
    const QString note = m->receiverModeNote();
    return makeReply(event, false, note.isEmpty() ? QStringLiteral("The receiver is busy, try again") : note);
}

QJsonObject WsReceiverHandler::setConfig(const QString &event, const QJsonObject &data)
{
    ReceiverConfigManager *m = manager();
    // Starts from a copy of the stored settings, so keys the client leaves out keep their values,
    // and nothing reaches the manager until both rate checks pass. With rates of 5 (GPS) and 10
    // (motion) stored, a request with motionRateHz 20 stores 5 and 20; one with motionRateHz 15 is
    // refused and leaves 5 and 10.
    ReceiverSettings settings = m->settings();
    const QJsonObject given = WsMessage::readObject(data, QStringLiteral("settings"));
    // A present key of another type reads as false or 0, never as the stored value.
    const auto flag = [&given](const QString &key, bool &field) {
        if (given.contains(key))
            field = WsMessage::readBool(given, key, false);
    };
    const auto number = [&given](const QString &key, int &field) {
        if (given.contains(key))
            field = WsMessage::readInt(given, key, 0);
    };
    // Only the keys named here can be changed; others in the object are ignored. A new setting
    // needs its own line.
    flag(QStringLiteral("gpsEnabled"), settings.gpsEnabled);
    number(QStringLiteral("gpsRateHz"), settings.gpsRateHz);
    flag(QStringLiteral("gpsTelem"), settings.gpsTelem);
    number(QStringLiteral("motionRateHz"), settings.motionRateHz);
    flag(QStringLiteral("osdEnabled"), settings.osdEnabled);
    number(QStringLiteral("hudTopKmh"), settings.hudTopKmh);
    number(QStringLiteral("hudAccelKmhS"), settings.hudAccelKmhS);
    number(QStringLiteral("hudBrakeKmhS"), settings.hudBrakeKmhS);

    // The merged values are checked, so a bad stored rate is refused too.
    if (!ReceiverConfigManager::isValidGpsRate(settings.gpsRateHz))
        return makeReply(event, false, QStringLiteral("gpsRateHz must be 0, 1, 2, 4, 5 or 10"));
    if (!ReceiverConfigManager::isValidMotionRate(settings.motionRateHz))
        return makeReply(event, false, QStringLiteral("motionRateHz must be 5, 10, 20 or 25"));
    // Set before the reply is built, so the client gets back what the manager now holds and not an
    // echo of its request.
    m->setReceiverSettings(settings);
    return makeReply(event, true);
}

// The configuration goes with refusals too, so a client that already shows a refused value can
// return to the one in force.
QJsonObject WsReceiverHandler::makeReply(const QString &event, bool success, const QString &message) const
{
    return WsMessage::action(event, success, message, configJson());
}

QJsonObject WsReceiverHandler::configJson() const
{
    const ReceiverConfigManager *m = manager();
    if (!m)
        return QJsonObject();
    const ReceiverCaps caps = m->receiverCaps();
    // Stays an empty object until the receiver is synced, so a client can tell "not known yet"
    // from a feature reported as false.
    QJsonObject supports;
    if (m->isSynced()) {
        // Pairs the name used in the JSON with the feature name the manager is asked about. The
        // two differ, as in gpsTelem and GPS, so a new entry needs both.
        const std::pair<const char *, const char *> keys[] = {
            {"gpsEnabled", "GPS_ON"}, {"gpsRateHz", "GPS_RATE"},       {"gpsTelem", "GPS"},
            {"imuTelem", "IMU"},      {"motionTelem", "MOTION"},       {"motionRateHz", "MOTION_RATE"},
            {"osdEnabled", "OSD"},    {"hudSpeed", "HUD_SPEED"}};
        for (const auto &[name, feature] : keys)
            supports.insert(QLatin1String(name), m->supports(QLatin1String(feature)));
    }
    // Tasks are sent as a state and a text, such as gyroCal and gyroCalText, so a client can act
    // on the first and show the second.
    return QJsonObject {
        {QStringLiteral("connected"), m->isUsbConnected()},
        {QStringLiteral("overElrs"), m->isOverElrs()},
        {QStringLiteral("usbStatus"), m->usbStatusText()},
        {QStringLiteral("elrsStatus"), m->elrsStatusText()},
        {QStringLiteral("canCalibrateGyro"), m->canCalibrateGyro()},
        {QStringLiteral("gyroCal"), ReceiverConfigManager::taskStateText(m->gyroState())},
        {QStringLiteral("gyroCalText"), m->gyroText()},
        {QStringLiteral("canDetectMounting"), m->canDetectMounting()},
        {QStringLiteral("mounting"), ReceiverConfigManager::mountingStateText(m->mountingState())},
        {QStringLiteral("mountingText"), m->mountingText()},
        {QStringLiteral("receiverMode"), m->receiverModeName()},
        {QStringLiteral("canSetReceiverMode"), m->canSetReceiverMode()},
        {QStringLiteral("receiverModeNote"), m->receiverModeNote()},
        {QStringLiteral("receiverModeChange"), ReceiverConfigManager::taskStateText(m->modeState())},
        {QStringLiteral("receiverModeText"), m->modeText()},
        {QStringLiteral("syncing"), m->isSyncing()},
        {QStringLiteral("synced"), m->isSynced()},
        {QStringLiteral("status"), m->statusText()},
        {QStringLiteral("imuAxes"), m->imuAxes()},
        {QStringLiteral("gpsStatus"), m->gpsStatusText()},
        {QStringLiteral("caps"),
         QJsonObject {{QStringLiteral("v4"), caps.isV4OrNewer()},
                      {QStringLiteral("olderOsd"), m->usesOlderReceiver()},
                      {QStringLiteral("imu"), caps.imu},
                      {QStringLiteral("gps"), caps.gps},
                      {QStringLiteral("firmware"), caps.firmware}}},
        {QStringLiteral("settings"), m->settings().toJson()},
        {QStringLiteral("supports"), supports},
    };
}

// Asks only for the manager, not for a connected receiver. The configuration can therefore be read
// with nothing attached, and the methods that need the receiver report its absence themselves.
bool WsReceiverHandler::isAvailable() const
{
    return manager() != nullptr;
}

} // namespace rigvane
