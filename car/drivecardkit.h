#pragma once

#include <QString>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace rigvane {

// The cards, slider rows and options the drive settings pages are built from, in one look.
class DriveCardKit
{
public:
    // Written in the light theme's colours; the dark theme's remapper rewrites them.
    static const char *const CardTitleStyle;
    static const char *const SubtitleStyle;
    static const char *const CaptionStyle;
    static const char *const PreviewCaptionStyle;
    static const char *const NoteStyle;
    static const char *const TrimButtonStyle;
    static const char *const LabelColour;

    static QLabel *styledLabel(const QString &text, const char *style, QWidget *parent);
    // The layout of a page of cards, with the dialog's margins.
    static QVBoxLayout *makePageLayout(QWidget *page);
    static QFrame *makeCard(QWidget *page, const QString &title, const QString &subtitle,
                            bool large = false);
    // A captioned slider with a spin box that follows it; the spin box rides on the slider.
    static QSlider *makeSliderRow(QWidget *parent, const QString &label, int minimum, int maximum,
                                  int value, QVBoxLayout *layout, const QString &labelColour);
    static QSlider *makeValueSlider(QWidget *parent, const QString &caption, int minimum,
                                    int maximum, QLabel **valueLabel, QVBoxLayout *layout,
                                    int labelMinWidth = 30);
    static QCheckBox *makeOption(QWidget *parent, const QString &title, const QString &description,
                                 QVBoxLayout *layout);
    static void setSliderRowEnabled(QSlider *slider, bool enabled);
    // Sets the row without its spin box echoing the value back.
    static void setSliderRowValue(QSlider *slider, int value);
};

} // namespace rigvane
