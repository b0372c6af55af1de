#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include "cadrelui/dimoverlay.h"

class QDialog;
class QSize;
class QIcon;
class QLabel;
class QVariantAnimation;
class QWidget;

namespace cadrel {

class DimOverlay;

// Turns a dialog into a frameless floating card with a header (window title, optional subtitle,
// close button), dragged by its header, dimming the window behind it while open and fading in
// when shown. Call it once at the end of the dialog's construction, after its layout and title;
// a second call, or a null dialog, changes nothing.
void applyDialogChrome(QDialog *dialog, const QString &subtitle = QString());

// Sizes a chromed dialog to its whole content where the area has room, else to the area (its
// minimum shrinks to fit too, so its content scrolls rather than leaving the screen). The chrome
// does this when a dialog its opener did not size is shown, with the screen's free area.
void fitDialogToArea(QDialog *dialog, const QSize &available);

// Grows a shown dialog by what one of its widgets now lacks in height (rows added to a scroll
// area, a status that wraps to more lines), up to its screen's free area, and keeps it inside
// that area; past it the content scrolls. A dialog is never shrunk here, so one the user
// enlarged keeps its size.
void growDialogToContent(QDialog *dialog, QWidget *grown);

// The 12 × 12 close cross in the theme's muted colour, built once per process.
QIcon makeCloseIcon();

// The chrome of one dialog: paints the card, moves the dialog by its header, keeps the header's
// title current and runs the dim overlay and the fade. A child of the dialog.
class DialogChrome : public QObject
{
    Q_OBJECT

public:
    DialogChrome(QDialog *dialog, QWidget *header, QLabel *titleLabel, QLabel *subtitleLabel);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void onShow();

    DimOverlay *overlay() const { return m_overlay; }
    QVariantAnimation *fade() const { return m_fade; }
    QPoint restingPos() const { return m_restingPos; }

private:
    void paintCard();
    void applyFade(qreal value);

    QDialog *m_dialog;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPointer<DimOverlay> m_overlay;
    QVariantAnimation *m_fade;
    QPoint m_restingPos;
};

} // namespace cadrel
