#pragma once

#include "race/control/lapwiztransport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

namespace cadreltest {

class ScriptedLapWizChannel;

// The Bluetooth air around the lap timers of a test: decoders in range and the channel each
// lap timer opens to them. Installs itself as the lap timers' transport factory while it lives.
//
// Surface:
//   setAdapter(false)            the PC has no Bluetooth
//   addDecoder(name, address)    a decoder in range (announced to every scan at once, unless
//                                setAnnounceOnScan(false); then announce(address) does it)
//   finishScans()                every running scan ends (the lap timer's pick step runs)
//   setAutoReply(on, ok)         the decoder answers start and stop frames (status byte 0 or 1)
//   notify(address, bytes)       a notification from that decoder to the timer linked to it
//   pass(address, t, cs)         a pass frame, the same way
//   dropLink(address)            the decoder goes out of range while linked
//   writes(address)              every frame written to that decoder, oldest first
//   scans()                      how many scans were started
class ScriptedLapWizTransport
{
public:
    ScriptedLapWizTransport();
    ~ScriptedLapWizTransport();

    ScriptedLapWizTransport(const ScriptedLapWizTransport &) = delete;
    ScriptedLapWizTransport &operator=(const ScriptedLapWizTransport &) = delete;

    void setAdapter(bool present) { m_adapter = present; }
    bool adapter() const { return m_adapter; }
    void addDecoder(const QString &name, const QString &address);
    void setAnnounceOnScan(bool on) { m_announceOnScan = on; }
    void announce(const QString &address);
    void finishScans();
    void setAutoReply(bool on, bool ok = true)
    {
        m_autoReply = on;
        m_replyOk = ok;
    }
    void notify(const QString &address, const QByteArray &bytes);
    void pass(const QString &address, int transponder, quint32 cs);
    void dropLink(const QString &address);
    QList<QByteArray> writes(const QString &address) const { return m_writes.value(address); }
    void clearWrites() { m_writes.clear(); }
    int scans() const { return m_scans; }

    static QByteArray passFrame(int transponder, quint32 cs);

private:
    friend class ScriptedLapWizChannel;

    struct Decoder
    {
        QString name;
        QString address;
    };

    QList<ScriptedLapWizChannel *> liveChannels() const;

    bool m_adapter = true;
    bool m_announceOnScan = true;
    bool m_autoReply = true;
    bool m_replyOk = true;
    int m_scans = 0;
    QList<Decoder> m_decoders;
    QHash<QString, QList<QByteArray>> m_writes;
    QList<QPointer<ScriptedLapWizChannel>> m_channels;
};

// One lap timer's end of the scripted air.
class ScriptedLapWizChannel : public rigvane::LapWizTransport
{
    Q_OBJECT

public:
    ScriptedLapWizChannel(ScriptedLapWizTransport *air, QObject *parent);

    bool hasAdapter() const override { return m_air->m_adapter; }
    void startScan(int timeoutMs) override;
    void stopScan() override { m_scanning = false; }
    void connectToDevice(const QString &name, const QString &address) override;
    void discoverServices() override;
    bool openLapService() override;
    bool hasNotifyCharacteristic() const override { return m_serviceOpen; }
    bool hasWriteCharacteristic() const override { return m_serviceOpen; }
    bool enableNotifications() override;
    bool writeCommand(const QByteArray &frame) override;
    void closeAll() override;

    bool isScanning() const { return m_scanning; }
    QString linkedAddress() const { return m_notifying ? m_address : QString(); }
    QString address() const { return m_address; }
    void announce(const QString &name, const QString &address);
    void endScan();
    void deliver(const QByteArray &bytes);
    void drop();

private:
    // Runs later unless the attempt has been closed in between.
    template <typename F>
    void later(F step);

    ScriptedLapWizTransport *m_air;
    quint64 m_generation = 0;
    bool m_scanning = false;
    bool m_serviceOpen = false;
    bool m_notifying = false;
    QString m_address;
};

} // namespace cadreltest
