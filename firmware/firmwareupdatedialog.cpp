#include "firmware/firmwareupdatedialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/messagebox.h"
#include "core/receiverconsolelink.h"
#include "core/releaseaddresses.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "firmware/boundeddownload.h"
#include "firmware/deviceversionline.h"
#include "firmware/plainversion.h"
#include "firmware/receiverportcard.h"
#include "firmware/returningport.h"
#include "firmware/socreply.h"
#include "firmware/uf2bootdrive.h"
#include "firmware/uf2image.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>

namespace rigvane {

namespace {

constexpr int SocTickLimit = 480;

QString shownVersion(const QString &version)
{
    return version.isEmpty() || version == QLatin1String("unknown")
        ? FirmwareUpdateDialog::tr("Not installed")
        : version;
}

} // namespace

FirmwareUpdateDialog::FirmwareUpdateDialog(RigvaneController *controller, int target, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_target(target)
{
    setWindowTitle(tr("%1 Firmware Update").arg(deviceName(target)));
    setModal(true);
    setMinimumSize(480, 380);
    m_network = new QNetworkAccessManager(this);
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("firmwarePollTimer"));
    m_pollTimer->setInterval(PollIntervalMs);
    m_ui.setupUi(this, target, controller);
    connect(m_ui.closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui.startButton, &QPushButton::clicked, this, &FirmwareUpdateDialog::onStart);

    if (target == Receiver)
        connect(controller->receiverConsoleLink(), &ReceiverConsoleLink::lineReceived, this,
                &FirmwareUpdateDialog::onLineReceived);
    else if (target == Transmitter)
        connect(controller->transmitterLink(), &TransmitterLink::lineReceived, this,
                &FirmwareUpdateDialog::onLineReceived);
    else if (target == TransmitterSoc)
        connect(controller->transmitterLink(), &TransmitterLink::lineReceived, this,
                &FirmwareUpdateDialog::onSocLine);
    else
        connect(controller->transmitterLink(), &TransmitterLink::lineReceived, this,
                &FirmwareUpdateDialog::onOtaLine);
    connect(m_pollTimer, &QTimer::timeout, this, &FirmwareUpdateDialog::onPollTimer);
    cadrel::applyDialogChrome(this, QString());
}

FirmwareUpdateDialog::~FirmwareUpdateDialog()
{
    m_pollTimer->stop();
    // A pending request must not answer into a half-destroyed dialog: the widget base deletes
    // the network manager (and with it the reply) before the connections go.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    delete m_network;
    m_network = nullptr;
    if (openedReceiverPort() && m_controller->receiverConsoleLink()->isConnected())
        m_controller->receiverConsoleLink()->close();
}

QString FirmwareUpdateDialog::deviceName(int target)
{
    switch (target) {
    case Receiver:
        return tr("VEQ Receiver");
    case Transmitter:
        return tr("VEQ Transmitter");
    case TransmitterSoc:
        return tr("VEQ Transmitter Software");
    default:
        return tr("VEQ Transmitter Software (V2)");
    }
}

bool FirmwareUpdateDialog::openedReceiverPort() const
{
    return m_ui.receiverCard && m_ui.receiverCard->openedPort();
}

void FirmwareUpdateDialog::onReceiverRefreshPorts()
{
    if (m_ui.receiverCard)
        m_ui.receiverCard->refreshPorts();
}

void FirmwareUpdateDialog::onReceiverConnectClicked()
{
    if (m_ui.receiverCard)
        m_ui.receiverCard->toggleConnection();
}

QString FirmwareUpdateDialog::findUf2BootDrive()
{
    return Uf2BootDrive::current().rootPath();
}

void FirmwareUpdateDialog::onStart()
{
    if (m_target == TransmitterSocV2 && m_state == OtaUpdating) {
        m_ui.showCancelling();
        sendCommand("SOC_OTA_CANCEL");
        return;
    }
    m_ui.showStarted();
    if (m_target == Receiver || m_target == Transmitter)
        startVersionCheck();
    else
        startSoc();
}

void FirmwareUpdateDialog::startVersionCheck()
{
    m_reconnecting = false;
    m_state = CheckingVersion;
    m_ui.setStatus(tr("Checking current version..."));
    m_ui.setProgress(5);
    if (!linkOpen()) {
        fail(tr("%1 is not connected.").arg(deviceName(m_target)));
        return;
    }
    sendCommand("VER");
    startPolling();
}

void FirmwareUpdateDialog::onLineReceived(const QString &line)
{
    if (m_state != CheckingVersion && m_state != Verifying)
        return;
    const QString version = deviceVersionFromLine(line);
    if (version.isNull())
        return;
    m_pollTimer->stop();
    if (m_state == CheckingVersion) {
        m_deviceVersion = version;
        m_ui.setDetail(tr("Current version: %1").arg(version));
        m_ui.setProgress(10);
        m_state = CheckingForUpdate;
        m_ui.setStatus(tr("Checking for updates..."));
        m_ui.setProgress(15);
        requestVersionFile(m_target == Receiver ? receiverVersionUrl() : transmitterVersionUrl());
        return;
    }
    if (version.trimmed() == m_latestVersion.trimmed())
        finish(tr("Updated successfully!\nVersion: %1").arg(version));
    else if (version == m_deviceVersion)
        fail(tr("Update may not have been applied.\nPlease try again."));
    else
        finish(tr("Updated successfully.\nVersion: %1").arg(version));
}

void FirmwareUpdateDialog::requestVersionFile(const QString &url)
{
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url)));
    m_reply = reply;
    // A version file is a line; anything far larger is not one and is not read whole.
    abortReplyBeyond(reply, MaxVersionFileBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onVersionFileReply(reply); });
}

void FirmwareUpdateDialog::onVersionFileReply(QNetworkReply *reply)
{
    reply->deleteLater();
    const QByteArray body = reply->error() == QNetworkReply::NoError
        ? reply->read(MaxVersionFileBytes + 1)
        : QByteArray();
    if (reply->error() != QNetworkReply::NoError || body.size() > MaxVersionFileBytes) {
        fail(tr("Could not check for updates.\nPlease check your internet connection."));
        return;
    }
    m_latestVersion = QString::fromUtf8(body).trimmed();
    if (m_target == TransmitterSoc) {
        onSocVersionFile(m_latestVersion);
        return;
    }
    if (offerUpdate())
        startDownload();
}

bool FirmwareUpdateDialog::offerUpdate()
{
    m_ui.setDetail(tr("Current: %1\nLatest:  %2").arg(m_deviceVersion, m_latestVersion));
    m_ui.setProgress(20);
    if (m_deviceVersion == m_latestVersion) {
        finish(tr("Already up to date.\nVersion: %1").arg(m_deviceVersion));
        return false;
    }
    m_ui.setStatus(tr("New update available! %1 \u2192 %2").arg(m_deviceVersion, m_latestVersion));
    const bool yes = ask(tr("Update Available"),
                         tr("A new version is available.\n\nCurrent: %1\nLatest:  %2\n\nDo you want to update now?")
                             .arg(m_deviceVersion, m_latestVersion));
    if (m_state == Error)
        return false;
    if (!yes) {
        finish(tr("Update canceled. You can check again anytime."));
        return false;
    }
    return true;
}

void FirmwareUpdateDialog::startDownload()
{
    m_state = Downloading;
    m_ui.setStatus(tr("Downloading update..."));
    m_ui.setProgress(25);
    const QString url = m_target == Receiver ? receiverFirmwareUrl() : transmitterFirmwareUrl();
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url)));
    m_reply = reply;
    abortReplyBeyond(reply, MaxUf2ImageBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (total >= 1)
            m_ui.setProgress(25 + int(25 * qMin(received, total) / total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onDownloadFinished(reply); });
}

void FirmwareUpdateDialog::onDownloadFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QByteArray image = reply->error() == QNetworkReply::NoError
        ? reply->read(MaxUf2ImageBytes + 1)
        : QByteArray();
    if (reply->error() != QNetworkReply::NoError || image.size() > MaxUf2ImageBytes) {
        fail(tr("Could not download the update.\nPlease check your internet connection."));
        return;
    }
    // The boot loader takes whatever lands on its drive; only a whole RP2040 image goes there.
    if (!isUf2Image(image)) {
        fail(tr("The downloaded update is not a valid firmware image."));
        return;
    }
    m_imagePath = QDir(m_tempDir.path()).filePath(QStringLiteral("firmware.uf2"));
    QFile file(m_imagePath);
    if (!m_tempDir.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(image) != image.size() || !file.flush()) {
        fail(tr("Could not save the update file."));
        return;
    }
    file.close();
    m_ui.setProgress(50);
    prepareDevice();
}

void FirmwareUpdateDialog::prepareDevice()
{
    m_state = Preparing;
    m_ui.setStatus(tr("Preparing device for update..."));
    m_ui.setProgress(55);
    m_portName = m_target == Receiver ? m_controller->receiverConsoleLink()->portName()
                                      : m_controller->transmitterLink()->portName();
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    for (const SerialPortInfo &port : ports) {
        if (port.portName == m_portName) {
            m_usbVendorId = port.vendorId;
            m_usbProductId = port.productId;
            break;
        }
    }
    sendCommand("DFU");
    QTimer::singleShot(500, this, [this] {
        if (m_target == Receiver)
            m_controller->receiverConsoleLink()->close();
        else
            m_controller->disconnectTransmitter();
        m_state = WaitingForDrive;
        m_ui.setStatus(tr("Waiting for device..."));
        m_ui.setProgress(60);
        startPolling();
    });
}

void FirmwareUpdateDialog::installUpdate()
{
    m_state = Installing;
    m_ui.setStatus(tr("Installing update..."));
    m_ui.setProgress(70);
    const QString drive = findUf2BootDrive();
    if (drive.isEmpty()) {
        fail(tr("Connection to device lost. Please try again."));
        return;
    }
    QFile image(m_imagePath);
    if (!image.open(QIODevice::ReadOnly)) {
        fail(tr("Could not read the update file."));
        return;
    }
    QFile target(QDir(drive).filePath(QStringLiteral("firmware.uf2")));
    if (!target.open(QIODevice::WriteOnly)) {
        fail(tr("Could not write the update to the device."));
        return;
    }
    const QByteArray bytes = image.readAll();
    image.close();
    // A short write leaves a partial image on the drive: that is a failure, not an update.
    const bool written = target.write(bytes) == bytes.size() && target.flush();
    target.close();
    if (!written) {
        fail(tr("Could not write the update to the device."));
        return;
    }
    m_ui.setProgress(85);
    m_state = Restarting;
    m_ui.setStatus(tr("Update applied. Device restarting..."));
    m_ui.setProgress(90);
    startPolling();
}

void FirmwareUpdateDialog::onDeviceBack()
{
    m_ui.setStatus(tr("Reconnecting to %1...").arg(deviceName(m_target)));
    m_ui.setProgress(95);
    m_reconnecting = true;
    startPolling();
}

void FirmwareUpdateDialog::verifyAfterRestart()
{
    if (!linkOpen()) {
        const bool opened = m_target == Receiver
            ? m_controller->receiverConsoleLink()->open(m_portName, 115200)
            : m_controller->transmitterLink()->open(m_portName, 115200);
        if (!opened) {
            if (m_tick <= 10)
                return;
            m_reconnecting = false;
            fail(tr("Could not reconnect to verify the update.\nPlease reconnect and check manually."));
            return;
        }
    }
    m_reconnecting = false;
    m_state = Verifying;
    m_ui.setStatus(tr("Verifying update..."));
    sendCommand("VER");
    m_tick = 0;
}

void FirmwareUpdateDialog::onPollTimer()
{
    ++m_tick;
    if (m_reconnecting) {
        verifyAfterRestart();
        return;
    }
    if (m_state >= SocCheckingVersion && m_state <= OtaUpdating)
        pollSoc();
    else
        pollUf2();
}

void FirmwareUpdateDialog::pollUf2()
{
    switch (m_state) {
    case CheckingVersion:
    case Verifying:
        if (m_tick > 20) {
            fail(tr("Could not reach the %1.\nMake sure it is connected.").arg(deviceName(m_target)));
            return;
        }
        if (m_tick % 6 == 0)
            sendCommand("VER");
        break;
    case WaitingForDrive:
        if (!findUf2BootDrive().isEmpty()) {
            m_pollTimer->stop();
            m_ui.setDetail(tr("Device ready"));
            installUpdate();
            return;
        }
        if (m_tick > 30) {
            fail(tr("Could not connect to device for update.\nPlease disconnect and reconnect, then try again."));
            return;
        }
        m_ui.setStatus(tr("Preparing device for update... (%1s)").arg(m_tick * PollIntervalMs / 1000));
        break;
    case Restarting: {
        // The boot loader is still copying while its drive is mounted: no limit meanwhile.
        if (!findUf2BootDrive().isEmpty()) {
            m_ui.setStatus(tr("Installing update, please wait..."));
            m_tick = 0;
            return;
        }
        m_ui.setStatus(tr("Device restarting..."));
        const QString port = findReturningPort(m_controller->availableSerialPorts(), m_portName,
                                               m_usbVendorId, m_usbProductId);
        if (!port.isEmpty()) {
            m_portName = port;
            m_pollTimer->stop();
            m_ui.setStatus(tr("Device found. Starting up..."));
            QTimer::singleShot(2000, this, &FirmwareUpdateDialog::onDeviceBack);
            return;
        }
        if (m_tick > 40)
            fail(tr("Device is taking longer than expected to restart.\nThe update may have completed. Please reconnect and check."));
        break;
    }
    default:
        break;
    }
}

bool FirmwareUpdateDialog::ask(const QString &title, const QString &text)
{
    m_pollTimer->stop();
    // The versions and notes in the text come from outside: shown as plain text.
    cadrel::MessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    m_question = &box;
    const bool yes = box.exec() == QMessageBox::Yes;
    m_question = nullptr;
    return yes && m_state != Error;
}

void FirmwareUpdateDialog::finish(const QString &text)
{
    m_state = Done;
    m_reconnecting = false;
    m_pollTimer->stop();
    m_ui.showDone(text);
}

void FirmwareUpdateDialog::fail(const QString &message)
{
    m_state = Error;
    m_reconnecting = false;
    m_pollTimer->stop();
    // An open question about an update that has just failed would only start it again.
    if (m_question)
        m_question->done(QMessageBox::No);
    m_ui.showError(message);
}

void FirmwareUpdateDialog::sendCommand(const QByteArray &command)
{
    const QByteArray line = command + '\n';
    if (m_target == Receiver)
        m_controller->receiverConsoleLink()->write(line);
    else
        m_controller->transmitterLink()->write(line);
}

bool FirmwareUpdateDialog::linkOpen() const
{
    return m_target == Receiver ? m_controller->receiverConsoleLink()->isConnected()
                                : m_controller->transmitterLink()->isConnected();
}

void FirmwareUpdateDialog::startPolling()
{
    m_tick = 0;
    m_pollTimer->start();
}

// ---- the system-on-chip paths: the chip updates itself to the version named, or runs its
// own A/B update while the dialog asks for its status; the transmitter port stays open ----

void FirmwareUpdateDialog::startSoc()
{
    const bool selfUpdate = m_target == TransmitterSoc;
    m_state = selfUpdate ? SocCheckingVersion : OtaChecking;
    m_ui.setStatus(selfUpdate ? tr("Checking current version...") : tr("Checking for updates..."));
    m_ui.setProgress(5);
    if (!m_controller->transmitterLink()->isConnected()) {
        fail(tr("Transmitter is not connected.\nPlease connect the VEQ Transmitter first."));
        return;
    }
    sendCommand(selfUpdate ? "SOC_VER" : "SOC_OTA_CHECK");
    startPolling();
}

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
            m_pollTimer->stop();
            m_deviceVersion = version;
            m_ui.setDetail(tr("Current version: %1")
                          .arg(version == QLatin1String("unknown") ? tr("Not installed") : version));
            m_ui.setProgress(10);
            m_state = SocCheckingForUpdate;
            m_ui.setStatus(tr("Checking for updates..."));
            m_ui.setProgress(15);
            requestVersionFile(socVersionUrl());
        } else if (m_state == SocVerifying) {
            m_pollTimer->stop();
            if (version.trimmed() == m_latestVersion.trimmed())
                finish(tr("Updated successfully!\nVersion: %1").arg(version));
            else if (version != m_deviceVersion && version != QLatin1String("unknown"))
                finish(tr("Updated successfully.\nVersion: %1").arg(version));
            else
                fail(tr("Update could not be verified.\nPlease restart the device and try again."));
        }
        return;
    }
    if (m_state != SocUpdating)
        return;
    if (socreply::takePrefix(line, socreply::AutoProgress, &rest)) {
        m_pollTimer->stop();
        m_ui.setStatus(rest);
        m_ui.setProgress(qMin(m_ui.progressValue() + 15, 90));
        startPolling();
    } else if (socreply::takePrefix(line, socreply::AutoDone, &rest)) {
        m_pollTimer->stop();
        m_ui.setProgress(95);
        m_state = SocVerifying;
        m_ui.setStatus(tr("Verifying update..."));
        m_ui.setProgress(96);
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

void FirmwareUpdateDialog::startSocUpdate()
{
    m_state = SocUpdating;
    m_ui.setStatus(tr("Downloading and installing update..."));
    m_ui.setProgress(50);
    sendCommand("SOC_UPDATE_AUTO:" + m_latestVersion.toLatin1());
    startPolling();
}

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
    m_ui.setDetail(tr("Current: %1\nLatest:  %2").arg(current, m_latestVersion));
    m_ui.setProgress(10);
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
    if (m_state != OtaQuestion)
        return;
    if (!yes) {
        finish(tr("Update canceled. You can check again anytime."));
        return;
    }
    m_state = OtaUpdating;
    m_ui.setStatus(tr("Starting update..."));
    m_ui.setProgress(0);
    m_ui.offerCancel();
    sendCommand("SOC_OTA_START");
    startPolling();
}

void FirmwareUpdateDialog::onOtaStatusReply(const QJsonObject &reply)
{
    const QString state = reply.value(QLatin1String("state")).toString();
    if (state == QLatin1String("success")) {
        m_ui.setProgress(100);
        m_pollTimer->stop();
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
        m_pollTimer->stop();
        m_state = Idle;
        m_ui.showCancelled();
    } else {
        const int percent = reply.value(QLatin1String("percent")).toInt();
        if (percent > 0)
            m_ui.setProgress(qMin(percent, 100));
        m_ui.setStatus(state == QLatin1String("installing") ? tr("Installing update\u2026")
                                                       : tr("Downloading update\u2026"));
    }
}

void FirmwareUpdateDialog::pollSoc()
{
    const bool checking = m_state == SocCheckingVersion || m_state == SocVerifying || m_state == OtaChecking;
    if (m_tick > SocTickLimit) {
        fail(checking ? tr("Could not reach the device.\nMake sure the transmitter is connected.")
                      : tr("The update is taking too long.\nPlease try again."));
        return;
    }
    if (m_state == SocCheckingVersion || m_state == SocVerifying) {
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
