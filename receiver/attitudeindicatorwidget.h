#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPainter;
class QPushButton;
class QTimer;

namespace rigvane {

class RigvaneController;

// A full-screen artificial horizon for the model in the air: the pitch and roll its flight
// controller reports, smoothed on a 33 ms tick and veiled when no attitude came for about a
// second, with the three inversions of the helicopter configuration at hand.
class AttitudeIndicatorWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TickMs = 33;
    static constexpr float Smoothing = 0.35f;

    explicit AttitudeIndicatorWidget(RigvaneController *controller, QWidget *parent = nullptr);

    float shownPitch() const { return m_pitch; }
    float shownRoll() const { return m_roll; }
    float shownYaw() const { return m_yaw; }
    bool isStale() const;
    // The read-out line at the bottom.
    QString readout() const;

    // Where a pitch-ladder number goes beside a rung of that half width. A number the view has
    // scaled past the box is drawn whole around it, never sliced (ladderNumberFlags).
    static QRectF ladderNumberRect(double half, double y, bool left);
    static int ladderNumberFlags(bool left);
    // The veil's message and the font that fits it inside a view of that size.
    static QString staleMessage();
    static QFont staleMessageFont(const QSize &view);
    static constexpr int StaleMargin = 16;

public Q_SLOTS:
    void onAttitude(float pitchDeg, float rollDeg, float yawDeg);
    void onTick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onInvertToggled();
    void drawHorizon(QPainter &p, float k);
    void drawPitchLadder(QPainter &p, float k);
    void drawRollScale(QPainter &p, const QPointF &c, float r);
    void drawAircraftSymbol(QPainter &p, const QPointF &c, float r);
    void drawOverlay(QPainter &p);

    // Guarded: the window has no parent and may outlive the main window and its controller.
    QPointer<RigvaneController> m_controller;
    QPushButton *m_close;
    QCheckBox *m_invertPitch;
    QCheckBox *m_invertRoll;
    QCheckBox *m_invertYaw;
    QTimer *m_timer;
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_yaw = 0.0f;
    float m_targetPitch = 0.0f;
    float m_targetRoll = 0.0f;
    float m_targetYaw = 0.0f;
    int m_ticksSinceFrame = 0;
    bool m_hasAttitude = false;
};

} // namespace rigvane
