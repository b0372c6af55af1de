#pragma once

#include "core/elrsparameter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace rigvane {

class CrsfProtocol;

// Reads the transmitter module's ELRS parameters through the transmitter's text walk and changes
// them with CRSF parameter-write frames. Everything goes out through the parent's invokable
// serialWrite(QByteArray), the one guarded write path to the transmitter.
class ElrsParameterManager : public QObject
{
    Q_OBJECT

public:
    enum State {
        Idle = 0,
        Pinging = 1,
        WalkingFields = 2,
        Ready = 3,
        Aborted = 4,
    };
    Q_ENUM(State)

    static constexpr int WalkTimeoutMs = 90000;
    static constexpr int WriteRepeatIntervalMs = 60;
    // The walk reports its progress against this nominal field count; the count may exceed it.
    static constexpr int NominalFieldCount = 8;
    static constexpr quint8 ModuleAddress = 0xEE;
    static constexpr quint8 HostAddress = 0xEF;

    explicit ElrsParameterManager(CrsfProtocol *crsf, QObject *parent = nullptr);

    void startDiscovery();
    void abortDiscovery();
    void setConfigMode(bool on);

    bool isDiscovering() const { return m_state == Pinging || m_state == WalkingFields; }
    State state() const { return m_state; }
    bool isConfigMode() const { return m_configMode; }

    QList<ElrsParameter> parameters() const { return m_parameters; }
    // Valid until the parameter list next changes (a walk clears and refills it).
    const ElrsParameter *findParameter(const QString &name) const;

    bool setParameterByIndex(const QString &name, int index);
    void writeParamRaw(int field, int value);

    static QString stateName(int state);

public Q_SLOTS:
    void onTransmitterLine(const QString &line);
    void onExtendedFrame(quint8 type, quint8 dest, quint8 origin, const QByteArray &payload);
    void onWalkTimeout();

Q_SIGNALS:
    void discoveryStarted();
    void discoveryProgress(int done, int total);
    void discoveryComplete();
    void discoveryAborted();
    void parameterUpdated(const QString &name);
    void error(const QString &message);

private:
    enum class SendResult { Sent, NoWriter, Failed };

    void setState(State state);
    void clearParameters();
    void handleFieldLine(const QString &text);
    void decodeEntry(quint8 fieldId, const QByteArray &bytes);
    bool hasWriter() const;
    SendResult sendToTransmitter(const QByteArray &data);
    void fireRawWrite(quint8 field, int value, const QByteArray &frame);

    QPointer<CrsfProtocol> m_crsf; // not owned; the controller may delete its codec first
    State m_state = Idle;
    bool m_configMode = false;
    QList<ElrsParameter> m_parameters;
    QHash<QString, int> m_nameIndex;
    int m_fieldsSeen = 0;
    QTimer *m_walkTimer = nullptr;
};

} // namespace rigvane
