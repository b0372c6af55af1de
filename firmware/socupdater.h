#pragma once

#include <QObject>
#include <QString>

class QJsonObject;

namespace rigvane {

class FirmwareUpdateForm;
class FirmwareUpdateRun;

// The transmitter's system-on-chip updates, over the transmitter port, which stays open: the
// chip updates itself to the published version the dialog fetches (TransmitterSoc), or runs its
// own A/B update while we ask it for its status (TransmitterSocV2). Works in the dialog's run.
class SocUpdater : public QObject
{
    Q_OBJECT

public:
    explicit SocUpdater(FirmwareUpdateRun &run, QObject *parent = nullptr);

    void start();
    // Asks the chip to stop its A/B update; its status reply says when it has.
    void cancel();
    // One poll timer tick while the run is in a system-on-chip state.
    void poll();
    // The self-update's published version has arrived in the run.
    void onVersionFile();

    // The transmitter's lines for the self-update and the A/B update.
    void onSocLine(const QString &line);
    void onOtaLine(const QString &line);

Q_SIGNALS:
    // The self-update needs the version published at url.
    void versionFileWanted(const QString &url);

private:
    void startSocUpdate();
    void onOtaCheckReply(const QJsonObject &reply);
    void onOtaStatusReply(const QJsonObject &reply);

    FirmwareUpdateRun &m_run;
    FirmwareUpdateForm &m_form;
};

} // namespace rigvane
