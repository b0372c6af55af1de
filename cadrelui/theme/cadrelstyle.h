#pragma once

#include <QProxyStyle>

namespace cadrel {

// The application's style: Fusion with the few answers that make it look the same on every
// platform. Dialog buttons carry no icons (Linux desktop themes would add clip-art to OK and
// Cancel; Windows shows none).
class CadrelStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over Fusion unless another base is given (the style takes it over).
    explicit CadrelStyle(QStyle *base = nullptr);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace cadrel
