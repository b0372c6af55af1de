/*
 * Checks the event tables of the WebSocket handlers, first as data and then by calling them. A
 * static list holds one case per handler class: how to build it with a null controller, how to
 * check its table, and which answer it gives in that state. Both tests share the same rows, which
 * carry an index into that list. One compares the table with the names the handler reports, the
 * other sends each of those names through handleEvent and checks the reply. A new handler is
 * covered by both once it has an entry in the list.
 */
#include "race/station/wsloungehandler.h"
#include "remote/wsaxishandler.h"
#include "remote/wsbuttonhandler.h"
#include "remote/wscalibrationhandler.h"
#include "remote/wsdevicehandler.h"
#include "remote/wsescpresethandler.h"
#include "remote/wsfirmwarehandler.h"
#include "remote/wshelicopterhandler.h"
#include "remote/wsinputhandler.h"
#include "remote/wsledhandler.h"
#include "remote/wspresethandler.h"
#include "remote/wsprofilehandler.h"
#include "remote/wsreceiverhandler.h"
#include "remote/wssocupdatehandler.h"
#include "remote/wstelemetryhandler.h"
#include "remote/wstransmissionhandler.h"

#include "testmain.h"

#include <QSet>

#include <functional>
#include <memory>

using rigvane::WsHandler;

namespace {

// What a handler built without a controller answers to each of its names: the unhandled-event
// error of the server's table, or, where the handler already had a refusal of its own for a
// missing controller or profile manager, that refusal.
struct HandlerCase
{
    const char *name;
    // Returns a raw pointer that the caller has to own; both tests wrap it in a unique_ptr
    // although it also has a parent.
    std::function<WsHandler *(QObject *parent)> make;
    // Checks the handler's table: unique names, each with a member of its own, and the names
    // the handler lists are the table's in its order.
    std::function<void(const WsHandler &handler)> checkTable;
    QString message;
    // Selects the reply shape to expect. True means the event's own name with success false, false
    // means an "error" event that names the request in "source". The message is compared in both
    // cases.
    bool refusal = false;
};

// Instantiated per handler type because routes() is reached through the class, while the instance
// is needed just for eventNames(). It returns void, as the QVERIFY macros need: on failure they
// return from this function, not from the test that called it.
template <typename Handler>
void checkTable(const WsHandler &handler)
{
    const auto &routes = Handler::routes().routes();
    QStringList names;
    QSet<QString> seen;
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const auto &route = routes.at(i);
        QVERIFY2(!seen.contains(route.name), qPrintable(QStringLiteral("listed twice: ") + route.name));
        seen.insert(route.name);
        names.append(route.name);
        QVERIFY2(route.serve, qPrintable(route.name));
        // Compares the member with each earlier one, since member pointers offer equality but no
        // order or hash to put in a set. With three routes that makes three comparisons: 1-0, 2-0
        // and 2-1.
        for (qsizetype j = 0; j < i; ++j) {
            QVERIFY2(routes.at(j).serve != route.serve,
                     qPrintable(route.name + QStringLiteral(" shares its member with ") + routes.at(j).name));
        }
        // Looking the name up must lead back to the member in the same row, so the lookup and the
        // listing can't disagree.
        QVERIFY(Handler::routes().find(route.name) == route.serve);
    }
    // An empty table would pass the loop without a single check.
    QVERIFY(!names.isEmpty());
    QCOMPARE(handler.eventNames(), names);
}

template <typename Handler>
HandlerCase handlerCase(const char *name, const QString &message, bool refusal = false)
{
    // The lambda captures nothing: the handler type is fixed by the template argument, so cases
    // for different classes fit in one list. The nullptr is the absent controller the expected
    // messages depend on.
    return {name, [](QObject *parent) -> WsHandler * { return new Handler(nullptr, parent); }, &checkTable<Handler>,
            message, refusal};
}

const QList<HandlerCase> &handlerCases()
{
    // Built on the first call and kept until exit, so the references the tests take into it stay
    // valid.
    static const QList<HandlerCase> cases {
        handlerCase<rigvane::WsDeviceHandler>("device", QStringLiteral("Unhandled event in device handler")),
        handlerCase<rigvane::WsTransmissionHandler>("transmission",
                                                    QStringLiteral("Unhandled event in transmission handler")),
        handlerCase<rigvane::WsInputHandler>("input", QStringLiteral("Unhandled event in input handler")),
        handlerCase<rigvane::WsAxisHandler>("axis", QStringLiteral("The controller is not available"), true),
        handlerCase<rigvane::WsButtonHandler>("button", QStringLiteral("Unhandled event in button handler")),
        handlerCase<rigvane::WsProfileHandler>("profile", QStringLiteral("Profiles are not available"), true),
        handlerCase<rigvane::WsEscPresetHandler>("ESC preset", QStringLiteral("Profiles are not available"), true),
        handlerCase<rigvane::WsPresetHandler>("preset", QStringLiteral("Profiles are not available"), true),
        handlerCase<rigvane::WsFirmwareHandler>("firmware", QStringLiteral("Unhandled event in firmware handler")),
        handlerCase<rigvane::WsSocUpdateHandler>("SOC update",
                                                 QStringLiteral("Unhandled event in SOC update handler")),
        handlerCase<rigvane::WsCalibrationHandler>("calibration",
                                                   QStringLiteral("Unhandled event in calibration handler")),
        handlerCase<rigvane::WsLedHandler>("LED", QStringLiteral("Unhandled event in LED handler")),
        handlerCase<rigvane::WsHelicopterHandler>("helicopter",
                                                  QStringLiteral("Unhandled event in helicopter handler")),
        handlerCase<rigvane::WsTelemetryHandler>("telemetry", QStringLiteral("Unhandled event in telemetry handler")),
        handlerCase<rigvane::WsReceiverHandler>("receiver", QStringLiteral("Unhandled event in receiver handler")),
        handlerCase<rigvane::WsLoungeHandler>("lounge", QStringLiteral("Unhandled event in lounge handler")),
    };
    return cases;
}

} // namespace

class TestWsHandlerRoutes : public QObject
{
    Q_OBJECT

    static void handlerRows()
    {
        QTest::addColumn<int>("index");
        // The row carries just the index, so HandlerCase needs no registration as a meta type. The
        // case name labels the row.
        for (int i = 0; i < handlerCases().size(); ++i)
            QTest::newRow(handlerCases().at(i).name) << i;
    }

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Each name has a route of its own, so no reordering can hand an event to another member.
    void everyHandler_routesEachNameToItsOwnMember()
    {
        QFETCH(int, index);
        const HandlerCase &c = handlerCases().at(index);
        QObject parent;
        // The handler is declared after its parent and so destroyed first. It then leaves the
        // parent's child list, and the parent has nothing left to delete a second time.
        std::unique_ptr<WsHandler> handler(c.make(&parent));
        c.checkTable(*handler);
    }

    void everyHandler_routesEachNameToItsOwnMember_data() { handlerRows(); }

    // A handler left without a controller answers, and touches nothing (a null dereference
    // would stop the sanitizer build here).
    void withoutController_everyEventGetsTheError()
    {
        QFETCH(int, index);
        const HandlerCase &c = handlerCases().at(index);
        QObject parent;
        std::unique_ptr<WsHandler> handler(c.make(&parent));
        const QStringList names = handler->eventNames();
        for (const QString &event : names) {
            const QJsonObject reply = handler->handleEvent(event, QJsonObject());
            // With a deferred reply the returned object would not be the answer, and the checks
            // below would mean nothing.
            QVERIFY2(!handler->isReplyDeferred(), qPrintable(event));
            if (c.refusal) {
                QCOMPARE(reply.value(QStringLiteral("event")).toString(), event);
                // Compared as a JSON value, because toBool() would also read an absent "success"
                // as false.
                QCOMPARE(reply.value(QStringLiteral("success")), QJsonValue(false));
            } else {
                QCOMPARE(reply.value(QStringLiteral("event")).toString(), QStringLiteral("error"));
                QCOMPARE(reply.value(QStringLiteral("source")).toString(), event);
            }
            QCOMPARE(reply.value(QStringLiteral("message")).toString(), c.message);
        }
        // A name outside the table gets the unhandled-event error either way.
        const QJsonObject stranger = handler->handleEvent(QStringLiteral("get_nothing_here"), QJsonObject());
        QCOMPARE(stranger.value(QStringLiteral("event")).toString(), QStringLiteral("error"));
        QCOMPARE(stranger.value(QStringLiteral("source")).toString(), QStringLiteral("get_nothing_here"));
    }

    void withoutController_everyEventGetsTheError_data() { handlerRows(); }
};

CADREL_TEST_MAIN(TestWsHandlerRoutes)
#include "tst_wshandlerroutes.moc"
