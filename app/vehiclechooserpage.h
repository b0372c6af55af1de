#pragma once

#include "app/chooserpage.h"

namespace cadrel {
class Card;
}

namespace rigvane {

// Page 3: what the user drives — RC car, RC helicopter, and the RC airplane that is not
// supported yet (a dimmed card that takes no click).
class VehicleChooserPage : public ChooserPage
{
    Q_OBJECT

public:
    explicit VehicleChooserPage(QWidget *parent = nullptr);

    // A vehicle card; an enabled one emits vehicleChosen with its key when clicked.
    cadrel::Card *createVehicleCard(const QString &monogram, int monogramStyle, const QString &title,
                                    const QString &description, bool enabled, const QString &key);

Q_SIGNALS:
    void vehicleChosen(const QString &key);
};

} // namespace rigvane
