// The controller's telemetry and road-feel operations: TelemetryState and WheelForceFeedback
// wired to the links, the profile and the car's run, and the calls that reach them.
#include "core/rigvanecontroller.h"

#include "core/receiverffbdetector.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "core/wheelforcefeedback.h"

namespace rigvane {

// Joins TelemetryState and WheelForceFeedback to the controller. connectTelemetry passes their
// signals on as the controller's own, and the methods after it hand each call to one of the two
// objects, so the state behind them is kept there and not here. Frames enter through
// onCrsfTelemetryFrame, and what they yield leaves as signals. Both objects and the transmitter
// link must exist before connectTelemetry, which should run just once, since Qt would make each
// connection a second time and listeners would be called twice.
void RigvaneController::connectTelemetry()
{
    // How the receiver fills the battery frame follows its capabilities and sensors.
    m_telemetry->setBatteryFrameModeProvider([this] { return batteryFrameMode(); });

    // Signal-to-signal connections carry the arguments on unchanged, so a new parameter has to be
    // added on both sides.
    connect(m_telemetry, &TelemetryState::crsfFrameReceived, this, &RigvaneController::crsfFrameReceived);
    connect(m_telemetry, &TelemetryState::linkStatisticsUpdated, this,
            &RigvaneController::linkStatisticsUpdated);
    connect(m_telemetry, &TelemetryState::carLinkChanged, this, &RigvaneController::carLinkChanged);
    connect(m_telemetry, &TelemetryState::gpsUpdated, this, &RigvaneController::gpsUpdated);
    connect(m_telemetry, &TelemetryState::telemetrySensorsUpdated, this,
            &RigvaneController::telemetrySensorsUpdated);
    connect(m_telemetry, &TelemetryState::telemetrySensorListChanged, this,
            &RigvaneController::telemetrySensorListChanged);
    connect(m_telemetry, &TelemetryState::telemetryDashboardChanged, this,
            &RigvaneController::telemetryDashboardChanged);
    connect(m_telemetry, &TelemetryState::heliAttitudeReceived, this, &RigvaneController::heliAttitudeReceived);
    connect(m_telemetry, &TelemetryState::carAttitudeReceived, this, &RigvaneController::carAttitudeReceived);
    connect(m_telemetry, &TelemetryState::carMotionReceived, this, &RigvaneController::carMotionReceived);

    // A second source of carMotionReceived beside TelemetryState; a listener on the controller
    // gets both through the one signal.
    connect(m_wheelFfb, &WheelForceFeedback::carMotionReceived, this, &RigvaneController::carMotionReceived);
    connect(m_wheelFfb, &WheelForceFeedback::ffbLevelReceived, this, &RigvaneController::ffbLevelReceived);
    connect(m_wheelFfb, &WheelForceFeedback::wheelFfbEnabledChanged, this,
            &RigvaneController::wheelFfbEnabledChanged);
    connect(m_wheelFfb, &WheelForceFeedback::receiverFfbStateChanged, this,
            &RigvaneController::receiverFfbStateChanged);
    // An edit asks for the deferred save through this connection, so the setters further down need
    // no save call of their own.
    connect(m_wheelFfb, &WheelForceFeedback::settingsEdited, this, &RigvaneController::scheduleProfileSave);

    // The last of the transmitter link's listeners: a closed port leaves the receiver
    // detection unknown.
    connect(m_link, &TransmitterLink::connectedChanged, m_wheelFfb->receiverDetector(),
            &ReceiverFfbDetector::onTransmitterConnectedChanged);
}

// ---- Telemetry ------------------------------------------------------------------------------------

void RigvaneController::onCrsfTelemetryFrame(uint8_t type, const QByteArray &payload)
{
    // The payload is handed on undecoded together with its type.
    m_telemetry->onCrsfTelemetryFrame(type, payload);
}

void RigvaneController::onLinkStatisticsReceived(const LinkStatistics &stats)
{
    m_telemetry->onLinkStatisticsReceived(stats);
}

QList<TelemetryField> RigvaneController::telemetrySensors() const
{
    return m_telemetry->telemetrySensors();
}

bool RigvaneController::findTelemetrySensor(const QString &key, TelemetryField *field) const
{
    // The field pointer is passed on as it came, null included.
    return m_telemetry->findTelemetrySensor(key, field);
}

void RigvaneController::checkTelemetryFreshness()
{
    m_telemetry->checkTelemetryFreshness();
}

void RigvaneController::setCarLinked(bool linked)
{
    // No signal is emitted here: carLinkChanged comes from TelemetryState through the connection
    // made in connectTelemetry.
    m_telemetry->setCarLinked(linked);
}

void RigvaneController::removeTelemetrySensor(const QString &key)
{
    m_telemetry->removeTelemetrySensor(key);
}

void RigvaneController::renameTelemetrySensor(const QString &key, const QString &name)
{
    // The key picks the sensor and the name is the new value; both are strings, so a swapped pair
    // would still compile.
    m_telemetry->renameTelemetrySensor(key, name);
}

void RigvaneController::clearTelemetrySensors()
{
    m_telemetry->clearTelemetrySensors();
}

void RigvaneController::storeTelemetrySensors()
{
    m_telemetry->storeTelemetrySensors();
}

QStringList RigvaneController::telemetryDashboard() const
{
    return m_telemetry->telemetryDashboard();
}

void RigvaneController::setTelemetryDashboard(const QStringList &keys)
{
    // No copy of the list is kept in the controller; telemetryDashboard asks TelemetryState again
    // on each call.
    m_telemetry->setTelemetryDashboard(keys);
}

void RigvaneController::setTelemetryDiscover(bool on)
{
    m_telemetry->setTelemetryDiscover(on);
}

qint64 RigvaneController::gpsFixAgeMs() const
{
    return m_telemetry->gpsFixAgeMs();
}

int RigvaneController::gpsSearchingSatellites() const
{
    return m_telemetry->gpsSearchingSatellites();
}

QString RigvaneController::carMotionFreshnessText() const
{
    // Takes two steps: the object gives its present freshness, and the class function puts that
    // value into words.
    return WheelForceFeedback::freshnessText(m_wheelFfb->freshness());
}

// ---- Road feel ------------------------------------------------------------------------------------

ReceiverFfbState RigvaneController::receiverFfbState() const
{
    return m_wheelFfb->receiverFfbState();
}

QString RigvaneController::receiverFfbStateText(ReceiverFfbState state)
{
    // Words the state that is passed in, not the present one; for that, pass the result of
    // receiverFfbState.
    return ReceiverFfbDetector::stateText(state);
}

void RigvaneController::onCarMotion(float lonG, float latG, float vertG)
{
    // Three floats in a fixed order, so a mixed-up pair would go unnoticed by the compiler.
    m_wheelFfb->onCarMotion(lonG, latG, vertG);
}

void RigvaneController::onFfbTick()
{
    m_wheelFfb->onFfbTick();
}

float RigvaneController::shapeFfbForce(float level) const
{
    return m_wheelFfb->shapeForce(level);
}

bool RigvaneController::isWheelFfbEnabled() const
{
    return m_wheelFfb->isWheelFfbEnabled();
}

bool RigvaneController::enableWheelFfb()
{
    // The result is returned unchanged and no flag is kept here; isWheelFfbEnabled asks
    // WheelForceFeedback anew.
    return m_wheelFfb->enableWheelFfb();
}

void RigvaneController::disableWheelFfb()
{
    m_wheelFfb->disableWheelFfb();
}

bool RigvaneController::testFfbForce(float x)
{
    return m_wheelFfb->testForce(x);
}

void RigvaneController::setFfbStrength(float value)
{
    // The value is passed on as it came, because WheelForceFeedback does the clamping. applyPreset
    // calls the same setter there, so a loaded preset and a live edit are held to the same limits.
    m_wheelFfb->setStrength(value);
}

void RigvaneController::setFfbCentering(float value)
{
    m_wheelFfb->setCentering(value);
}

void RigvaneController::setFfbDamping(float value)
{
    m_wheelFfb->setDamping(value);
}

void RigvaneController::setFfbNativeCentering(float value)
{
    m_wheelFfb->setNativeCentering(value);
}

void RigvaneController::setFfbMinForce(float value)
{
    m_wheelFfb->setMinForce(value);
}

void RigvaneController::setFfbFeel(const FfbFeel &feel)
{
    // Replaces the whole feel at once, so a caller that wants to change one value has to start
    // from the current feel.
    m_wheelFfb->setFeel(feel);
}

void RigvaneController::setFfbAutoEngage(bool on)
{
    m_wheelFfb->setAutoEngage(on);
}

void RigvaneController::setFfbReverse(bool on)
{
    // applyPreset leaves the direction alone when it loads an "ffb" preset, so the setting made
    // here stays.
    m_wheelFfb->setReverse(on);
}

bool RigvaneController::isFfbReversed()
{
    return m_wheelFfb->isReversed();
}

QString RigvaneController::ffbReverseSettingsKey(const QString &productName)
{
    // The key is derived from the product name, so reading and writing must use the same name to
    // meet at the same setting.
    return WheelForceFeedback::reverseSettingsKey(productName);
}

} // namespace rigvane
