/*
 * Turns plain state values into the wording, tone and pulsing that StatusDisplays writes to its
 * widgets. The functions touch no widget and keep no state, so the same input gives the same
 * result in a given language. Where several conditions can hold at once, the order of the tests
 * decides which one is shown.
 */
#include "app/statustexts.h"

#include "core/gpsfix.h"

namespace rigvane {

namespace {
const QString kDash = QStringLiteral("—");
} // namespace

StatusTexts::PillState StatusTexts::transmitterHeaderPill(bool running, bool connected)
{
    PillState pill;
    pill.label = tr("Transmitter");
    // Running wins over connected: running without a connection still reads "Transmitting", with
    // tone 3 and a pulse.
    pill.text = running ? tr("Transmitting") : connected ? tr("Connected") : tr("Not connected");
    pill.tone = running ? 3 : connected ? 1 : 2;
    pill.pulsing = running;
    return pill;
}

StatusTexts::PillState StatusTexts::transmitterCardPill(bool running, bool connected)
{
    PillState pill;
    pill.text = running     ? tr("Transmitting")
              : connected ? tr("Transmitter connected")
                          : tr("Transmitter not connected");
    // Same order as the header pill, but not connected has tone 0 here and 2 there.
    pill.tone = running ? 3 : connected ? 1 : 0;
    pill.pulsing = running;
    return pill;
}

StatusTexts::PillState StatusTexts::controllerHeaderPill(bool online)
{
    PillState pill;
    pill.label = tr("Controller");
    pill.text = online ? tr("Online") : tr("Offline");
    pill.tone = online ? 3 : 0;
    pill.pulsing = online;
    return pill;
}

StatusTexts::PillState StatusTexts::controllerCardPill(bool online)
{
    PillState pill;
    pill.text = online ? tr("Controller online") : tr("Controller offline");
    pill.tone = online ? 3 : 0;
    return pill;
}

StatusTexts::PillState StatusTexts::webPill(bool listening, int clients)
{
    PillState pill;
    pill.label = tr("Web");
    // A negative client count is treated like a server that is not listening.
    if (!listening || clients < 0) {
        pill.text = tr("Offline");
        pill.tone = 0;
    } else if (clients == 0) {
        pill.text = tr("Ready");
        pill.tone = 1;
    } else {
        pill.text = clients == 1 ? tr("1 client") : tr("%1 clients").arg(clients);
        pill.tone = 3;
    }
    return pill;
}

StatusTexts::PillState StatusTexts::profilePill(const QString &activeName)
{
    PillState pill;
    pill.label = tr("Profile");
    pill.text = activeName.isEmpty() ? tr("None") : activeName;
    return pill;
}

QString StatusTexts::ffbStatus(bool capable, bool on)
{
    // Tested first, so the switch state has no say when there is no wheel to drive.
    if (!capable)
        return tr("No FFB wheel connected");
    return on ? tr("On: you feel the car in the wheel") : tr("Off: the wheel uses its own centering");
}

QString StatusTexts::motionStatus(bool on, const QString &host, int port, qint64 ageMs)
{
    if (!on)
        return tr("Off");
    const QString target = QStringLiteral("%1:%2").arg(host).arg(port);
    // A negative age, as well as one of MovingWithinMs or more, falls through to "at rest".
    if (ageMs >= 0 && ageMs < MovingWithinMs)
        return tr("On: moving with the car (to %1)").arg(target);
    return tr("On: at rest until the car sends its motion (to %1)").arg(target);
}

QString StatusTexts::ageText(qint64 ageMs)
{
    // Whole units, rounded down: 59999 ms gives "59 s ago", 125000 ms gives 125 s and so "2 min
    // ago", 7199000 ms gives "1 h ago".
    const qint64 s = ageMs / 1000;
    if (s < 60)
        return tr("%1 s ago").arg(s);
    if (s < 3600)
        return tr("%1 min ago").arg(s / 60);
    return tr("%1 h ago").arg(s / 3600);
}

// Tests GPS off first, then a fix with a known age, then no fix. A searching value of -1 stands
// for no satellite count and shows as a dash, while 0 is a real count.
StatusTexts::Location StatusTexts::location(bool gpsOff, const GpsFix &fix, qint64 fixAgeMs,
                                            int searching)
{
    Location out;
    if (gpsOff) {
        out.status = tr("GPS is turned off on the receiver (Telemetry card)");
        out.speed = kDash;
        out.satellites = kDash;
        return out;
    }
    if (fix.valid && fixAgeMs >= 0) {
        // An age of exactly StaleFixMs is already stale. The speed is then dropped, and the
        // satellite count comes from the search instead of the old fix.
        const bool stale = fixAgeMs >= StaleFixMs;
        if (stale) {
            out.speed = kDash;
            out.satellites = searching == -1 ? kDash : QString::number(searching);
            out.status = tr("Last known position · %1").arg(ageText(fixAgeMs));
        } else {
            out.speed = tr("%1 km/h").arg(double(fix.groundSpeedKmh), 0, 'f', 1);
            out.satellites = QString::number(fix.satellites);
            out.status = tr("Live · %1, %2")
                             .arg(QString::number(fix.latitude, 'f', 5),
                                  QString::number(fix.longitude, 'f', 5));
        }
        return out;
    }
    // A valid fix with a negative age also ends up here.
    out.status = searching == -1 ? tr("Waiting for a GPS fix")
                                 : tr("Searching for satellites (needs open sky)");
    out.speed = kDash;
    out.satellites = searching == -1 ? kDash : QString::number(searching);
    return out;
}

QString StatusTexts::raceControlReason(const QString &stopReason)
{
    // Any other reason, an empty one included, gets the general wording.
    return stopReason == QLatin1String("connection_lost")
        ? tr("Stopped: race control connection lost")
        : tr("Stopped by race control");
}

QString StatusTexts::raceControlBanner(const QString &stopReason)
{
    // The label reads this as rich text, so both parts are escaped and a translation with & or <
    // shows as written.
    return QStringLiteral("%1 &nbsp;·&nbsp; <a href=\"leave\" style=\"color: white;\">%2</a>")
        .arg(raceControlReason(stopReason).toHtmlEscaped(), tr("Leave race control").toHtmlEscaped());
}

QString StatusTexts::raceControlBannerPlain(const QString &stopReason)
{
    // Used to measure the banner's width: keep wording and spacing in step with
    // raceControlBanner(), or the badge gets the wrong size.
    return raceControlReason(stopReason) + QStringLiteral("  ·  ") + tr("Leave race control");
}

} // namespace rigvane
