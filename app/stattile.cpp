/*
 * Builds a tile as a framed column, a muted caption over a value label that starts as a dash, and
 * adds it to the caller's row with the given stretch.
 */
#include "app/stattile.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/theme/fonts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

QLabel *addStatTile(const QString &title, QBoxLayout *row, QWidget *parent, int stretch,
                    const QStringList &widestValues)
{
    auto *tile = new QFrame(parent);
    tile->setProperty("tile", true);
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(2);
    layout->addWidget(cadrel::makeLabel(title, "muted", tile));
    auto *value = new QLabel(QString(QChar(0x2014)), tile);
    value->setFont(cadrel::font(20, 600));
    // The font is set before this because the size of a text depends on it; with an empty list the
    // label sizes itself as usual.
    if (!widestValues.isEmpty())
        cadrel::fixSizeForTexts(value, widestValues);
    layout->addWidget(value);
    row->addWidget(tile, stretch);
    return value;
}

} // namespace rigvane
