#pragma once

#include <QObject>

namespace cadrel {

// Application event filter of the dark theme: rewrites a widget's own inline stylesheet into dark
// colours whenever its style changes, unless the widget or an ancestor sets "cadrelKeepColors".
class StyleRemapper : public QObject
{
    Q_OBJECT
public:
    explicit StyleRemapper(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_rewriting = false;
};

} // namespace cadrel
