/*
 * Drives two update sequences as state machines whose state, tick count and versions live in the
 * shared FirmwareUpdateRun. start() picks the sequence and sends the first query; reply lines then
 * move the state on, while poll() repeats queries and enforces the time limit. The self-update
 * reads the chip's version, asks for the published one by signal, sends the update command and
 * reads the version again to verify. The A/B update checks, asks the user, starts, and follows
 * status replies to success, failure or cancellation.
 */
#include "firmware/socupdater.h"

#include "core/releaseaddresses.h"
#include "firmware/firmwareupdateform.h"
#include "firmware/firmwareupdaterun.h"
#include "firmware/plainversion.h"
#include "firmware/socreply.h"

#include <QJsonObject>

namespace rigvane {

namespace {

// The run's states and targets are the dialog's.
using Dialog = FirmwareUpdateDialog;

// Four minutes at the poll interval.
constexpr int SocTickLimit = 480;

// An empty version and the literal "unknown" both count as not installed. A free function has no
// tr() of its own, so it borrows the class's and its translation context.
QString shownVersion(const QString &version)
{
    return version.isEmpty() || version == QLatin1String("unknown")
        ? SocUpdater::tr("Not installed")
        : version;
}

} // namespace

// Only references are kept, so the run and its form must outlive this object.
SocUpdater::SocUpdater(FirmwareUpdateRun &run, QObject *parent)
    : QObject(parent), m_run(run), m_form(run.form())
{
}

void SocUpdater::start()
{
    const bool selfUpdate = m_run.target() == Dialog::TransmitterSoc;
    // The state is set before the command goes out, because the line handlers judge a reply by the
    // state they find.
    m_run.state = selfUpdate ? Dialog::SocCheckingVersion : Dialog::OtaChecking;
    m_form.setStatus(selfUpdate ? tr("Checking current version...") : tr("Checking for updates..."));
    m_form.setProgress(5);
    if (!m_run.linkOpen()) {
        m_run.fail(tr("Transmitter is not connected.\nPlease connect the VEQ Transmitter first."));
        return;
    }
    m_run.sendCommand(selfUpdate ? "SOC_VER" : "SOC_OTA_CHECK");
    m_run.startPolling();
}

// Neither changes the state nor stops polling: status queries must go on so that the chip's
// "cancelled" reply can reach onOtaStatusReply, which ends the run.
void SocUpdater::cancel()
{
    m_form.showCancelling();
    m_run.sendCommand("SOC_OTA_CANCEL");
}

void SocUpdater::onSocLine(const QString &line)
{
    QString rest;
    if (socreply::takePrefix(line, socreply::UpdateError, &rest)) {
        m_run.fail(rest);
        return;
    }
    if (socreply::takePrefix(line, socreply::Version, &rest)) {
        const QString version = rest.trimmed();
        // The same reply serves two states. In others it is dropped, which also disposes of extra
        // answers caused by repeated queries.
        if (m_run.state == Dialog::SocCheckingVersion) {
            m_run.stopPolling();
            // Kept for the verification after the update, which compares the new reply with it.
            m_run.deviceVersion = version;
            m_form.setDetail(tr("Current version: %1")
                                 .arg(version == QLatin1String("unknown") ? tr("Not installed")
                                                                          : version));
            m_form.setProgress(10);
            // Changed before the signal is emitted, since a directly connected slot runs inside
            // the emit and must find the new state.
            m_run.state = Dialog::SocCheckingForUpdate;
            m_form.setStatus(tr("Checking for updates..."));
            m_form.setProgress(15);
            Q_EMIT versionFileWanted(socVersionUrl());
        } else if (m_run.state == Dialog::SocVerifying) {
            m_run.stopPolling();
            // Say the chip had 1.2.0 and 1.3.0 was published. A reply of 1.3.0 is full success;
            // 1.2.5 also passes because the version changed; 1.2.0 or "unknown" fails. Testing the
            // published version first lets a reinstall of the same version succeed.
            if (version.trimmed() == m_run.latestVersion.trimmed())
                m_run.finish(tr("Updated successfully!\nVersion: %1").arg(version));
            else if (version != m_run.deviceVersion && version != QLatin1String("unknown"))
                m_run.finish(tr("Updated successfully.\nVersion: %1").arg(version));
            else
                m_run.fail(tr("Update could not be verified.\nPlease restart the device and try again."));
        }
        return;
    }
    // Progress and completion lines count only during the install, so a repeated completion line
    // does not restart the verification.
    if (m_run.state != Dialog::SocUpdating)
        return;
    if (socreply::takePrefix(line, socreply::AutoProgress, &rest)) {
        m_run.stopPolling();
        m_form.setStatus(rest);
        // The line brings text and no percentage, so the bar moves by steps: from 50 to 65, 80 and
        // then 90, where it waits for completion to set 95.
        m_form.setProgress(qMin(m_form.progressValue() + 15, 90));
        m_run.startPolling();
    } else if (socreply::takePrefix(line, socreply::AutoDone, &rest)) {
        m_run.stopPolling();
        m_form.setProgress(95);
        m_run.state = Dialog::SocVerifying;
        m_form.setStatus(tr("Verifying update..."));
        m_form.setProgress(96);
        m_run.sendCommand("SOC_VER");
        m_run.startPolling();
    }
}

// Continues the self-update after versionFileWanted has been answered. The chip gets the update
// command only if the version is plain and offerUpdate() returns true.
void SocUpdater::onVersionFile()
{
    // The version goes into a one-line command to the chip: only a plain version may.
    if (!isPlainVersion(m_run.latestVersion)) {
        m_run.fail(tr("The published version could not be read.\nPlease try again later."));
        return;
    }
    if (m_run.offerUpdate())
        startSocUpdate();
}

void SocUpdater::startSocUpdate()
{
    m_run.state = Dialog::SocUpdating;
    m_form.setStatus(tr("Downloading and installing update..."));
    m_form.setProgress(50);
    // The only caller has already checked the version, so 1.3.0 gives the single line
    // SOC_UPDATE_AUTO:1.3.0.
    m_run.sendCommand("SOC_UPDATE_AUTO:" + m_run.latestVersion.toLatin1());
    m_run.startPolling();
}

void SocUpdater::onOtaLine(const QString &line)
{
    QString rest;
    if (socreply::takePrefix(line, socreply::UpdateError, &rest)) {
        // An error counts only while the A/B update is under way; one that arrives after the end
        // does not fail the run again.
        if (m_run.state == Dialog::OtaChecking || m_run.state == Dialog::OtaQuestion
            || m_run.state == Dialog::OtaUpdating)
            m_run.fail(rest);
        return;
    }
    QJsonObject reply;
    if (parseReplyJson(line, socreply::OtaCheck, &reply)) {
        if (m_run.state == Dialog::OtaChecking)
            onOtaCheckReply(reply);
    } else if (parseReplyJson(line, socreply::OtaStart, &reply)) {
        // An accepted start needs no action, because the state is already OtaUpdating and poll()
        // is asking for status. A reply without a boolean "ok" reads as false and counts as a
        // refusal.
        if (m_run.state != Dialog::OtaUpdating || reply.value(QLatin1String("ok")).toBool())
            return;
        QString message = reply.value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = reply.value(QLatin1String("error")).toString();
        m_run.fail(message.isEmpty() ? tr("Could not start the update.") : message);
    } else if (parseReplyJson(line, socreply::OtaStatus, &reply)) {
        if (m_run.state == Dialog::OtaUpdating)
            onOtaStatusReply(reply);
    }
}

void SocUpdater::onOtaCheckReply(const QJsonObject &reply)
{
    m_run.stopPolling();
    if (!reply.value(QLatin1String("ok")).toBool()) {
        const QString error = reply.value(QLatin1String("error")).toString();
        m_run.fail(error.isEmpty() ? tr("Could not check for updates.") : error);
        return;
    }
    m_run.deviceVersion = reply.value(QLatin1String("current_version")).toString();
    m_run.latestVersion = reply.value(QLatin1String("latest_version")).toString();
    const QString current = shownVersion(m_run.deviceVersion);
    m_form.setDetail(tr("Current: %1\nLatest:  %2").arg(current, m_run.latestVersion));
    m_form.setProgress(10);
    // A missing field also reads as false, so the run then ends as up to date and nothing is
    // installed.
    if (!reply.value(QLatin1String("update_available")).toBool()) {
        m_run.finish(tr("Already up to date.\nVersion: %1").arg(current));
        return;
    }
    QString text = tr("A new version is available.\n\nCurrent: %1\nLatest:  %2")
                       .arg(current, m_run.latestVersion);
    const QString notes = reply.value(QLatin1String("notes")).toString();
    if (!notes.isEmpty())
        text += tr("\n\nWhat's new:\n%1").arg(notes);
    text += tr("\n\nDo you want to update now?");
    // While the question is open the check is over: a late or repeated check reply finds no
    // checking state and opens no second box.
    m_run.state = Dialog::OtaQuestion;
    const bool yes = m_run.ask(tr("Update Available"), text);
    // Lines can be handled while the question is open, and an update error then fails the run. The
    // answer is stale in that case and must not start an update.
    if (m_run.state != Dialog::OtaQuestion)
        return;
    if (!yes) {
        m_run.finish(tr("Update canceled. You can check again anytime."));
        return;
    }
    m_run.state = Dialog::OtaUpdating;
    m_form.setStatus(tr("Starting update..."));
    // Back to zero because from here the bar follows the percentage the chip reports.
    m_form.setProgress(0);
    m_form.offerCancel();
    m_run.sendCommand("SOC_OTA_START");
    m_run.startPolling();
}

// Three states end the update. Other values, a missing one included, count as still running and
// only refresh the bar and status text.
void SocUpdater::onOtaStatusReply(const QJsonObject &reply)
{
    const QString state = reply.value(QLatin1String("state")).toString();
    if (state == QLatin1String("success")) {
        m_form.setProgress(100);
        m_run.stopPolling();
        // Set before asking, so that a status reply arriving while the box is open no longer finds
        // OtaUpdating and cannot ask a second time.
        m_run.state = Dialog::Done;
        if (m_run.ask(tr("Update Installed"),
                      tr("The update was installed successfully.\n\nThe transmitter must restart to boot "
                         "the new firmware. Restart now?"))) {
            m_run.sendCommand("SOC_OTA_REBOOT");
            m_run.finish(tr("Update installed. The transmitter is restarting..."));
        } else {
            m_run.finish(tr("Update installed.\nRestart the transmitter to apply it."));
        }
    } else if (state == QLatin1String("failed")) {
        const QString message = reply.value(QLatin1String("message")).toString();
        m_run.fail(message.isEmpty() ? tr("The update failed.") : message);
    } else if (state == QLatin1String("cancelled")) {
        m_run.stopPolling();
        m_run.state = Dialog::Idle;
        m_form.showCancelled();
    } else {
        // A missing or zero percentage leaves the bar where it is; 42 shows as 42 and 130 is
        // capped at 100.
        const int percent = reply.value(QLatin1String("percent")).toInt();
        if (percent > 0)
            m_form.setProgress(qMin(percent, 100));
        m_form.setStatus(state == QLatin1String("installing") ? tr("Installing update\u2026")
                                                              : tr("Downloading update\u2026"));
    }
}

void SocUpdater::poll()
{
    // Affects only the wording on timeout: an unanswered query suggests a connection problem, a
    // stalled install does not.
    const bool checking = m_run.state == Dialog::SocCheckingVersion
        || m_run.state == Dialog::SocVerifying || m_run.state == Dialog::OtaChecking;
    // Tick 480 still polls and 481 fails. By the limit's own figure a tick is half a second, so
    // the queries below repeat every 3 seconds when checking and every second for status.
    if (m_run.tick > SocTickLimit) {
        m_run.fail(checking ? tr("Could not reach the device.\nMake sure the transmitter is connected.")
                            : tr("The update is taking too long.\nPlease try again."));
        return;
    }
    // SocUpdating has no branch here: the chip reports progress by itself, and only the time limit
    // above applies.
    if (m_run.state == Dialog::SocCheckingVersion || m_run.state == Dialog::SocVerifying) {
        if (m_run.tick % 6 == 0)
            m_run.sendCommand("SOC_VER");
    } else if (m_run.state == Dialog::OtaChecking) {
        if (m_run.tick % 6 == 0)
            m_run.sendCommand("SOC_OTA_CHECK");
    } else if (m_run.state == Dialog::OtaUpdating) {
        if (m_run.tick % 2 == 0)
            m_run.sendCommand("SOC_OTA_STATUS");
    }
}

} // namespace rigvane
