/*
 * Drives a MapView against a tile server on the loopback interface and checks which tiles it
 * fetches, how it draws missing ones, and how fixes, zooming and the mouse move its centre. init()
 * starts a new TileServer and stores its address in QSettings before a test creates its view. The
 * server answers from the bodies given to serve() and records what it was asked. Server and view
 * share one event loop, so tests wait with the QTRY macros instead of blocking. Centres are
 * compared in world pixels, 256 to a tile, so the world is 256 * 2^zoom pixels wide.
 */
#include "testmain.h"

#include "cadrelui/mapview.h"
#include "cadrelui/theme/tokens.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// The buffer writes straight into bytes. PNG is lossless, so colours read back from a painted tile
// can be compared exactly.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray solidTile(const QColor &color)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(color);
    return pngOf(image);
}

// A loopback HTTP server that serves the bodies it was given, answers 404 to every other path and
// records each request's path and User-Agent. Replies may be cached for a day.
class TileServer : public QObject
{
public:
    struct Request
    {
        QByteArray path;
        QByteArray userAgent;
    };

    // Each socket is served by lambdas bound to this object, so they are disconnected when the
    // server goes away.
    TileServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Without a port argument the system picks a free one, which baseUrl() reads back.
        // Listening can fail, and init() then skips the test.
        m_server.listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_server.isListening(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/tiles").arg(m_server.serverPort()); }
    // Requests for the key are recorded but never answered.
    void hold(const QString &key) { m_held.insert("/tiles/" + key.toLatin1() + ".png"); }
    // A key such as "5/3/7" becomes the path "/tiles/5/3/7.png", matching the prefix in baseUrl().
    // Serving a key again replaces its body.
    void serve(const QString &key, const QByteArray &body) { m_bodies.insert("/tiles/" + key.toLatin1() + ".png", body); }
    const QList<Request> &requests() const { return m_requests; }
    int countFor(const QString &key) const
    {
        int count = 0;
        for (const Request &request : m_requests)
            count += request.path == "/tiles/" + key.toLatin1() + ".png" ? 1 : 0;
        return count;
    }
    // Repeated requests for one path collapse into one entry; countFor() is the way to see
    // repeats.
    QSet<QByteArray> paths() const
    {
        QSet<QByteArray> set;
        for (const Request &request : m_requests)
            set.insert(request.path);
        return set;
    }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so the bytes collect per socket until the blank line
        // that ends the headers.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        int end;
        // The connection stays open between requests, so one read can hold more than one of them.
        // What follows the last blank line waits for the next read.
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            buffer.remove(0, end + 4);
            Request request;
            // The request line reads "GET /tiles/5/3/7.png HTTP/1.1", so the path is the second
            // word. value() gives an empty result where a line is malformed.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.path = first.value(1);
            for (const QByteArray &line : lines) {
                // Header names ignore case, so the test uses a lowered copy, while the value is
                // cut from the original line after the 11 characters of the name and colon.
                if (line.toLower().startsWith("user-agent:"))
                    request.userAgent = line.mid(11).trimmed();
            }
            m_requests.append(request);
            // The request is already recorded at this point. Skipping the reply leaves the socket
            // open and the client waiting.
            if (m_held.contains(request.path))
                continue;
            const auto found = m_bodies.constFind(request.path);
            if (found == m_bodies.constEnd()) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            } else {
                // The max-age lets the client's disk cache answer later requests by itself.
                // Content-Length marks the end of the body, since the connection is not closed.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=86400\r\n"
                              "Content-Length: " + QByteArray::number(found->size()) + "\r\n\r\n");
                socket->write(*found);
            }
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_bodies;
    QSet<QByteArray> m_held;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

// A move has no button that changed, only buttons that are held. The buttons argument is the state
// after the event, so a release passes NoButton.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The angle is in eighths of a degree, where 120 is one notch of a common mouse wheel. The pixel
// delta stays empty.
void sendWheel(QWidget *widget, int angle)
{
    const QPointF pos(100, 100);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// Latitude and longitude of the middle of a tile.
QPointF tileCentre(int zoom, int x, int y)
{
    const double pi = 3.14159265358979323846;
    const double n = double(1 << zoom);
    const double lon = (x + 0.5) / n * 360.0 - 180.0;
    const double lat = std::atan(std::sinh(pi * (1 - 2 * (y + 0.5) / n))) * 180.0 / pi;
    return {lat, lon};
}

// grab() paints the widget into a picture without a visible window, so each call runs a full
// paint.
QColor pixel(QWidget *widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

} // namespace

class TestMapView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_server = std::make_unique<TileServer>();
        if (!m_server->isListening())
            QSKIP("no loopback port for the tile server");
        // The view takes its server from this setting, and the port can change between tests, so
        // the address is written each time.
        QSettings().setValue(cadrel::MapView::tileServerKey(), m_server->baseUrl());
        // Fixes the version that the User-Agent comparison expects.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    }

    // Runs after the test body has returned, so views on its stack are gone before the server.
    void cleanup() { m_server.reset(); }

    void requestTile_getsPathWithUserAgentAndCachesOnDisk()
    {
        m_server->serve("5/3/7", solidTile(Qt::red));
        {
            // The inner block destroys this view, and whatever it holds in memory, before the
            // second one is made.
            cadrel::MapView view;
            auto *disk = view.networkManager()->findChild<QNetworkDiskCache *>();
            QVERIFY(disk);
            QCOMPARE(view.networkManager()->cache(), disk);
            QCOMPARE(disk->maximumCacheSize(), qint64(200) * 1024 * 1024);
            QCOMPARE(disk->cacheDirectory(),
                     QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/map-tiles/");

            view.requestTile(5, 3, 7);
            QVERIFY(view.isTilePending("5/3/7"));
            view.requestTile(5, 3, 7); // pending: not asked twice
            QTRY_VERIFY(view.isTileCached("5/3/7"));
            QVERIFY(!view.isTilePending("5/3/7"));
            QCOMPARE(m_server->requests().size(), 1);
            QCOMPARE(m_server->requests().first().path, QByteArray("/tiles/5/3/7.png"));
            QCOMPARE(m_server->requests().first().userAgent, QByteArray("QuennelCadrel/9.8.7 (RC car GPS map)"));
        }

        // A new view (a new run) finds the tile on disk and does not ask the server.
        cadrel::MapView next;
        next.requestTile(5, 3, 7);
        QTRY_VERIFY(next.isTileCached("5/3/7"));
        // The count is still 1 from the first view, so the second got its tile without a request.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void userAgent_fallsBackToTheBuildVersion()
    {
        // Undoes the version set by init(), which sets it again before the next test.
        QCoreApplication::setApplicationVersion(QString());
        cadrel::MapView view;
        view.requestTile(4, 1, 1);
        // Nothing is served for this tile, so it ends in a 404. That is enough, as only the
        // recorded header matters.
        QTRY_VERIFY(view.isTileFailed("4/1/1"));
        QCOMPARE(m_server->requests().size(), 1);
        const QString agent = QString::fromLatin1(m_server->requests().first().userAgent);
        // The build version changes over time, so only its shape of three numbers is checked.
        QVERIFY2(QRegularExpression(QStringLiteral("^QuennelCadrel/\\d+\\.\\d+\\.\\d+ \\(RC car GPS map\\)$"))
                     .match(agent)
                     .hasMatch(),
                 qPrintable(agent));
    }

    void destroyedWithRequestsInFlight_isSafe()
    {
        m_server->hold("6/1/1");
        auto *view = new cadrel::MapView;
        view->requestTile(6, 1, 1);
        // Waits until the server has the request, so the view is deleted with a reply truly
        // outstanding.
        QTRY_COMPARE(m_server->requests().size(), 1);
        QVERIFY(view->isTilePending("6/1/1"));
        delete view;
        // Runs the events left in the queue while the view no longer exists; a handler still
        // pointing at it would be called here.
        QCoreApplication::processEvents();
    }

    void failedTile_isNeverRequestedAgain_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: 404
        QTest::newRow("http 404") << QByteArray();
        // A reply with status 200 whose body does not decode as an image has to count as a failure
        // too.
        QTest::newRow("not an image") << QByteArray("<html>rate limited</html>");
    }

    void failedTile_isNeverRequestedAgain()
    {
        QFETCH(QByteArray, body);
        if (!body.isEmpty())
            m_server->serve("7/1/2", body);
        // Served in both cases, because this tile marks the end of the test.
        m_server->serve("7/1/3", solidTile(Qt::green));
        cadrel::MapView view;
        view.resize(320, 240);
        view.requestTile(7, 1, 2);
        QTRY_VERIFY(view.isTileFailed("7/1/2"));
        QVERIFY(!view.isTileCached("7/1/2"));

        view.requestTile(7, 1, 2);
        // The request for a failed tile is dropped at once, so it never becomes pending.
        QVERIFY(!view.isTilePending("7/1/2"));
        // Painting a view that shows the failed tile does not ask for it either.
        const QPointF shown = tileCentre(7, 1, 2);
        // The view follows the car, so placing the car in the middle of the failed tile puts that
        // tile on screen.
        view.setPosition(shown.x(), shown.y(), 0, false);
        view.zoomTo(7, QPointF());
        view.grab();
        view.requestTile(7, 1, 3); // a round trip after everything above
        QTRY_VERIFY(view.isTileCached("7/1/3"));
        QCOMPARE(m_server->countFor("7/1/2"), 1);
    }

    void missingTile_drawsParentQuarter()
    {
        // The parent in four colours; the child (column 8, row 5) is its bottom-left quarter.
        QImage parent(256, 256, QImage::Format_RGB32);
        parent.fill(Qt::red);
        for (int y = 128; y < 256; ++y)
            for (int x = 0; x < 128; ++x)
                parent.setPixelColor(x, y, Qt::blue);
        // Halving the child's column and row gives the parent: 8 / 2 = 4 and 5 / 2 = 2. The
        // remainders 0 and 1 select the left half and the lower half, which is the blue quarter.
        m_server->serve("3/4/2", pngOf(parent));

        cadrel::MapView view;
        // The view is as large as one tile and centred on it, so the child covers it exactly.
        view.resize(256, 256);
        // The centre of tile (4, 8, 5): latitude from its world pixel row.
        const QPointF shown = tileCentre(4, 8, 5);
        view.setPosition(shown.x(), shown.y(), 0, false);
        view.zoomTo(4, QPointF(128, 128));
        QVERIFY(qAbs(view.centre().x() - 8.5 * 256) < 1e-6);
        QVERIFY(qAbs(view.centre().y() - 5.5 * 256) < 1e-6);

        view.requestTile(3, 4, 2);
        QTRY_VERIFY(view.isTileCached("3/4/2"));
        QCOMPARE(pixel(&view, 30, 30), QColor(Qt::blue));
        // The test never requests 4/8/5 itself; the view does so for showing it. The server
        // answers 404, and the parent's quarter must stay on screen afterwards.
        QTRY_VERIFY(view.isTileFailed("4/8/5"));
        QCOMPARE(pixel(&view, 30, 30), QColor(Qt::blue));
    }

    void columnsWrapAndRowsStopAtTheEdges_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QSet<QByteArray>>("paths");

        // Zoom 3 has 8 columns. The centre lies just right of world pixel 0, so the 320 wide view
        // reaches 160 pixels into column -1, which wraps to 7. Vertically it spans 904 to 1144,
        // rows 3 and 4.
        QTest::newRow("antimeridian wraps west to east")
            << 0.0 << -179.99
            << QSet<QByteArray>{"/tiles/3/7/3.png", "/tiles/3/7/4.png", "/tiles/3/0/3.png", "/tiles/3/0/4.png"};
        // The centre is clamped to y = 0, so the upper half of the view lies over row -1, which
        // does not exist and must not be requested. Longitude 10 is at x = 1081, giving columns 3
        // and 4.
        QTest::newRow("north beyond the map shows the top row only")
            << 89.9 << 10.0 << QSet<QByteArray>{"/tiles/3/3/0.png", "/tiles/3/4/0.png"};
        QTest::newRow("south beyond the map shows the bottom row only")
            << -89.9 << 10.0 << QSet<QByteArray>{"/tiles/3/3/7.png", "/tiles/3/4/7.png"};
    }

    void columnsWrapAndRowsStopAtTheEdges()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QSet<QByteArray>, paths);

        // Turns a path back into a key by cutting the 7 characters of "/tiles/" and the 4 of
        // ".png".
        for (const QByteArray &path : paths)
            m_server->serve(QString::fromLatin1(path.mid(7, path.size() - 11)), solidTile(Qt::red));
        cadrel::MapView view;
        view.resize(320, 240);
        view.setPosition(latitude, longitude, 0, false);
        view.zoomTo(3, QPointF());
        view.grab();
        // Waits for the number of distinct paths first; the comparison after it then shows a wrong
        // tile by name.
        QTRY_COMPARE(m_server->paths().size(), paths.size());
        QCOMPARE(m_server->paths(), paths);

        // Clamped to the edge: the car sits on the map's top or bottom line.
        const double edgeY = latitude > 80 ? 0.0 : latitude < -80 ? 8 * 256.0 : 4 * 256.0;
        // At zoom 3 the world is 8 * 256 = 2048 pixels high, with the equator at 1024.
        QVERIFY(qAbs(view.centre().y() - edgeY) < 1e-6);

        // The view is 240 high and centred on the map's top line, so row 60 is above the map and
        // row 180 inside the first tile.
        if (latitude > 80) {
            for (const QByteArray &path : paths)
                QTRY_VERIFY(view.isTileCached(QString::fromLatin1(path.mid(7, path.size() - 11))));
            QCOMPARE(pixel(&view, 60, 60), cadrel::Tokens::surfaceAlt); // above the map
            QCOMPARE(pixel(&view, 60, 180), QColor(Qt::red));
        }
    }

    void zoomTo_clampsToLevels_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("zoom");
        QTest::newRow("below") << 2 << 3;
        QTest::newRow("far below") << -50 << 3;
        QTest::newRow("lowest") << 3 << 3;
        QTest::newRow("highest") << 19 << 19;
        QTest::newRow("above") << 20 << 19;
        QTest::newRow("far above") << 1000 << 19;
    }

    void zoomTo_clampsToLevels()
    {
        QFETCH(int, requested);
        QFETCH(int, zoom);
        cadrel::MapView view;
        view.zoomTo(requested, QPointF());
        QCOMPARE(view.zoom(), zoom);
    }

    void wheel_zoomsWholeNotches_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("zoom");
        // Angles are divided by 120 and cut towards zero, so 60 and -119 give no step and 180
        // gives one.
        QTest::newRow("fine-grained half notch") << 16 << 60 << 16;
        QTest::newRow("fine-grained half notch down") << 16 << -119 << 16;
        QTest::newRow("one notch") << 16 << 120 << 17;
        QTest::newRow("two notches down") << 16 << -240 << 14;
        QTest::newRow("one and a half notches") << 16 << 180 << 17;
        // 2400 is 20 notches, so the result would be 36 without the upper limit.
        QTest::newRow("many notches stop at 19") << 16 << 2400 << 19;
        QTest::newRow("many notches stop at 3") << 5 << -2400 << 3;
    }

    void wheel_zoomsWholeNotches()
    {
        QFETCH(int, start);
        QFETCH(int, angle);
        QFETCH(int, zoom);
        cadrel::MapView view;
        view.resize(320, 240);
        view.zoomTo(start, QPointF());
        sendWheel(&view, angle);
        QCOMPARE(view.zoom(), start); // no fix: ignored
        view.setPosition(47.0, 8.0, 0, false);
        // Had the ignored event been kept, two halves would add up to a notch here: 60 + 60 would
        // lead to 17 instead of 16.
        sendWheel(&view, angle);
        QCOMPARE(view.zoom(), zoom);
    }

    void zoom_keepsCarCentredOrAnchorInPlace()
    {
        cadrel::MapView view;
        view.resize(320, 240);
        view.setPosition(47.0, 8.0, 0, false);
        // While the view follows the car the anchor has no effect, so the car stays in the middle.
        view.zoomTo(12, QPointF(5, 5));
        QCOMPARE(view.centre(), cadrel::MapView::project(47.0, 8.0, 12));

        // After a drag the map point under the anchor stays under it.
        sendMouse(&view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseMove, QPointF(130, 90), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseButtonRelease, QPointF(130, 90), Qt::NoButton);
        QVERIFY(!view.isFollowing());
        const QPointF anchor(50, 60);
        // The world pixel under a widget point is the centre minus half the view, 160 by 120, plus
        // that point.
        const QPointF before = view.centre() - QPointF(160, 120) + anchor;
        view.zoomTo(14, anchor);
        const QPointF after = view.centre() - QPointF(160, 120) + anchor;
        // World coordinates double with each level, so the same place is at four times the value
        // after two.
        QCOMPARE(after, before * 4);
    }

    void dragAndFollowButton()
    {
        cadrel::MapView view;
        view.resize(320, 240);
        // The buttons are stacked 36 pixels apart, with centres at y = 25, 61 and 97. The follow
        // button is the third, which buttonAt() reports as 2; -1 means no button.
        const QPointF followCentre(320 - 25, 10 + 72 + 15);

        // Without a fix there are no buttons and nothing moves.
        QCOMPARE(view.buttonAt(followCentre), -1);
        sendMouse(&view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseMove, QPointF(150, 100), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseButtonRelease, QPointF(150, 100), Qt::NoButton);
        QCOMPARE(view.centre(), QPointF(0, 0));

        view.setPosition(47.0, 8.0, 90, true);
        // 16 is the zoom a new view starts with.
        const QPointF car = cadrel::MapView::project(47.0, 8.0, 16);
        QCOMPARE(view.centre(), car);
        QCOMPARE(view.buttonAt(followCentre), 2);
        QCOMPARE(pixel(&view, int(followCentre.x()), int(followCentre.y())), cadrel::Tokens::accent);

        sendMouse(&view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseMove, QPointF(130, 110), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseButtonRelease, QPointF(130, 110), Qt::NoButton);
        QVERIFY(!view.isFollowing());
        // The map moves with the pointer, so the centre shifts the opposite way. Pressing the
        // mouse and dragging also ends following, which the button shows by its colour.
        QCOMPARE(view.centre(), car - QPointF(30, 10));
        QCOMPARE(pixel(&view, int(followCentre.x()), int(followCentre.y())), cadrel::Tokens::ink);

        // The car moves on while the view stays where the user left it.
        view.setPosition(47.001, 8.001, 90, true);
        QCOMPARE(view.centre(), car - QPointF(30, 10));

        sendMouse(&view, QEvent::MouseButtonPress, followCentre, Qt::LeftButton);
        sendMouse(&view, QEvent::MouseButtonRelease, followCentre, Qt::NoButton);
        QVERIFY(view.isFollowing());
        // Following again jumps to the latest fix, not to the one that was current when the drag
        // began.
        QCOMPARE(view.centre(), cadrel::MapView::project(47.001, 8.001, 16));
        QCOMPARE(pixel(&view, int(followCentre.x()), int(followCentre.y())), cadrel::Tokens::accent);

        // The zoom buttons zoom around the centre.
        sendMouse(&view, QEvent::MouseButtonPress, QPointF(320 - 25, 25), Qt::LeftButton);
        // The zoom buttons act on the press, so no release is sent. From 16 the upper one leads to
        // 17, and two presses on the lower one to 15.
        QCOMPARE(view.zoom(), 17);
        sendMouse(&view, QEvent::MouseButtonPress, QPointF(320 - 25, 61), Qt::LeftButton);
        sendMouse(&view, QEvent::MouseButtonPress, QPointF(320 - 25, 61), Qt::LeftButton);
        QCOMPARE(view.zoom(), 15);
    }

    void track_deduplicatesAndKeepsTheLatest3000()
    {
        cadrel::MapView view;
        view.setPosition(10.0, 20.0, 0, false);
        view.setPosition(10.0, 20.0, 45, true);
        view.setPosition(10.000009, 20.00001, 0, false); // within 0.00001 in both
        QCOMPARE(view.track().size(), 1);
        // One coordinate beyond the threshold is enough for a new point. The distance is measured
        // from the stored point, as the near duplicates were not kept.
        view.setPosition(10.0, 20.000011, 0, false);
        QCOMPARE(view.track().size(), 2);

        cadrel::MapView longRun;
        // The loop sets 3001 positions, one more than the track holds, so the first is dropped and
        // the track begins with i = 1. The points hold longitude in x and latitude in y, the
        // reverse of setPosition().
        for (int i = 0; i <= 3000; ++i)
            longRun.setPosition(0.0, i * 0.001, 0, false);
        QCOMPARE(longRun.track().size(), 3000);
        QCOMPARE(longRun.track().first(), QPointF(0.001, 0.0));
        QCOMPARE(longRun.track().last(), QPointF(3.0, 0.0));
    }

    void notANumberFix_isIgnored()
    {
        cadrel::MapView view;
        view.setPosition(qQNaN(), 8.0, 0, false);
        QVERIFY(!view.hasFix());
        view.setPosition(47.0, 8.0, 0, false);
        // An infinite coordinate is dropped after a valid fix as well: neither the track nor the
        // centre changes.
        view.setPosition(47.0, qInf(), 0, false);
        QCOMPARE(view.track().size(), 1);
        QCOMPARE(view.centre(), cadrel::MapView::project(47.0, 8.0, 16));
    }

    void project_clampsLatitudes()
    {
        // The world is 2048 pixels wide at zoom 3, so longitude -180 is its left edge and latitude
        // 0 its middle row.
        QCOMPARE(cadrel::MapView::project(0, -180, 3), QPointF(0, 1024));
        // Mercator runs to infinity at the poles. Latitudes are cut at 85.05112878, where the map
        // becomes a square, and even -1000 ends on the bottom line.
        QCOMPARE(cadrel::MapView::project(90, 0, 3).y(), cadrel::MapView::project(85.05112878, 0, 3).y());
        QVERIFY(qAbs(cadrel::MapView::project(90, 0, 3).y()) < 1e-6);
        QVERIFY(qAbs(cadrel::MapView::project(-1000, 0, 3).y() - 2048) < 1e-6);
    }

private:
    std::unique_ptr<TileServer> m_server;
};

CADREL_TEST_MAIN(TestMapView)

#include "tst_mapview.moc"
