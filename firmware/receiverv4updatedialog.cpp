/*
 * Runs the update dialog on the GUI thread and hands the serial work to a flasher on a worker
 * thread. A button press checks the port, sets m_job, locks the controls through setBusy() and
 * queues a call to the flasher, whose signals come back here and end in onFinished(), which clears
 * m_job. Without a loaded image, an update first downloads the description, then the firmware, and
 * starts the flasher only once the pair has passed validation. A local file goes through the same
 * validation but waits in m_image for the next press of Update. Cancelling only sets flags, which
 * the download steps and the flasher act on later.
 */
#include "firmware/receiverv4updatedialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/messagebox.h"
#include "core/receiverconsolelink.h"
#include "core/releaseaddresses.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"
#include "core/transmitterlink.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTime>
#include <QUrl>
#include <QUrlQuery>

namespace rigvane {

namespace {

// Stored in m_imageSource to tell a downloaded image from a local file, whose name is stored there
// instead.
const char *const GitHubSource = "GitHub";
// A marker kept in m_latestError, not a text to show: refreshLabels() turns it into "none
// published yet".
const char *const NotFound = "404";
// Name of the dynamic property that get() sets on a reply it aborts for its size and
// replyFailure() looks for.
const char *const TooLarge = "cadrelTooLarge";

// One matching sign is enough. The result only preselects a port in refreshPorts(); the user can
// still pick another.
bool isPreferredCable(const SerialPortInfo &port)
{
    return port.vendorId == 0x10C4 || port.description.contains(QLatin1String("CP210"), Qt::CaseInsensitive)
        || port.manufacturer.contains(QLatin1String("Silicon Lab"), Qt::CaseInsensitive);
}

// Reads at most limit bytes; a null array when the file cannot be opened.
QByteArray readAtMost(const QString &path, qint64 limit, bool *opened)
{
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    return *opened ? file.read(limit) : QByteArray();
}

} // namespace

ReceiverV4UpdateDialog::ReceiverV4UpdateDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    m_network = new QNetworkAccessManager(this);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("receiverV4Flasher"));
    // Created without a parent, because Qt can't move an object that has one to another thread. It
    // is freed by the deleteLater connected to the thread's finished signal below.
    m_flasher = new ReceiverV4Flasher;
    m_filePicker = [](QWidget *dialogParent, const QString &title, const QString &filter) {
        // The home folder, not wherever the program was started from.
        return QFileDialog::getOpenFileName(dialogParent, title, QDir::homePath(), filter);
    };

    setWindowTitle(tr("VEQ Receiver V4 Firmware"));
    setModal(true);
    setMinimumWidth(560);

    m_flasher->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_flasher, &QObject::deleteLater);
    // The flasher lives on the worker thread, so these connections are queued: the slots run on
    // the GUI thread, in the order the signals were emitted, and may touch the widgets.
    connect(m_flasher, &ReceiverV4Flasher::logMessage, this, &ReceiverV4UpdateDialog::appendLog);
    connect(m_flasher, &ReceiverV4Flasher::progress, this, &ReceiverV4UpdateDialog::onProgress);
    connect(m_flasher, &ReceiverV4Flasher::boardInfo, this, &ReceiverV4UpdateDialog::onBoardInfo);
    connect(m_flasher, &ReceiverV4Flasher::finished, this, &ReceiverV4UpdateDialog::onFinished);
    connect(m_flasher, &ReceiverV4Flasher::powerCycleRequested, this,
            &ReceiverV4UpdateDialog::onPowerCycleRequested);
    m_thread->start();

    m_ui.setupUi(this, LogLines);
    connect(m_ui.refreshButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::refreshPorts);
    connect(m_ui.checkButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::checkVersion);
    connect(m_ui.fileButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::onUseFile);
    connect(m_ui.closeButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::reject);
    connect(m_ui.updateButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::onUpdateClicked);
    cadrel::applyDialogChrome(this, tr("Update over the J14 cable"));
    // Needs the widgets made by setupUi() above.
    refreshPorts();
    setStatus(tr("Pick the cable's port, then check the version or press Update."));

    // Asked once, as the dialog is built. The answer only feeds the labels and the question about
    // reinstalling; an update doesn't wait for it.
    QNetworkReply *reply = get(receiverV4VersionUrl(), MaxTextBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onVersionReply(reply); });
}

ReceiverV4UpdateDialog::~ReceiverV4UpdateDialog()
{
    // The flasher's probe for the bootloader ends on the flag; a job past that returns soon.
    m_flasher->requestCancel();
    // quit() takes effect only when the running job returns to the thread's event loop, and wait()
    // blocks until then. The cancel flag therefore has to be set first, also because the flasher
    // is deleted as the thread ends.
    m_thread->quit();
    m_thread->wait();
    // Pending replies must not answer into a half-destroyed dialog.
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies)) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
        }
    }
}

// The millisecond time in the query makes each address different, so a cache on the way doesn't
// answer with an old release; AlwaysNetwork only concerns Qt's own cache. Query items already in
// the address are kept.
QNetworkRequest ReceiverV4UpdateDialog::makeRequest(const QString &url) const
{
    QUrl address(url);
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("t"), QStringLiteral("%1").arg(QDateTime::currentMSecsSinceEpoch()));
    address.setQuery(query);
    QNetworkRequest request(address);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(TransferTimeoutMs);
    return request;
}

QNetworkReply *ReceiverV4UpdateDialog::get(const QString &url, qint64 limit)
{
    QNetworkReply *reply = m_network->get(makeRequest(url));
    // Replies already deleted leave null pointers behind; they are dropped here so the list
    // doesn't grow with each download.
    m_replies.removeAll(nullptr);
    m_replies.append(reply);
    // Bodies are read whole into memory: one announced or arriving beyond its limit is dropped
    // before it is buffered.
    const auto tooLarge = [reply] {
        // Marked before abort(), because aborting emits finished and the caller's handler then
        // asks replyFailure() for the reason.
        reply->setProperty(TooLarge, true);
        reply->abort();
    };
    // Without an announced length the header converts to 0 and passes here; the readyRead check
    // below then catches a body that is too long.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit, tooLarge] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            tooLarge();
    });
    // The handlers read nothing until the reply has finished, so bytesAvailable() is the whole
    // body so far. With the 64 KB text limit, 65536 bytes pass and 65537 don't.
    connect(reply, &QNetworkReply::readyRead, this, [reply, limit, tooLarge] {
        if (reply->bytesAvailable() > limit)
            tooLarge();
    });
    return reply;
}

QString ReceiverV4UpdateDialog::replyFailure(QNetworkReply *reply) const
{
    // Asked before error(): a reply dropped for its size also carries an error, but only that it
    // was cancelled, which would hide the real reason.
    if (reply->property(TooLarge).toBool())
        return tr("the file is larger than expected");
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    return QString();
}

void ReceiverV4UpdateDialog::refreshPorts()
{
    // Clearing the list loses the selection, so the port name is kept and looked up again below.
    const QString remembered = m_ui.portCombo->currentData().toString();
    m_ui.portCombo->clear();
    int preferred = -1;
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    for (const SerialPortInfo &port : ports) {
        m_ui.portCombo->addItem(port.label(), port.portName);
        if (preferred < 0 && isPreferredCable(port))
            preferred = m_ui.portCombo->count() - 1;
    }
    if (ports.isEmpty()) {
        // The placeholder carries an empty port name. preparePort() refuses that, and setBusy()
        // uses it to keep the box disabled when a job ends.
        m_ui.portCombo->addItem(tr("No serial ports. Plug in the cable and press Refresh."), QString());
        m_ui.portCombo->setEnabled(false);
        return;
    }
    m_ui.portCombo->setEnabled(m_job == 0);
    const int kept = remembered.isEmpty() ? -1 : m_ui.portCombo->findData(remembered);
    // The port chosen before wins if it is still there, then the first likely cable, then the
    // first entry.
    m_ui.portCombo->setCurrentIndex(kept >= 0 ? kept : preferred >= 0 ? preferred : 0);
}

QString ReceiverV4UpdateDialog::chosenPort() const
{
    return m_ui.portCombo->currentData().toString();
}

// Both jobs pass through here before they touch the port. The transmitter's port is refused and
// its link left alone, while the receiver's own console is closed to free the port for the
// flasher. On false the status line already says why.
bool ReceiverV4UpdateDialog::preparePort(const QString &port)
{
    if (port.isEmpty()) {
        setStatus(tr("Pick the cable's port first."), QStringLiteral("error"));
        return false;
    }
    const TransmitterLink *transmitter = m_controller->transmitterLink();
    if (transmitter->isConnected() && transmitter->portName() == port) {
        setStatus(tr("%1 is the VEQ transmitter's port. Pick the receiver cable's port.").arg(port),
                  QStringLiteral("error"));
        return false;
    }
    ReceiverConsoleLink *receiver = m_controller->receiverConsoleLink();
    if (receiver->isConnected() && receiver->portName() == port) {
        receiver->close();
        appendLog(tr("Closed the receiver console on %1.").arg(port));
    }
    return true;
}

void ReceiverV4UpdateDialog::checkVersion()
{
    const QString port = chosenPort();
    if (!preparePort(port))
        return;
    m_job = 1;
    setBusy(true, false);
    setStatus(tr("Reading the receiver on %1…").arg(port));
    m_ui.receiverValue->setText(tr("reading…"));
    // The lambda runs later on the worker thread, so it takes copies of the pointer and the port
    // and doesn't reach into the dialog. A direct call would block the window for as long as the
    // board is being read.
    ReceiverV4Flasher *flasher = m_flasher;
    QMetaObject::invokeMethod(flasher, [flasher, port] { flasher->readBoard(port); }, Qt::QueuedConnection);
}

bool ReceiverV4UpdateDialog::ask(const QString &title, const QString &text)
{
    // The versions come from the board and the release server: plain text.
    cadrel::MessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

void ReceiverV4UpdateDialog::onUpdateClicked()
{
    const QString port = chosenPort();
    if (!preparePort(port))
        return;
    // With no version read yet, or a board in its bootloader, there is nothing to compare, and the
    // update goes ahead without a question.
    const bool boardKnown = !m_boardVersion.isEmpty() && !m_inBootloader;
    // A loaded image goes before a download. A downloaded one stays loaded too, so the next press,
    // after a failed write for example, installs it without fetching it again.
    if (m_imageLoaded) {
        if (boardKnown && compareVersions(m_boardVersion, m_image.version) > 0
            && !ask(tr("Older firmware"), tr("The receiver runs %1, newer than %2. Install %2 anyway?")
                                              .arg(m_boardVersion, m_image.version)))
            return;
        startUpdate(m_image);
        return;
    }
    // Unlike the loaded-image case above, an equal version asks as well: with 1.4.0 on the board
    // and 1.4.0 released, the download starts only after a Yes.
    if (!m_latestVersion.isEmpty() && boardKnown && compareVersions(m_boardVersion, m_latestVersion) >= 0
        && !ask(tr("Up to date"),
                tr("The receiver already runs %1, the latest release. Install it again?").arg(m_boardVersion)))
        return;
    // Set before the first request, so the download already counts as part of the update and
    // reject() treats a close as a cancel.
    m_job = 2;
    m_cancelRequested = false;
    setBusy(true, true);
    m_ui.progress->setValue(0);
    setStatus(tr("Downloading the firmware…"));
    appendLog(tr("Downloading the firmware from GitHub."));
    QNetworkReply *reply = get(receiverV4ManifestUrl(), MaxTextBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onManifestReply(reply); });
}

void ReceiverV4UpdateDialog::onManifestReply(QNetworkReply *reply)
{
    reply->deleteLater();
    // A cancel during the download doesn't abort the request; it is noticed here once the reply
    // has ended, and the firmware is then not requested.
    if (m_cancelRequested) {
        downloadFailed(tr("cancelled"));
        return;
    }
    const QString failure = replyFailure(reply);
    if (!failure.isEmpty()) {
        downloadFailed(failure);
        return;
    }
    const QByteArray description = reply->readAll();
    // The second download starts only after the first has succeeded. The description travels by
    // value in the lambda, since its reply is about to be deleted.
    QNetworkReply *firmware = get(receiverV4FirmwareUrl(), MaxFirmwareBytes);
    connect(firmware, &QNetworkReply::finished, this,
            [this, firmware, description] { onFirmwareReply(firmware, description); });
}

void ReceiverV4UpdateDialog::onFirmwareReply(QNetworkReply *reply, const QByteArray &description)
{
    reply->deleteLater();
    if (m_cancelRequested) {
        downloadFailed(tr("cancelled"));
        return;
    }
    const QString failure = replyFailure(reply);
    if (!failure.isEmpty()) {
        downloadFailed(failure);
        return;
    }
    // Filled as a local first, so a refused download leaves m_image and its source as they were.
    ReceiverV4Flasher::Image image;
    QString error;
    if (!ReceiverV4Flasher::validateImage(reply->readAll(), description, &image, &error)) {
        m_job = 0;
        setBusy(false, false);
        setStatus(tr("The downloaded firmware was refused: %1").arg(error), QStringLiteral("error"));
        appendLog(tr("Downloaded firmware refused: %1").arg(error));
        return;
    }
    m_image = image;
    m_imageLoaded = true;
    m_imageSource = QLatin1String(GitHubSource);
    // The version check may have failed or not answered yet; the image's own version then stands
    // in for the latest release.
    if (m_latestVersion.isEmpty())
        m_latestVersion = image.version;
    refreshLabels();
    startUpdate(m_image);
}

// Ends an update that hasn't reached the flasher. No finished signal will come for it, so the job
// and the controls are reset here instead of in onFinished().
void ReceiverV4UpdateDialog::downloadFailed(const QString &reason)
{
    m_job = 0;
    setBusy(false, false);
    const QString sentence = tr("Download failed: %1").arg(reason);
    setStatus(sentence, QStringLiteral("error"));
    appendLog(sentence);
}

void ReceiverV4UpdateDialog::startUpdate(const ReceiverV4Flasher::Image &image)
{
    // After a download this is still the port that preparePort() accepted, because the box and the
    // Refresh button are disabled while a job runs.
    const QString port = chosenPort();
    // Set again because a loaded image comes here straight from the button, with no download
    // before it to set the job.
    m_job = 2;
    m_cancelRequested = false;
    setBusy(true, true);
    m_ui.progress->setValue(0);
    setStatus(tr("Connecting to the bootloader on %1…").arg(port));
    ReceiverV4Flasher *flasher = m_flasher;
    // The image is captured by value, so the worker writes its own copy whatever happens to
    // m_image meanwhile.
    QMetaObject::invokeMethod(flasher, [flasher, port, image] { flasher->update(port, image); },
                              Qt::QueuedConnection);
}

void ReceiverV4UpdateDialog::onUseFile()
{
    const QString path = m_filePicker(this, tr("VEQ receiver V4 firmware"), tr("Firmware (*.bin)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // Only the last suffix is replaced, so dots in a version survive: rx-1.4.0.bin looks for
    // rx-1.4.0.json in the same folder.
    const QString descriptionPath = info.path() + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral(".json");
    bool opened = false;
    const QByteArray description = readAtMost(descriptionPath, MaxTextBytes, &opened);
    if (!opened) {
        setStatus(tr("%1 needs its description file %2 next to it.")
                      .arg(info.fileName(), QFileInfo(descriptionPath).fileName()),
                  QStringLiteral("error"));
        return;
    }
    const QByteArray firmware = readAtMost(path, MaxLocalFirmwareBytes, &opened);
    if (!opened) {
        setStatus(tr("Can't open %1.").arg(info.fileName()), QStringLiteral("error"));
        return;
    }
    ReceiverV4Flasher::Image image;
    QString error;
    if (!ReceiverV4Flasher::validateImage(firmware, description, &image, &error)) {
        setStatus(tr("%1 refused: %2").arg(info.fileName(), error), QStringLiteral("error"));
        appendLog(tr("File refused: %1").arg(error));
        return;
    }
    // Reached only once the file has passed, so a refused one leaves the earlier choice in place.
    // Nothing is written yet: the next press of Update installs this image instead of downloading
    // one.
    m_image = image;
    m_imageLoaded = true;
    m_imageSource = info.fileName();
    appendLog(tr("Using %1: firmware %2, %3 bytes.").arg(info.fileName(), image.version).arg(image.size));
    setStatus(tr("Ready to install %1 from the file.").arg(image.version));
    refreshLabels();
}

void ReceiverV4UpdateDialog::onVersionReply(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString failure = replyFailure(reply);
    if (!failure.isEmpty()) {
        // No release yet is an ordinary state, so it is kept apart from network trouble and gets
        // its own label and log line.
        if (reply->error() == QNetworkReply::ContentNotFoundError) {
            m_latestError = QLatin1String(NotFound);
            appendLog(tr("No V4 release is published on GitHub yet."));
        } else {
            m_latestError = failure;
            appendLog(tr("Couldn't check the latest release: %1").arg(failure));
        }
    } else {
        const QString body = QString::fromUtf8(reply->readAll()).trimmed();
        // Only the first line counts, without a leading v: "v1.4.2" followed by more lines gives
        // 1.4.2.
        QString version = body.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
            version.remove(0, 1);
        m_latestVersion = version;
        appendLog(tr("Latest release on GitHub: %1").arg(version));
    }
    refreshLabels();
}

void ReceiverV4UpdateDialog::refreshLabels()
{
    // When neither case applies the label keeps its text, so "reading…" or "no reply" stays while
    // no version is known.
    if (m_inBootloader)
        m_ui.receiverValue->setText(tr("no firmware (in the bootloader)"));
    else if (!m_boardVersion.isEmpty())
        m_ui.receiverValue->setText(m_boardVersion);

    // A local file comes first because it is what Update will install, then the known release,
    // then the reason there is none.
    if (m_imageLoaded && m_imageSource != QLatin1String(GitHubSource))
        m_ui.releaseValue->setText(QStringLiteral("%1 (from %2)").arg(m_image.version, m_imageSource));
    else if (!m_latestVersion.isEmpty())
        m_ui.releaseValue->setText(m_latestVersion);
    else if (!m_latestError.isEmpty())
        m_ui.releaseValue->setText(m_latestError == QLatin1String(NotFound) ? tr("none published yet")
                                                                         : tr("can't reach GitHub"));

    // The button's text stays as it is while a job runs.
    if (m_job != 0)
        return;
    const QString target = m_imageLoaded ? m_image.version : m_latestVersion;
    // True for an older target as well as an equal one: a board on 1.4.0 shows Reinstall for 1.4.0
    // and for 1.3.0, and Update for 1.5.0.
    const bool reinstall = !target.isEmpty() && !m_boardVersion.isEmpty() && !m_inBootloader
        && compareVersions(m_boardVersion, target) >= 0;
    m_ui.updateButton->setText(reinstall ? tr("Reinstall") : tr("Update"));
}

// Maps the flasher's stages onto one bar: connecting takes it to 5, writing runs from 5 to 95,
// starting the new firmware shows 97 and then 100.
void ReceiverV4UpdateDialog::onProgress(const QString &stage, int done, int total)
{
    if (stage == QLatin1String("connect")) {
        m_ui.progress->setValue(done != 0 ? 5 : 1);
    } else if (stage == QLatin1String("program")) {
        // From the first writing report on, the update can't be cancelled, as stopping would leave
        // the flash half written. reject() looks at the same button, so Escape is held off too.
        if (done == 0) {
            m_cancellable = false;
            m_ui.closeButton->setEnabled(false);
        }
        // Page 64 of 128 gives 5 + 64 * 90 / 128 = 50. A total of 0 stays at 5 instead of dividing
        // by zero.
        m_ui.progress->setValue(total > 0 ? 5 + int(qint64(done) * 90 / total) : 5);
        setStatus(tr("Writing the firmware… page %1 of %2. Don't unplug the receiver.").arg(done).arg(total));
    } else if (stage == QLatin1String("verify")) {
        if (done != 0) {
            m_ui.progress->setValue(100);
        } else {
            m_ui.progress->setValue(97);
            setStatus(tr("Starting the new firmware…"));
        }
    }
}

void ReceiverV4UpdateDialog::onBoardInfo(const QString &version, const QString &hardware, bool inBootloader)
{
    m_inBootloader = inBootloader;
    m_boardVersion = version;
    // A board that doesn't name itself V4 only gets a warning in the log; the update isn't
    // blocked.
    if (!inBootloader && !hardware.isEmpty() && !hardware.contains(QLatin1String("V4"), Qt::CaseInsensitive))
        appendLog(tr("Warning: the board reports \"%1\", not a V4.").arg(hardware));
    refreshLabels();
}

void ReceiverV4UpdateDialog::onPowerCycleRequested(bool active)
{
    // While the flasher waits for the user to switch the power, Cancel is offered even if the job
    // wasn't cancellable before. When the wait ends, the button goes back to what m_cancellable
    // says.
    m_ui.powerCycleBox->setVisible(active);
    // Once a cancel was asked for there is nothing more to press.
    m_ui.closeButton->setEnabled((active || m_cancellable) && !m_cancelRequested);
    if (active)
        setStatus(tr("Power-cycle the board now"), QStringLiteral("warn"));
}

void ReceiverV4UpdateDialog::onFinished(bool ok, const QString &message)
{
    // Copied before it is cleared: the branches below need to know which job ended, while
    // refreshLabels() changes the button's text only when m_job is 0.
    const int job = m_job;
    m_job = 0;
    setBusy(false, false);
    m_ui.powerCycleBox->hide();
    if (job == 1) {
        if (!ok) {
            m_ui.receiverValue->setText(tr("no reply"));
            setStatus(message, QStringLiteral("error"));
            appendLog(message);
        } else if (m_inBootloader) {
            setStatus(tr("The receiver is waiting in the bootloader (no firmware). Press Update to install it."),
                      QStringLiteral("warn"));
        } else {
            setStatus(tr("The receiver runs %1.").arg(m_boardVersion), QStringLiteral("ok"));
        }
        refreshLabels();
        return;
    }
    if (job != 2)
        return;
    if (!ok) {
        const QString sentence = tr("Update failed: %1").arg(message);
        setStatus(sentence, QStringLiteral("error"));
        appendLog(sentence);
        // refreshLabels() isn't called on this path, as it would replace this text with Update or
        // Reinstall.
        m_ui.updateButton->setText(tr("Try again"));
        return;
    }
    // On success the message is the version now running, not a sentence.
    m_boardVersion = message;
    m_inBootloader = false;
    m_ui.progress->setValue(100);
    setStatus(tr("Updated to %1. Now power-cycle the receiver once (switch its power off and on): started "
                 "straight from the bootloader, the IMU may not start until a normal power-up.")
                  .arg(message),
              QStringLiteral("ok"));
    refreshLabels();
    // exec() runs its own event loop until the box is closed, so the job, the labels and the
    // controls are settled before it opens.
    cadrel::MessageBox box(QMessageBox::Information, tr("Update complete"),
                    tr("The receiver runs %1.\n\nPower-cycle it once now (switch its power off and on). "
                       "Started straight from the bootloader, the IMU may not start until a normal power-up.")
                        .arg(message),
                    QMessageBox::Ok, this);
    box.exec();
}

// Doesn't touch m_job, which the callers set themselves. The close button doubles as Cancel: it is
// enabled when idle or during a cancellable job, and disabled while the board is only being read.
void ReceiverV4UpdateDialog::setBusy(bool busy, bool cancellable)
{
    m_cancellable = busy && cancellable;
    m_ui.portCombo->setEnabled(!busy && !m_ui.portCombo->currentData().toString().isEmpty());
    m_ui.refreshButton->setEnabled(!busy);
    m_ui.checkButton->setEnabled(!busy);
    m_ui.fileButton->setEnabled(!busy);
    m_ui.updateButton->setEnabled(!busy);
    m_ui.closeButton->setEnabled(!busy || m_cancellable);
    m_ui.closeButton->setText(busy ? tr("Cancel") : tr("Close"));
}

void ReceiverV4UpdateDialog::setStatus(const QString &text, const QString &kind)
{
    QString colour = QStringLiteral("#5B6675");
    if (kind == QLatin1String("ok"))
        colour = QStringLiteral("#0D8A57");
    else if (kind == QLatin1String("error"))
        colour = QStringLiteral("#C81F24");
    else if (kind == QLatin1String("warn"))
        colour = QStringLiteral("#B06F00");
    // Text without a kind is grey and normal weight; with a kind it is bold as well as coloured.
    m_ui.statusLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                     .arg(colour, kind.isEmpty() ? QStringLiteral("400") : QStringLiteral("600")));
    m_ui.statusLabel->setText(text);
}

void ReceiverV4UpdateDialog::appendLog(const QString &text)
{
    // Added as plain text, so markup in a message from the board or the server isn't interpreted.
    m_ui.log->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + text);
    m_ui.log->verticalScrollBar()->setValue(m_ui.log->verticalScrollBar()->maximum());
}

// Escape and the window's close button arrive here as well as the Close button, so this is the one
// place that decides between closing and cancelling.
void ReceiverV4UpdateDialog::reject()
{
    if (m_job == 0) {
        QDialog::reject();
        return;
    }
    // A disabled button means the job can't be stopped now, and the request is dropped.
    if (!m_ui.closeButton->isEnabled())
        return;
    // Two flags, because the job may be in either stage: the download handlers look at this one,
    // the flasher at its own. The dialog stays open until the job reports its end; closing it then
    // takes another press.
    m_cancelRequested = true;
    m_flasher->requestCancel();
    m_ui.closeButton->setEnabled(false);
    setStatus(tr("Stopping…"));
}

} // namespace rigvane
