/*
 * Takes a client through six measuring steps one at a time and pushes progress as it goes. m_step
 * holds the position: -1 is idle, 0 to 5 are the steps and 6 is complete. Console lines from the
 * receiver feed m_measure, while m_timer ticks it once a second and acts on the verdict. A
 * recorded value goes into m_results and moves m_step on, but measuring never begins by itself:
 * each step waits for the client to send 'start' or 'retry', or to pass over it with 'skip'.
 * Starting the calibration has to come first, since step actions are refused outside steps 0 to 5.
 */
#include "remote/wscalibrationhandler.h"

#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "remote/wsmessage.h"

#include <QTimer>

#include <algorithm>
#include <iterator>

namespace rigvane {

namespace {

// Field names shared by replies and pushes, so that both spell a field the same way.
const QString Step = QStringLiteral("step");
const QString State = QStringLiteral("state");
const QString Countdown = QStringLiteral("countdown");
const QString Message = QStringLiteral("message");
const QString ProgressEvent = QStringLiteral("event_calibration_progress");

// Indexed by m_step, so this order is the order of the steps. It is tied to stepChannel(), which
// takes the first three as throttle and the rest as steering, and it needs StepCount entries.
const char *const StepNames[] = {"throttle_max",  "throttle_neutral", "throttle_reverse",
                                 "steering_left", "steering_center",  "steering_right"};
// Runs parallel to StepNames and m_results: index 3 is the step steering_left, the key
// steeringLeft and the value m_results[3]. Reordering one means reordering all three.
const char *const ResultKeys[] = {"throttleMax",  "throttleNeutral", "throttleReverse",
                                  "steeringLeft", "steeringCenter",  "steeringRight"};

} // namespace

WsCalibrationHandler::WsCalibrationHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in calibration handler"))
{
    // The timer is created stopped. startMeasuring() starts it, and without its ticks a
    // measurement could neither record a value nor give up.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("calibrationTimer"));
    m_timer->setInterval(TickIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &WsCalibrationHandler::onTimerTick);
    // Without a controller there is no link to listen to. With one, lines arrive for the handler's
    // whole life, whether or not a calibration is running.
    if (controller) {
        connect(controller->receiverConsoleLink(), &ReceiverConsoleLink::lineReceived, this,
                &WsCalibrationHandler::onReceiverLine);
    }
}

// Has an answer for any number: -1 is idle, 6 is complete, 0 to 5 index StepNames, and 7 or -2
// give unknown. The range check keeps the array from being read out of bounds.
QString WsCalibrationHandler::stepName(int step)
{
    if (step == -1)
        return QStringLiteral("idle");
    if (step == StepCount)
        return QStringLiteral("complete");
    if (step >= 0 && step < StepCount)
        return QLatin1String(StepNames[step]);
    return QStringLiteral("unknown");
}

const WsRouteTable<WsCalibrationHandler> &WsCalibrationHandler::routes()
{
    static const WsRouteTable<WsCalibrationHandler> table {
        {QStringLiteral("action_start_calibration"), &WsCalibrationHandler::startCalibration},
        {QStringLiteral("action_calibration_step"), &WsCalibrationHandler::calibrationStep},
        {QStringLiteral("action_cancel_calibration"), &WsCalibrationHandler::cancelCalibration},
        {QStringLiteral("get_calibration_status"), &WsCalibrationHandler::getCalibrationStatus},
    };
    return table;
}

// Goes back to the first step from any state, even in the middle of a measurement or after
// completion. It does not measure yet: that takes a 'start'. When the receiver is not connected it
// returns before touching anything, so an earlier calibration keeps its step and results.
QJsonObject WsCalibrationHandler::startCalibration(const QString &event, const QJsonObject &)
{
    if (!controller()->receiverConsoleLink()->isConnected())
        return WsMessage::action(event, false, QStringLiteral("VEQ Receiver is not connected"));
    // A measurement still running would otherwise carry on into the new step 0.
    m_timer->stop();
    m_measure.stop();
    m_step = 0;
    std::fill(std::begin(m_results), std::end(m_results), 0);
    pushProgress();
    return WsMessage::action(
        event, true, QString(),
        {{Step, stepName(m_step)},
         {Message, QStringLiteral("Calibration started. Send action_calibration_step with "
                                  "action='start' to begin throttle max measurement.")}});
}

QJsonObject WsCalibrationHandler::calibrationStep(const QString &event, const QJsonObject &data)
{
    return stepAction(event, WsMessage::readText(data, QStringLiteral("action")));
}

// Succeeds even with nothing in progress, and pushes the cancelled state each time. Values
// recorded so far stay in m_results, so the status still shows them until the next start clears
// them.
QJsonObject WsCalibrationHandler::cancelCalibration(const QString &event, const QJsonObject &)
{
    m_timer->stop();
    m_measure.stop();
    m_step = -1;
    pushState({{State, QStringLiteral("cancelled")}});
    return WsMessage::action(event, true);
}

// Answers in any state. The result has all six keys from the beginning, with 0 for a step that has
// no recorded value.
QJsonObject WsCalibrationHandler::getCalibrationStatus(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, {{Step, stepName(m_step)},
                                     {QStringLiteral("isCalibrating"), m_measure.isMeasuring()},
                                     {Countdown, m_measure.countdown()},
                                     {QStringLiteral("ch1Us"), m_measure.latestMicros(RadioCalibrationMeasure::Ch1)},
                                     {QStringLiteral("ch1Crsf"), m_measure.latestCrsf(RadioCalibrationMeasure::Ch1)},
                                     {QStringLiteral("ch2Us"), m_measure.latestMicros(RadioCalibrationMeasure::Ch2)},
                                     {QStringLiteral("ch2Crsf"), m_measure.latestCrsf(RadioCalibrationMeasure::Ch2)},
                                     {QStringLiteral("result"), resultJson()}});
}

QJsonObject WsCalibrationHandler::stepAction(const QString &event, const QString &action)
{
    // Refuses both ends of the range: -1 before a start and 6 after the last step, so a finished
    // calibration needs a fresh start.
    if (m_step < 0 || m_step >= StepCount)
        return WsMessage::action(event, false,
                                 QStringLiteral("No calibration in progress. Call action_start_calibration first."));
    // The two differ only while a measurement is running: 'start' is then refused, and 'retry'
    // throws the attempt away and begins again.
    if (action == QLatin1String("start") || action == QLatin1String("retry")) {
        const bool retry = action == QLatin1String("retry");
        if (!retry && m_measure.isMeasuring())
            return WsMessage::action(event, false,
                                     QStringLiteral("Already measuring. Wait for result or send action='cancel'."));
        // Has to come before pushProgress(), which reads the state from m_measure and would
        // otherwise report waiting.
        startMeasuring();
        const QJsonObject reply = WsMessage::action(
            event, true, QString(),
            {{Step, stepName(m_step)},
             {Message, retry ? QStringLiteral("Retrying measurement. Hold position steady for 5 seconds.")
                             : QStringLiteral("Measurement started. Hold position steady for 5 seconds.")}});
        pushProgress();
        return reply;
    }
    // A skipped step keeps the 0 that the start of the calibration gave it. Skipping also works in
    // the middle of a measurement, which is why the timer and m_measure are stopped before m_step
    // moves.
    if (action == QLatin1String("skip")) {
        m_timer->stop();
        m_measure.stop();
        ++m_step;
        pushProgress();
        return WsMessage::action(event, true, QString(), {{Step, stepName(m_step)}});
    }
    return WsMessage::action(event, false, QStringLiteral("Invalid action. Use 'start', 'retry', or 'skip'."));
}

// Needs m_step between 0 and 5, because the step picks the channel. Clearing the silent count
// keeps an earlier attempt from shortening this one, and starting a running timer restarts it, so
// a retry gets a full second before its first tick.
void WsCalibrationHandler::startMeasuring()
{
    m_measure.start(stepChannel());
    m_silentSeconds = 0;
    m_timer->start(TickIntervalMs);
}

void WsCalibrationHandler::onReceiverLine(const QString &line)
{
    // Parsed before the step check, so m_measure sees the console outside a calibration too.
    // During one, each line leads to a push, whatever the line contains.
    parseChannelLine(line);
    if (m_step < 0 || m_step >= StepCount)
        return;
    pushState({{Step, stepName(m_step)},
               {State, m_measure.isMeasuring() ? QStringLiteral("measuring") : QStringLiteral("waiting")},
               {QStringLiteral("channelUs"), channelUs()},
               {QStringLiteral("channelCrsf"), channelCrsf()},
               {Countdown, m_measure.countdown()}});
}

void WsCalibrationHandler::parseChannelLine(const QString &line)
{
    m_measure.parseLine(line);
}

void WsCalibrationHandler::onTimerTick()
{
    // Silent seconds must be consecutive to count: three silent ticks, a steady one and another
    // silent one leave the count at 1, not 4.
    const RadioCalibrationMeasure::TickResult result = m_measure.tick();
    if (result != RadioCalibrationMeasure::TickResult::Waiting)
        m_silentSeconds = 0;
    switch (result) {
    case RadioCalibrationMeasure::TickResult::Idle:
        m_timer->stop();
        return;
    case RadioCalibrationMeasure::TickResult::Waiting:
        // No report of the channel this second: the countdown holds and nothing is recorded.
        // Five such seconds in a row end the measurement, so the phone is never left waiting.
        if (++m_silentSeconds < RadioCalibrationMeasure::HoldSeconds)
            return;
        // Only the measurement ends here. m_step stays where it is, so a 'retry' measures the same
        // step again.
        m_timer->stop();
        m_measure.stop();
        pushState({{Step, stepName(m_step)},
                   {State, QStringLiteral("error")},
                   {Message, QStringLiteral("No reading of the channel for 5 seconds. Check the wiring, "
                                            "then send action='retry'.")},
                   {Countdown, m_measure.countdown()}});
        return;
    case RadioCalibrationMeasure::TickResult::Unsteady:
        pushState({{Step, stepName(m_step)},
                   {State, QStringLiteral("unstable")},
                   {Message, QStringLiteral("Hold steady! Input moving too much...")},
                   {Countdown, m_measure.countdown()}});
        return;
    case RadioCalibrationMeasure::TickResult::Steady:
        pushState({{Step, stepName(m_step)},
                   {State, QStringLiteral("stable")},
                   {Message, QStringLiteral("Good! Keep holding...")},
                   {Countdown, m_measure.countdown()},
                   {QStringLiteral("channelUs"), channelUs()},
                   {QStringLiteral("channelCrsf"), channelCrsf()}});
        return;
    case RadioCalibrationMeasure::TickResult::Recorded:
        recordStepValue();
        return;
    }
}

// Reached from the tick that completes a hold. The value is read after stop(), so stop() has to
// leave it in place.
void WsCalibrationHandler::recordStepValue()
{
    m_timer->stop();
    m_measure.stop();
    const int value = m_measure.recordedValue();
    if (m_step >= 0 && m_step < StepCount)
        m_results[m_step] = value;
    // The push names the step that comes next, not the one just recorded: after step 0 it says
    // throttle_neutral with step_success. After step 5, m_step becomes 6, and the push says
    // complete and carries all six results.
    ++m_step;
    const bool complete = m_step == StepCount;
    QJsonObject data {{Step, stepName(m_step)},
                      {State, complete ? QStringLiteral("complete") : QStringLiteral("step_success")},
                      {Message, QStringLiteral("Value recorded: CRSF %1").arg(value)},
                      {QStringLiteral("recordedValue"), value}};
    if (complete)
        data.insert(QStringLiteral("result"), resultJson());
    pushState(data);
}

void WsCalibrationHandler::pushProgress()
{
    pushState({{Step, stepName(m_step)},
               {State, m_measure.isMeasuring() ? QStringLiteral("measuring") : QStringLiteral("waiting")},
               {Countdown, m_measure.countdown()}});
}

// Every push of this handler leaves here under one event name, so a client tells them apart by the
// state field.
void WsCalibrationHandler::pushState(const QJsonObject &data)
{
    Q_EMIT pushEvent(ProgressEvent, data);
}

QJsonObject WsCalibrationHandler::resultJson() const
{
    QJsonObject result;
    for (int i = 0; i < StepCount; ++i)
        result.insert(QLatin1String(ResultKeys[i]), m_results[i]);
    return result;
}

// Steps 0 to 2 are throttle and read Ch2, steps 3 to 5 are steering and read Ch1.
RadioCalibrationMeasure::Channel WsCalibrationHandler::stepChannel() const
{
    return m_step <= 2 ? RadioCalibrationMeasure::Ch2 : RadioCalibrationMeasure::Ch1;
}

int WsCalibrationHandler::channelUs() const
{
    return m_measure.latestMicros(stepChannel());
}

int WsCalibrationHandler::channelCrsf() const
{
    return m_measure.latestCrsf(stepChannel());
}

} // namespace rigvane
