#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

class QSocketNotifier;

namespace cadreltest {

// The device end of a pseudo-terminal: the application opens devicePath() with QSerialPort,
// the test reads what it wrote and writes the device's replies. close() is an unplug.
class PtyPeer : public QObject
{
    Q_OBJECT

public:
    struct Chunk
    {
        qint64 atMs = 0;       // since the peer opened
        QByteArray bytes;
    };

    explicit PtyPeer(QObject *parent = nullptr);
    ~PtyPeer() override;

    bool open();
    void close();
    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_slavePath; }
    QString errorString() const { return m_error; }

    // Everything received so far; takeReceived() empties it.
    QByteArray received() const { return m_received; }
    QByteArray takeReceived();
    QVector<Chunk> chunks() const { return m_chunks; }
    void clearReceived();

    // Spins the event loop until at least count bytes (in total, since the last take) arrived.
    bool waitForBytes(int count, int timeoutMs = 2000);
    // Spins until the received bytes contain needle.
    bool waitForContains(const QByteArray &needle, int timeoutMs = 2000);

    bool write(const QByteArray &bytes);
    // A device that stops reading (a busy module): what the application writes stays in the
    // pseudo-terminal until reading resumes.
    void setReading(bool reading);
    // The device end itself, for a test that reads or looks at it from another thread while
    // this peer does not read.
    int masterFd() const { return m_master; }
    // Bytes written here that the application has not read yet.
    int unreadByApplication() const;
    qint64 elapsedMs() const { return m_clock.elapsed(); }

Q_SIGNALS:
    void bytesReceived(const QByteArray &bytes);

private:
    void onReadable();

    int m_master = -1;
    int m_keepSlave = -1;
    QString m_slavePath;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
    QVector<Chunk> m_chunks;
    QElapsedTimer m_clock;
    bool m_reading = true;
};

} // namespace cadreltest
