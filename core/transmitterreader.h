#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>

#include <mutex>

namespace rigvane {

class CrsfProtocol;

// Takes what the transmitter port read where its writer lives (the drive loop's thread), cuts
// the CRSF frames out there and hands what it read to the GUI thread: one notice stands for everything
// read until it is taken, so a busy GUI thread gets it all at once, in order, nothing lost.
class TransmitterReader : public QObject
{
    Q_OBJECT

public:
    struct Frame
    {
        quint8 type = 0;
        QByteArray payload;
    };
    struct Input
    {
        QByteArray bytes;       // every byte read, for the text lines and the console
        QVector<Frame> frames;  // the frames cut out of them
    };

    explicit TransmitterReader(QObject *parent = nullptr);
    ~TransmitterReader() override;

    // A port opened: what follows is cut with a fresh parser, so nothing half-cut from the
    // last port runs into this one's bytes. This object's thread.
    void restart();
    // Bytes the port read, in order; this object's thread.
    void feed(const QByteArray &bytes);
    // What was read since the last take; any thread.
    Input take();

Q_SIGNALS:
    void inputAvailable();

private:
    CrsfProtocol *m_parser = nullptr;
    QVector<Frame> m_cut;
    std::mutex m_lock;
    Input m_input;
    bool m_noticePending = false;
};

} // namespace rigvane
