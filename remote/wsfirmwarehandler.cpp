/*
 * Serves the phone app's firmware requests by running one check or update at a time as a state
 * machine on the event loop. m_state decides which incoming lines and which timer ticks count, so
 * a late reply from an earlier step falls through unused. Steps that wait on hardware call
 * startWait and are driven by the poll timer, while downloads leave the timer stopped and continue
 * from the reply's finished signal. m_device and the two version strings belong to the whole run.
 * A run ends in pushDone or pushError, which stop the timer and leave a state from which
 * startOperation accepts a new run.
 */
#include "remote/wsfirmwarehandler.h"

#include "core/receiverconsolelink.h"
#include "core/releaseaddresses.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"
#include "core/transmitterlink.h"
#include "core/version.h"
#include "firmware/boundeddownload.h"
#include "firmware/deviceversionline.h"
#include "firmware/plainversion.h"
#include "firmware/returningport.h"
#include "firmware/socreply.h"
#include "firmware/uf2bootdrive.h"
#include "firmware/uf2image.h"
#include "remote/wsmessage.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace rigvane {

namespace {

const QString ProgressEvent = QStringLiteral("event_firmware_progress");

// Callers read an empty path as no boot drive: pollForDrive waits for the path to appear,
// pollForReboot waits for it to go away.
QString bootDrive()
{
    return Uf2BootDrive::current().rootPath();
}

} // namespace

WsFirmwareHandler::WsFirmwareHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in firmware handler"))
    , m_network(new QNetworkAccessManager(this))
    , m_pollTimer(new QTimer(this))
{
    m_pollTimer->setObjectName(QStringLiteral("firmwarePollTimer"));
    m_pollTimer->setInterval(PollMs);
    // The connection handle is kept because startReconnect swaps the slot behind this same timer
    // and restorePollTick puts it back.
    m_tickConnection = connect(m_pollTimer, &QTimer::timeout, this, &WsFirmwareHandler::onPollTimer);
    // Without a controller there are no links to listen to. isDevicePortOpen then returns false,
    // so startOperation refuses every run.
    if (!controller)
        return;
    // A version line counts only from the port of the device being updated: the other
    // device's answer must never pass for this one's.
    connect(controller->receiverConsoleLink(), &ReceiverConsoleLink::lineReceived, this, [this](const QString &line) {
        if (m_device == Receiver)
            onVersionLine(line);
    });
    connect(controller->transmitterLink(), &TransmitterLink::lineReceived, this, [this](const QString &line) {
        if (m_device != Receiver)
            onVersionLine(line);
    });
    // Transmitter lines go to both onVersionLine and onSocLine. The two accept disjoint sets of
    // states, so one line never advances both paths.
    connect(controller->transmitterLink(), &TransmitterLink::lineReceived, this, &WsFirmwareHandler::onSocLine);
}

const WsRouteTable<WsFirmwareHandler> &WsFirmwareHandler::routes()
{
    // Built once on the first call and returned by reference.
    static const WsRouteTable<WsFirmwareHandler> table {
        {QStringLiteral("action_check_firmware"), &WsFirmwareHandler::checkFirmware},
        {QStringLiteral("action_update_firmware"), &WsFirmwareHandler::updateFirmware},
        {QStringLiteral("get_firmware_status"), &WsFirmwareHandler::getStatus},
        {QStringLiteral("get_app_version"), &WsFirmwareHandler::getAppVersion},
    };
    return table;
}

// A check and an update start the same operation; the event name tells them apart.
QJsonObject WsFirmwareHandler::checkFirmware(const QString &event, const QJsonObject &data)
{
    return startOperation(event, data);
}

QJsonObject WsFirmwareHandler::updateFirmware(const QString &event, const QJsonObject &data)
{
    return startOperation(event, data);
}

QJsonObject WsFirmwareHandler::getStatus(const QString &, const QJsonObject &)
{
    return statusReply();
}

// Splits the version at its dots. A missing or non-numeric part becomes 0, because value() gives
// an empty string past the end and toInt() gives 0 on failure: "2.5" yields 2, 5, 0, and
// "2.5.1-rc" yields 2, 5, 0 as well.
QJsonObject WsFirmwareHandler::getAppVersion(const QString &event, const QJsonObject &)
{
    const QString version = applicationVersion();
    const QStringList parts = version.split(QLatin1Char('.'));
    return WsMessage::getter(event, QJsonObject{{QStringLiteral("version"), version},
                                                {QStringLiteral("versionMajor"), parts.value(0).toInt()},
                                                {QStringLiteral("versionMinor"), parts.value(1).toInt()},
                                                {QStringLiteral("versionPatch"), parts.value(2).toInt()}});
}

// Matching ignores case, and any word that is not recognised selects the receiver. Only an empty
// word is refused, earlier, in startOperation.
WsFirmwareHandler::Device WsFirmwareHandler::parseDevice(const QString &word)
{
    const QString lower = word.toLower();
    if (lower == QLatin1String("transmitter"))
        return Transmitter;
    if (lower == QLatin1String("soc") || lower == QLatin1String("software"))
        return TransmitterSoc;
    return Receiver;
}

QString WsFirmwareHandler::deviceDisplayName(Device device)
{
    switch (device) {
    case Transmitter:
        return QStringLiteral("VEQ Transmitter");
    case TransmitterSoc:
        return QStringLiteral("VEQ Transmitter Software");
    case Receiver:
        break;
    }
    return QStringLiteral("VEQ Receiver");
}

// Indexes the table by the enum value, so the names must stay in the order of State and a new
// state needs its name at the same position. WaitingForDrive is 5 and picks "waiting_for_drive".
QString WsFirmwareHandler::stateName(State state)
{
    static const char *const names[] = {
        "idle", "checking_version", "downloading_version", "downloading_firmware", "entering_dfu",
        "waiting_for_drive", "copying_firmware", "waiting_for_reboot", "verifying_version",
        "soc_checking_version", "soc_downloading_version", "soc_auto_updating",
        "soc_verifying_version", "done", "error"};
    return QString::fromLatin1(names[int(state)]);
}

// Refuses while a run is active, then picks the path by device. The first progress event is pushed
// from inside this call, so it is emitted before the success reply is returned.
QJsonObject WsFirmwareHandler::startOperation(const QString &event, const QJsonObject &data)
{
    const QString word = WsMessage::readText(data, QStringLiteral("device"));
    if (word.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'device' parameter (receiver|transmitter|soc)"));
    if (m_state != Idle && m_state != Done && m_state != Error)
        return WsMessage::action(event, false, QStringLiteral("Firmware operation already in progress"));
    // Set before the port check, since isDevicePortOpen and deviceDisplayName both depend on it.
    // This is allowed only because the test above has ruled out a run that is still using the old
    // device.
    m_device = parseDevice(word);
    if (!isDevicePortOpen())
        return WsMessage::action(event, false, QStringLiteral("Device not connected: %1").arg(deviceDisplayName(m_device)));
    m_currentVersion.clear();
    m_remoteVersion.clear();
    // Makes single shots left over from an earlier run recognise that they are stale.
    ++m_operation;
    if (m_device == TransmitterSoc)
        startSocVersionCheck();
    else
        startVersionCheck();
    return WsMessage::action(event, true);
}

// The versions are left out until they are known, so a client can tell "not read yet" from a real
// value. After a run has ended, its versions stay visible until the next one starts.
QJsonObject WsFirmwareHandler::statusReply() const
{
    QJsonObject data{{QStringLiteral("state"), stateName(m_state)},
                     {QStringLiteral("device"), deviceDisplayName(m_device)}};
    if (!m_currentVersion.isEmpty())
        data.insert(QStringLiteral("currentVersion"), m_currentVersion);
    if (!m_remoteVersion.isEmpty())
        data.insert(QStringLiteral("remoteVersion"), m_remoteVersion);
    return WsMessage::getter(QStringLiteral("get_firmware_status"), data);
}

// The state text is passed in instead of being taken from m_state, because some steps announce a
// phase before or without entering its state. startReconnect, for example, pushes
// "verifying_version" while m_state is still WaitingForReboot.
void WsFirmwareHandler::pushProgress(const QString &state, const QString &message, int progress)
{
    QJsonObject data{{QStringLiteral("device"), deviceDisplayName(m_device)},
                     {QStringLiteral("state"), state},
                     {QStringLiteral("message"), message},
                     {QStringLiteral("progress"), progress}};
    if (!m_currentVersion.isEmpty())
        data.insert(QStringLiteral("currentVersion"), m_currentVersion);
    if (!m_remoteVersion.isEmpty())
        data.insert(QStringLiteral("remoteVersion"), m_remoteVersion);
    Q_EMIT pushEvent(ProgressEvent, data);
}

// Can be called from any step, including the reconnect phase, so it also puts the normal tick slot
// back. Without that, the next run's ticks would go to onReconnectTick.
void WsFirmwareHandler::pushError(const QString &message)
{
    // The state is final before the event goes out, so a request made in response to it finds the
    // run ended.
    m_state = Error;
    m_pollTimer->stop();
    restorePollTick();
    pushProgress(QStringLiteral("error"), message, 0);
}

// Does not restore the tick slot: success is reached only from steps where onPollTimer is already
// connected, as onReconnectTick restores it before verification starts.
void WsFirmwareHandler::pushDone(const QString &message)
{
    m_state = Done;
    m_pollTimer->stop();
    pushProgress(QStringLiteral("done"), message, 100);
}

// The transmitter and its system-on-chip share one serial link, so only the receiver is a separate
// case. The steps after startOperation use controller() unchecked and rely on the false returned
// here without one.
bool WsFirmwareHandler::isDevicePortOpen() const
{
    if (!controller())
        return false;
    return m_device == Receiver ? controller()->receiverConsoleLink()->isConnected()
                                : controller()->transmitterLink()->isConnected();
}

void WsFirmwareHandler::writeToDevice(const QByteArray &command)
{
    if (!controller())
        return;
    // The newline ends the command on the device's side, so a command must not contain one itself.
    // onSocVersionFileReply checks the downloaded version for this reason.
    const QByteArray line = command + '\n';
    if (m_device == Receiver)
        controller()->receiverConsoleLink()->write(line);
    else
        controller()->transmitterLink()->write(line);
}

// Begins a fresh timeout: the tick count returns to zero and a running timer is restarted for a
// full interval. Each state has its own tick limit, so every new wait has to pass through here.
void WsFirmwareHandler::startWait()
{
    m_tickCount = 0;
    m_pollTimer->start(PollMs);
}

// The caller owns the reply and must call deleteLater on it. The finished handlers test the size
// again with the same limit.
QNetworkReply *WsFirmwareHandler::getBounded(const QString &url, qint64 limit)
{
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url)));
    abortReplyBeyond(reply, limit);
    return reply;
}

// Ticks in states not listed here do nothing beyond raising the count. The reconnect phase
// bypasses this slot altogether.
void WsFirmwareHandler::onPollTimer()
{
    ++m_tickCount;
    switch (m_state) {
    case WaitingForDrive:
        pollForDrive();
        break;
    case WaitingForReboot:
        pollForReboot();
        break;
    case CheckingVersion:
    case VerifyingVersion:
        pollVersionReply();
        break;
    case SocCheckingVersion:
    case SocVerifyingVersion:
    case SocAutoUpdating:
        pollSoc();
        break;
    default:
        break;
    }
}

// --- UF2 path --------------------------------------------------------------------------------

void WsFirmwareHandler::startVersionCheck()
{
    m_state = CheckingVersion;
    pushProgress(QStringLiteral("checking_version"), QStringLiteral("Checking current version..."), 5);
    writeToDevice("VER");
    startWait();
}

// A null version marks a line that carries none, such as other console output, and the wait simply
// goes on.
void WsFirmwareHandler::onVersionLine(const QString &line)
{
    if (m_state != CheckingVersion && m_state != VerifyingVersion)
        return;
    const QString version = deviceVersionFromLine(line);
    if (version.isNull())
        return;
    acceptVersionLine(version.trimmed());
}

void WsFirmwareHandler::acceptVersionLine(const QString &version)
{
    m_pollTimer->stop();
    if (m_state == VerifyingVersion) {
        // Three outcomes: with 1.2.0 installed and 1.3.0 published, a report of 1.3.0 is success,
        // 1.2.0 means the old firmware is still running, and anything else, say 1.3.1, counts as
        // updated because the version did change.
        if (version == m_remoteVersion.trimmed())
            pushDone(QStringLiteral("Updated successfully! Version: %1").arg(version));
        else if (version == m_currentVersion)
            pushError(QStringLiteral("Update may not have been applied. Please try again."));
        else
            pushDone(QStringLiteral("Updated successfully. Version: %1").arg(version));
        return;
    }
    m_currentVersion = version;
    pushProgress(QStringLiteral("checking_version"), QStringLiteral("Current version: %1").arg(version), 10);
    // Leaving CheckingVersion here makes onVersionLine ignore further answers. A repeated "VER"
    // can produce a second one, which would otherwise start a second download.
    m_state = DownloadingVersion;
    pushProgress(QStringLiteral("downloading_version"), QStringLiteral("Checking for updates..."), 15);
    const QString url = m_device == Receiver ? receiverVersionUrl() : transmitterVersionUrl();
    QNetworkReply *reply = getBounded(url, MaxVersionFileBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onVersionFileReply(reply); });
}

bool WsFirmwareHandler::takeRemoteVersion(QNetworkReply *reply, const QString &state)
{
    // Deletion happens only once control is back in the event loop, so the reply can still be read
    // below.
    reply->deleteLater();
    // Asking for one byte more than the limit tells a file of exactly the limit, which is
    // accepted, from a longer one, which is refused.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->read(MaxVersionFileBytes + 1)
                                                                     : QByteArray();
    if (reply->error() != QNetworkReply::NoError || body.size() > MaxVersionFileBytes) {
        pushError(QStringLiteral("Could not check for updates. Please check your internet connection."));
        return false;
    }
    m_remoteVersion = QString::fromUtf8(body).trimmed();
    pushProgress(state, QStringLiteral("Current: %1, Latest: %2").arg(m_currentVersion, m_remoteVersion), 20);
    // Versions are compared as text, not by order, so any difference from the published version
    // leads to an update, even if the published number is lower.
    if (m_currentVersion == m_remoteVersion) {
        pushDone(QStringLiteral("Already up to date. Version: %1").arg(m_currentVersion));
        return false;
    }
    return true;
}

void WsFirmwareHandler::onVersionFileReply(QNetworkReply *reply)
{
    if (!takeRemoteVersion(reply, QStringLiteral("downloading_version")))
        return;
    pushProgress(QStringLiteral("downloading_version"),
                 QStringLiteral("New update available: %1 \u2192 %2").arg(m_currentVersion, m_remoteVersion), 22);
    startDownload();
}

void WsFirmwareHandler::startDownload()
{
    m_state = DownloadingFirmware;
    pushProgress(QStringLiteral("downloading_firmware"), QStringLiteral("Downloading update..."), 25);
    const QString url = m_device == Receiver ? receiverFirmwareUrl() : transmitterFirmwareUrl();
    QNetworkReply *reply = getBounded(url, MaxUf2ImageBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Qt reports a total of -1 when the length is unknown. Such downloads push no percentages,
        // and the test also keeps the division from meeting zero.
        if (total > 0 && m_state == DownloadingFirmware) {
            // Maps the download onto the 25 to 50 part of the overall bar: 300000 of 600000 bytes
            // gives 25 + 12 = 37. qMin keeps the value at 50 or below if more arrives than was
            // announced.
            const int p = 25 + int(25 * qMin(received, total) / total);
            pushProgress(QStringLiteral("downloading_firmware"), QStringLiteral("Downloading update... %1%").arg(p), p);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onDownloadFinished(reply); });
}

void WsFirmwareHandler::onDownloadFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Same one-byte-over read as for the version file, so an oversized image is refused instead of
    // being cut off.
    const QByteArray image = reply->error() == QNetworkReply::NoError ? reply->read(MaxUf2ImageBytes + 1)
                                                                      : QByteArray();
    if (reply->error() != QNetworkReply::NoError || image.size() > MaxUf2ImageBytes) {
        pushError(QStringLiteral("Could not download the update. Please check your internet connection."));
        return;
    }
    // The boot loader takes whatever lands on its drive: only a whole RP2040 image goes there,
    // and the device is not sent into its boot loader for anything else.
    if (!isUf2Image(image)) {
        pushError(QStringLiteral("The downloaded update is not a valid firmware image."));
        return;
    }
    m_imagePath = QDir(m_downloadDir.path()).filePath(QStringLiteral("firmware.uf2"));
    QFile file(m_imagePath);
    // Short-circuiting gives the order: the folder must exist before the open, and the flush
    // brings out write errors, such as a full disk, that buffering would hide.
    if (!m_downloadDir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(image) != image.size()
        || !file.flush()) {
        pushError(QStringLiteral("Could not save the update file."));
        return;
    }
    file.close();
    pushProgress(QStringLiteral("downloading_firmware"), QStringLiteral("Download complete."), 50);
    prepareDevice();
}

// Notes the port's name and USB ids while the device is still listed, since the port goes away
// with the boot loader and may return under another name. The ids stay 0 if the port is not in the
// list. "DFU" must therefore be written last.
void WsFirmwareHandler::prepareDevice()
{
    m_state = EnteringDfu;
    pushProgress(QStringLiteral("entering_dfu"), QStringLiteral("Preparing device for update..."), 55);
    m_portName = m_device == Receiver ? controller()->receiverConsoleLink()->portName()
                                      : controller()->transmitterLink()->portName();
    m_usbVendorId = 0;
    m_usbProductId = 0;
    for (const SerialPortInfo &port : controller()->availableSerialPorts()) {
        if (port.portName == m_portName) {
            m_usbVendorId = port.vendorId;
            m_usbProductId = port.productId;
            break;
        }
    }
    writeToDevice("DFU");
    const int operation = m_operation;
    // The port stays open for DfuPauseMs after the command before onDfuPauseOver closes it. The
    // number and state tests drop the shot if the run has ended or been replaced by then.
    QTimer::singleShot(DfuPauseMs, this, [this, operation] {
        if (operation == m_operation && m_state == EnteringDfu)
            onDfuPauseOver();
    });
}

void WsFirmwareHandler::onDfuPauseOver()
{
    if (m_device == Receiver)
        controller()->receiverConsoleLink()->close();
    else
        controller()->disconnectTransmitter();
    m_state = WaitingForDrive;
    pushProgress(QStringLiteral("waiting_for_drive"), QStringLiteral("Waiting for device..."), 60);
    startWait();
}

void WsFirmwareHandler::pollForDrive()
{
    if (!bootDrive().isEmpty()) {
        // installUpdate starts its own wait for the reboot, so the drive wait has to end first.
        m_pollTimer->stop();
        pushProgress(QStringLiteral("waiting_for_drive"), QStringLiteral("Device ready"), 65);
        installUpdate();
        return;
    }
    if (m_tickCount > 30) {
        pushError(QStringLiteral("Could not connect to device for update. Please disconnect and reconnect, then try again."));
        return;
    }
    pushProgress(QStringLiteral("waiting_for_drive"),
                 QStringLiteral("Preparing device for update... (%1s)").arg(m_tickCount * PollMs / 1000), 60);
}

void WsFirmwareHandler::installUpdate()
{
    m_state = CopyingFirmware;
    pushProgress(QStringLiteral("copying_firmware"), QStringLiteral("Installing update..."), 70);
    // Looked up again because the device may have been unplugged since the tick that found it.
    const QString drive = bootDrive();
    if (drive.isEmpty()) {
        pushError(QStringLiteral("Connection to device lost. Please try again."));
        return;
    }
    QFile source(m_imagePath);
    if (!source.open(QIODevice::ReadOnly)) {
        pushError(QStringLiteral("Could not read the update file."));
        return;
    }
    const QByteArray image = source.readAll();
    source.close();
    QFile target(QDir(drive).filePath(QStringLiteral("firmware.uf2")));
    // A short write or a failed flush ends the run here, before the app is told that the update
    // was installed.
    if (!target.open(QIODevice::WriteOnly) || target.write(image) != image.size() || !target.flush()) {
        pushError(QStringLiteral("Could not write the update to the device."));
        return;
    }
    target.close();
    pushProgress(QStringLiteral("copying_firmware"), QStringLiteral("Update installed."), 85);
    m_state = WaitingForReboot;
    pushProgress(QStringLiteral("waiting_for_reboot"), QStringLiteral("Update applied. Device restarting..."), 90);
    startWait();
}

// Two phases share this state: first the boot drive must vanish, then a matching serial port must
// show up.
void WsFirmwareHandler::pollForReboot()
{
    if (!bootDrive().isEmpty()) {
        pushProgress(QStringLiteral("waiting_for_reboot"), QStringLiteral("Installing update, please wait..."), 90);
        // While the drive is still present the count starts over, so the limit below measures only
        // the time since the drive was last seen.
        m_tickCount = 0;
        return;
    }
    pushProgress(QStringLiteral("waiting_for_reboot"), QStringLiteral("Device restarting..."), 90);
    const QString port = findReturningPort(controller()->availableSerialPorts(), m_portName, m_usbVendorId,
                                           m_usbProductId);
    if (!port.isEmpty()) {
        // The device may have come back under a new port name, and onReconnectTick opens whatever
        // name is stored here.
        m_portName = port;
        m_pollTimer->stop();
        pushProgress(QStringLiteral("waiting_for_reboot"), QStringLiteral("Device found. Starting up..."), 93);
        const int operation = m_operation;
        // Gives the device ReconnectDelayMs to start before its port is opened. m_state stays
        // WaitingForReboot meanwhile, and the stopped timer keeps pollForReboot from finding the
        // port a second time.
        QTimer::singleShot(ReconnectDelayMs, this, [this, operation] {
            if (operation == m_operation && m_state == WaitingForReboot)
                startReconnect();
        });
        return;
    }
    // Reached on the 41st tick without drive or port, about 20.5 seconds.
    if (m_tickCount > 40) {
        pushError(QStringLiteral("Device is taking longer than expected to restart. The update may have completed. "
                                 "Please reconnect and check."));
    }
}

// Points the timer at onReconnectTick. m_state is still WaitingForReboot, so the normal slot would
// run pollForReboot again on every tick.
void WsFirmwareHandler::startReconnect()
{
    pushProgress(QStringLiteral("verifying_version"), QStringLiteral("Reconnecting..."), 95);
    m_tickCount = 0;
    disconnect(m_tickConnection);
    m_tickConnection = connect(m_pollTimer, &QTimer::timeout, this, &WsFirmwareHandler::onReconnectTick);
    m_pollTimer->start(PollMs);
}

// Disconnects the stored handle before connecting, so calling it when the normal slot is already
// in place still leaves a single connection.
void WsFirmwareHandler::restorePollTick()
{
    disconnect(m_tickConnection);
    m_tickConnection = connect(m_pollTimer, &QTimer::timeout, this, &WsFirmwareHandler::onPollTimer);
}

// Tries to open the port once per tick. Failures on ticks 1 to 10 are retried and the 11th ends
// the run. A port that is already open, for example reconnected in the meantime, goes straight to
// verification.
void WsFirmwareHandler::onReconnectTick()
{
    ++m_tickCount;
    if (!isDevicePortOpen()) {
        const bool opened = m_device == Receiver ? controller()->receiverConsoleLink()->open(m_portName, 115200)
                                                 : controller()->transmitterLink()->open(m_portName, 115200);
        if (!opened) {
            if (m_tickCount <= 10)
                return;
            m_pollTimer->stop();
            pushError(QStringLiteral("Could not reconnect to verify the update. Please reconnect and check manually."));
            return;
        }
    }
    m_pollTimer->stop();
    // The wait for the version answer depends on onPollTimer calling pollVersionReply, so the
    // normal slot must be back before startWait.
    restorePollTick();
    m_state = VerifyingVersion;
    pushProgress(QStringLiteral("verifying_version"), QStringLiteral("Verifying update..."), 97);
    writeToDevice("VER");
    startWait();
}

// Repeats "VER" every sixth tick, 3 seconds apart, in case the device was not ready for the first
// one. Ticks 6, 12 and 18 ask again, and tick 21 gives up after about 10.5 seconds.
void WsFirmwareHandler::pollVersionReply()
{
    if (m_tickCount % 6 == 0)
        writeToDevice("VER");
    if (m_tickCount > 20)
        pushError(QStringLiteral("Could not reach the %1. Make sure it is connected.").arg(deviceDisplayName(m_device)));
}

// --- System-on-chip path ---------------------------------------------------------------------

void WsFirmwareHandler::startSocVersionCheck()
{
    m_state = SocCheckingVersion;
    pushProgress(QStringLiteral("soc_checking_version"), QStringLiteral("Checking current version..."), 5);
    writeToDevice("SOC_VER");
    startWait();
}

// Handles the chip's answers by prefix, and each kind of line counts only in the state that
// expects it. An error line is the exception: it ends the run in any of the three accepted states.
void WsFirmwareHandler::onSocLine(const QString &line)
{
    if (m_device != TransmitterSoc
        || (m_state != SocCheckingVersion && m_state != SocAutoUpdating && m_state != SocVerifyingVersion))
        return;
    QString rest;
    if (socreply::takePrefix(line, socreply::Version, &rest)) {
        const QString version = rest.trimmed();
        if (m_state == SocCheckingVersion) {
            m_pollTimer->stop();
            m_currentVersion = version;
            // Only the displayed text changes. m_currentVersion keeps "unknown", which also
            // differs from any real published version and so leads on to an installation.
            const QString shown = version == QLatin1String("unknown") ? QStringLiteral("Not installed") : version;
            pushProgress(QStringLiteral("soc_checking_version"), QStringLiteral("Current version: %1").arg(shown), 10);
            m_state = SocDownloadingVersion;
            pushProgress(QStringLiteral("soc_downloading_version"), QStringLiteral("Checking for updates..."), 15);
            QNetworkReply *reply = getBounded(socVersionUrl(), MaxVersionFileBytes);
            connect(reply, &QNetworkReply::finished, this, [this, reply] { onSocVersionFileReply(reply); });
        } else if (m_state == SocVerifyingVersion) {
            m_pollTimer->stop();
            if (version == m_remoteVersion.trimmed())
                pushDone(QStringLiteral("Updated successfully! Version: %1").arg(version));
            else if (version != m_currentVersion && version != QLatin1String("unknown"))
                pushDone(QStringLiteral("Updated successfully. Version: %1").arg(version));
            else
                pushError(QStringLiteral("Update could not be verified. Please restart the device and try again."));
        }
        return;
    }
    if (socreply::takePrefix(line, socreply::AutoProgress, &rest)) {
        if (m_state != SocAutoUpdating)
            return;
        m_pollTimer->stop();
        // The chip's lines carry text but no percentage, so each one advances the bar by 15 up to
        // a cap: 50, 65, 80, 90, then 90 again. The rest of the bar is left for verification.
        m_lastSocProgress = qMin(m_lastSocProgress + 15, 90);
        pushProgress(QStringLiteral("soc_auto_updating"), rest, m_lastSocProgress);
        // Each progress line restarts the timeout, so a long update may continue as long as the
        // chip keeps reporting.
        startWait();
        return;
    }
    if (socreply::takePrefix(line, socreply::AutoDone, &rest)) {
        if (m_state != SocAutoUpdating)
            return;
        m_pollTimer->stop();
        pushProgress(QStringLiteral("soc_verifying_version"), QStringLiteral("Verifying..."), 95);
        // The state changes before "SOC_VER" is sent, because a version line received in
        // SocAutoUpdating would be dropped.
        m_state = SocVerifyingVersion;
        pushProgress(QStringLiteral("soc_verifying_version"), QStringLiteral("Verifying update..."), 96);
        writeToDevice("SOC_VER");
        startWait();
        return;
    }
    if (socreply::takePrefix(line, socreply::UpdateError, &rest)) {
        m_pollTimer->stop();
        pushError(rest);
    }
}

// Unlike the UF2 path, no image is downloaded here: the chip is given only the version and fetches
// the update itself, so the rest of the run follows its progress lines.
void WsFirmwareHandler::onSocVersionFileReply(QNetworkReply *reply)
{
    if (!takeRemoteVersion(reply, QStringLiteral("soc_downloading_version")))
        return;
    // The version rides in a one-line command: anything but a plain version could carry a
    // second command to the chip.
    if (!isPlainVersion(m_remoteVersion)) {
        pushError(QStringLiteral("The published version could not be read. Please try again later."));
        return;
    }
    pushProgress(QStringLiteral("soc_downloading_version"),
                 QStringLiteral("New version available: %1 \u2192 %2").arg(m_currentVersion, m_remoteVersion), 22);
    m_state = SocAutoUpdating;
    // Matches the 50 pushed below, from which onSocLine counts upwards.
    m_lastSocProgress = 50;
    pushProgress(QStringLiteral("soc_auto_updating"), QStringLiteral("Downloading and installing update..."), 50);
    writeToDevice("SOC_UPDATE_AUTO:" + m_remoteVersion.toUtf8());
    startWait();
}

void WsFirmwareHandler::pollSoc()
{
    if (m_state == SocAutoUpdating) {
        // 480 ticks are 240 seconds, counted from the last progress line and not from the start of
        // the update.
        if (m_tickCount > 480)
            pushError(QStringLiteral("The update is taking too long. Please try again."));
        return;
    }
    // The question is repeated every 3 seconds while waiting for a version. During the update
    // itself nothing is sent, as that case has already returned above.
    if (m_tickCount % 6 == 0)
        writeToDevice("SOC_VER");
    if (m_tickCount > 480)
        pushError(QStringLiteral("Could not reach the device. Make sure the transmitter is connected."));
}

} // namespace rigvane
