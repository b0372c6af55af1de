/*
 * Declares the slider row, whose inner widgets are handed out by pointer but stay owned by the row
 * as their Qt parent.
 */
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace cadrel {

// A labelled horizontal slider with its value shown on the right, optionally formatted.
class SliderRow : public QWidget
{
    Q_OBJECT
public:
    SliderRow(const QString &label, int minimum, int maximum, int value, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QLabel *label() const { return m_label; }
    QLabel *valueLabel() const { return m_valueLabel; }

    void setFormatter(std::function<QString(int)> formatter);
    void setLabelWidth(int pixels);
    void setValue(int value);
    int value() const;
    // Needed when the formatter's answer changes while the slider stands still.
    void updateValueText();

signals:
    void valueChanged(int v);

private:
    QLabel *m_label;
    QSlider *m_slider;
    QLabel *m_valueLabel;
    // Empty until setFormatter is called; the text is then the plain decimal number.
    std::function<QString(int)> m_formatter;
};

} // namespace cadrel
