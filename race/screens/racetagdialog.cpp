/*
 * Lets the user assign a transponder to one station, by picking a recent crossing, by typing a
 * number, or by clearing it. A repeating timer calls refresh(), which reads the lap timer and the
 * session, sets the status text and rebuilds the crossing buttons when their content has changed.
 * The choices go through the race manager's setTransponder() and then close the dialog. Listening
 * is started on opening and can be started again with the button.
 */
#include "race/screens/racetagdialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/literalmnemonic.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "race/control/laptimer.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/rcui/factories.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

const QString Joiner = QStringLiteral("   ·   ");

} // namespace

RaceTagDialog::RaceTagDialog(RaceManager *manager, const QString &stationId, QWidget *parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_stationId(stationId)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("raceTagDialog"));
    setWindowTitle(tr("Transponder · %1").arg(manager->driverName(stationId)));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);

    m_status = cadrel::makeLabel(QString(), "body", this);
    m_status->setObjectName(QStringLiteral("tagStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    m_listen = cadrel::makeButton(tr("Listen for transponders"), true, this);
    m_listen->setObjectName(QStringLiteral("tagListen"));
    layout->addWidget(m_listen, 0, Qt::AlignLeft);
    connect(m_listen, &QPushButton::clicked, this, &RaceTagDialog::listen);

    m_crossings = new QVBoxLayout;
    m_crossings->setSpacing(6);
    layout->addLayout(m_crossings);
    layout->addWidget(cadrel::makeHairline(this));

    layout->addWidget(cadrel::makeLabel(tr("Or type the number printed on the transponder"), "muted", this));
    auto *typed = new QHBoxLayout;
    typed->setSpacing(8);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("tagNumber"));
    m_number->setPlaceholderText(tr("Number"));
    m_number->setMaxLength(NumberMaxLength);
    const int current = manager->transponder(stationId);
    // 0 means no transponder, so the field stays empty and shows its placeholder.
    if (current > 0)
        m_number->setText(QString::number(current));
    QPushButton *use = cadrel::makeButton(tr("Use this number"), false, this);
    use->setObjectName(QStringLiteral("tagUseNumber"));
    QPushButton *none = cadrel::makeButton(tr("No transponder"), false, this);
    none->setObjectName(QStringLiteral("tagNone"));
    cadrel::setStyleProperty(none, "ghost", true);
    typed->addWidget(m_number, 1);
    typed->addWidget(use);
    typed->addWidget(none);
    layout->addLayout(typed);
    connect(use, &QPushButton::clicked, this, &RaceTagDialog::useTypedNumber);
    connect(m_number, &QLineEdit::returnPressed, this, &RaceTagDialog::useTypedNumber);
    connect(none, &QPushButton::clicked, this, [this] {
        // Storing 0 removes the assignment; the typed field refuses 0, so this button is the way
        // to clear it.
        m_manager->setTransponder(m_stationId, 0);
        accept();
    });

    m_timer->setObjectName(QStringLiteral("tagRefresh"));
    m_timer->setInterval(RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &RaceTagDialog::refresh);
    m_timer->start();
    cadrel::applyDialogChrome(this);
    // listen() runs before the first refresh(), so the dialog opens with the status and crossings
    // already filled in instead of waiting for the first tick.
    listen();
    refresh();
}

void RaceTagDialog::listen()
{
    const QString raceId = m_manager->raceOfStation(m_stationId);
    LapTimer *timer = m_manager->lapTimer(raceId);
    RaceSession *session = m_manager->session(raceId);
    // Starts only with a linked timer that is not already running and a session still in Idle, so
    // opening this dialog can't disturb a race under way. In the other cases it returns quietly
    // and refresh() explains the state.
    if (!timer || !session || timer->linkState() != LapTimer::Linked || timer->isRunning()
        || session->phase() != RaceSession::Idle)
        return;
    // Cleared before the new attempt, so an old failure is not shown while the answer is pending.
    m_startFailed = false;
    // The answer may arrive after the dialog has been closed and deleted; the guard is then null
    // and the callback does nothing.
    const QPointer<RaceTagDialog> guard(this);
    timer->start(ListenSeconds, [guard](bool ok) {
        if (!guard)
            return;
        guard->m_startFailed = !ok;
        guard->refresh();
    });
}

void RaceTagDialog::useTypedNumber()
{
    bool ok = false;
    // toInt() fails on letters, an empty field and numbers too large for an int, and the dialog
    // then stays open with the text untouched. Leading zeros are dropped: "0042" gives 42.
    const int number = m_number->text().trimmed().toInt(&ok, 10);
    if (!ok || number <= 0)
        return;
    m_manager->setTransponder(m_stationId, number);
    accept();
}

// Looks up the race, timer and session again on every tick, since the pointers may change or
// become null while the dialog is open.
void RaceTagDialog::refresh()
{
    const QString raceId = m_manager->raceOfStation(m_stationId);
    LapTimer *timer = m_manager->lapTimer(raceId);
    RaceSession *session = m_manager->session(raceId);
    const bool linked = timer && timer->linkState() == LapTimer::Linked;
    const bool listening = linked && timer->isRunning();
    const bool idle = session && session->phase() == RaceSession::Idle;

    if (!linked)
        m_status->setText(tr("The lap timer isn't connected. Connect it in this race's Set up to pick a "
                             "transponder by carrying the car over the loop, or type its number below."));
    else if (listening)
        m_status->setText(tr("Listening. Carry this car over the loop and its transponder shows up here."));
    else if (m_startFailed)
        m_status->setText(tr("The lap timer didn't start listening. Try again, or type the number below."));
    else
        m_status->setText(tr("The lap timer is connected but not listening."));
    // Shown under the same conditions that listen() checks, so a visible button has something to
    // do.
    m_listen->setVisible(linked && idle && !listening);

    QList<QPair<int, qint64>> crossings;
    if (timer) {
        const QHash<int, qint64> lastSeen = timer->lastCrossingMs();
        for (auto it = lastSeen.begin(); it != lastSeen.end(); ++it)
            crossings.append({it.key(), it.value()});
    }
    // Most recent first; the number settles ties so the order never flickers between refreshes.
    std::sort(crossings.begin(), crossings.end(), [](const QPair<int, qint64> &a, const QPair<int, qint64> &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    const qint64 now = m_manager->clocks().wall();
    // The signature sums up what the buttons show: the own transponder, then the numbers in order
    // with their ages in steps of AgeStepMs. Own number 7 and a crossing of 12 in age step 0 give
    // "7|12:0".
    QString signature = QString::number(m_manager->transponder(m_stationId));
    for (const QPair<int, qint64> &crossing : std::as_const(crossings)) {
        // A crossing stamped after now (the wall clock stepped back) counts as just now.
        const qint64 age = std::max<qint64>(0, now - crossing.second);
        signature += QStringLiteral("|%1:%2").arg(crossing.first).arg(age / AgeStepMs);
    }
    // Leaving unchanged buttons alone keeps focus and a half-finished click from being lost on
    // each tick.
    if (signature == m_signature)
        return;
    m_signature = signature;
    rebuildCrossings(raceId, crossings, now);
}

void RaceTagDialog::rebuildCrossings(const QString &raceId, const QList<QPair<int, qint64>> &crossings, qint64 now)
{
    // The old buttons have to go first, because new ones are appended to the same layout.
    cadrel::race::clearLayout(m_crossings);
    const int own = m_manager->transponder(m_stationId);
    const QStringList raceStations = m_manager->stations(raceId);
    for (const QPair<int, qint64> &crossing : crossings) {
        const int number = crossing.first;
        // Whole seconds, rounded down: 2999 ms gives 2 and reads "just now", 89 s is shown in
        // seconds, and 90 s becomes "1 min ago".
        const qint64 seconds = std::max<qint64>(0, now - crossing.second) / 1000;
        QString age;
        if (seconds < 3)
            age = tr("crossed just now");
        else if (seconds < 90)
            age = tr("crossed %1 s ago").arg(seconds);
        else
            age = tr("crossed %1 min ago").arg(seconds / 60);
        QString text = QStringLiteral("%1   ·   %2").arg(QString::number(number), age);
        // Warns that the number is already used by another car in this race; the first match is
        // enough, and the button stays usable.
        for (const QString &other : raceStations) {
            if (other != m_stationId && m_manager->transponder(other) == number) {
                text += Joiner + tr("on %1").arg(m_manager->driverName(other));
                break;
            }
        }
        if (number == own)
            text += Joiner + tr("this car");
        // Qt reads "&" in button text as a shortcut marker and a driver's name may contain one, so
        // the text is passed through literalMnemonic(). The car's current number gets the
        // highlighted style.
        QPushButton *button = cadrel::makeButton(cadrel::literalMnemonic(text), number == own, this);
        button->setObjectName(QStringLiteral("tagCrossing"));
        button->setMinimumHeight(44);
        // number is captured by value because the loop variable is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, number] {
            m_manager->setTransponder(m_stationId, number);
            accept();
        });
        m_crossings->addWidget(button);
    }
}

void RaceTagDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to the field it is typed in; it never presses one of the dialog's buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog would otherwise press its default button on Return. The number field still emits
        // returnPressed, as it handles the key before the dialog does; other keys, Escape among
        // them, keep their usual effect.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rigvane
