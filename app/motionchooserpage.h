#pragma once

#include "app/chooserpage.h"

namespace rigvane {

// Page 5: which motion platform the user has — 2, 3 or 5 degrees of freedom.
class MotionChooserPage : public ChooserPage
{
    Q_OBJECT

public:
    explicit MotionChooserPage(QWidget *parent = nullptr);

Q_SIGNALS:
    void platformChosen(const QString &key);

private:
    void addPlatformCard(const QString &monogram, const QString &title, const QString &description,
                         const QString &key);
};

} // namespace rigvane
