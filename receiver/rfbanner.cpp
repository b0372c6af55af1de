/*
 * Builds the amber strip of a frame with one label, and keeps its style in a separate function so
 * that a frame with other contents can share the look.
 */
#include "receiver/rfbanner.h"

#include "cadrelui/theme/colorremap.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace rigvane {

QString rfBannerStyle(const QString &objectName)
{
    // The object name limits the background to this frame, while labels inside it inherit no such
    // limit.
    return cadrel::remapColors(
        QStringLiteral("QFrame#%1 { background: #FDF1DC; border: none; border-radius: 12px; }"
                       " QLabel { color: #B06F00; font-weight: 500; }")
            .arg(objectName));
}

QFrame *makeRfBanner(const QString &objectName, QLabel **label, QWidget *parent)
{
    // The parent owns the banner and the banner owns the label.
    auto *banner = new QFrame(parent);
    banner->setObjectName(objectName);
    banner->setStyleSheet(rfBannerStyle(objectName));
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(12, 8, 12, 8);
    *label = new QLabel(banner);
    (*label)->setTextFormat(Qt::PlainText);
    (*label)->setWordWrap(true);
    (*label)->setAlignment(Qt::AlignCenter);
    layout->addWidget(*label, 1);
    return banner;
}

} // namespace rigvane
