/*
 * Serves the live standings to browsers over plain HTTP. Bytes of each accepted connection gather
 * in m_buffers until the blank line that ends a request head; handleRequest then picks an answer
 * from the path, and the connection is closed. The state answer is built anew for each poll from
 * the race manager's races, sessions and lap timers, so no copy of race data is kept here.
 * Settings and logo are held in memory, loaded before the server may start listening, and written
 * back to QSettings and the logo file when they change.
 */
#include "race/control/racetvboard.h"

#include "cadrelui/store/settingssync.h"
#include "profiles/writefileatomic.h"

#include "core/httpconnectiongate.h"
#include "core/lowdelaysocket.h"
#include "core/networkinterfacelister.h"
#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/control/racetexts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

// The page and fonts are compiled into the engine library; a static library drops a resource
// nobody names, so the board names it.
static void initTvBoardResources()
{
    // The macro declares a function in the scope where it stands, so this wrapper has to stay
    // outside the namespace or the link fails.
    Q_INIT_RESOURCE(tvboard);
}

namespace rigvane {

namespace {

// Names under which the settings are stored. A renamed key makes a saved choice fall back to its
// default.
const QString KeyOn = QStringLiteral("raceControl/tv/on");
const QString KeyShow = QStringLiteral("raceControl/tv/show");
const QString KeyVenue = QStringLiteral("raceControl/tv/venue");
const QString KeyAnnounce = QStringLiteral("raceControl/tv/announce");
const QString KeySound = QStringLiteral("raceControl/tv/sound");
const QString KeyDark = QStringLiteral("raceControl/tv/dark");
const QString KeyShowLogo = QStringLiteral("raceControl/tv/showLogo");

// The phase words of the JSON, kept apart from the enum's own names: Green goes out as "running"
// and Flag as "finishing". A race without a session counts as idle.
QString phaseText(const RaceSession *session)
{
    switch (session ? session->phase() : RaceSession::Idle) {
    case RaceSession::Countdown:
        return QStringLiteral("countdown");
    case RaceSession::Green:
        return QStringLiteral("running");
    case RaceSession::Flag:
        return QStringLiteral("finishing");
    case RaceSession::Finished:
        return QStringLiteral("finished");
    case RaceSession::Idle:
        break;
    }
    return QStringLiteral("idle");
}

// A negative time means there is none yet and becomes JSON null, while 0 stays a number: -1 gives
// null, 1234 gives 1234.
QJsonValue centis(int cs)
{
    return cs >= 0 ? QJsonValue(cs) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The newConnection handler is connected and the settings and logo are loaded before setOn() can
// open the port, so the first browser already finds them in place. The changed() signal sent from
// here reaches nobody, as no one can have connected to it yet.
RaceTvBoard::RaceTvBoard(RaceManager *manager, QObject *parent, RaceClocks clocks)
    : QObject(parent)
    , m_manager(manager)
    , m_clocks(std::move(clocks))
    , m_server(new QTcpServer(this))
    , m_gate(new HttpConnectionGate(this))
{
    initTvBoardResources();
    connect(m_server, &QTcpServer::newConnection, this, &RaceTvBoard::onNewConnection);
    loadSettings();
    loadLogo();
    if (m_settings.on)
        setOn(true);
}

RaceTvBoard::~RaceTvBoard() = default;

bool RaceTvBoard::savedOn()
{
    // Reads the store directly, so the question can be answered without creating a board.
    return QSettings().value(KeyOn, false).toBool();
}

// The defaults match those of the Settings struct: on a first start the board is off and light,
// with announcements, sound and logo on.
void RaceTvBoard::loadSettings()
{
    QSettings s;
    m_settings.on = savedOn();
    m_settings.show = s.value(KeyShow).toString();
    m_settings.venue = s.value(KeyVenue).toString();
    m_settings.announce = s.value(KeyAnnounce, true).toBool();
    m_settings.sound = s.value(KeySound, true).toBool();
    m_settings.dark = s.value(KeyDark, false).toBool();
    m_settings.showLogo = s.value(KeyShowLogo, true).toBool();
}

void RaceTvBoard::saveSettings() const
{
    QSettings s;
    s.setValue(KeyOn, m_settings.on);
    s.setValue(KeyShow, m_settings.show);
    s.setValue(KeyVenue, m_settings.venue);
    s.setValue(KeyAnnounce, m_settings.announce);
    s.setValue(KeySound, m_settings.sound);
    s.setValue(KeyDark, m_settings.dark);
    s.setValue(KeyShowLogo, m_settings.showLogo);
    syncSettings(s);
}

QString RaceTvBoard::logoPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The application data folder need not exist yet, and the logo can only be written once it
    // does. An existing folder is left as it is.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/race-logo.png");
}

void RaceTvBoard::loadLogo()
{
    QFile file(logoPath());
    // Without a logo file m_logo stays empty, which makes the state report hasLogo as false and
    // "/logo" answer 404.
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_logo = file.readAll();
    // The file's modification time serves as the version, so an unchanged file gives the same
    // number at each start.
    m_logoV = QFileInfo(file).lastModified().toMSecsSinceEpoch();
}

// The members change only after the file has been written, so each early return leaves the logo in
// use untouched. Only the write receives saveError; an unreadable image returns false without a
// reason.
bool RaceTvBoard::setLogo(const QString &path, QString *saveError)
{
    QImage image;
    if (!image.load(path) || image.isNull())
        return false;
    // Shrinks to fit inside 800 x 400 with the proportions kept: 1600 x 400 becomes 800 x 200, and
    // 400 x 800 becomes 200 x 400. Smaller images are not enlarged.
    if (image.width() > LogoWidth || image.height() > LogoHeight)
        image = image.scaled(LogoWidth, LogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded again as PNG whatever the source format was, because "/logo" is served as image/png.
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return false;
    // The old logo stays whole when the new one cannot be written, and the board keeps showing it.
    if (!writeFileAtomic(logoPath(), png, saveError))
        return false;
    m_logo = png;
    m_logoV = nowMs();
    emit changed();
    return true;
}

void RaceTvBoard::removeLogo()
{
    QFile::remove(logoPath());
    m_logo.clear();
    // Removal sets a version too, so a logo added later is not mistaken for the one that was shown
    // before.
    m_logoV = nowMs();
    emit changed();
}

// m_settings.on holds the wish and isOn() the fact. If no port can be opened the wish is still
// saved, m_port stays 0 and isOn() is false. Calling this with the present state opens or closes
// nothing but still saves and emits changed().
void RaceTvBoard::setOn(bool on)
{
    m_settings.on = on;
    if (on && !m_server->isListening()) {
        // Tries 8787 to 8796 and keeps the first that opens, so with 8787 taken the board is found
        // on 8788. The port can therefore differ between starts.
        for (int i = 0; i < PortCount; ++i) {
            if (m_server->listen(QHostAddress::AnyIPv4, quint16(FirstPort + i))) {
                m_port = m_server->serverPort();
                break;
            }
        }
    } else if (!on && m_server->isListening()) {
        // Closing ends only the listening; connections already accepted still get their answer.
        // The poll time and port are cleared so that their getters do not report the previous run.
        m_server->close();
        m_lastPollMs = 0;
        m_port = 0;
    }
    saveSettings();
    emit changed();
}

bool RaceTvBoard::isOn() const
{
    return m_server->isListening();
}

// One link per usable IPv4 address. IPv6 entries are left out because the server listens on IPv4
// only. The links carry the current port, so they have to be fetched again after setOn().
QStringList RaceTvBoard::addresses() const
{
    QStringList out;
    if (!isOn())
        return out;
    for (const NetworkInterfaceInfo &info : NetworkInterfaceLister::current().interfaces()) {
        if (!info.up || !info.running || info.loopback)
            continue;
        for (const NetworkAddressEntry &entry : info.addresses) {
            if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol || entry.ip.isLinkLocal())
                continue;
            out << QStringLiteral("http://%1:%2").arg(entry.ip.toString()).arg(m_port);
        }
    }
    return out;
}

void RaceTvBoard::onNewConnection()
{
    // One signal may stand for several waiting connections, so the loop runs until none is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        setLowDelay(socket);
        // A browser sends its request at once; the gate lets go of a peer that holds the
        // connection open without finishing one, and of one peer holding many.
        if (!m_gate->admit(socket))
            continue;
        // An entry in m_buffers marks a connection whose request is still incomplete. onReadyRead
        // relies on this to tell a waiting connection from one already answered.
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Runs after a normal close and after an abort alike; removing an entry that is already
        // gone does nothing. The socket is deleted later because it is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// A head can arrive in pieces, such as "GET /sta" and then the rest. The whole buffer is searched
// each time, so a blank line split between two reads is found as well.
void RaceTvBoard::onReadyRead(QTcpSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) {
        // Already answered: nothing more is read from this connection.
        socket->readAll();
        return;
    }
    it->append(socket->readAll());
    if (it->contains("\r\n\r\n")) {
        // The request is copied out first because erasing the entry destroys its bytes. The entry
        // goes before the answer is written, so later data on this socket is discarded and cannot
        // cause a second answer.
        const QByteArray request = *it;
        m_buffers.erase(it);
        m_gate->markHeadComplete(socket);
        handleRequest(socket, request);
        // Closes only after the queued answer has been sent; abort() here would cut it off.
        socket->disconnectFromHost();
    } else if (it->size() > MaxRequestBytes) {
        // Reached only while the blank line is missing: 16384 bytes may still wait for more, one
        // byte beyond that drops the connection without an answer.
        m_buffers.erase(it);
        socket->abort();
    }
}

// Only the second word of the request line decides the answer; method, headers and body are not
// looked at. "GET /state?t=5 HTTP/1.1" gives the path "/state", since the URL parser splits off
// the query. A line without a second word leaves the path empty and ends in 404.
void RaceTvBoard::handleRequest(QTcpSocket *socket, const QByteArray &request)
{
    const int lineEnd = request.indexOf("\r\n");
    const QByteArray line = lineEnd >= 0 ? request.left(lineEnd) : request;
    const QList<QByteArray> parts = line.split(' ');
    QString path;
    if (parts.size() >= 2) {
        const QUrl url(QString::fromLatin1(parts.at(1)), QUrl::TolerantMode);
        path = url.path(QUrl::FullyDecoded);
    }

    if (path == QLatin1String("/state")) {
        // Only state requests count as a poll; loading the page, a font or the logo does not move
        // this time.
        m_lastPollMs = nowMs();
        writeResponse(socket, 200, "application/json", stateJson(), false);
    } else if (path == QLatin1String("/") || path == QLatin1String("/index.html")) {
        writeResponse(socket, 200, "text/html; charset=utf-8", resource(QStringLiteral("index.html")), false);
    } else if (path == QLatin1String("/logo") && !m_logo.isEmpty()) {
        writeResponse(socket, 200, "image/png", m_logo, false);
    } else if (path.startsWith(QLatin1String("/BarlowCondensed-")) && path.endsWith(QLatin1String(".ttf"))
               && !path.mid(1).contains(QLatin1Char('/'))) {
        // The condition above admits one plain file name: the path is decoded before the test, so
        // an encoded slash is refused like a written one. The leading slash is cut off to get the
        // resource name.
        const QByteArray font = resource(path.mid(1));
        if (font.isEmpty())
            writeResponse(socket, 404, "text/plain", "not found", false);
        else
            writeResponse(socket, 200, "font/ttf", font, true);
    } else {
        writeResponse(socket, 404, "text/plain", "not found", false);
    }
}

// The length is counted in bytes, not characters, as HTTP requires. Any code but 200 is labelled
// "Not Found", so a new code needs its own text here. Cacheable answers may be kept for 86400 s,
// one day; the others are marked no-store so that a poll gets a fresh snapshot.
void RaceTvBoard::writeResponse(QTcpSocket *socket, int code, const QByteArray &type, const QByteArray &body,
                                bool cacheable)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(code) + (code == 200 ? " OK" : " Not Found") + "\r\n";
    out += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size());
    out += cacheable ? "\r\nCache-Control: max-age=86400" : "\r\nCache-Control: no-store";
    out += "\r\nConnection: close\r\n\r\n";
    out += body;
    socket->write(out);
}

// An unknown name gives an empty array, which handleRequest turns into a 404 for fonts.
QByteArray RaceTvBoard::resource(const QString &name)
{
    QFile file(QStringLiteral(":/web/tv/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray RaceTvBoard::stateJson() const
{
    // Taken once, so "at" and each car's time since its crossing refer to the same moment.
    const qint64 now = nowMs();
    const QList<RaceManager::Race> &races = m_manager->races();
    const RaceControl *control = m_manager->control();

    QString show;
    for (const RaceManager::Race &r : races) {
        if (r.id == m_settings.show)
            show = r.id;
    }
    // The saved choice may be "rotate" or a race that no longer exists. Neither matches an id, so
    // the first race is named instead; with no races it stays empty.
    if (show.isEmpty() && !races.isEmpty())
        show = races.first().id;

    QJsonArray raceArray;
    for (const RaceManager::Race &r : races) {
        const RaceSession *session = m_manager->session(r.id);
        const LapTimer *timer = m_manager->lapTimer(r.id);
        // A session's own configuration goes first, so type and length belong to the results shown
        // beside them.
        const race::RaceConfig config = session ? session->config() : r.config;
        const bool noTimer = m_manager->noTimer(r.id);
        const RaceSession::Phase phase = session ? session->phase() : RaceSession::Idle;
        const QList<RaceResult::Row> rows = session ? session->results() : QList<RaceResult::Row>();

        QString label;
        QString distance;
        if (noTimer) {
            label = config.untimed ? QStringLiteral("Free time") : QStringLiteral("Timed");
            distance = config.untimed ? QStringLiteral("FREE TIME") : QStringLiteral("%1 MIN").arg(config.minutes);
        } else {
            label = race::typeName(config.type);
            distance = config.isLapRace() ? QStringLiteral("%1 LAPS").arg(config.laps)
                                          : QStringLiteral("%1 MIN").arg(config.minutes);
        }
        // The lap the leader is on, capped at the race length: 3 laps done of 10 gives 4, and 10
        // done gives 10 rather than 11. Before there are rows it is 1.
        const int lap = rows.isEmpty() ? 1 : std::min(rows.first().laps + 1, config.laps);
        const qint64 left = session ? session->timeLeftMs() : -1;

        const QHash<int, qint64> crossings = timer ? timer->lastCrossingMs() : QHash<int, qint64>();
        QJsonArray rowArray;
        for (int i = 0; i < rows.size(); ++i) {
            const RaceResult::Row &row = rows.at(i);
            QString stationId;
            // Rows know only a transponder, so the station is looked up through it and the first
            // match wins. A car without a station is still listed, with number 0 and never as
            // stopped.
            for (const QString &sid : r.stations) {
                if (m_manager->transponder(sid) == row.transponder) {
                    stationId = sid;
                    break;
                }
            }
            const RaceStation *record = stationId.isEmpty() ? nullptr : control->station(stationId);
            const bool crossed = row.lastPass >= 0;

            QString gap;
            // The first row has nobody to be measured against and gets a word instead, but only
            // once it has crossed the line. The other rows are compared with it.
            if (i == 0) {
                if (crossed) {
                    if (config.type == race::Race)
                        gap = row.finished ? QStringLiteral("WINNER") : QStringLiteral("LEADER");
                    else
                        gap = QStringLiteral("FASTEST");
                }
            } else {
                gap = race::gapText(config.type, row, rows.first()).toUpper();
            }

            QJsonValue ago(QJsonValue::Null);
            // Milliseconds since the car's last crossing: 97500 at a time of 100000 gives 2500,
            // and a crossing stamped later than now gives 0. A car yet to cross in a timer race
            // counts from the start. The session cannot be null here, since a missing one has the
            // phase Idle.
            if ((phase == RaceSession::Green || phase == RaceSession::Flag) && !row.finished) {
                if (crossings.contains(row.transponder))
                    ago = std::max<qint64>(0, now - crossings.value(row.transponder));
                else if (!crossed && session->isTimerRace())
                    ago = session->elapsedMs();
            }

            // "finished" is sent as true only in the Flag phase; once the session is over it is
            // false for each row, and the race's phase tells the rest.
            rowArray.append(QJsonObject {
                {QStringLiteral("id"), row.transponder},
                {QStringLiteral("num"), stationId.isEmpty() ? 0 : m_manager->carNumber(stationId)},
                {QStringLiteral("name"), race::transponderText(row)},
                {QStringLiteral("car"), row.car},
                {QStringLiteral("laps"), row.laps},
                {QStringLiteral("last"), centis(row.last)},
                {QStringLiteral("best"), centis(row.best)},
                {QStringLiteral("gap"), gap},
                {QStringLiteral("finished"), row.finished && phase == RaceSession::Flag},
                {QStringLiteral("stopped"), record && stationSupported(*record) && stationStopped(*record)
                                                && !row.finished},
                {QStringLiteral("crossed"), crossed},
                {QStringLiteral("agoMs"), ago},
            });
        }

        QJsonArray grid;
        // The grid follows the order of the race's stations and takes entrants from the race's own
        // configuration, not the session's. It does not depend on results, so it is filled even
        // without a session.
        for (const QString &sid : r.stations) {
            const RaceStation *record = control->station(sid);
            if (!record || !stationSupported(*record) || !r.config.entrants.contains(sid))
                continue;
            grid.append(QJsonObject {
                {QStringLiteral("num"), m_manager->carNumber(sid)},
                {QStringLiteral("name"), m_manager->driverName(sid)},
                {QStringLiteral("car"), control->driverName(sid).isEmpty() ? QString() : record->name},
                {QStringLiteral("stopped"), stationStopped(*record)},
            });
        }

        // Without a session the elapsed time and the countdown are 0, while the remaining time is
        // null to set "no limit known" apart from "time is up".
        raceArray.append(QJsonObject {
            {QStringLiteral("id"), r.id},
            {QStringLiteral("name"), r.name},
            {QStringLiteral("phase"), phaseText(session)},
            {QStringLiteral("noTimer"), noTimer},
            {QStringLiteral("type"), race::typeToText(config.type)},
            {QStringLiteral("label"), label.toUpper()},
            {QStringLiteral("title"), race::lengthText(config, noTimer)},
            {QStringLiteral("distance"), distance.toUpper()},
            {QStringLiteral("lapRace"), !noTimer && config.isLapRace()},
            {QStringLiteral("lap"), lap},
            {QStringLiteral("laps"), config.laps},
            {QStringLiteral("elapsedMs"), session ? session->elapsedMs() : 0},
            {QStringLiteral("remainingMs"), left >= 0 ? QJsonValue(left) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("count"), session ? session->countdownLeft() : 0},
            {QStringLiteral("countFrom"), config.countdownSeconds},
            {QStringLiteral("rows"), rowArray},
            {QStringLiteral("grid"), grid},
        });
    }

    // "rotate" is reported only when there is more than one race to rotate through; a single race
    // is sent as mode "race".
    const QJsonObject top {
        {QStringLiteral("at"), now},
        {QStringLiteral("venue"), m_settings.venue},
        {QStringLiteral("hasLogo"), !m_logo.isEmpty()},
        {QStringLiteral("logoV"), m_logoV},
        {QStringLiteral("showLogo"), m_settings.showLogo},
        {QStringLiteral("dark"), m_settings.dark},
        {QStringLiteral("announce"), m_settings.announce},
        {QStringLiteral("sound"), m_settings.sound},
        {QStringLiteral("mode"), m_settings.show == QLatin1String("rotate") && races.size() > 1
                                      ? QStringLiteral("rotate") : QStringLiteral("race")},
        {QStringLiteral("show"), show},
        {QStringLiteral("races"), raceArray},
    };
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

} // namespace rigvane
