/*
 * Builds the small labels used by the helicopter dialogs, styling each from fixed constants
 * instead of the application theme.
 */
#include "heli/helidialoglabels.h"

#include "cadrelui/theme/fonts.h"
#include "heli/helidialogstyle.h"

#include <QLabel>

namespace rigvane::helistyle {

QLabel *hintLabel(const QString &text, QWidget *parent, bool wrap)
{
    // The parent owns the label; with a null parent the caller has to delete it.
    auto *label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    label->setStyleSheet(Hint);
    return label;
}

QLabel *valueLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(cadrel::monoFont(12));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Muted));
    return label;
}

} // namespace rigvane::helistyle
