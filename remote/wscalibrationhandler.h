#pragma once

#include "car/radiocalibrationmeasure.h"
#include "remote/wsroutedhandler.h"

class QTimer;

namespace rigvane {

// Guides the phone app through the radio calibration: the user's radio receiver feeds its
// steering and throttle outputs to the VEQ Receiver, whose console reports each pulse width
// with its CRSF value. Six steps (throttle max, neutral, reverse; steering left, centre,
// right) each need five steady seconds before the channel's value is recorded. The results
// stay here; nothing is written to the profile or the receiver. Measures exactly as the
// desktop wizard does, through the same held measurement.
class WsCalibrationHandler : public WsRoutedHandler<WsCalibrationHandler>
{
    Q_OBJECT

public:
    static constexpr int TickIntervalMs = 1000;
    static constexpr int StepCount = 6;

    WsCalibrationHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsCalibrationHandler> &routes();

    static QString stepName(int step);

public Q_SLOTS:
    void onTimerTick();
    void onReceiverLine(const QString &line);

private:
    QJsonObject startCalibration(const QString &event, const QJsonObject &data);
    QJsonObject calibrationStep(const QString &event, const QJsonObject &data);
    QJsonObject cancelCalibration(const QString &event, const QJsonObject &data);
    QJsonObject getCalibrationStatus(const QString &event, const QJsonObject &data);
    QJsonObject stepAction(const QString &event, const QString &action);
    void startMeasuring();
    void parseChannelLine(const QString &line);
    void recordStepValue();
    void pushProgress();
    void pushState(const QJsonObject &data);
    QJsonObject resultJson() const;
    RadioCalibrationMeasure::Channel stepChannel() const;
    int channelUs() const;
    int channelCrsf() const;

    QTimer *m_timer = nullptr;
    RadioCalibrationMeasure m_measure;
    int m_step = -1;
    int m_silentSeconds = 0;   // ticks in a row without a report of the step's channel
    int m_results[StepCount] = {0, 0, 0, 0, 0, 0};
};

} // namespace rigvane
