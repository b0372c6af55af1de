// The race car dialog and the start request against a real station: a phone-app server with
// every handler on a car rig, reached by race control over loopback.
#include "../../remote/wshandlerrig.h"

#include "testmain.h"

#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "core/racehold.h"
#include "core/wheelforcefeedback.h"
#include "race/screens/racecardialog.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/screens/racestarttransmission.h"
#include "race/control/racestation.h"
#include "cadrelui/messagebox.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <memory>

namespace {

// The same id goes into the saved station list in init() and into each lookup and command, so the
// two can't drift apart.
const QString Station = QStringLiteral("st000001");

// Reads the first label found under the row with this object name. A missing row or label gives an
// empty string, so a polling comparison goes on waiting instead of crashing.
QString stepValue(const QWidget &dialog, const char *stepper)
{
    auto *row = dialog.findChild<QWidget *>(QLatin1String(stepper));
    auto *value = row ? row->findChild<QLabel *>() : nullptr;
    return value ? value->text() : QString();
}

// Only the sign of the direction counts: below zero picks the minus button, anything else the plus
// button. The callers click the result without a null check, so the row and its button must exist.
QPushButton *step(const QWidget &dialog, const char *stepper, int direction)
{
    auto *row = dialog.findChild<QWidget *>(QLatin1String(stepper));
    return row ? row->findChild<QPushButton *>(direction < 0 ? "stepMinus" : "stepPlus") : nullptr;
}

} // namespace

class TestRaceCarStation : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the server must be listening before its port can go into the station
    // list, and the list must be in the settings before race control opens its links, as nothing
    // else tells it where the station is.
    void init()
    {
        QSettings().clear();
        m_station = std::make_unique<cadreltest::WsHandlerRig>();
        // A force-feedback wheel but no transmitter: tunable, not ready to transmit.
        rigvane::ScriptedInputBackend::Device wheel;
        wheel.instanceName = QStringLiteral("Rig FFB Wheel");
        wheel.productName = QStringLiteral("Rig FFB Wheel");
        wheel.instanceGuid = QUuid::createUuid();
        wheel.productGuid = QUuid::createUuid();
        wheel.axes = 8;
        wheel.buttons = 16;
        wheel.forceFeedback = true;
        m_station->rig.backend.addDevice(wheel);
        // The rig's own three devices come first in the list.
        QVERIFY(m_station->rig.controller->connectWheelBase(3));
        QVERIFY(m_station->start({}));
        const QJsonArray list {QJsonObject {{"id", Station}, {"name", "Bay 7"}, {"host", "127.0.0.1"},
                                            {"port", int(m_station->server->serverPort())}, {"deviceId", ""}}};
        QSettings().setValue(QStringLiteral("raceControl/stations"), QJsonDocument(list).toJson(QJsonDocument::Compact));
        m_control = std::make_unique<rigvane::RaceControl>();
        m_manager = std::make_unique<rigvane::RaceManager>(m_control.get());
        // With the feed timer stopped, the manager's periodic work can't come in between the steps
        // of a case.
        m_manager->feedTimer()->stop();
        m_control->setActive(true);
        m_control->openLinksOnFirstShow();
        // The link is made asynchronously, so the station is polled for up to five seconds. The
        // null check comes first because the second half dereferences the pointer.
        QTRY_VERIFY_WITH_TIMEOUT(m_control->station(Station) && rigvane::stationSupported(*m_control->station(Station)),
                                 5000);
    }

    void cleanup()
    {
        // topLevelWidgets() returns a list of its own, so deleting a box doesn't disturb the loop.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<cadrel::MessageBox *>(widget))
                delete widget;
        }
        // Reverse order of building: the manager was given a raw pointer to race control, and race
        // control is linked to the station's server.
        m_manager.reset();
        m_control.reset();
        m_station.reset();
        QSettings().clear();
    }

    void tuning_roundTripThroughTheAxisHandler()
    {
        rigvane::RigvaneController *car = m_station->rig.controller.get();
        // The starting values are read from the car, so the case depends on no particular
        // defaults.
        const int center = car->axisSettings().steeringCenter;
        const bool smooth = car->axisSettings().smoothDeceleration;
        const double strength = car->wheelForceFeedback()->settings().strength;
        rigvane::RaceCarDialog dialog(m_control.get(), m_manager.get(), Station, 6);
        // The steps below are counted from what the dialog shows, so it must have taken over the
        // car's values before the first click.
        QTRY_COMPARE(stepValue(dialog, "trimStepper"), QString::number(center));
        // Strength is held as a fraction and shown as a whole percent: 0.35 reads as "35%".
        QTRY_COMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("%1%").arg(qRound(strength * 100)));
        QVERIFY(dialog.findChild<cadrel::Toggle *>("ffbEnabled")->isEnabled());

        step(dialog, "trimStepper", 1)->click();
        QTRY_COMPARE(car->axisSettings().steeringCenter, center + 1);
        dialog.findChild<QPushButton *>("trimUndo")->click();
        QTRY_COMPARE(car->axisSettings().steeringCenter, center);

        dialog.findChild<cadrel::Toggle *>("smoothDeceleration")->click();
        QTRY_COMPARE(car->axisSettings().smoothDeceleration, !smooth);
        // If smoothing was on at the start, the click above switched it off. A second click brings
        // it back, because the rate check below needs it on.
        if (smooth) {
            dialog.findChild<cadrel::Toggle *>("smoothDeceleration")->click();
            QTRY_VERIFY(car->axisSettings().smoothDeceleration);
        }
        // With smooth deceleration on, the rate steps by five.
        const int rate = car->axisSettings().decelRate;
        // Steps toward the middle, so that a limit at either end doesn't spoil the check: a rate
        // of 80 goes to 75, a rate of 50 to 55.
        step(dialog, "rateStepper", rate > 50 ? -1 : 1)->click();
        QTRY_COMPARE(car->axisSettings().decelRate, rate + (rate > 50 ? -5 : 5));

        // Force feedback on, as the station reports back, opens the strength stepper.
        auto *ffb = dialog.findChild<cadrel::Toggle *>("ffbEnabled");
        const bool wasOn = car->isWheelFfbEnabled();
        // The toggle is clicked only when force feedback is off, as a click on an active one would
        // switch it off.
        if (!wasOn) {
            ffb->click();
            QTRY_VERIFY(car->isWheelFfbEnabled());
        }
        QTRY_VERIFY(dialog.findChild<QWidget *>("ffbGrid")->isEnabled());
        // Again toward the middle: a strength of 0.8 gives 80 - 5 = 75 percent, one of 0.5 gives
        // 50 + 5 = 55.
        const int percent = qRound(strength * 100) + (strength > 0.5 ? -5 : 5);
        step(dialog, "strengthStepper", strength > 0.5 ? -1 : 1)->click();
        QTRY_VERIFY(qAbs(car->wheelForceFeedback()->settings().strength - percent / 100.0) < 1e-4);
        // Every answer of the station is in once a later request has come back.
        bool answered = false;
        m_control->request(Station, QStringLiteral("get_wheel_ffb"), {},
                           [&answered](bool, const QJsonObject &) { answered = true; });
        QTRY_VERIFY(answered);
        // With the answers in, the label must still show the new percent; an answer carrying the
        // old value would have set it back.
        QCOMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("%1%").arg(percent));
        // No save failed.
        QVERIFY(!dialog.findChild<cadrel::Toast *>());
    }

    void releaseByAnotherRaceControl_showsOnBoth()
    {
        // The station takes lounge requests from any client: a second race control lets go of
        // a car the first one stopped, and the first one must see the car driving again.
        rigvane::RaceControl second;
        // The second race control needs no set-up of its own, since init() has left the station
        // list in the settings.
        second.setActive(true);
        second.openLinksOnFirstShow();
        QTRY_VERIFY_WITH_TIMEOUT(second.station(Station) && rigvane::stationSupported(*second.station(Station)), 5000);
        const rigvane::RaceHold *hold = m_station->rig.controller->raceHold();

        m_control->command(Station, QStringLiteral("action_lounge_stop"), {}, {});
        QTRY_VERIFY(hold->state().stopped);
        QTRY_VERIFY(rigvane::stationStopped(*m_control->station(Station)));
        // Both sides must have seen the stop before the release is sent, or the checks for a
        // driving car below could pass at once on the old state.
        QTRY_VERIFY(rigvane::stationStopped(*second.station(Station)));

        second.command(Station, QStringLiteral("action_lounge_release"), {}, {});
        QTRY_VERIFY(!hold->state().stopped);
        QTRY_VERIFY(!rigvane::stationStopped(*second.station(Station)));
        QTRY_VERIFY(!rigvane::stationStopped(*m_control->station(Station)));

        // And the other way round, a stop by the second shows on the first.
        second.command(Station, QStringLiteral("action_lounge_stop"), {}, {});
        QTRY_VERIFY(rigvane::stationStopped(*m_control->station(Station)));
    }

    // init() connects a wheel base but no transmitter, so the station turns the start request down
    // and the reason has to travel back to this side.
    void startTransmission_notReadyIsShown()
    {
        QWidget parent;
        parent.show();
        rigvane::raceStartTransmission(m_manager.get(), Station, &parent);
        cadrel::MessageBox *box = nullptr;
        // The assignment sits inside the macro because the search has to be repeated until the
        // answer has arrived and the box exists.
        QTRY_VERIFY((box = parent.findChild<cadrel::MessageBox *>()) != nullptr);
        // The text joins the station's name from the saved list with the reason, parted by a blank
        // line.
        QCOMPARE(box->text(), QStringLiteral("Transmission did not start on Bay 7.\n\nNot ready to transmit. Ensure serial "
                                             "port and wheel base are connected."));
        QVERIFY(!m_station->rig.controller->isRunning());
    }

private:
    // Declared in the order of building, so the members would also be destroyed manager first if
    // cleanup() had not reset them.
    std::unique_ptr<cadreltest::WsHandlerRig> m_station;
    std::unique_ptr<rigvane::RaceControl> m_control;
    std::unique_ptr<rigvane::RaceManager> m_manager;
};

CADREL_TEST_MAIN(TestRaceCarStation)
#include "tst_racecarstation.moc"
