#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;

namespace cadrel {
class Meter;
}

namespace rigvane {

// One control's line on the mapping page: its name, the raw axis it reads, a live meter, the
// hardware Invert box and the Detect button, with the looks of listening and of a fresh result.
class AxisMappingRow : public QFrame
{
    Q_OBJECT

public:
    static constexpr int DetectedShownMs = 1500;

    AxisMappingRow(const QString &name, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *rawLabel() const { return m_raw; }
    cadrel::Meter *meter() const { return m_meter; }
    QCheckBox *invertBox() const { return m_invert; }
    QPushButton *detectButton() const { return m_detect; }
    bool isListening() const { return m_listening; }

    // The raw axis name, keeping the pill's look.
    void setRawAxis(int rawIndex);
    // Ticks the box without reporting it.
    void setInverted(bool inverted);
    void startListening();
    // A result: the new axis in the detected look, "Detected!" for a moment, then back to normal.
    void showDetected(int rawIndex);
    // Back to normal without a result (no movement, or a detection cancelled).
    void restore(int rawIndex);

Q_SIGNALS:
    void invertToggled(bool checked);
    void detectRequested();

private:
    QLabel *m_name;
    QLabel *m_raw;
    cadrel::Meter *m_meter;
    QCheckBox *m_invert;
    QPushButton *m_detect;
    bool m_listening = false;
    // Counts results so a late return to normal never undoes a newer state of the row.
    int m_generation = 0;
};

} // namespace rigvane
