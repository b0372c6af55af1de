/*
 * Takes a device from version check to verified update, as a state machine whose state and tick
 * count live in m_run. Signals from the serial link and the network move it on, and the poll timer
 * retries and times out the waiting states. For Receiver and Transmitter the path is VER, version
 * file, image download, DFU, copy to the boot drive, wait for the port to return, and VER again.
 * The other targets run through m_soc, which shares m_run and the poll timer. The port name and
 * USB ids must be noted before DFU, because the device is searched for by them afterwards.
 */
#include "firmware/firmwareupdatedialog.h"

#include "cadrelui/dialogchrome.h"
#include "core/receiverconsolelink.h"
#include "core/releaseaddresses.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "firmware/boundeddownload.h"
#include "firmware/deviceversionline.h"
#include "firmware/firmwareupdaterun.h"
#include "firmware/receiverportcard.h"
#include "firmware/returningport.h"
#include "firmware/socupdater.h"
#include "firmware/uf2bootdrive.h"
#include "firmware/uf2image.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>

namespace rigvane {

FirmwareUpdateDialog::FirmwareUpdateDialog(RigvaneController *controller, int target, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_target(target)
{
    setWindowTitle(tr("%1 Firmware Update").arg(deviceName(target)));
    setModal(true);
    setMinimumSize(480, 380);
    m_network = new QNetworkAccessManager(this);
    m_ui.setupUi(this, target, controller);
    m_run = std::make_unique<FirmwareUpdateRun>(controller, target, m_ui, this);
    connect(m_ui.closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui.startButton, &QPushButton::clicked, this, &FirmwareUpdateDialog::onStart);

    // Exactly one listener gets the serial lines: this dialog for the two UF2 targets, m_soc for
    // the rest. So m_soc stays null for Receiver and Transmitter, and code that uses it must check
    // the target or the state first.
    if (target == Receiver)
        connect(controller->receiverConsoleLink(), &ReceiverConsoleLink::lineReceived, this,
                &FirmwareUpdateDialog::onLineReceived);
    else if (target == Transmitter)
        connect(controller->transmitterLink(), &TransmitterLink::lineReceived, this,
                &FirmwareUpdateDialog::onLineReceived);
    else
        startSocUpdater();
    connect(m_run->pollTimer(), &QTimer::timeout, this, &FirmwareUpdateDialog::onPollTimer);
    cadrel::applyDialogChrome(this, QString());
}

FirmwareUpdateDialog::~FirmwareUpdateDialog()
{
    m_run->stopPolling();
    // A pending request must not answer into a half-destroyed dialog: the widget base deletes
    // the network manager (and with it the reply) before the connections go.
    if (m_reply) {
        // The disconnect has to come before abort(), because abort() itself emits finished and
        // would run the reply handlers on this dialog.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    delete m_network;
    m_network = nullptr;
    // Only a port opened through this dialog's own card is closed; a receiver link that was
    // already open stays open for the rest of the program.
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

void FirmwareUpdateDialog::startSocUpdater()
{
    // The updater asks for the version file by signal, so the request and its size limit stay in
    // this class. The two software targets differ here only in which slot parses the transmitter's
    // lines.
    m_soc = std::make_unique<SocUpdater>(*m_run);
    connect(m_soc.get(), &SocUpdater::versionFileWanted, this, &FirmwareUpdateDialog::requestVersionFile);
    if (m_target == TransmitterSoc)
        connect(m_controller->transmitterLink(), &TransmitterLink::lineReceived, m_soc.get(),
                &SocUpdater::onSocLine);
    else
        connect(m_controller->transmitterLink(), &TransmitterLink::lineReceived, m_soc.get(),
                &SocUpdater::onOtaLine);
}

FirmwareUpdateDialog::State FirmwareUpdateDialog::state() const
{
    return m_run->state;
}

int FirmwareUpdateDialog::tick() const
{
    return m_run->tick;
}

QString FirmwareUpdateDialog::deviceVersion() const
{
    return m_run->deviceVersion;
}

QString FirmwareUpdateDialog::latestVersion() const
{
    return m_run->latestVersion;
}

QTimer *FirmwareUpdateDialog::pollTimer() const
{
    return m_run->pollTimer();
}

bool FirmwareUpdateDialog::openedReceiverPort() const
{
    // The card pointer can be null, hence the test here and in the two slots below.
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
    // While a V2 update is running, the start button acts as cancel; in every other case it begins
    // a run.
    if (m_target == TransmitterSocV2 && m_run->state == OtaUpdating) {
        m_soc->cancel();
        return;
    }
    m_ui.showStarted();
    if (m_target == Receiver || m_target == Transmitter)
        startVersionCheck();
    else
        m_soc->start();
}

void FirmwareUpdateDialog::startVersionCheck()
{
    // onPollTimer looks at this flag before the state, so a value left over from an earlier
    // attempt would send the new check into verifyAfterRestart.
    m_run->reconnecting = false;
    m_run->state = CheckingVersion;
    m_ui.setStatus(tr("Checking current version..."));
    m_ui.setProgress(5);
    if (!m_run->linkOpen()) {
        m_run->fail(tr("%1 is not connected.").arg(deviceName(m_target)));
        return;
    }
    // The answer comes back through onLineReceived; until then pollUf2 repeats the command and
    // counts towards the time-out.
    m_run->sendCommand("VER");
    m_run->startPolling();
}

void FirmwareUpdateDialog::onLineReceived(const QString &line)
{
    // The device may send lines at any time; a version is expected only in these two states, so a
    // late or repeated answer can't restart a step.
    if (m_run->state != CheckingVersion && m_run->state != Verifying)
        return;
    const QString version = deviceVersionFromLine(line);
    if (version.isNull())
        return;
    // Polling ends before the state changes, so no time-out is running while the network request
    // is pending.
    m_run->stopPolling();
    if (m_run->state == CheckingVersion) {
        m_run->deviceVersion = version;
        m_ui.setDetail(tr("Current version: %1").arg(version));
        m_ui.setProgress(10);
        m_run->state = CheckingForUpdate;
        m_ui.setStatus(tr("Checking for updates..."));
        m_ui.setProgress(15);
        requestVersionFile(m_target == Receiver ? receiverVersionUrl() : transmitterVersionUrl());
        return;
    }
    // Say the device had 1.4.1 and the release is 1.4.2. An answer of 1.4.2 is the plain success,
    // 1.4.1 means the old firmware is still running, and any third version, such as 1.5.0, counts
    // as updated with a slightly different message. The release is compared first, so it wins if
    // both versions are equal.
    if (version.trimmed() == m_run->latestVersion.trimmed())
        m_run->finish(tr("Updated successfully!\nVersion: %1").arg(version));
    else if (version == m_run->deviceVersion)
        m_run->fail(tr("Update may not have been applied.\nPlease try again."));
    else
        m_run->finish(tr("Updated successfully.\nVersion: %1").arg(version));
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
    // Asking for one byte more than allowed tells a body of exactly the limit, which passes, from
    // a longer one, without reading the rest.
    const QByteArray body = reply->error() == QNetworkReply::NoError
        ? reply->read(MaxVersionFileBytes + 1)
        : QByteArray();
    if (reply->error() != QNetworkReply::NoError || body.size() > MaxVersionFileBytes) {
        m_run->fail(tr("Could not check for updates.\nPlease check your internet connection."));
        return;
    }
    m_run->latestVersion = QString::fromUtf8(body).trimmed();
    // For this target the updater decides what follows; the others continue only if offerUpdate()
    // returns true.
    if (m_target == TransmitterSoc) {
        m_soc->onVersionFile();
        return;
    }
    if (m_run->offerUpdate())
        startDownload();
}

void FirmwareUpdateDialog::startDownload()
{
    m_run->state = Downloading;
    m_ui.setStatus(tr("Downloading update..."));
    m_ui.setProgress(25);
    const QString url = m_target == Receiver ? receiverFirmwareUrl() : transmitterFirmwareUrl();
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url)));
    m_reply = reply;
    abortReplyBeyond(reply, MaxUf2ImageBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The download fills the bar from 25 to 50: 300000 of 1200000 bytes gives 25 + int(6.25) =
        // 31. Qt reports a total of -1 when the size is unknown, and the bar then stays put; qMin
        // keeps it from passing 50.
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
        m_run->fail(tr("Could not download the update.\nPlease check your internet connection."));
        return;
    }
    // The boot loader takes whatever lands on its drive; only a whole RP2040 image goes there.
    if (!isUf2Image(image)) {
        m_run->fail(tr("The downloaded update is not a valid firmware image."));
        return;
    }
    m_imagePath = QDir(m_tempDir.path()).filePath(QStringLiteral("firmware.uf2"));
    QFile file(m_imagePath);
    // The order matters: an invalid temporary directory stops the chain before a file is opened.
    // flush() is part of the test because write() may only have filled QFile's buffer, and a full
    // disk would show up here.
    if (!m_tempDir.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(image) != image.size() || !file.flush()) {
        m_run->fail(tr("Could not save the update file."));
        return;
    }
    file.close();
    m_ui.setProgress(50);
    prepareDevice();
}

void FirmwareUpdateDialog::prepareDevice()
{
    m_run->state = Preparing;
    m_ui.setStatus(tr("Preparing device for update..."));
    m_ui.setProgress(55);
    // Read while the link is still open. Both the search for the returning port and the reopening
    // in verifyAfterRestart depend on this name.
    m_portName = m_target == Receiver ? m_controller->receiverConsoleLink()->portName()
                                      : m_controller->transmitterLink()->portName();
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    // The ids let findReturningPort work with more than the name. If no listed port matches, the
    // members keep the values they had.
    for (const SerialPortInfo &port : ports) {
        if (port.portName == m_portName) {
            m_usbVendorId = port.vendorId;
            m_usbProductId = port.productId;
            break;
        }
    }
    m_run->sendCommand("DFU");
    // The link stays open for half a second after DFU is sent, and only then is it closed and the
    // drive awaited. Passing this as context drops the callback if the dialog is destroyed in
    // between.
    QTimer::singleShot(500, this, [this] {
        if (m_target == Receiver)
            m_controller->receiverConsoleLink()->close();
        else
            m_controller->disconnectTransmitter();
        m_run->state = WaitingForDrive;
        m_ui.setStatus(tr("Waiting for device..."));
        m_ui.setProgress(60);
        m_run->startPolling();
    });
}

void FirmwareUpdateDialog::installUpdate()
{
    m_run->state = Installing;
    m_ui.setStatus(tr("Installing update..."));
    m_ui.setProgress(70);
    // The drive is looked up again at the moment of writing, since it can vanish after the poll
    // that saw it.
    const QString drive = findUf2BootDrive();
    if (drive.isEmpty()) {
        m_run->fail(tr("Connection to device lost. Please try again."));
        return;
    }
    QFile image(m_imagePath);
    if (!image.open(QIODevice::ReadOnly)) {
        m_run->fail(tr("Could not read the update file."));
        return;
    }
    // The image goes onto the drive as an ordinary file. From here on each failure ends the run,
    // and Restarting is reached only after a complete, flushed write and a closed file.
    QFile target(QDir(drive).filePath(QStringLiteral("firmware.uf2")));
    if (!target.open(QIODevice::WriteOnly)) {
        m_run->fail(tr("Could not write the update to the device."));
        return;
    }
    const QByteArray bytes = image.readAll();
    image.close();
    // A short write leaves a partial image on the drive: that is a failure, not an update.
    const bool written = target.write(bytes) == bytes.size() && target.flush();
    target.close();
    if (!written) {
        m_run->fail(tr("Could not write the update to the device."));
        return;
    }
    m_ui.setProgress(85);
    m_run->state = Restarting;
    m_ui.setStatus(tr("Update applied. Device restarting..."));
    m_ui.setProgress(90);
    m_run->startPolling();
}

void FirmwareUpdateDialog::onDeviceBack()
{
    m_ui.setStatus(tr("Reconnecting to %1...").arg(deviceName(m_target)));
    m_ui.setProgress(95);
    // The state is still Restarting here; the flag is what makes onPollTimer call
    // verifyAfterRestart instead of looking for the drive and port again.
    m_run->reconnecting = true;
    m_run->startPolling();
}

void FirmwareUpdateDialog::verifyAfterRestart()
{
    if (!m_run->linkOpen()) {
        const bool opened = m_target == Receiver
            ? m_controller->receiverConsoleLink()->open(m_portName, 115200)
            : m_controller->transmitterLink()->open(m_portName, 115200);
        if (!opened) {
            // A port that has just reappeared may refuse to open at first. Up to tick 10 the
            // method returns with the flag still set, so the next poll tries again; from tick 11 a
            // refusal ends the run.
            if (m_run->tick <= 10)
                return;
            m_run->reconnecting = false;
            m_run->fail(tr("Could not reconnect to verify the update.\nPlease reconnect and check manually."));
            return;
        }
    }
    m_run->reconnecting = false;
    m_run->state = Verifying;
    m_ui.setStatus(tr("Verifying update..."));
    m_run->sendCommand("VER");
    // The timer keeps running from the reconnecting phase. Without the reset, a link opened at
    // tick 8 would leave Verifying only part of its 20 ticks.
    m_run->tick = 0;
}

void FirmwareUpdateDialog::onPollTimer()
{
    ++m_run->tick;
    if (m_run->reconnecting) {
        verifyAfterRestart();
        return;
    }
    // This range test relies on the enum order: a state placed between these two is polled by
    // m_soc, which is null for the UF2 targets.
    if (m_run->state >= SocCheckingVersion && m_run->state <= OtaUpdating)
        m_soc->poll();
    else
        pollUf2();
}

void FirmwareUpdateDialog::pollUf2()
{
    switch (m_run->state) {
    case CheckingVersion:
    case Verifying:
        // VER is repeated at ticks 6, 12 and 18, and the run fails at tick 21 if no version line
        // has stopped the polling.
        if (m_run->tick > 20) {
            m_run->fail(tr("Could not reach the %1.\nMake sure it is connected.").arg(deviceName(m_target)));
            return;
        }
        if (m_run->tick % 6 == 0)
            m_run->sendCommand("VER");
        break;
    case WaitingForDrive:
        if (!findUf2BootDrive().isEmpty()) {
            // Stopped before the copy, which starts polling again itself once the image is
            // written.
            m_run->stopPolling();
            m_ui.setDetail(tr("Device ready"));
            installUpdate();
            return;
        }
        if (m_run->tick > 30) {
            m_run->fail(tr("Could not connect to device for update.\nPlease disconnect and reconnect, then try again."));
            return;
        }
        // Multiplying before dividing keeps the integer rounding to the final number of seconds.
        m_ui.setStatus(
            tr("Preparing device for update... (%1s)").arg(m_run->tick * PollIntervalMs / 1000));
        break;
    case Restarting: {
        // The boot loader is still copying while its drive is mounted: no limit meanwhile.
        if (!findUf2BootDrive().isEmpty()) {
            m_ui.setStatus(tr("Installing update, please wait..."));
            m_run->tick = 0;
            return;
        }
        m_ui.setStatus(tr("Device restarting..."));
        const QString port = findReturningPort(m_controller->availableSerialPorts(), m_portName,
                                               m_usbVendorId, m_usbProductId);
        if (!port.isEmpty()) {
            // The device may come back under another port name, so the new one replaces the old
            // for verifyAfterRestart to open.
            m_portName = port;
            m_run->stopPolling();
            m_ui.setStatus(tr("Device found. Starting up..."));
            // Polling is off during these two seconds, so neither the search nor its limit runs
            // while the device starts up.
            QTimer::singleShot(2000, this, &FirmwareUpdateDialog::onDeviceBack);
            return;
        }
        // Each poll that still sees the drive sets tick back to 0, so the 40 ticks count from its
        // last sighting.
        if (m_run->tick > 40)
            m_run->fail(tr("Device is taking longer than expected to restart.\nThe update may have completed. Please reconnect and check."));
        break;
    }
    default:
        break;
    }
}

} // namespace rigvane
