/*
 * Shows one car's settings and live values in a dialog and sends the operator's changes to its
 * station. The constructor builds the widgets, then a timer calls refresh(), which looks the
 * station up by id again and redraws from its current state. Clicks send commands without changing
 * that state here, so the controls follow what the station holds. Tuning is the exception:
 * m_tuning keeps the values, hands out a ticket for each read or write, and takes the reply
 * together with its ticket. Once the station can't be found, the dialog rejects itself and stays
 * closed.
 */
#include "race/screens/racecardialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "car/contentscrollarea.h"
#include "race/control/laptimer.h"
#include "race/screens/racecarcontrols.h"
#include "race/screens/racecartexts.h"
#include "race/screens/racecartuningsection.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/screens/racestarttransmission.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/stationprotocol.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

// Zero stands for no cap and gets the "Off" button. The numbers also form the button object names,
// such as "cap75", and are compared with the station's cap to decide which button is checked.
constexpr int CapPercents[] = {0, 75, 50, 30, 15};

QString dash()
{
    return QStringLiteral("\u2013");
}

// Turns a fraction into a rounded percentage: 0.756 gives "76%". The clamp keeps the product
// within ±100,000,000, which fits the long that lround() returns even where long has 32 bits.
QString percentText(double fraction)
{
    return QStringLiteral("%1%").arg(std::lround(std::clamp(fraction, -1e6, 1e6) * 100));
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// isVisibleTo() the parent tells whether the widget would show along with its parent. isVisible()
// would be false for each widget until the dialog itself is on screen, and the comparison would
// then be wrong during the first refresh in the constructor.
void setShown(QWidget *widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

// A title over a control's caption, the left side of a setting row.
QWidget *titledBlock(const QString &title, QLabel *caption, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(cadrel::makeLabel(title, "body", block));
    caption->setParent(block);
    column->addWidget(caption);
    return block;
}

} // namespace

RaceCarDialog::RaceCarDialog(RaceControl *control, RaceManager *manager, const QString &stationId, int carIndex,
                             QWidget *parent)
    : QDialog(parent)
    , m_control(control)
    , m_manager(manager)
    , m_stationId(stationId)
    , m_carIndex(carIndex)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("raceCarDialog"));
    // The race colours are written into the style sheets for the theme in use already.
    setProperty("cadrelKeepColors", true);
    // The station can be missing already. The fields below then start without its name or host,
    // and the refresh() at the end of the constructor rejects the dialog.
    const RaceStation *station = m_control->station(m_stationId);
    setWindowTitle(QStringLiteral("%1 · %2").arg(carNumberText(m_carIndex), station ? station->name : QString()));
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(14);
    // The column scrolls on a small screen; the stop button below it stays in reach.
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    m_pill = new cadrel::Pill(this, cadrel::Pill::Status);
    m_pill->setObjectName(QStringLiteral("carState"));
    header->addWidget(m_pill);
    header->addStretch();
    column->addLayout(header);

    // It quotes the station's host: plain text.
    m_status = cadrel::makeLabel(QString(), "warning", this);
    m_status->setObjectName(QStringLiteral("carStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    auto *identity = new QGridLayout;
    identity->setHorizontalSpacing(12);
    identity->addWidget(cadrel::makeLabel(tr("Car name"), "muted", this), 0, 0);
    identity->addWidget(cadrel::makeLabel(tr("Driver"), "muted", this), 0, 1);
    m_name = new QLineEdit(station ? station->name : QString(), this);
    m_name->setObjectName(QStringLiteral("carName"));
    m_name->setMaxLength(MaxNameLength);
    m_driver = new QLineEdit(m_control->driverName(m_stationId), this);
    m_driver->setObjectName(QStringLiteral("carDriver"));
    m_driver->setMaxLength(MaxNameLength);
    m_driver->setPlaceholderText(tr("Who is driving"));
    identity->addWidget(m_name, 1, 0);
    identity->addWidget(m_driver, 1, 1);
    identity->addWidget(cadrel::makeLabel(tr("Transponder"), "muted", this), 2, 0);
    identity->addWidget(cadrel::makeLabel(tr("Race"), "muted", this), 2, 1);
    const int transponder = m_manager->transponder(m_stationId);
    // Zero or less means no transponder and leaves the field empty; commitTransponder() turns an
    // empty field back into 0.
    m_transponder = new QLineEdit(transponder > 0 ? QString::number(transponder) : QString(), this);
    m_transponder->setObjectName(QStringLiteral("carTransponder"));
    m_transponder->setValidator(new QIntValidator(1, MaxTransponder, m_transponder));
    m_transponder->setPlaceholderText(tr("Number on the transponder"));
    m_race = new QComboBox(this);
    m_race->setObjectName(QStringLiteral("carRace"));
    for (const RaceManager::Race &race : m_manager->races())
        m_race->addItem(race.name, race.id);
    // The items carry the race id as data, so the match is made on the id and two races with the
    // same name stay distinct.
    const int raceIndex = m_race->findData(m_manager->raceOfStation(m_stationId), Qt::UserRole,
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findData() returns -1 when the station's race is not in the list; the first race is shown
    // then.
    m_race->setCurrentIndex(std::max(raceIndex, 0));
    m_race->setEnabled(m_manager->races().size() > 1);
    identity->addWidget(m_transponder, 3, 0);
    identity->addWidget(m_race, 3, 1);
    column->addLayout(identity);

    m_pickRow = new QWidget(this);
    m_pickRow->setObjectName(QStringLiteral("transponderPick"));
    m_pickLayout = new QHBoxLayout(m_pickRow);
    m_pickLayout->setContentsMargins(0, 0, 0, 0);
    m_pickLayout->setSpacing(6);
    column->addWidget(m_pickRow);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // statTile() fills the label pointers passed to it, so the object names can only be set after
    // these four calls.
    tiles->addWidget(statTile(tr("Gas"), cadrel::Tokens::greenText, &m_gas), 1);
    tiles->addWidget(statTile(tr("Brake"), cadrel::Tokens::redText, &m_brake), 1);
    tiles->addWidget(statTile(tr("Steer"), cadrel::Tokens::blueText, &m_steer), 1);
    tiles->addWidget(statTile(tr("Gear"), cadrel::Tokens::ink, &m_gear), 1);
    m_gas->setObjectName(QStringLiteral("liveGas"));
    m_brake->setObjectName(QStringLiteral("liveBrake"));
    m_steer->setObjectName(QStringLiteral("liveSteer"));
    m_gear->setObjectName(QStringLiteral("liveGear"));
    column->addLayout(tiles);

    column->addWidget(raceControls());

    // The section reports clicks through these callbacks, and the dialog turns each into a patch
    // for the station. Steps are worked out by m_tuning from the values it holds, while the two
    // switches send their new state directly.
    RaceCarTuningSection::Actions actions;
    actions.trim = [this](int step) {
        // An empty patch means there is nothing to change, so no request goes out; undo follows
        // the same rule.
        const QJsonObject patch = m_tuning.trimPatch(step);
        if (!patch.isEmpty())
            saveAxis(patch);
    };
    actions.undo = [this] {
        const QJsonObject patch = m_tuning.undoPatch();
        if (!patch.isEmpty())
            saveAxis(patch);
    };
    actions.smoothDeceleration = [this](bool on) { saveAxis({{QString(sp::KeySmoothDeceleration), on}}); };
    actions.rate = [this](int step) { saveAxis(m_tuning.ratePatch(step)); };
    actions.forceFeedback = [this](bool on) { saveFfb({{QString(sp::KeyEnabled), on}}); };
    actions.strength = [this](int step) { saveFfb(m_tuning.strengthPatch(step)); };
    actions.centering = [this](int step) { saveFfb(m_tuning.centeringPatch(step)); };
    m_tuningSection = new RaceCarTuningSection(std::move(actions), this);
    column->addWidget(m_tuningSection);

    // Decided once, when the dialog opens: a check state that changes later neither adds nor
    // removes this button.
    if (m_manager->checkState(m_stationId) != RaceManager::NoCheck) {
        QPushButton *check = cadrel::makeButton(tr("Run the driver check again"), false, this);
        check->setObjectName(QStringLiteral("carCheck"));
        check->setToolTip(tr("The car shows the check on its screen: wheel right, left, gas, brake. It is held "
                             "until the driver has done it."));
        column->addWidget(check);
        connect(check, &QPushButton::clicked, this, [this] {
            m_manager->askCheck(m_stationId);
            cadrel::showToast(this, tr("Check asked: it is on the car's screen"));
        });
    }

    // The button starts without text; refreshStopButton() gives it its text, colour and enabled
    // state before the constructor returns.
    m_stop = cadrel::makeButton(QString(), false, this);
    m_stop->setObjectName(QStringLiteral("carStop"));
    cadrel::setStyleProperty(m_stop, "big", true);
    m_stop->setMinimumHeight(56);
    layout->addWidget(new ContentScrollArea(content, this), 1);
    layout->addWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, &RaceCarDialog::toggleStop);

    // Listening while the dialog is open lets the operator pick the transponder by carrying the
    // car over the loop; the timer runs its time out on its own.
    const QString raceId = m_manager->raceOfStation(m_stationId);
    LapTimer *timer = m_manager->lapTimer(raceId);
    RaceSession *session = m_manager->session(raceId);
    // Either pointer may be null. A timer that is already running, or a session in a phase other
    // than Idle, is left alone, so opening the dialog doesn't restart the timing of a race.
    if (timer && session && timer->linkState() == LapTimer::Linked && !timer->isRunning()
        && session->phase() == RaceSession::Idle)
        timer->start(ListenSeconds, {});

    connect(m_name, &QLineEdit::editingFinished, this, &RaceCarDialog::commitIdentity);
    connect(m_driver, &QLineEdit::editingFinished, this, &RaceCarDialog::commitIdentity);
    connect(m_transponder, &QLineEdit::editingFinished, this, &RaceCarDialog::commitTransponder);
    // activated comes only from a choice by the user, so the setCurrentIndex() above could not
    // move the station. The move is made at once, without waiting for the dialog to close.
    connect(m_race, &QComboBox::activated, this, [this](int index) {
        m_manager->moveStation(m_stationId, m_race->itemData(index).toString());
    });
    // Closing commits as well, to catch edits that never raised editingFinished. QLineEdit holds
    // that signal back while the validator doesn't accept the text, and an emptied transponder
    // field is such a text, so clearing a number takes effect here.
    connect(this, &QDialog::finished, this, &RaceCarDialog::commitIdentity);
    connect(this, &QDialog::finished, this, &RaceCarDialog::commitTransponder);

    m_timer->setObjectName(QStringLiteral("raceCarRefresh"));
    m_timer->setInterval(RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &RaceCarDialog::refresh);
    m_timer->start();

    cadrel::applyDialogChrome(this, station ? station->host : QString());

    // Fills the dialog now instead of after the first timer interval. It has to come after all the
    // widgets exist, because refresh() uses them without null checks.
    refresh();
    loadTuning();
}

RaceCarDialog::~RaceCarDialog() = default;

// Builds one tile for a live value and hands its label out through value, which must not be null.
// The label shows a dash until refreshLive() has data for it.
QWidget *RaceCarDialog::statTile(const QString &title, const QColor &color, QLabel **value)
{
    auto *tile = new QFrame(this);
    tile->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 12px; }")
                            .arg(cadrel::colorName(cadrel::Tokens::surfaceAlt)));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    column->addWidget(cadrel::makeLabel(title, "caption", tile));
    *value = new QLabel(dash(), tile);
    (*value)->setFont(cadrel::font(20, 700));
    (*value)->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cadrel::colorName(color)));
    column->addWidget(*value);
    return tile;
}

// Builds the speed cap and reverse controls without any station values. refresh() shows the block
// only for a supported station and then fills it through refreshRaceControls().
QWidget *RaceCarDialog::raceControls()
{
    m_raceControls = new QWidget(this);
    m_raceControls->setObjectName(QStringLiteral("carRaceControls"));
    auto *section = new QVBoxLayout(m_raceControls);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);

    auto *capHeader = new QHBoxLayout;
    capHeader->addWidget(cadrel::makeLabel(tr("Speed cap · this car"), "h3", m_raceControls));
    capHeader->addStretch();
    m_capStatus = cadrel::makeLabel(QString(), "warning", m_raceControls);
    m_capStatus->setObjectName(QStringLiteral("capStatus"));
    capHeader->addWidget(m_capStatus);
    section->addLayout(capHeader);

    auto *caps = new QHBoxLayout;
    caps->setSpacing(8);
    for (const int percent : CapPercents) {
        QPushButton *button = cadrel::makeButton(percent == 0 ? tr("Off") : QStringLiteral("%1%").arg(percent), false,
                                                 m_raceControls);
        button->setObjectName(QStringLiteral("cap%1").arg(percent));
        button->setCheckable(true);
        button->setMinimumHeight(40);
        caps->addWidget(button, 1);
        // A checkable button flips itself on a click, before the station has taken the cap. The
        // next refresh sets the checks by the station's cap again, so with a cap of 75 a click on
        // 50 can show as checked, fall back, and return once the station holds 50.
        connect(button, &QPushButton::clicked, this, [this, percent] { setSpeedCap(percent); });
        m_capButtons.append({percent, button});
    }
    section->addLayout(caps);

    auto *fine = new QHBoxLayout;
    fine->addWidget(cadrel::makeLabel(tr("Fine-tune"), "muted", m_raceControls));
    fine->addStretch();
    QWidget *stepper = makeStepper(m_raceControls, &m_fineTune, [this](int step) { fineTune(step); });
    stepper->setObjectName(QStringLiteral("capStepper"));
    fine->addWidget(stepper);
    section->addLayout(fine);

    auto *reverse = new QHBoxLayout;
    m_reverseStatus = cadrel::makeLabel(QString(), "muted", m_raceControls);
    m_reverseStatus->setObjectName(QStringLiteral("reverseStatus"));
    reverse->addWidget(titledBlock(tr("Allow reverse"), m_reverseStatus, m_raceControls), 1);
    m_reverse = new cadrel::Toggle(m_raceControls);
    m_reverse->setObjectName(QStringLiteral("reverseAllowed"));
    reverse->addWidget(m_reverse);
    section->addLayout(reverse);
    // clicked, not toggled: refreshRaceControls() calls setChecked(), which raises toggled but not
    // clicked. With toggled, each change read from the station would be sent back to it as a
    // command.
    connect(m_reverse, &QAbstractButton::clicked, this,
            [this](bool allowed) { command(sp::SetLoungeReverse, {{QString(sp::KeyAllowed), allowed}}); });
    return m_raceControls;
}

// The constructor's refresh may have rejected the dialog before its opener shows it. Only showing
// is refused then; hiding still reaches QDialog. deleteLater() keeps the object alive until
// control is back in the event loop, so the opener's call can finish on a valid dialog.
void RaceCarDialog::setVisible(bool visible)
{
    if (visible && m_stationGone) {
        // Rejected by the first refresh already; an opener's open() must not flash it.
        if (testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        return;
    }
    QDialog::setVisible(visible);
}

// Sends without a reply handler: a command that fails raises no message here, and its effect is
// seen only when a later refresh reads the station's state.
void RaceCarDialog::command(QLatin1String event, const QJsonObject &data)
{
    m_control->command(m_stationId, QString(event), data, {});
}

// Runs after an edit of either field and again on closing, so it compares with the current values
// and sends only real differences. Spaces around the text don't count as a change, though the text
// is passed on untrimmed.
void RaceCarDialog::commitIdentity()
{
    const RaceStation *station = m_control->station(m_stationId);
    if (!station)
        return;
    // An emptied name is ignored and the station keeps its own. An emptied driver field does count
    // as a change and is passed on.
    const QString name = m_name->text().trimmed();
    if (!name.isEmpty() && name != station->name)
        m_control->renameStation(m_stationId, m_name->text());
    if (m_driver->text().trimmed() != m_control->driverName(m_stationId))
        m_control->setDriver(m_stationId, m_driver->text());
}

void RaceCarDialog::commitTransponder()
{
    // An empty field converts to 0, the value the constructor shows as no transponder.
    m_manager->setTransponder(m_stationId, m_transponder->text().toInt());
}

// Zero switches the cap off and sends no percentage; other values switch it on and set it in one
// command.
void RaceCarDialog::setSpeedCap(int percent)
{
    if (percent != 0)
        command(sp::SetLoungeSpeedCap, {{QString(sp::KeyEnabled), true}, {QString(sp::KeyPercent), percent}});
    else
        command(sp::SetLoungeSpeedCap, {{QString(sp::KeyEnabled), false}});
}

// Moves the cap by one step of 5 % within 10 to 100, starting from the station's cap and not from
// the label. No cap counts as 100, so "−" on an uncapped car gives 95.
void RaceCarDialog::fineTune(int step)
{
    const RaceStation *station = m_control->station(m_stationId);
    if (!station)
        return;
    const int cap = stationSpeedCap(*station);
    const int current = cap == 0 ? 100 : cap;
    // The integer division drops to a multiple of 5: from 75 the steps lead to 70 and 80, and from
    // 72 a "+" gives 77 and then 75. At 100 a "+" gives 105, which is clamped to 100 and changes
    // nothing.
    const int wanted = std::clamp((current + 5 * step) / 5 * 5, 10, 100);
    // Below the stepper's floor a "−" would round up to 10 %: a step down never frees the car.
    if (wanted == current || (step < 0 && wanted > current))
        return;
    // 100 % is sent as no cap, so a "+" from 95 switches the cap off.
    setSpeedCap(wanted >= 100 ? 0 : wanted);
}

// Chooses the action from the station's state at the moment of the click, not from the button's
// text, which can be one refresh old. Transmission off is tested first, in the same order as in
// refreshStopButton(), so that text and action agree.
void RaceCarDialog::toggleStop()
{
    const RaceStation *station = m_control->station(m_stationId);
    if (!station)
        return;
    if (stationTransmissionOff(*station)) {
        raceStartTransmission(m_manager, m_stationId, this);
        return;
    }
    command(stationStopped(*station) ? sp::ActionLoungeRelease : sp::ActionLoungeStop, QJsonObject());
}

// Runs on the timer, at the end of the constructor and around tuning requests. The station is
// looked up anew each time and its pointer is not kept, because it can go away between two runs.
void RaceCarDialog::refresh()
{
    if (m_stationGone)
        return;
    const RaceStation *station = m_control->station(m_stationId);
    if (!station) {
        // Set before reject(), because the finished signal runs the commit slots and replies still
        // on their way call refresh() again; the flag makes those later calls return at once.
        m_stationGone = true;
        m_timer->stop();
        reject();
        return;
    }
    const StationLabel label = stationStateLabel(*station);
    m_pill->setText(label.text);
    m_pill->setTone(label.tone);
    const QString status = stationStatusText(*station);
    setTextIfChanged(m_status, status);
    setShown(m_status, !status.isEmpty());

    refreshPickRow();
    refreshLive(*station);
    const bool supported = stationSupported(*station);
    setShown(m_raceControls, supported);
    setShown(m_tuningSection, supported);
    // Only a supported station has its race controls updated; for others the block is hidden and
    // keeps its last values.
    if (supported)
        refreshRaceControls(*station);
    m_tuningSection->showTuning(m_tuning);
    refreshStopButton(*station);
}

// Offers the transponders that crossed the loop of this car's race within the last PickWindowMs.
// The row is rebuilt only when its content changes, so a button the operator is about to press
// isn't replaced at each tick.
void RaceCarDialog::refreshPickRow()
{
    LapTimer *timer = m_manager->lapTimer(m_manager->raceOfStation(m_stationId));
    const bool linked = timer && timer->linkState() == LapTimer::Linked;
    QList<int> numbers;
    if (linked) {
        const qint64 now = m_manager->clocks().wall();
        const QHash<int, qint64> seen = timer->lastCrossingMs();
        for (auto it = seen.begin(); it != seen.end(); ++it) {
            if (now - it.value() < PickWindowMs)
                numbers.append(it.key());
        }
        // A QHash has no fixed order. Sorting keeps the buttons in place and gives the same set of
        // numbers the same signature.
        std::sort(numbers.begin(), numbers.end());
    }
    // Describes all that the row shows: "off" without a linked timer, "on" while nothing has
    // crossed, and "on,12,57" after crossings by 12 and 57. Anything new that the row displays has
    // to go into it too, or a change to it won't be drawn.
    QString signature = linked ? QStringLiteral("on") : QStringLiteral("off");
    for (const int number : std::as_const(numbers))
        signature += QStringLiteral(",%1").arg(number);
    if (signature == m_pickSignature)
        return;
    m_pickSignature = signature;

    // takeAt() passes ownership of the item, and deleting the item doesn't delete its widget. The
    // old widgets are hidden at once because deleteLater() leaves them in place until the event
    // loop runs. The stretch at the end is an item without a widget.
    while (QLayoutItem *item = m_pickLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QString sentence;
    if (!linked)
        sentence = tr("Connect the lap timer in the race's Set up to pick a transponder by carrying it over the loop.");
    else if (numbers.isEmpty())
        sentence = tr("Listening. Carry the car over the loop and its transponder shows up here.");
    else
        sentence = tr("Just crossed:");
    QLabel *caption = cadrel::makeLabel(sentence, "muted", m_pickRow);
    caption->setObjectName(QStringLiteral("pickCaption"));
    caption->setWordWrap(true);
    m_pickLayout->addWidget(caption);
    for (const int number : std::as_const(numbers)) {
        QPushButton *pick = cadrel::makeButton(QString::number(number), false, m_pickRow);
        pick->setObjectName(QStringLiteral("pickTransponder"));
        cadrel::setStyleProperty(pick, "small", true);
        m_pickLayout->addWidget(pick);
        connect(pick, &QPushButton::clicked, this, [this, number] {
            m_transponder->setText(QString::number(number));
            // setText() doesn't raise editingFinished, so the picked number has to be committed
            // here.
            commitTransponder();
        });
    }
    m_pickLayout->addStretch();
}

// Shows dashes for an unsupported station or one without live data, so old readings don't linger.
// Once there is data, a missing value reads as 0.
void RaceCarDialog::refreshLive(const RaceStation &station)
{
    const QJsonObject &live = station.live;
    if (!stationSupported(station) || live.isEmpty()) {
        for (QLabel *value : {m_gas, m_brake, m_steer, m_gear})
            setTextIfChanged(value, dash());
        return;
    }
    setTextIfChanged(m_gas, percentText(live.value(sp::KeyThrottle).toDouble(0)));
    setTextIfChanged(m_brake, percentText(live.value(sp::KeyBrake).toDouble(0)));
    setTextIfChanged(m_steer, steeringText(live.value(sp::KeySteering).toDouble(0)));
    setTextIfChanged(m_gear, gearText(live.value(sp::KeyGear).toInt(0)));
}

// Brings the controls in line with the station's own state. The cap of this car and the one for
// all cars are separate values, and 0 means none for both.
void RaceCarDialog::refreshRaceControls(const RaceStation &station)
{
    const int cap = stationSpeedCap(station);
    // The percentage counts only while the limiter is on; a stored percentage with the limiter off
    // is treated as no cap.
    const int all = station.loungeState.value(sp::KeyPitLimiter).toBool(false)
        ? station.loungeState.value(sp::KeyPitLimiterPercent).toInt(0)
        : 0;
    // A cap set by the stepper, such as 65, matches no button and leaves them all unchecked; a cap
    // of 0 checks "Off".
    for (const auto &[percent, button] : std::as_const(m_capButtons)) {
        if (button->isChecked() != (percent == cap))
            button->setChecked(percent == cap);
    }
    setTextIfChanged(m_fineTune, cap == 0 ? tr("Full") : QStringLiteral("%1%").arg(cap));
    QString capText;
    // The lower cap wins in the text. With 50 for this car and 30 for all, it says that the 30
    // applies; with 30 and 50 it names only this car's 30. Without a cap of its own, the car shows
    // the all-cars cap or "No limit".
    if (cap != 0)
        capText = all != 0 && all < cap ? tr("%1% · all-cars %2% applies").arg(cap).arg(all)
                                        : tr("Max %1% throttle").arg(cap);
    else
        capText = all != 0 ? tr("All-cars cap %1%").arg(all) : tr("No limit");
    setTextIfChanged(m_capStatus, capText);
    // A station that doesn't report the setting counts as allowing reverse.
    const bool reverse = station.loungeState.value(sp::KeyReverseAllowed).toBool(true);
    if (m_reverse->isChecked() != reverse)
        m_reverse->setChecked(reverse);
    setTextIfChanged(m_reverseStatus, reverse ? tr("On: the driver can back up") : tr("Off: reverse does nothing"));
}

// The first case that fits wins: transmission off, then held for a race, then the ordinary stop or
// resume state. Transmission comes first so that the button offers to start it even on a stopped
// car.
void RaceCarDialog::refreshStopButton(const RaceStation &station)
{
    const QString number = carNumberText(m_carIndex);
    if (stationTransmissionOff(station)) {
        const QString readiness = stationReadiness(station);
        // The button stays enabled when the station isn't ready; the reason replaces the car
        // number in the text.
        applyCarButton(m_stop, true,
                       readiness.isEmpty() ? tr("\u25B6  Start transmission on car %1").arg(number)
                                           : tr("\u25B6  Start transmission (%1)").arg(readiness),
                       "go");
        return;
    }
    if (stationSupported(station) && stationStopped(station) && !m_manager->isRacing(m_stationId)) {
        // This dialog cannot release a car that waits for its race.
        applyCarButton(m_stop, false, tr("Held until its race starts"), "locked");
        return;
    }
    setCarButtonState(m_stop, station, tr("\u25A0  Stop car %1").arg(number), tr("\u25B6  Resume car %1").arg(number));
}

// Asks the station for the axis and the force feedback settings in two independent requests.
// Either reply may come first or fail, and each redraws the dialog on its own.
void RaceCarDialog::loadTuning()
{
    // A reply can arrive after the dialog has been deleted. The callbacks therefore capture this
    // guarded pointer, which turns null then, and not the bare this.
    const QPointer<RaceCarDialog> self(this);
    const int axisTicket = m_tuning.readAxis();
    m_control->request(m_stationId, QString(sp::GetAxisSettings), QJsonObject(),
                       [self, axisTicket](bool ok, const QJsonObject &reply) {
        if (!self)
            return;
        self->m_tuning.takeAxisReply(axisTicket, ok, reply);
        self->refresh();
    });
    const int ffbTicket = m_tuning.readFfb();
    m_control->request(m_stationId, QString(sp::GetWheelFfb), QJsonObject(),
                       [self, ffbTicket](bool ok, const QJsonObject &reply) {
        if (!self)
            return;
        self->m_tuning.takeFfbReply(ffbTicket, ok, reply);
        self->refresh();
    });
}

// Records the patch in m_tuning, redraws, and then sends it. The ticket ties the later reply to
// this write, as several can be under way when the operator clicks quickly.
void RaceCarDialog::saveAxis(const QJsonObject &patch)
{
    const int ticket = m_tuning.writeAxis(patch);
    refresh();
    const QPointer<RaceCarDialog> self(this);
    m_control->request(m_stationId, QString(sp::SetAxisSettings), patch,
                       [self, ticket](bool ok, const QJsonObject &reply) {
        if (!self)
            return;
        const QJsonValue success = reply.value(sp::KeySuccess);
        // Only an explicit false in the reply counts as a refusal. A reply that arrived with ok
        // but has no success value, or one that isn't a boolean, counts as saved; without ok the
        // write has failed whatever the reply holds.
        const bool saved = ok && !(success.isBool() && !success.toBool());
        // m_tuning decides whether this result calls for a message, so the toast depends on its
        // answer and not on saved alone.
        if (self->m_tuning.takeAxisWriteReply(ticket, saved))
            cadrel::showToast(self, tr("Couldn't save on this station"));
        self->refresh();
    });
}

// Follows the same steps as saveAxis(), but passes ok and the whole reply to m_tuning, which
// judges there whether the write succeeded.
void RaceCarDialog::saveFfb(const QJsonObject &patch)
{
    const int ticket = m_tuning.writeFfb(patch);
    refresh();
    const QPointer<RaceCarDialog> self(this);
    m_control->request(m_stationId, QString(sp::SetWheelFfb), patch,
                       [self, ticket](bool ok, const QJsonObject &reply) {
        if (!self)
            return;
        if (self->m_tuning.takeFfbWriteReply(ticket, ok, reply))
            cadrel::showToast(self, tr("Couldn't update force feedback"));
        self->refresh();
    });
}

} // namespace rigvane
