// The two update paths of the transmitter's system-on-chip: it updates itself to the version
// the dialog names, or it runs its own A/B update while the dialog asks for its status. The
// transmitter port stays open throughout.
#include "firmware/firmwareupdatedialog.h"

#include "core/releaseaddresses.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "firmware/plainversion.h"
#include "firmware/socreply.h"

#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace rigvane {

namespace {

// pollSoc still works at tick 480 and gives up at 481. 480 periods of PollIntervalMs (500 ms) come
// to 240 seconds.
constexpr int SocTickLimit = 480;

// For display only: m_deviceVersion keeps the raw text, so comparisons still see "unknown" or an
// empty string.
QString shownVersion(const QString &version)
{
    return version.isEmpty() || version == QLatin1String("unknown")
        ? FirmwareUpdateDialog::tr("Not installed")
        : version;
}

} // namespace

// The state is set before the command goes out, because onSocLine and onOtaLine accept a reply
// only in the state that waits for it. pollSoc then repeats the same command until an answer moves
// the state on.
void FirmwareUpdateDialog::startSoc()
{
    const bool selfUpdate = m_target == TransmitterSoc;
    m_state = selfUpdate ? SocCheckingVersion : OtaChecking;
    setStatus(selfUpdate ? tr("Checking current version...") : tr("Checking for updates..."));
    setProgress(5);
    if (!m_controller->transmitterLink()->isConnected()) {
        fail(tr("Transmitter is not connected.\nPlease connect the VEQ Transmitter first."));
        return;
    }
    sendCommand(selfUpdate ? "SOC_VER" : "SOC_OTA_CHECK");
    startPolling();
}

// An error line ends the run in whatever state it arrives. A version line counts in two states,
// the first check and the verification, and is swallowed in the others.
void FirmwareUpdateDialog::onSocLine(const QString &line)
{
    QString rest;
    if (socreply::takePrefix(line, socreply::UpdateError, &rest)) {
        fail(rest);
        return;
    }
    if (socreply::takePrefix(line, socreply::Version, &rest)) {
        const QString version = rest.trimmed();
        if (m_state == SocCheckingVersion) {
            // Stops the repeated SOC_VER while the version file is fetched. The state change below
            // makes a second version reply fall through to the return.
            m_pollTimer->stop();
            m_deviceVersion = version;
            setDetail(tr("Current version: %1")
                          .arg(version == QLatin1String("unknown") ? tr("Not installed") : version));
            setProgress(10);
            m_state = SocCheckingForUpdate;
            setStatus(tr("Checking for updates..."));
            setProgress(15);
            requestVersionFile(socVersionUrl());
        } else if (m_state == SocVerifying) {
            m_pollTimer->stop();
            // Success is the wanted version or, failing that, a known version other than the old
            // one. With 1.0 before and 1.2 wanted, a reply of 1.2 or 1.1 passes, while 1.0 or
            // "unknown" fails.
            if (version.trimmed() == m_latestVersion.trimmed())
                finish(tr("Updated successfully!\nVersion: %1").arg(version));
            else if (version != m_deviceVersion && version != QLatin1String("unknown"))
                finish(tr("Updated successfully.\nVersion: %1").arg(version));
            else
                fail(tr("Update could not be verified.\nPlease restart the device and try again."));
        }
        return;
    }
    // Progress and done lines count only during the update. Once the done line has set
    // SocVerifying, a repeated one is dropped here.
    if (m_state != SocUpdating)
        return;
    if (socreply::takePrefix(line, socreply::AutoProgress, &rest)) {
        m_pollTimer->stop();
        setStatus(rest);
        // The chip sends text without a percentage, so the bar moves by fixed steps: from 50 to
        // 65, 80 and then 90. The cap leaves room for the 95 and 96 of the verification.
        setProgress(qMin(m_progress->value() + 15, 90));
        startPolling();
    } else if (socreply::takePrefix(line, socreply::AutoDone, &rest)) {
        m_pollTimer->stop();
        setProgress(95);
        m_state = SocVerifying;
        setStatus(tr("Verifying update..."));
        setProgress(96);
        sendCommand("SOC_VER");
        startPolling();
    }
}

void FirmwareUpdateDialog::onSocVersionFile(const QString &body)
{
    // The version goes into a one-line command to the chip: only a plain version may.
    if (!isPlainVersion(body)) {
        fail(tr("The published version could not be read.\nPlease try again later."));
        return;
    }
    if (offerUpdate())
        startSocUpdate();
}

// SocUpdating must be set before the command, or onSocLine would drop the first progress line. The
// 50 is the base that the progress lines add to.
void FirmwareUpdateDialog::startSocUpdate()
{
    m_state = SocUpdating;
    setStatus(tr("Downloading and installing update..."));
    setProgress(50);
    // For version 1.2.3 the chip gets SOC_UPDATE_AUTO:1.2.3.
    sendCommand("SOC_UPDATE_AUTO:" + m_latestVersion.toLatin1());
    startPolling();
}

// Each kind of reply is tied to the state that waits for it, so one that comes late, after a
// cancel or at the end, changes nothing.
void FirmwareUpdateDialog::onOtaLine(const QString &line)
{
    QString rest;
    if (socreply::takePrefix(line, socreply::UpdateError, &rest)) {
        if (m_state == OtaChecking || m_state == OtaQuestion || m_state == OtaUpdating)
            fail(rest);
        return;
    }
    QJsonObject reply;
    if (parseReplyJson(line, socreply::OtaCheck, &reply)) {
        if (m_state == OtaChecking)
            onOtaCheckReply(reply);
    } else if (parseReplyJson(line, socreply::OtaStart, &reply)) {
        // A start reply matters only when it refuses. After an accepted start the status replies
        // carry the progress; a reply without "ok" reads as false and so counts as a refusal.
        if (m_state != OtaUpdating || reply.value(QLatin1String("ok")).toBool())
            return;
        QString message = reply.value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = reply.value(QLatin1String("error")).toString();
        fail(message.isEmpty() ? tr("Could not start the update.") : message);
    } else if (parseReplyJson(line, socreply::OtaStatus, &reply)) {
        if (m_state == OtaUpdating)
            onOtaStatusReply(reply);
    }
}

// The timer stops first, so no further check is sent while the reply is handled and the question
// is open. A missing "update_available" reads as false and ends as up to date.
void FirmwareUpdateDialog::onOtaCheckReply(const QJsonObject &reply)
{
    m_pollTimer->stop();
    if (!reply.value(QLatin1String("ok")).toBool()) {
        const QString error = reply.value(QLatin1String("error")).toString();
        fail(error.isEmpty() ? tr("Could not check for updates.") : error);
        return;
    }
    m_deviceVersion = reply.value(QLatin1String("current_version")).toString();
    m_latestVersion = reply.value(QLatin1String("latest_version")).toString();
    const QString current = shownVersion(m_deviceVersion);
    setDetail(tr("Current: %1\nLatest:  %2").arg(current, m_latestVersion));
    setProgress(10);
    if (!reply.value(QLatin1String("update_available")).toBool()) {
        finish(tr("Already up to date.\nVersion: %1").arg(current));
        return;
    }
    QString text = tr("A new version is available.\n\nCurrent: %1\nLatest:  %2").arg(current, m_latestVersion);
    const QString notes = reply.value(QLatin1String("notes")).toString();
    if (!notes.isEmpty())
        text += tr("\n\nWhat's new:\n%1").arg(notes);
    text += tr("\n\nDo you want to update now?");
    // While the question is open the check is over: a late or repeated check reply finds no
    // checking state and opens no second box.
    m_state = OtaQuestion;
    const bool yes = ask(tr("Update Available"), text);
    // An error line can arrive while the box is open, and onOtaLine then fails the run. The answer
    // no longer applies, and going on would overwrite the error.
    if (m_state != OtaQuestion)
        return;
    if (!yes) {
        finish(tr("Update canceled. You can check again anytime."));
        return;
    }
    m_state = OtaUpdating;
    setStatus(tr("Starting update..."));
    // The check left the bar at 10; the status replies count the update itself from 0 to 100.
    setProgress(0);
    m_startButton->setText(tr("Cancel"));
    m_startButton->setEnabled(true);
    m_startButton->show();
    sendCommand("SOC_OTA_START");
    startPolling();
}

void FirmwareUpdateDialog::onOtaStatusReply(const QJsonObject &reply)
{
    const QString state = reply.value(QLatin1String("state")).toString();
    if (state == QLatin1String("success")) {
        setProgress(100);
        m_pollTimer->stop();
        // Leaving OtaUpdating before the question makes onOtaLine drop further status replies, so
        // a repeated "success" opens no second box.
        m_state = Done;
        if (ask(tr("Update Installed"),
                tr("The update was installed successfully.\n\nThe transmitter must restart to boot "
                   "the new firmware. Restart now?"))) {
            sendCommand("SOC_OTA_REBOOT");
            finish(tr("Update installed. The transmitter is restarting..."));
        } else {
            finish(tr("Update installed.\nRestart the transmitter to apply it."));
        }
    } else if (state == QLatin1String("failed")) {
        const QString message = reply.value(QLatin1String("message")).toString();
        fail(message.isEmpty() ? tr("The update failed.") : message);
    } else if (state == QLatin1String("cancelled")) {
        // A cancel is no error: the dialog returns to Idle and the button offers a new check.
        m_pollTimer->stop();
        m_state = Idle;
        setStatus(tr("Update cancelled."));
        setDetail(QString());
        m_startButton->setText(tr("Check for Updates"));
        m_startButton->setEnabled(true);
    } else {
        // A missing or zero percentage leaves the bar where it is, and one above 100 is cut to
        // 100. An unknown state name is shown as downloading.
        const int percent = reply.value(QLatin1String("percent")).toInt();
        if (percent > 0)
            setProgress(qMin(percent, 100));
        setStatus(state == QLatin1String("installing") ? tr("Installing update\u2026")
                                                       : tr("Downloading update\u2026"));
    }
}

// Repeats the question that fits the state, in case a command or its reply was lost. SocUpdating
// sends nothing, since the chip reports by itself there; just the time limit applies.
void FirmwareUpdateDialog::pollSoc()
{
    const bool checking = m_state == SocCheckingVersion || m_state == SocVerifying || m_state == OtaChecking;
    if (m_tick > SocTickLimit) {
        fail(checking ? tr("Could not reach the device.\nMake sure the transmitter is connected.")
                      : tr("The update is taking too long.\nPlease try again."));
        return;
    }
    if (m_state == SocCheckingVersion || m_state == SocVerifying) {
        // Ticks 6, 12, 18 and so on send, which is every 3 seconds at 500 ms a tick. The update
        // status below goes out on every second tick.
        if (m_tick % 6 == 0)
            sendCommand("SOC_VER");
    } else if (m_state == OtaChecking) {
        if (m_tick % 6 == 0)
            sendCommand("SOC_OTA_CHECK");
    } else if (m_state == OtaUpdating) {
        if (m_tick % 2 == 0)
            sendCommand("SOC_OTA_STATUS");
    }
}

} // namespace rigvane
