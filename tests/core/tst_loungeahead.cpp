// What the drive loop keeps of race control's requests it applied before the GUI thread served
// them: each stays in force until that very request is reported served, whatever order the
// clients' turns serve them in, on top of whatever the GUI thread publishes meanwhile.
#include "testmain.h"

#include "core/loungeahead.h"
#include "core/loungeserved.h"

#include <QObject>

using rigvane::LoungeAhead;
using rigvane::LoungeRequest;
using rigvane::LoungeServed;
using rigvane::LoungeState;

class TestLoungeAhead : public QObject
{
    Q_OBJECT

private slots:
    void servedOutOfOrder_keepsEachRequestUntilItsOwnTurn()
    {
        LoungeAhead ahead;
        LoungeState published;
        LoungeRequest stop(LoungeRequest::Stop);
        stop.enters = true;
        stop.reason = QStringLiteral("operator");
        LoungeRequest beat(LoungeRequest::Heartbeat);
        beat.enters = true;
        beat.automatic = true;
        ahead.hold(1, stop, published);
        ahead.hold(2, beat, published);
        QVERIFY(ahead.inForce(published).stopped);

        // The heartbeat's client had its turn first; the station meanwhile set a speed cap.
        LoungeServed served;
        QVERIFY(served.add(2));
        QVERIFY(!served.add(2));
        published.managed = true;
        published.speedCap = true;
        ahead.settingsArrived(published, served);
        QVERIFY(ahead.inForce(published).stopped);
        QCOMPARE(ahead.inForce(published).stopReason, QStringLiteral("operator"));
        QVERIFY(ahead.inForce(published).speedCap);

        // A stop of the station's own, published first, keeps its reason.
        published.stopped = true;
        published.stopReason = QStringLiteral("connection_lost");
        ahead.settingsArrived(published, served);
        QCOMPARE(ahead.inForce(published).stopReason, QStringLiteral("connection_lost"));

        // The STOP served: the GUI thread's state holds alone again.
        QVERIFY(served.add(1));
        QCOMPARE(served.through, quint64(2));
        QVERIFY(served.beyond.empty());
        published.stopped = false;
        published.stopReason.clear();
        ahead.settingsArrived(published, served);
        QCOMPARE(&ahead.inForce(published), &published);
    }
};

CADREL_TEST_MAIN(TestLoungeAhead)
#include "tst_loungeahead.moc"
