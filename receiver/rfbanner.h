#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace rigvane {

// The amber banner of the RF settings page (its state, the manual mode, the apply bar).
QString rfBannerStyle(const QString &objectName);
// A banner named objectName holding one centred, wrapped plain-text label, handed out in label.
QFrame *makeRfBanner(const QString &objectName, QLabel **label, QWidget *parent);

} // namespace rigvane
