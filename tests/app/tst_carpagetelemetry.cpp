/*
 * Checks how the car page shows telemetry, at two levels: a card built alone and fed by hand, and
 * a whole CarPage on a ControllerRig. Card tests fill a Sensors table, a LinkStatistics or a
 * GpsFix, call the card and read back label text, style and properties. Page tests inject frames
 * through the rig's transmitter or call the controller's objects directly, and wait with QTRY
 * where the data has to travel through the link. Where the rig cannot connect its transmitter,
 * those tests skip instead of failing. UrlCatcher stands in for the browser, so a click on the
 * maps button leaves a URL to compare.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "../core/telemetryframes.h"

#include "app/carpage.h"
#include "app/debugconsolecard.h"
#include "app/locationcard.h"
#include "app/livecontrolcard.h"
#include "app/telemetrycard.h"
#include "cadrelui/mapview.h"
#include "core/linkstatistics.h"
#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "core/wheelforcefeedback.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

using rigvane::TelemetryCard;
using rigvane::TelemetryField;

namespace {

// What a tile shows in place of a reading it does not have. Written as a code point, it does not
// depend on the encoding the source is read with.
const QString dash = QString(QChar(0x2014));

// updatedMs is on the same millisecond clock as the time given to refreshDashboard; 0 stands for a
// sensor that was never updated. An empty name means that the user gave none.
TelemetryField field(const QString &key, const QString &label, const QString &value,
                     qint64 updatedMs, const QString &name = QString())
{
    TelemetryField f;
    f.key = key;
    f.label = label;
    f.value = value;
    f.updatedMs = updatedMs;
    f.name = name;
    return f;
}

// A sensor table the test edits between refreshes.
struct Sensors
{
    QHash<QString, TelemetryField> table;
    // The function reads the table through this, so an edit made after lookup() is seen at the
    // next call, and the Sensors object must outlive the function. An id that is not in the table
    // gives a default field with empty texts and does not add an entry.
    TelemetryCard::SensorLookup lookup()
    {
        return [this](const QString &id) { return table.value(id); };
    }
};

// Receives what the page hands the system browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order they were opened. The tests compare the count as well, to tell that a click
    // opened exactly one address or none.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name "open", so it has to stay a slot that takes one
    // QUrl.
    void open(const QUrl &url) { urls << url; }
};

// Relies on the tile creating its caption before its value label, because findChildren lists
// children in creation order. The value must be non-null and already sit in a tile.
QString caption(QLabel *value)
{
    // The caption is the first label of the tile the value sits in.
    return value->parentWidget()->findChildren<QLabel *>().first()->text();
}

} // namespace

class TestCarPageTelemetry : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // The rows pin the order in which a caption is chosen: the user's name, then the sensor's
    // label, then the bare id.
    void pinnedTiles_captionsAndTooltips_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        // Only the part after the middle dot and before the bracket becomes the caption,
        // "Voltage"; the tooltip keeps the whole label.
        const QString voltage = QStringLiteral("Battery · Voltage (radio copy)");
        QTest::newRow("described sensor") << "Vbat" << voltage << QString() << true
                                          << QStringLiteral("Voltage") << voltage;
        QTest::newRow("user name wins") << "Vbat" << voltage << QStringLiteral("Pack") << true
                                        << QStringLiteral("Pack") << QStringLiteral("Pack");
        // The cut at the middle dot is for labels alone; a name the user typed is shown whole,
        // even with a dot in it.
        QTest::newRow("user name keeps its middle dot")
            << "Vbat" << voltage << QStringLiteral("Front · rear") << true
            << QStringLiteral("Front · rear") << QStringLiteral("Front · rear");
        QTest::newRow("never seen") << "GSpd" << QString() << QString() << false
                                    << QStringLiteral("GSpd") << QStringLiteral("GSpd");
    }

    void pinnedTiles_captionsAndTooltips()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        Sensors sensors;
        // With known false the table stays empty, so the card gets an empty field and has only the
        // id to show.
        if (known)
            sensors.table.insert(id, field(id, label, QString(), 0, name));
        TelemetryCard card;
        card.rebuildDashboard({id}, sensors.lookup());
        // value() gives null for an id without a tile, hence the check before the label is used.
        QLabel *value = card.valueLabels().value(id);
        QVERIFY(value);
        QCOMPARE(value->text(), dash);
        // The leading :: reaches the helper function, which the fetched column of the same name
        // hides here.
        QCOMPARE(::caption(value), caption);
        QCOMPARE(value->parentWidget()->toolTip(), tooltip);
        QVERIFY(!card.tileArea()->isHidden());
    }

    // The name and the value both come from outside the card. Plain text format makes the labels
    // show tags as typed.
    void pinnedTiles_outsideTextIsNeverMarkup()
    {
        Sensors sensors;
        const QString name = QStringLiteral("<b>Pack</b> <img src=x>");
        sensors.table.insert("Vbat", field("Vbat", "Battery · Voltage", "<i>12.1 V</i>", 1, name));
        TelemetryCard card;
        card.rebuildDashboard({"Vbat"}, sensors.lookup());
        QLabel *value = card.valueLabels().value("Vbat");
        QCOMPARE(value->textFormat(), Qt::PlainText);
        QLabel *captionLabel = value->parentWidget()->findChildren<QLabel *>().first();
        QCOMPARE(captionLabel->textFormat(), Qt::PlainText);
        QCOMPARE(captionLabel->text(), name);
        // The tooltip is rich text that shows the name's characters, not its tags.
        const QString tip = value->parentWidget()->toolTip();
        // A tooltip has no text format to set: Qt takes a string that looks like markup as rich
        // text. Escaping the name is what keeps its tags visible as characters.
        QVERIFY(!tip.contains(QLatin1String("<b>")));
        QVERIFY(tip.contains(QLatin1String("&lt;b&gt;Pack&lt;/b&gt;")));
    }

    // None of the three ids is in the table, so each caption is the id itself and the order of the
    // tiles can be read from the captions.
    void pinnedTiles_rebuildFollowsTheListOrder()
    {
        Sensors sensors;
        TelemetryCard card;
        card.rebuildDashboard({}, sensors.lookup());
        QVERIFY(card.tileArea()->isHidden());
        QVERIFY(card.valueLabels().isEmpty());
        card.rebuildDashboard({"RQly", "Vbat", "GSpd"}, sensors.lookup());
        QCOMPARE(card.valueLabels().size(), 3);
        // The area holds captions and values together. Leaving out the labels known to
        // valueLabels() leaves the captions in the order they were created.
        const QList<QLabel *> captions = card.tileArea()->findChildren<QLabel *>();
        QStringList shown;
        for (QLabel *l : captions)
            if (!card.valueLabels().values().contains(l))
                shown << l->text();
        QCOMPARE(shown, QStringList({"RQly", "Vbat", "GSpd"}));
        // A rebuild replaces the earlier tiles instead of adding to them, so an empty list must
        // take all three away and hide the area again.
        card.rebuildDashboard({}, sensors.lookup());
        QVERIFY(card.tileArea()->isHidden());
        QVERIFY(card.valueLabels().isEmpty());
    }

    // The limit itself still counts as fresh: an age of 2000 ms passes and 2001 ms is the first
    // stale one.
    void staleness_atTwoSeconds_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("stale");
        QTest::newRow("2000 ms is fresh") << qint64(2000) << false;
        QTest::newRow("2001 ms is stale") << qint64(2001) << true;
        QTest::newRow("just now") << qint64(0) << false;
    }

    void staleness_atTwoSeconds()
    {
        QFETCH(qint64, age);
        QFETCH(bool, stale);
        // The time is passed in, so the result does not depend on the wall clock. For the age 2001
        // the sensor was updated at 1'699'999'997'999.
        const qint64 now = 1'700'000'000'000;
        Sensors sensors;
        sensors.table.insert("Vbat", field("Vbat", "Battery · Voltage", "12.1 V", now - age));
        TelemetryCard card;
        card.rebuildDashboard({"Vbat"}, sensors.lookup());
        QLabel *value = card.valueLabels().value("Vbat");
        // Building the tile does not judge its age; the property first appears with a refresh.
        QCOMPARE(value->property("stale").isValid(), false);
        card.refreshDashboard(sensors.lookup(), now);
        QCOMPARE(value->property("stale").toBool(), stale);
        // The property and the grey colour change together, and a fresh tile has no style sheet of
        // its own. Age never removes the text: a stale reading stays readable.
        QCOMPARE(value->styleSheet(), stale ? QStringLiteral("color: #9AA4B2;") : QString());
        QCOMPARE(value->text(), QStringLiteral("12.1 V"));
    }

    void staleness_newValueRestoresAndEmptyValueKeepsTheLast()
    {
        const qint64 now = 1'700'000'000'000;
        Sensors sensors;
        TelemetryCard card;
        card.rebuildDashboard({"Vbat", "GSpd"}, sensors.lookup());
        // Never updated, or unknown: stale at the first refresh.
        card.refreshDashboard(sensors.lookup(), now);
        QLabel *vbat = card.valueLabels().value("Vbat");
        QLabel *speed = card.valueLabels().value("GSpd");
        QVERIFY(vbat->property("stale").toBool());
        QVERIFY(speed->property("stale").toBool());
        QCOMPARE(speed->text(), dash);

        sensors.table.insert("Vbat", field("Vbat", "Battery · Voltage", "11.8 V", now));
        // The label pointers were taken before this refresh, so it has to update the tiles in
        // place; a rebuild here would leave the test with dead pointers.
        card.refreshDashboard(sensors.lookup(), now);
        QCOMPARE(vbat->text(), QStringLiteral("11.8 V"));
        QVERIFY(!vbat->property("stale").toBool());
        QVERIFY(vbat->styleSheet().isEmpty());

        // Only the text is emptied; the update time stays at now. Five seconds later the age of
        // 5000 ms is past the limit, so the tile turns grey but keeps "11.8 V".
        sensors.table["Vbat"].value.clear();
        card.refreshDashboard(sensors.lookup(), now + 5000);
        QCOMPARE(vbat->text(), QStringLiteral("11.8 V"));
        QVERIFY(vbat->property("stale").toBool());
    }

    void linkTiles_data()
    {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("linkQuality");
        QTest::newRow("linked") << -67 << 98 << true << QStringLiteral("-67 dBm") << QStringLiteral("98%");
        // The strength may arrive as a negative number or as its positive size; 67 and -67 both
        // read "-67 dBm".
        QTest::newRow("raw positive byte") << 67 << 50 << true << QStringLiteral("-67 dBm")
                                           << QStringLiteral("50%");
        // A strength of 0 means not reported. Quality 0 is shown as a dash only when the strength
        // is missing too and the car is linked.
        QTest::newRow("nothing reported") << 0 << 0 << true << dash << dash;
        QTest::newRow("quality without rssi") << 0 << 40 << true << dash << QStringLiteral("40%");
        // A link that is down overrules the numbers: -67 and 98 are still in the statistics but
        // are not shown.
        QTest::newRow("car link down") << -67 << 98 << false << dash << QStringLiteral("0%");
    }

    void linkTiles()
    {
        QFETCH(int, rssi);
        QFETCH(int, quality);
        QFETCH(bool, linked);
        rigvane::LinkStatistics stats;
        stats.uplinkRssi1 = rssi;
        stats.linkQuality = uint8_t(quality);
        TelemetryCard card;
        card.showLinkStatistics(stats, linked);
        QTEST(card.signalValue()->text(), "signal");
        QTEST(card.linkQualityValue()->text(), "linkQuality");
    }

    void carLink_textsAndTileReset()
    {
        TelemetryCard card;
        rigvane::LinkStatistics stats;
        stats.uplinkRssi1 = -70;
        stats.linkQuality = 90;
        card.showLinkStatistics(stats, true);
        card.showCarLink(true, true);
        QVERIFY(card.carLinkLabel()->text().endsWith(QStringLiteral("Connected to the car")));
        QVERIFY(card.carLinkLabel()->text().contains(QStringLiteral("#16A34A")));
        QCOMPARE(card.signalValue()->text(), QStringLiteral("-70 dBm"));

        // No new statistics are given here: showCarLink itself has to reset both tiles. With the
        // first argument false, the second one picks the reason in the text.
        card.showCarLink(false, true);
        QVERIFY(card.carLinkLabel()->text().endsWith(
            QStringLiteral("Not connected · the car is not answering (off or out of range)")));
        QVERIFY(card.carLinkLabel()->text().contains(QStringLiteral("#DC2626")));
        QCOMPARE(card.signalValue()->text(), dash);
        QCOMPARE(card.linkQualityValue()->text(), QStringLiteral("0%"));

        card.showCarLink(false, false);
        QVERIFY(card.carLinkLabel()->text().endsWith(QStringLiteral("Not connected · start transmission")));
    }

    void page_pinnedTilesFollowTheActiveProfile()
    {
        cadreltest::ControllerRig rig;
        rigvane::ProfileManager *profiles = rig.controller->profileManager();
        QVERIFY(profiles);
        rigvane::CarPage page(rig.controller.get());
        QVERIFY(page.telemetryCard()->tileArea()->isHidden());

        const QString id = profiles->createProfile(QStringLiteral("Pinned"));
        QVERIFY(!id.isEmpty());
        // The list is filled before the profile becomes active, because the page rebuilds its
        // tiles on that change.
        profiles->profileById(id)->telemetryDashboard = {"RQly", "Vbat"};
        QVERIFY(profiles->setActiveProfile(id));
        QVERIFY(!page.telemetryCard()->tileArea()->isHidden());
        QCOMPARE(page.telemetryCard()->valueLabels().size(), 2);
        // Neither was ever updated: both grey at the first refresh.
        page.updateTelemetryDashboard();
        QVERIFY(page.telemetryCard()->valueLabels().value("Vbat")->property("stale").toBool());
    }

    // The window builds the page when it is first shown: what the link and the GPS said
    // before is there at once, not only after their next frame.
    void page_builtLaterShowsTheLastLinkAndFix()
    {
        cadreltest::ControllerRig rig;
        if (!rig.connectTransmitter())
            QSKIP("no pseudo-terminal for the transmitter");
        const rigvane::TelemetryState *telemetry = rig.controller->telemetryState();
        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(98, 67)));
        QVERIFY(rig.transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1372, 11.5756, 9)));
        // Both readings must be in the state before the page is built. Otherwise a frame still on
        // its way could fill the labels and hide a page that does not read the stored state.
        QTRY_VERIFY(telemetry->hasLink() && telemetry->lastGpsFix().valid);

        rigvane::CarPage page(rig.controller.get());
        QCOMPARE(page.debugConsoleCard()->rssiLabel()->text(), QStringLiteral("RSSI: -67/-67 dBm"));
        QCOMPARE(page.debugConsoleCard()->lqLabel()->text(), QStringLiteral("LQ: 98%"));
        QCOMPARE(page.telemetryCard()->linkQualityValue()->text(), QStringLiteral("98%"));
        QVERIFY(page.locationCard()->lastFix().valid);
        QCOMPARE(page.locationCard()->lastFix().latitude, telemetry->lastGpsFix().latitude);
    }

    void page_linkStatisticsFromTheTransmitter()
    {
        cadreltest::ControllerRig rig;
        if (!rig.connectTransmitter())
            QSKIP("no pseudo-terminal for the transmitter");
        rigvane::CarPage page(rig.controller.get());
        rigvane::DebugConsoleCard *console = page.debugConsoleCard();
        TelemetryCard *tiles = page.telemetryCard();
        QCOMPARE(console->rssiLabel()->text(), QStringLiteral("RSSI: --"));
        QTRY_VERIFY(tiles->carLinkLabel()->text().endsWith(QStringLiteral("Not connected · start transmission")));

        // Quality 0: the car does not answer yet, whatever the transmitter hears.
        QByteArray quiet;
        // The first byte, 67, comes back as -67 dBm, the second, 0, as "--", the third is the
        // quality, the fourth the SNR of -5 as a signed byte, and the sixth the RF mode 4.
        quiet.append(char(67)).append(char(0)).append(char(0)).append(char(-5)).append(char(0));
        quiet.append(char(4)).append(char(3)).append(char(67)).append(char(0)).append(char(8));
        QVERIFY(rig.transmitter.injectFrame(0x14, quiet));
        QTRY_COMPARE(console->rssiLabel()->text(), QStringLiteral("RSSI: -67/-- dBm"));
        QCOMPARE(console->lqLabel()->text(), QStringLiteral("LQ: 0%"));
        QCOMPARE(console->snrLabel()->text(), QStringLiteral("SNR: -5 dB"));
        QCOMPARE(console->rfModeLabel()->text(), QStringLiteral("RF Mode: 4"));
        // The console shows the -67 the transmitter reported, while the tile stays at a dash: with
        // quality 0 the car does not count as linked.
        QCOMPARE(tiles->signalValue()->text(), dash);
        QCOMPARE(tiles->linkQualityValue()->text(), QStringLiteral("0%"));

        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(98, 67)));
        QTRY_COMPARE(tiles->linkQualityValue()->text(), QStringLiteral("98%"));
        QCOMPARE(tiles->signalValue()->text(), QStringLiteral("-67 dBm"));
        QCOMPARE(console->rssiLabel()->text(), QStringLiteral("RSSI: -67/-67 dBm"));
        QVERIFY(tiles->carLinkLabel()->text().endsWith(QStringLiteral("Connected to the car")));

        // The car goes quiet: the tiles fall back at once.
        rig.controller->telemetryState()->setCarLinked(false);
        QVERIFY(tiles->carLinkLabel()->text().endsWith(QStringLiteral("Not connected · start transmission")));
        QCOMPARE(tiles->signalValue()->text(), dash);
        QCOMPARE(tiles->linkQualityValue()->text(), QStringLiteral("0%"));
    }

    void page_gpsFromTheCarOpensInMaps()
    {
        cadreltest::ControllerRig rig;
        if (!rig.connectTransmitter())
            QSKIP("no pseudo-terminal for the transmitter");
        rigvane::CarPage page(rig.controller.get());
        UrlCatcher catcher;
        // The handler holds for the whole process and takes each https address away from the real
        // browser until it is unset.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QVERIFY(rig.transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1372, 11.5756, 9)));
        QTRY_VERIFY(page.locationCard()->mapView()->hasFix());
        page.locationCard()->openInMapsButton()->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        // Coordinates are written with seven decimals, so 48.1372 becomes 48.1372000 after its way
        // through the frame.
        QCOMPARE(QUrlQuery(catcher.urls.first()).queryItemValue(QStringLiteral("query")),
                 QStringLiteral("48.1372000,11.5756000"));
        QCOMPARE(catcher.urls.first().host(), QStringLiteral("www.google.com"));
    }

    void page_forceFeedbackLevelReachesItsMeter()
    {
        cadreltest::ControllerRig rig;
        rigvane::CarPage page(rig.controller.get());
        // Emitting the signal directly needs no wheel. The level is a fraction, so -0.2 shows as
        // -20% with its sign kept.
        emit rig.controller->wheelForceFeedback()->ffbLevelReceived(-0.2f);
        QCOMPARE(page.liveControlCard()->valueLabel(3)->text(), QStringLiteral("-20%"));
    }

    void openInMaps_opensTheLastValidFix()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        rigvane::LocationCard card;

        // Without a fix so far there is no position to open, and the call must do nothing.
        card.openInMaps();
        QVERIFY(catcher.urls.isEmpty());

        rigvane::GpsFix fix;
        fix.valid = true;
        fix.latitude = 47.3769;
        // A negative longitude, so that the sign has to survive into the address.
        fix.longitude = -8.5417;
        fix.groundSpeedKmh = 1.9f;
        fix.headingDeg = 90;
        card.onGpsUpdated(fix);
        QVERIFY(card.mapView()->hasFix());
        card.openInMapsButton()->click();
        QCOMPARE(catcher.urls.size(), 1);
        const QUrl url = catcher.urls.first();
        QCOMPARE(url.path(), QStringLiteral("/maps/search/"));
        QCOMPARE(url.query(), QStringLiteral("api=1&query=47.3769000,-8.5417000"));

        // A fix that lost its position opens nothing.
        fix.valid = false;
        card.onGpsUpdated(fix);
        card.openInMaps();
        QCOMPARE(catcher.urls.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
};

CADREL_TEST_MAIN(TestCarPageTelemetry)
#include "tst_carpagetelemetry.moc"
