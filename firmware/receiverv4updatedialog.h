#pragma once

#include "firmware/receiverv4flasher.h"
#include "firmware/receiverv4updateform.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QThread;

namespace rigvane {

class RigvaneController;

// Reads and writes the firmware of a VEQ receiver V4 over a USB-UART cable on its J14 header:
// checks the published release once, reads the board, and installs the release (downloaded and
// checked on the spot) or a local .bin with its .json beside it. The flasher blocks, so it runs
// on a worker thread the dialog owns and is reached only by queued calls and its cancel flag.
class ReceiverV4UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks for the local firmware file: (parent, title, filter) -> path, empty when none.
    using FilePicker = std::function<QString(QWidget *, const QString &, const QString &)>;

    static constexpr int LogLines = 2000;
    static constexpr int TransferTimeoutMs = 20000;
    static constexpr qint64 MaxFirmwareBytes = 1024 * 1024;
    static constexpr qint64 MaxTextBytes = 64 * 1024;
    // One byte beyond the largest image the check accepts, so an oversized file is refused
    // as such without reading it whole.
    static constexpr qint64 MaxLocalFirmwareBytes = 256 * 1024 + 1;

    ReceiverV4UpdateDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~ReceiverV4UpdateDialog() override;

    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

    // 0 none, 1 reading the board, 2 updating (the download included).
    int job() const { return m_job; }
    QString boardVersion() const { return m_boardVersion; }
    QString latestVersion() const { return m_latestVersion; }
    QString latestError() const { return m_latestError; }
    bool imageLoaded() const { return m_imageLoaded; }

    void reject() override;

private:
    void refreshPorts();
    bool preparePort(const QString &port);
    QString chosenPort() const;
    void checkVersion();
    void onUpdateClicked();
    void startUpdate(const ReceiverV4Flasher::Image &image);
    void onUseFile();

    QNetworkRequest makeRequest(const QString &url) const;
    QNetworkReply *get(const QString &url, qint64 limit);
    void onVersionReply(QNetworkReply *reply);
    void onManifestReply(QNetworkReply *reply);
    void onFirmwareReply(QNetworkReply *reply, const QByteArray &description);
    // Why a download reply ended without a usable body; empty when it has one.
    QString replyFailure(QNetworkReply *reply) const;
    void downloadFailed(const QString &reason);

    void onProgress(const QString &stage, int done, int total);
    void onBoardInfo(const QString &version, const QString &hardware, bool inBootloader);
    void onFinished(bool ok, const QString &message);
    void onPowerCycleRequested(bool active);

    void setBusy(bool busy, bool cancellable);
    void setStatus(const QString &text, const QString &kind = QString());
    void refreshLabels();
    void appendLog(const QString &text);
    bool ask(const QString &title, const QString &text);

    RigvaneController *m_controller;
    QNetworkAccessManager *m_network = nullptr;
    QThread *m_thread = nullptr;
    ReceiverV4Flasher *m_flasher = nullptr;
    FilePicker m_filePicker;
    QList<QPointer<QNetworkReply>> m_replies;

    int m_job = 0;
    bool m_cancellable = false;
    bool m_cancelRequested = false;
    QString m_boardVersion;
    bool m_inBootloader = false;
    QString m_latestVersion;
    QString m_latestError;
    bool m_imageLoaded = false;
    ReceiverV4Flasher::Image m_image;
    QString m_imageSource;

    ReceiverV4UpdateForm m_ui;
};

} // namespace rigvane
