#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace rigvane {

class MotionTelemetrySender;
class RigvaneController;

// Points the UDP motion output at the PC running the motion software and switches it on and
// off, showing twice a second whether packets flow and whether the car sends its motion. Keeps
// nothing itself: every change goes straight to the controller's sender, which stores it.
class MotionOutputDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 500;

    // The status line's ending for a telemetry age (-1: none yet) and its colour.
    struct TelemetryPhrase
    {
        QString text;
        QString color;
    };
    static TelemetryPhrase telemetryPhrase(qint64 ageMs);

    explicit MotionOutputDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~MotionOutputDialog() override;

    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portSpin() const { return m_port; }
    QPushButton *toggleButton() const { return m_toggle; }
    QLabel *statusLabel() const { return m_status; }

    // The host field's text is something packets can go to: empty (this PC) or an address.
    static bool isUsableHost(const QString &text);

public Q_SLOTS:
    void onEnableToggled(bool on);
    // False, with the reason in the status line, when the field holds no address.
    bool applyTarget();
    void refreshStatus();

private:
    MotionTelemetrySender *sender() const;
    static QString toggleCaption(bool on);
    void setStatus(const QString &text, const QString &colour);

    QPointer<RigvaneController> m_controller;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QPushButton *m_toggle = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QString m_refusal;  // why the typed host was not taken; shown until a usable one is
};

} // namespace rigvane
