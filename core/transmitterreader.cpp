/*
 * Parses incoming bytes without holding the lock, then adds bytes and frames to the shared input
 * in one locked step, so take() sees both from the same reads.
 */
#include "core/transmitterreader.h"

#include "core/crsfprotocol.h"

#include <utility>

namespace rigvane {

TransmitterReader::TransmitterReader(QObject *parent)
    : QObject(parent)
{
    restart();
}

TransmitterReader::~TransmitterReader() = default;

void TransmitterReader::restart()
{
    // Frames already cut but not yet handed over go with the old parser; input waiting for take()
    // stays.
    delete m_parser;
    m_cut.clear();
    m_parser = new CrsfProtocol(this);
    connect(m_parser, &CrsfProtocol::frameReceived, this,
            [this](uint8_t type, const QByteArray &payload) { m_cut.push_back({type, payload}); });
}

void TransmitterReader::feed(const QByteArray &bytes)
{
    m_parser->processData(bytes);
    {
        const std::lock_guard lock(m_lock);
        m_input.bytes += bytes;
        m_input.frames += m_cut;
        m_cut.clear();
        if (m_noticePending)
            return;
        m_noticePending = true;
    }
    // Emitted after the lock is released, so a directly connected slot can call take() without
    // blocking on the mutex.
    emit inputAvailable();
}

TransmitterReader::Input TransmitterReader::take()
{
    const std::lock_guard lock(m_lock);
    // Cleared in the same locked step that empties the input, so bytes fed afterwards raise a new
    // notice.
    m_noticePending = false;
    return std::exchange(m_input, Input{});
}

} // namespace rigvane
