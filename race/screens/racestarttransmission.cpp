#include "race/screens/racestarttransmission.h"

#include "cadrelui/messagebox.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/racelog.h"
#include "race/stationprotocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RaceStartTransmission", text);
}

} // namespace

void raceStartTransmission(RaceManager *manager, const QString &stationId, QWidget *parent)
{
    const QString name = manager->driverName(stationId);
    qCInfo(lcRace).noquote() << "Race control: start transmission asked on" << stationId;
    // The answer may come after the tile or dialog that asked has gone.
    const QPointer<QWidget> guard(parent);
    manager->control()->request(stationId, QString(sp::ActionStart), QJsonObject(),
                                [guard, name](bool ok, const QJsonObject &reply) {
        if (ok && reply.value(sp::KeySuccess).toBool(false))
            return;
        if (!guard)
            return;
        QString message = reply.value(sp::KeyMessage).toString();
        if (message.isEmpty())
            message = tr("The station didn't answer.");
        // Opened, not run: this runs inside the station link's reply handling, which a nested
        // event loop must not re-enter. The station's message is shown as plain text.
        auto *box = new cadrel::MessageBox(QMessageBox::Warning, tr("Start transmission"),
                                    tr("Transmission did not start on %1.\n\n%2").arg(name, message),
                                    QMessageBox::Ok, guard);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

} // namespace rigvane
