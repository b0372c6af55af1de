#pragma once

#include <QCoreApplication>
#include <QString>

namespace rigvane {

struct GpsFix;

// What the status displays say for each state: header and card pills, the rig rows, the Location
// card and the race-control banner. Plain functions of the state, so every threshold is tested
// without a window.
class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)

public:
    // Pill tones (cadrel::Tone): 0 neutral, 1 blue, 2 amber, 3 green, 4 red.
    struct PillState
    {
        QString label; // header pills only
        QString text;  // the header pill's value, or a card pill's one text
        int tone = 0;
        bool pulsing = false;
    };

    struct Location
    {
        QString status;
        QString speed;
        QString satellites;
    };

    static constexpr int PulsePeriodMs = 1200;
    static constexpr qint64 StaleFixMs = 3000;
    static constexpr qint64 MovingWithinMs = 1000;

    static PillState transmitterHeaderPill(bool running, bool connected);
    static PillState transmitterCardPill(bool running, bool connected);
    static PillState controllerHeaderPill(bool online);
    static PillState controllerCardPill(bool online);
    // clients < 0 or not listening: offline.
    static PillState webPill(bool listening, int clients);
    static PillState profilePill(const QString &activeName);

    static QString ffbStatus(bool capable, bool on);
    // ageMs: since the last car-motion update, -1 when none yet.
    static QString motionStatus(bool on, const QString &host, int port, qint64 ageMs);

    // fixAgeMs: since the last valid fix, -1 when none; searching: satellites seen while
    // searching, -1 when not searching.
    static Location location(bool gpsOff, const GpsFix &fix, qint64 fixAgeMs, int searching);
    static QString ageText(qint64 ageMs);

    static QString raceControlReason(const QString &stopReason);
    // The banner's rich text, and the plain text its width is measured on.
    static QString raceControlBanner(const QString &stopReason);
    static QString raceControlBannerPlain(const QString &stopReason);
};

} // namespace rigvane
