/*
 * Answers small HTTP requests by calling the motion controller. A socket that passes the gate gets
 * an entry in m_connections, where its bytes collect until the head is complete; handleRequest
 * then checks the peer and the headers and picks a route, and the reply goes out through
 * writeResponse before the socket is closed. In the other direction, the controller's status and
 * error signals become numbered log entries, which the page fetches through /status. Request
 * parameters come from the query string; a request body is not read.
 */
#include "motion/motionwebpanel.h"

#include "core/httpconnectiongate.h"
#include "core/lowdelaysocket.h"
#include "core/lanaddress.h"
#include "motion/httprequesthead.h"
#include "motion/motionsystemcontroller.h"
#include "motion/webrequestguard.h"

#include <QDateTime>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

// The page is compiled into the engine library; a static library drops a resource nobody
// names, so the panel names it.
static void initMotionWebResources()
{
    // The macro declares the resource's init function where it is expanded, so it has to stay
    // outside the rigvane namespace or the linker looks for the wrong name.
    Q_INIT_RESOURCE(motionweb);
}

namespace rigvane {

namespace {

// The empty line that ends a request head. handleRequest gets the bytes before it, without these
// four.
const QByteArray HeadEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray PlainText = QByteArrayLiteral("text/plain");
const QByteArray Json = QByteArrayLiteral("application/json");
const QByteArray Html = QByteArrayLiteral("text/html; charset=utf-8");

// The query item's value when it is there and reads as a decimal integer.
bool readInt(const QUrlQuery &query, const char *name, int *value)
{
    const QString key = QLatin1String(name);
    if (!query.hasQueryItem(key))
        return false;
    bool ok = false;
    // The whole value must be a number: "12abc", "0x10" and a number too large for int are
    // refused, and "010" is ten. On failure *value is left alone, which intOr and changeSettings
    // rely on.
    const int v = query.queryItemValue(key, QUrl::FullyDecoded).toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

int intOr(const QUrlQuery &query, const char *name, int fallback)
{
    // An unreadable item counts as a missing one: with a fallback of 5, both "secs=abc" and no
    // secs give 5.
    int value = fallback;
    readInt(query, name, &value);
    return value;
}

QByteArray reasonFor(int code)
{
    switch (code) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    // 409 comes out here, and so would a code not listed above; a new status code needs its own
    // case.
    default: return QByteArrayLiteral("Conflict");
    }
}

} // namespace

MotionWebPanel::MotionWebPanel(MotionSystemController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    // Has to run before pageHtml opens the page, or the resource path may not be registered.
    initMotionWebResources();
    m_server = new QTcpServer(this);
    m_gate = new HttpConnectionGate(this);
    connect(m_server, &QTcpServer::newConnection, this, &MotionWebPanel::onNewConnection);
    // These two connections feed the log. The rest of the state is not cached here but read from
    // the controller when a request asks for it.
    if (m_controller) {
        connect(m_controller, &MotionSystemController::statusLine, this, &MotionWebPanel::appendLog);
        connect(m_controller, &MotionSystemController::errorOccurred, this,
                &MotionWebPanel::onControllerError);
    }
}

MotionWebPanel::~MotionWebPanel()
{
    // The sockets are children of the server; nothing may call back into a half-gone panel.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        it.key()->disconnect(this);
}

bool MotionWebPanel::start(quint16 firstPort)
{
    // A second start keeps the port in use, even when firstPort differs, and emits nothing.
    if (m_server->isListening())
        return true;
    for (int k = 0; k < PortCount; ++k) {
        // Tries PortCount ports in a row, so 8080 means 8080 to 8089. The sum is an int so that it
        // can pass 65535 and end the loop: 65530 tries six ports, where a quint16 would wrap round
        // to 0.
        const int candidate = int(firstPort) + k;
        if (candidate > 65535)
            break;
        if (m_server->listen(QHostAddress::AnyIPv4, quint16(candidate))) {
            // Read back from the server because a firstPort of 0 lets the system choose, and the
            // candidate would then not be the real port.
            m_port = m_server->serverPort();
            Q_EMIT statusChanged();
            return true;
        }
    }
    return false;
}

void MotionWebPanel::stop()
{
    if (!m_server->isListening())
        return;
    // Ends the listening only: sockets already accepted keep their entries and finish on their
    // own. m_port keeps its last value, which is why url() asks isListening first.
    m_server->close();
    Q_EMIT statusChanged();
}

bool MotionWebPanel::isListening() const
{
    return m_server->isListening();
}

QString MotionWebPanel::url() const
{
    if (!isListening())
        return QString();
    // Only an address the panel answers from: it serves private-network peers alone.
    return QStringLiteral("http://%1:%2").arg(pickLanAddress(true)).arg(m_port);
}

void MotionWebPanel::onNewConnection()
{
    // One newConnection signal can stand for several waiting sockets, so the loop runs until none
    // is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        setLowDelay(socket);
        // A flood of idle or dribbling connections must not lock the phones out.
        if (!m_gate->admit(socket))
            continue;
        // The entry must exist before the first read, since onReadyRead ignores a socket it cannot
        // find here. A socket the gate turned down gets neither entry nor handlers.
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
        // The peer may have sent its whole request before we got here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void MotionWebPanel::onReadyRead(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &connection = it.value();
    if (connection.answered) {
        // One request per connection: whatever follows is not read.
        socket->readAll();
        return;
    }
    connection.buffer.append(socket->readAll());
    // A head may arrive in pieces, so the search covers all the bytes gathered so far. With the
    // limit at 8192, that many bytes without an end still wait for more and 8193 are refused; an
    // end found at 8192 is accepted, one at 8193 is not.
    const qsizetype end = connection.buffer.indexOf(HeadEnd);
    const bool tooLong = (end < 0 && connection.buffer.size() > MaxHeadBytes) || end > MaxHeadBytes;
    if (end < 0 && !tooLong)
        return;
    // Set before anything is written, so a later readyRead on this socket only drains it and
    // cannot start a second reply.
    connection.answered = true;
    m_gate->markHeadComplete(socket);
    // Takes the bytes out of the hash entry, so the handler works on its own copy and the
    // reference is not needed while the controller is called.
    const QByteArray buffer = std::exchange(connection.buffer, QByteArray());
    if (tooLong)
        writeText(socket, 400, tr("bad request"));
    else
        handleRequest(socket, buffer.left(end));
    // Qt sends what is still waiting to be written before it closes, so the reply is not cut
    // short.
    socket->disconnectFromHost();
}

void MotionWebPanel::onDisconnected(QTcpSocket *socket)
{
    m_connections.remove(socket);
    // We are inside a signal of this very socket, so it may be deleted only once control is back
    // in the event loop.
    socket->deleteLater();
}

void MotionWebPanel::onControllerError(const QString &message)
{
    // The mark tells errors apart from status lines, which enter the log unchanged.
    appendLog(QStringLiteral("! ") + message);
}

void MotionWebPanel::handleRequest(QTcpSocket *socket, const QByteArray &head)
{
    // The peer is checked before the head is parsed, so another network's request gets its 403
    // whatever it contains.
    if (!isLanPeer(socket->peerAddress())) {
        writeText(socket, 403, tr("forbidden"));
        return;
    }
    const HttpRequestHead request = HttpRequestHead::parse(head);
    // A method and a target are required; the version is not looked at.
    if (request.requestLine.size() < 2) {
        writeText(socket, 400, tr("bad request"));
        return;
    }
    const QString method = QString::fromLatin1(request.requestLine.at(0));
    const QString target = QString::fromLatin1(request.requestLine.at(1));

    // Only a browser that reached this PC by address or by its own name, on a page the panel
    // served, may use it: that shuts out cross-site requests and DNS rebinding.
    const QByteArray host = request.header("host");
    // The host test applies to every request that gets this far. The origin test applies to
    // methods other than GET, and only when the header was sent.
    if (!isOwnHostName(hostOfHostHeader(host), QHostInfo::localHostName())
        || (method != QLatin1String("GET") && request.hasHeader("origin")
            && !isSameOrigin(request.header("origin"), host))) {
        writeText(socket, 403, tr("forbidden"));
        return;
    }

    const QUrl url(target);
    const QString path = url.path(QUrl::FullyDecoded);
    const QUrlQuery query(url);
    const bool get = method == QLatin1String("GET");
    const bool post = method == QLatin1String("POST");

    // Method and path are matched together, so a known path with the wrong method, such as GET
    // /test, falls through to the 404.
    if (get && (path == QLatin1String("/") || path == QLatin1String("/index.html"))) {
        writeResponse(socket, 200, Html, pageHtml());
    } else if (get && path == QLatin1String("/status")) {
        // Entries are numbered from 1, so a missing "since" returns the whole log still kept.
        writeResponse(socket, 200, Json, statusJson(intOr(query, "since", 0)));
    } else if (get && path == QLatin1String("/cfg")) {
        writeResponse(socket, 200, Json, cfgJson());
    } else if (path == QLatin1String("/cfg")) {
        // GET was taken by the branch above, so this one gets every other method. Swapping the two
        // would turn reading the settings into changing them.
        changeSettings(socket, query);
    } else if (post && path == QLatin1String("/test")) {
        startTest(socket, query);
    } else if (post && path == QLatin1String("/buzz")) {
        // Asked first because it gives the exact reason; a false from startHapticTest only allows
        // a general refusal. The axis alone comes from the query: 20, 8 and 2 stand where /test
        // passes amp, hz and secs.
        const QByteArray refusal = testPrecondition();
        if (!refusal.isEmpty())
            writeResponse(socket, 409, PlainText, refusal);
        else if (m_controller->startHapticTest(intOr(query, "axis", 0), 20, 8, 2))
            writeText(socket, 200, tr("buzzing"));
        else
            writeText(socket, 409, tr("buzz refused"));
    } else if (post && path == QLatin1String("/move")) {
        int axis = 0;
        int mm = 0;
        // Both values must be given, with no fallback, so an incomplete request moves nothing.
        // Missing or unreadable values are a 400, a move the controller turns down is a 409.
        if (!readInt(query, "axis", &axis) || !readInt(query, "mm", &mm))
            writeText(socket, 400, tr("bad params"));
        else if (m_controller->moveActuator(axis, mm))
            writeText(socket, 200, QStringLiteral("ax%1 -> %2mm").arg(axis).arg(mm));
        else
            writeText(socket, 409, tr("move refused (need connected + ready, no test)"));
    } else if (post
               && (path == QLatin1String("/home") || path == QLatin1String("/release")
                   || path == QLatin1String("/cal"))) {
        runCommand(socket, path);
    } else {
        writeText(socket, 404, tr("not found"));
    }
}

void MotionWebPanel::changeSettings(QTcpSocket *socket, const QUrlQuery &query)
{
    if (m_controller->isTestRunning()) {
        writeText(socket, 409, tr("test running - wait"));
        return;
    }
    // Starts from the current settings, so a query may name a single field: "i=40" sets the
    // intensity and leaves the rest as it was.
    MotionSystemSettings s = m_controller->settings();
    bool changed = false;
    // Written with |= because it evaluates the right side each time; a chain of || would stop at
    // the first value found and skip the others.
    changed |= readInt(query, "st", &s.strokeMm);
    changed |= readInt(query, "i", &s.intensity);
    changed |= readInt(query, "t", &s.travelMm);
    changed |= readInt(query, "s", &s.speedPct);
    changed |= readInt(query, "a", &s.accelPct);
    changed |= readInt(query, "p", &s.parkMm);
    changed |= readInt(query, "ss", &s.sleepSeconds);
    // Read as a number and used as a flag: 0 turns sleep off, any other integer turns it on.
    int sleep = 0;
    if (readInt(query, "sl", &sleep)) {
        s.sleepEnabled = sleep != 0;
        changed = true;
    }
    if (query.hasQueryItem(QStringLiteral("map"))) {
        const QStringList parts = query.queryItemValue(QStringLiteral("map"), QUrl::FullyDecoded)
                                      .split(QLatin1Char(','), Qt::KeepEmptyParts);
        // The map is taken whole or not at all: a list with the wrong number of parts is ignored.
        // Empty parts are kept in the split, so "1,,3" counts as three.
        if (parts.size() == int(s.actuatorSlots.size())) {
            for (int k = 0; k < parts.size(); ++k)
                s.actuatorSlots[size_t(k)] = parts.at(k).toInt();
            changed = true;
        }
    }
    // This means that no usable value arrived, not that nothing differs: sending the current
    // values again still applies them.
    if (!changed) {
        writeText(socket, 400, tr("bad params"));
        return;
    }
    m_controller->applySettings(s);
    appendLog(tr("Settings saved from the web panel"));
    writeText(socket, 200, tr("saved & applied"));
}

void MotionWebPanel::startTest(QTcpSocket *socket, const QUrlQuery &query)
{
    const QByteArray refusal = testPrecondition();
    if (!refusal.isEmpty()) {
        writeResponse(socket, 409, PlainText, refusal);
        return;
    }
    const int secs = intOr(query, "secs", 5);
    const QString kind = query.queryItemValue(QStringLiteral("kind"), QUrl::FullyDecoded);
    bool started = false;
    if (kind == QLatin1String("haptic")) {
        started = m_controller->startHapticTest(-1, intOr(query, "amp", 5), intOr(query, "hz", 30),
                                                secs);
    } else if (kind == QLatin1String("single")) {
        // MotionTestRunner calls this rate hzCenti, so the default of 50 is 0.5 Hz, while its
        // haptic test above takes plain hertz.
        started = m_controller->startActuatorTest(intOr(query, "axis", -1),
                                                  intOr(query, "travel", 30),
                                                  intOr(query, "hz", 50), secs);
    } else {
        // Any other kind, or none, is a DOF test. The number must be 0 to 4 before it is cast to
        // the enum; a missing or unreadable one is refused as well.
        int dof = -1;
        if (!readInt(query, "dof", &dof) || dof < 0 || dof > 4) {
            writeText(socket, 400, tr("bad params"));
            return;
        }
        // "travel" wins over "force": travel=20&force=60 gives 20, force=60 alone gives 60, and
        // neither gives 30.
        const int travel = intOr(query, "travel", intOr(query, "force", 30));
        started = m_controller->startDofTest(MotionSystemController::Dof(dof), travel,
                                             intOr(query, "hz", 50), secs);
    }
    if (started)
        writeText(socket, 200, tr("test started"));
    else
        writeText(socket, 409, tr("test refused"));
}

void MotionWebPanel::runCommand(QTcpSocket *socket, const QString &path)
{
    // Checked ahead of release too, so a reply of "released" is not given without a connection.
    if (!m_controller->isConnected()) {
        writeText(socket, 409, tr("controller not connected"));
        return;
    }
    // Release is the emergency stop: it works while a test runs.
    if (path == QLatin1String("/release")) {
        m_controller->release();
        writeText(socket, 200, tr("released"));
        return;
    }
    if (m_controller->isTestRunning()) {
        writeText(socket, 409, tr("test running - wait"));
        return;
    }
    // handleRequest passes on three paths and release has returned by now, so the else can only be
    // /cal. A path added there without a branch here would calibrate the platform.
    if (path == QLatin1String("/home"))
        m_controller->home();
    else
        m_controller->calibrate();
    writeText(socket, 200, tr("ok"));
}

void MotionWebPanel::writeResponse(QTcpSocket *socket, int code, const QByteArray &contentType,
                                   const QByteArray &body)
{
    // The length is counted in bytes of the encoded body, not in characters, so translated text
    // with accents is not cut off. "Connection: close" tells the browser what onReadyRead does
    // after each reply.
    QByteArray response = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(code) + ' '
        + reasonFor(code) + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(response);
}

void MotionWebPanel::writeText(QTcpSocket *socket, int code, const QString &text)
{
    writeResponse(socket, code, PlainText, text.toUtf8());
}

QByteArray MotionWebPanel::statusJson(int since) const
{
    QJsonObject axes;
    const QMap<int, int> positions = m_controller->axisPositions();
    // JSON keys are strings, so the axis number 1 becomes "1".
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        axes.insert(QString::number(it.key()), it.value());
    QJsonArray log;
    for (const LogEntry &entry : m_log) {
        // With since=75 and the newest entry at 80, entries 76 to 80 are sent, each as an array of
        // number, time and text.
        if (entry.seq > since)
            log.append(QJsonArray{entry.seq, entry.time, entry.text});
    }
    QJsonObject status;
    status.insert(QStringLiteral("connected"), m_controller->isConnected());
    status.insert(QStringLiteral("state"), m_controller->state());
    status.insert(QStringLiteral("platform"), m_controller->platformDof());
    status.insert(QStringLiteral("testRunning"), m_controller->isTestRunning());
    status.insert(QStringLiteral("sleep"), QString(m_controller->sleepFlag()));
    status.insert(QStringLiteral("mapConfirmed"), m_controller->isMapConfirmed());
    status.insert(QStringLiteral("live"), m_controller->hasLivePositions());
    status.insert(QStringLiteral("axes"), axes);
    // Parsed back so that it nests as an object, not as a quoted string, and keeps the same shape
    // as GET /cfg.
    status.insert(QStringLiteral("cfg"), QJsonDocument::fromJson(cfgJson()).object());
    status.insert(QStringLiteral("log"), log);
    // The newest number given out so far; the page can send it back as "since" to get just what is
    // new.
    status.insert(QStringLiteral("seq"), m_logSeq);
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}

QByteArray MotionWebPanel::cfgJson() const
{
    const MotionSystemSettings s = m_controller->settings();
    QJsonArray map;
    for (const int slot : s.actuatorSlots)
        map.append(slot);
    // The keys are the names changeSettings reads, and sleep is written as 1 or 0 to match. A key
    // renamed here must be renamed there.
    QJsonObject cfg;
    cfg.insert(QStringLiteral("i"), s.intensity);
    cfg.insert(QStringLiteral("t"), s.travelMm);
    cfg.insert(QStringLiteral("s"), s.speedPct);
    cfg.insert(QStringLiteral("a"), s.accelPct);
    cfg.insert(QStringLiteral("p"), s.parkMm);
    cfg.insert(QStringLiteral("st"), s.strokeMm);
    cfg.insert(QStringLiteral("sl"), s.sleepEnabled ? 1 : 0);
    cfg.insert(QStringLiteral("ss"), s.sleepSeconds);
    cfg.insert(QStringLiteral("map"), map);
    return QJsonDocument(cfg).toJson(QJsonDocument::Compact);
}

void MotionWebPanel::appendLog(const QString &text)
{
    LogEntry entry;
    // Numbers keep rising and are not reused when old entries drop out, so a "since" value stays
    // meaningful.
    entry.seq = ++m_logSeq;
    entry.time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    entry.text = text;
    m_log.append(entry);
    // With a capacity of 80, the 81st line pushes out number 1.
    while (m_log.size() > LogCapacity)
        m_log.removeFirst();
}

QByteArray MotionWebPanel::testPrecondition() const
{
    // Returns the first reason that applies, as a body for a 409, or an empty array when a test
    // may start. A lost connection comes first, since the other answers mean little without one.
    if (!m_controller->isConnected())
        return tr("controller not connected").toUtf8();
    if (m_controller->isTestRunning())
        return tr("test already running").toUtf8();
    if (m_controller->state() == QLatin1String("ready"))
        return QByteArray();
    return tr("controller is \"%1\" - needs \"ready\"").arg(m_controller->state()).toUtf8();
}

QByteArray MotionWebPanel::pageHtml() const
{
    // Read afresh for each request. If the resource is absent, the browser still gets a short
    // page, sent with status 200.
    QFile page(QStringLiteral(":/web/motion-panel.html"));
    if (!page.open(QIODevice::ReadOnly))
        return QByteArrayLiteral(
            "<!doctype html><title>VEQ Motion</title><p>Web panel page missing from this build.");
    return page.readAll();
}

} // namespace rigvane
