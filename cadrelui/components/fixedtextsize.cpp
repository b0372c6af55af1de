#include "cadrelui/components/fixedtextsize.h"

#include <QLabel>

namespace cadrel {

void fixSizeForTexts(QLabel *label, const QStringList &widestTexts, const QSize &minimum)
{
    const QString text = label->text();
    QSize size = label->sizeHint();
    for (const QString &sample : widestTexts) {
        label->setText(sample);
        size = size.expandedTo(label->sizeHint());
    }
    label->setText(text);
    // Antialiased glyphs may reach a pixel past their advance.
    label->setFixedSize((size + QSize(2, 0)).expandedTo(minimum));
}

} // namespace cadrel
