#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>

#include <mutex>

class QSocketNotifier;

namespace rigvane {

class CrsfProtocol;

// Reads the transmitter port where its writer lives (the drive loop's thread), cuts the CRSF
// frames out there and hands what it read to the GUI thread: one notice stands for everything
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

    // Reads fd from here on (-1 stops); the descriptor stays its owner's. This object's thread.
    void attach(int fd);
    // What was read since the last take; any thread.
    Input take();

Q_SIGNALS:
    void inputAvailable();
    // The device went away (a hung-up line or a failed read); once per attach.
    void lost();

private:
    void readAvailable();
    void handOver(const QByteArray &bytes);

    QSocketNotifier *m_notifier = nullptr;
    CrsfProtocol *m_parser = nullptr;
    int m_fd = -1;
    QVector<Frame> m_cut;
    std::mutex m_lock;
    Input m_input;
    bool m_noticePending = false;
};

} // namespace rigvane
