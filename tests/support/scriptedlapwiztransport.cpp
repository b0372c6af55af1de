/*
 * Plays the Bluetooth side for lap timers under test, without a radio. While a transport lives,
 * its factory gives each lap timer a channel, and weak pointers let test calls reach the channels
 * still alive. A channel goes through scan, connect, service discovery and notifications, and
 * answers the lap timer's requests by signals from a later turn of the event loop. Decoders,
 * written frames and reply settings sit in the transport and are shared by its channels, so it
 * must outlive their use.
 */
#include "scriptedlapwiztransport.h"

#include "race/control/lapwiz.h"

#include <QTimer>

namespace cadreltest {

ScriptedLapWizTransport::ScriptedLapWizTransport()
{
    rigvane::LapWizTransport::installFactory([this](QObject *parent) {
        auto *channel = new ScriptedLapWizChannel(this, parent);
        m_channels.append(channel);
        return channel;
    });
}

ScriptedLapWizTransport::~ScriptedLapWizTransport()
{
    // The installed factory captures this, so an empty one has to replace it before the object is
    // gone.
    rigvane::LapWizTransport::installFactory(rigvane::LapWizTransport::Factory());
}

QList<ScriptedLapWizChannel *> ScriptedLapWizTransport::liveChannels() const
{
    // The list is a copy without the channels already deleted, so a signal handler that opens a
    // new channel does not disturb a caller's loop.
    QList<ScriptedLapWizChannel *> channels;
    for (const QPointer<ScriptedLapWizChannel> &channel : m_channels) {
        if (channel)
            channels.append(channel);
    }
    return channels;
}

void ScriptedLapWizTransport::addDecoder(const QString &name, const QString &address)
{
    m_decoders.append(Decoder{name, address});
}

void ScriptedLapWizTransport::announce(const QString &address)
{
    for (const Decoder &decoder : std::as_const(m_decoders)) {
        if (decoder.address != address)
            continue;
        for (ScriptedLapWizChannel *channel : liveChannels())
            channel->announce(decoder.name, decoder.address);
    }
}

void ScriptedLapWizTransport::finishScans()
{
    for (ScriptedLapWizChannel *channel : liveChannels())
        channel->endScan();
}

void ScriptedLapWizTransport::notify(const QString &address, const QByteArray &bytes)
{
    for (ScriptedLapWizChannel *channel : liveChannels()) {
        // linkedAddress() stays empty until notifications are enabled, so bytes sent to a decoder
        // before that are lost.
        if (channel->linkedAddress() == address)
            channel->deliver(bytes);
    }
}

QByteArray ScriptedLapWizTransport::passFrame(int transponder, quint32 cs)
{
    // Both numbers go high byte first, and a transponder above 65535 loses its upper bits.
    // Transponder 4660 with cs 1234 gives 12 34 00 00 04 D2.
    QByteArray payload;
    payload.append(char(quint8(transponder >> 8)));
    payload.append(char(quint8(transponder)));
    payload.append(char(quint8(cs >> 24)));
    payload.append(char(quint8(cs >> 16)));
    payload.append(char(quint8(cs >> 8)));
    payload.append(char(quint8(cs)));
    return rigvane::lapwiz::buildFrame(2, payload);
}

void ScriptedLapWizTransport::pass(const QString &address, int transponder, quint32 cs)
{
    notify(address, passFrame(transponder, cs));
}

void ScriptedLapWizTransport::dropLink(const QString &address)
{
    for (ScriptedLapWizChannel *channel : liveChannels()) {
        if (channel->address() == address)
            channel->drop();
    }
}

ScriptedLapWizChannel::ScriptedLapWizChannel(ScriptedLapWizTransport *air, QObject *parent)
    : rigvane::LapWizTransport(parent)
    , m_air(air)
{
}

template <typename F>
void ScriptedLapWizChannel::later(F step)
{
    // closeAll() raises m_generation, so a step queued before it finds another number and does
    // nothing. The timer is also bound to this and ends with the channel.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation, step] {
        if (generation == m_generation)
            step();
    });
}

void ScriptedLapWizChannel::startScan(int)
{
    m_scanning = true;
    ++m_air->m_scans;
    if (!m_air->m_announceOnScan)
        return;
    later([this] {
        // A copy, since a deviceFound handler may change the list. If the handler connects or
        // stops the scan, announce() drops the remaining decoders.
        const auto decoders = m_air->m_decoders;
        for (const auto &decoder : decoders)
            announce(decoder.name, decoder.address);
    });
}

void ScriptedLapWizChannel::announce(const QString &name, const QString &address)
{
    if (m_scanning)
        Q_EMIT deviceFound(name, address);
}

void ScriptedLapWizChannel::endScan()
{
    if (!m_scanning)
        return;
    m_scanning = false;
    Q_EMIT scanFinished();
}

void ScriptedLapWizChannel::connectToDevice(const QString &, const QString &address)
{
    m_scanning = false;
    // Set before connected() is sent, so dropLink() also works on a link that is still being made.
    m_address = address;
    later([this] { Q_EMIT connected(); });
}

void ScriptedLapWizChannel::discoverServices()
{
    later([this] {
        Q_EMIT servicesDiscovered({QStringLiteral("{00001800-0000-1000-8000-00805f9b34fb}"),
                                   QStringLiteral("{0000fff0-0000-1000-8000-00805f9b34fb}")});
    });
}

bool ScriptedLapWizChannel::openLapService()
{
    m_serviceOpen = true;
    later([this] {
        Q_EMIT serviceStateChanged(QStringLiteral("RemoteServiceDiscovering"), false);
        Q_EMIT serviceStateChanged(QStringLiteral("RemoteServiceDiscovered"), true);
    });
    return true;
}

bool ScriptedLapWizChannel::enableNotifications()
{
    m_notifying = true;
    return true;
}

bool ScriptedLapWizChannel::writeCommand(const QByteArray &frame)
{
    if (!m_serviceOpen)
        return false;
    m_air->m_writes[m_address].append(frame);
    const quint8 code = frame.size() > 2 ? quint8(frame.at(2)) : 0;
    if (m_air->m_autoReply && (code == rigvane::lapwiz::StartCommand || code == rigvane::lapwiz::StopCommand)) {
        const QByteArray reply = rigvane::lapwiz::buildFrame(code, QByteArray(1, char(m_air->m_replyOk ? 0 : 1)));
        later([this, reply] { Q_EMIT notified(reply); });
    }
    return true;
}

void ScriptedLapWizChannel::deliver(const QByteArray &bytes)
{
    Q_EMIT notified(bytes);
}

void ScriptedLapWizChannel::drop()
{
    if (m_address.isEmpty())
        return;
    // Closing first discards queued steps and clears the address, so a disconnected() handler may
    // connect again at once and a second drop() does nothing.
    closeAll();
    Q_EMIT disconnected();
}

void ScriptedLapWizChannel::closeAll()
{
    ++m_generation;
    m_scanning = false;
    m_serviceOpen = false;
    m_notifying = false;
    m_address.clear();
}

} // namespace cadreltest
