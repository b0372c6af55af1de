#pragma once

#include <QColor>
#include <QWidget>

#include <array>

namespace rigvane {

// The preview's actuator bars: the four platform commands FL, FR, RL, RR as fill levels.
class PreviewActuators : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewActuators(QWidget *parent = nullptr);

    // Commands -1..1 in the order FL, FR, RL, RR.
    void setState(const std::array<float, 4> &commands, bool live);

    const std::array<float, 4> &commands() const { return m_commands; }
    bool isLive() const { return m_live; }
    // The bar's fill in percent: -1 is empty, 0 half, 1 full.
    int percent(int index) const;
    // Accent, red near the end of travel, disabled without live data.
    QColor fillColor(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<float, 4> m_commands{};
    bool m_live = false;
};

} // namespace rigvane
