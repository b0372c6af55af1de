#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

namespace cadreltest {

class FakeTransmitter;

// The car's side of the radio, behind a FakeTransmitter: a VEQ receiver (CRSF device 0xC8)
// and optionally the car's own ELRS radio (0xEC).
//
//   identity              name, serial ("VEQ4", "VEQ1"), firmware, parameter count
//   setSelection/Info/Command   the parameter table the receiver answers from; a write
//                         stores its value (a parameter it did not list becomes a selection)
//   setCommandScript      a command that answers each write with the next (status, info)
//   kept, unanswered      parameters whose writes it ignores (answering with the value it
//                         holds), and parameters it never answers
//   chunkSize             entry bytes per chunk (0: one chunk)
//   setCarRadio(...)      the car radio answers pings and its version read
//   failure modes         Silent (answers nothing), NotOurs (a device that is no VEQ
//                         receiver), NeverLastChunk (always says more chunks follow),
//                         OneAnswerLate (the first parameter request goes unanswered)
//   reads(), writes(), pings()   what the application asked, in order
class FakeElrsReceiver : public QObject
{
    Q_OBJECT

public:
    enum class Failure { None, Silent, NotOurs, NeverLastChunk, OneAnswerLate };

    explicit FakeElrsReceiver(FakeTransmitter *transmitter, QObject *parent = nullptr);

    QString name = QStringLiteral("VEQ RX");
    QByteArray serial = QByteArrayLiteral("VEQ4");
    int major = 4;
    int minor = 4;
    int patch = 3;
    int paramCount = 23;
    int chunkSize = 0;
    Failure failure = Failure::None;

    void setSelection(quint8 id, int value, const QByteArray &options = QByteArrayLiteral("Off;On"));
    void setInfo(quint8 id, const QByteArray &text);
    void setCommand(quint8 id, int status, const QByteArray &info);
    void setCommandScript(quint8 id, const QList<QPair<int, QByteArray>> &steps);
    QSet<quint8> kept;
    QSet<quint8> unanswered;
    void setCarRadio(const QString &deviceName, int count, const QByteArray &version,
                     const QByteArray &build = QByteArrayLiteral("ab12cd"));

    // The entry bytes of a parameter as the receiver sends it (before chunking).
    QByteArray entry(quint8 id) const;
    // One PARAMETER_SETTINGS_ENTRY frame payload from 0xC8 (destination, origin, id,
    // remaining, data).
    static QByteArray entryPayload(quint8 id, int remaining, const QByteArray &data);
    // A DEVICE_INFO payload from the given origin.
    static QByteArray deviceInfoPayload(quint8 origin, const QString &name, const QByteArray &serial,
                                        int major, int minor, int patch, int count);

    QList<QPair<quint8, int>> reads() const { return m_reads; }   // (id, chunk)
    QList<QPair<quint8, int>> writes() const { return m_writes; } // (id, value)
    QList<qint64> pings() const { return m_pings; }
    QList<quint8> carRadioReads() const { return m_carRadioReads; }

private:
    struct Param
    {
        int type = 9;
        QByteArray options;
        int value = 0;
        QByteArray text;
    };

    void onFrame(quint8 type, const QByteArray &payload);
    void answerEntry(quint8 id, int chunk);

    FakeTransmitter *m_tx = nullptr;
    QHash<quint8, Param> m_params;
    QHash<quint8, QList<QPair<int, QByteArray>>> m_scripts;
    QString m_carRadioName;
    int m_carRadioCount = 0;
    QByteArray m_carRadioVersion;
    QByteArray m_carRadioBuild;
    bool m_lateDone = false;
    QList<QPair<quint8, int>> m_reads;
    QList<QPair<quint8, int>> m_writes;
    QList<qint64> m_pings;
    QList<quint8> m_carRadioReads;
};

} // namespace cadreltest
