#include "car/radiocalibrationmeasure.h"

#include <QRegularExpression>

#include <algorithm>

namespace rigvane {

namespace {

// Both patterns are searched anywhere in the line, so one line may carry both channels.
const QRegularExpression &channelPattern(int channel)
{
    static const QRegularExpression ch1(QStringLiteral("CH1:(\\d+)us\\s+CRSF:(\\d+)"));
    static const QRegularExpression ch2(QStringLiteral("CH2:(\\d+)us\\s+CRSF:(\\d+)"));
    return channel == 0 ? ch1 : ch2;
}

} // namespace

bool RadioCalibrationMeasure::parseLine(const QString &line)
{
    bool carried = false;
    for (int ch = Ch1; ch <= Ch2; ++ch) {
        const QRegularExpressionMatch match = channelPattern(ch).match(line);
        if (!match.hasMatch())
            continue;
        bool microsOk = false;
        bool crsfOk = false;
        const int micros = match.captured(1).toInt(&microsOk);
        const int crsf = match.captured(2).toInt(&crsfOk);
        // A garbled report (overflowing digits, a value no channel can carry) is dropped: it
        // must never become a failsafe position.
        if (!microsOk || !crsfOk || crsf > MaxCrsfValue)
            continue;
        m_micros[ch] = micros;
        m_crsf[ch] = crsf;
        m_seen[ch] = true;
        carried = true;
        if (m_measuring && ch == m_channel)
            m_freshSinceTick = true;
    }

    // Every line while measuring adds the channel's latest pulse width, once it is known; a
    // channel that was never reported has no width to add.
    if (m_measuring && m_seen[m_channel]) {
        m_samples.append(m_micros[m_channel]);
        while (m_samples.size() > MaxSamples)
            m_samples.removeFirst();
    }
    return carried;
}

void RadioCalibrationMeasure::start(Channel channel)
{
    m_channel = channel;
    m_measuring = true;
    m_countdown = HoldSeconds;
    m_freshSinceTick = false;
    m_samples.clear();
}

void RadioCalibrationMeasure::stop()
{
    m_measuring = false;
    m_freshSinceTick = false;
    m_samples.clear();
}

RadioCalibrationMeasure::TickResult RadioCalibrationMeasure::tick()
{
    if (!m_measuring)
        return TickResult::Idle;
    const bool fresh = m_freshSinceTick;
    m_freshSinceTick = false;

    if (m_samples.size() >= MinSamplesForSpread) {
        const auto last = m_samples.mid(std::max<qsizetype>(0, m_samples.size() - SpreadWindow));
        const auto [low, high] = std::minmax_element(last.cbegin(), last.cend());
        if (*high - *low > MaxSpreadMicros) {
            m_countdown = HoldSeconds;
            m_samples.clear();
            return TickResult::Unsteady;
        }
    }
    if (!fresh)
        return TickResult::Waiting;

    --m_countdown;
    if (m_countdown > 0)
        return TickResult::Steady;
    m_recorded = m_crsf[m_channel];
    m_measuring = false;
    m_freshSinceTick = false;
    return TickResult::Recorded;
}

} // namespace rigvane
