/*
 * Builds a dialog over a RaceControl: a safety link switch with its timeout, the list of known
 * stations, and two ways to add more, by typed address or by network scan. Station data stays in
 * the control. Clicks call it, and its change signals bring the dialog back to rebuildList, which
 * draws the list afresh. Adding and scanning answer later through callbacks, so those hold a
 * QPointer to the dialog and do nothing once it is gone. Scan results live in a separate scroll
 * area, and the two areas share the height through fitListToResults.
 */
#include "race/screens/racestationsdialog.h"

#include "cadrelui/components/toast.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "race/control/racecontrol.h"
#include "race/screens/racestatustexts.h"
#include "race/rcui/factories.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

// The control is kept as a plain pointer and used by nearly every handler, so it must outlive the
// dialog. The widgets that rebuildList reads (count label, search field, list layout) have to
// exist before its first call at the end.
RaceStationsDialog::RaceStationsDialog(RaceControl *control, QWidget *parent)
    : QDialog(parent)
    , m_control(control)
{
    setObjectName(QStringLiteral("raceStationsDialog"));
    setWindowTitle(tr("Race control stations"));
    setMinimumWidth(560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);

    auto *safetyRow = new QHBoxLayout;
    auto *safetyText = new QVBoxLayout;
    safetyText->setSpacing(0);
    safetyText->addWidget(cadrel::makeLabel(tr("Safety link"), "h3", this));
    QLabel *safetyNote = cadrel::makeLabel(tr("Every car stops by itself if it stops hearing this Cadrel (Cadrel "
                                              "closed, PC asleep, network down). Closing the Cadrel switches it off "
                                              "first."),
                                           "muted", this);
    safetyNote->setWordWrap(true);
    safetyText->addWidget(safetyNote);
    safetyRow->addLayout(safetyText, 1);
    m_safety = new cadrel::Toggle(this);
    m_safety->setObjectName(QStringLiteral("safetyLink"));
    // Read once, when the dialog is built; rebuildList does not touch the switch or the timeout
    // buttons.
    m_safety->setChecked(control->watchdog());
    safetyRow->addWidget(m_safety, 0, Qt::AlignTop);
    layout->addLayout(safetyRow);
    // Listens to clicked, which setChecked does not emit, so only a user's action reaches the
    // control. setWatchdog takes both values at once, so the current timeout is passed along
    // unchanged.
    connect(m_safety, &QAbstractButton::clicked, this,
            [this](bool on) { m_control->setWatchdog(on, m_control->watchdogTimeoutMs()); });

    auto *timeoutRow = new QHBoxLayout;
    timeoutRow->setSpacing(8);
    timeoutRow->addWidget(cadrel::makeLabel(tr("Stop after"), "muted", this));
    for (const int ms : {1000, 2000, 5000}) {
        // Integer division makes the label, 2000 becoming "2 s". A choice that is not a whole
        // number of seconds would be cut short: 1500 would read "1 s".
        QPushButton *button = cadrel::makeButton(QStringLiteral("%1 s").arg(ms / 1000), false, this);
        button->setObjectName(QStringLiteral("timeout%1").arg(ms));
        button->setCheckable(true);
        button->setMinimumHeight(32);
        // If the control holds a timeout other than these three, no button starts out checked.
        button->setChecked(ms == control->watchdogTimeoutMs());
        timeoutRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, ms] { chooseTimeout(ms); });
        m_timeouts.append({ms, button});
    }
    timeoutRow->addStretch(1);
    layout->addLayout(timeoutRow);
    layout->addWidget(cadrel::makeHairline(this));

    auto *header = new QHBoxLayout;
    m_count = cadrel::makeLabel(QString(), "h3", this);
    m_count->setObjectName(QStringLiteral("stationCount"));
    header->addWidget(m_count);
    header->addStretch(1);
    QPushButton *clear = cadrel::makeButton(tr("Clear"), false, this);
    clear->setObjectName(QStringLiteral("clearIncluded"));
    cadrel::setStyleProperty(clear, "ghost", true);
    header->addWidget(clear);
    layout->addLayout(header);
    connect(clear, &QPushButton::clicked, this, [this] { m_control->clearIncluded(); });

    QLabel *listNote = cadrel::makeLabel(
        tr("Turn on the stations in this venue. Remove the ones that aren't yours anymore."), "muted", this);
    listNote->setWordWrap(true);
    layout->addWidget(listNote);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("stationSearch"));
    m_search->setPlaceholderText(tr("Search name or IP"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    // Each edit of the text redraws the whole list; the signal's text argument is dropped because
    // rebuildList reads the field itself.
    connect(m_search, &QLineEdit::textChanged, this, &RaceStationsDialog::rebuildList);

    auto *scroll = new QScrollArea(this);
    m_listArea = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(ListMinHeight);
    m_listContainer = new QWidget(scroll);
    m_listContainer->setObjectName(QStringLiteral("stationList"));
    m_list = new QVBoxLayout(m_listContainer);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    // The scroll area takes ownership of the container, and rows are parented to that container
    // rather than to the dialog.
    scroll->setWidget(m_listContainer);
    layout->addWidget(scroll, 1);

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("stationAddress"));
    m_address->setPlaceholderText(tr("Add a station by its IP, for example 192.168.1.24"));
    m_add = cadrel::makeButton(tr("Add"), false, this);
    m_add->setObjectName(QStringLiteral("addStation"));
    m_scan = cadrel::makeButton(tr("Scan network"), false, this);
    m_scan->setObjectName(QStringLiteral("scanNetwork"));
    addRow->addWidget(m_address, 1);
    addRow->addWidget(m_add);
    addRow->addWidget(m_scan);
    layout->addLayout(addRow);
    connect(m_add, &QPushButton::clicked, this, &RaceStationsDialog::addByAddress);
    // Return in the field does the same as the Add button. The line edit emits this signal itself,
    // before keyPressEvent below swallows the key.
    connect(m_address, &QLineEdit::returnPressed, this, &RaceStationsDialog::addByAddress);
    connect(m_scan, &QPushButton::clicked, this, &RaceStationsDialog::scan);

    // The results scroll on their own: a venue can hold more new stations than a small screen
    // has room for below the list.
    m_resultsArea = new QScrollArea(this);
    m_resultsArea->setObjectName(QStringLiteral("scanResults"));
    m_resultsArea->setWidgetResizable(true);
    m_resultsArea->setFrameShape(QFrame::NoFrame);
    auto *resultsContainer = new QWidget(m_resultsArea);
    m_results = new QVBoxLayout(resultsContainer);
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(4);
    m_resultsArea->setWidget(resultsContainer);
    // Stays hidden until a scan has something to say, which also lets the list keep its full
    // minimum height.
    m_resultsArea->hide();
    layout->addWidget(m_resultsArea);

    // Both a change to the set of stations and a change to a single one redraw everything; there
    // is no per-row update.
    connect(control, &RaceControl::stationsChanged, this, &RaceStationsDialog::rebuildList);
    connect(control, &RaceControl::stationChanged, this, &RaceStationsDialog::rebuildList);

    cadrel::applyDialogChrome(this, tr("Safety link and which stations this Cadrel controls"));
    rebuildList();
}

// Sends the new timeout together with the switch's present state, so picking a time never turns
// the safety link on or off. Picking 2000 then leaves the buttons at off, on, off. The setChecked
// calls emit no clicked, so they do not come back here.
void RaceStationsDialog::chooseTimeout(int ms)
{
    m_control->setWatchdog(m_safety->isChecked(), ms);
    // The three act as one choice; clicking the chosen one keeps it chosen.
    for (const QPair<int, QPushButton *> &choice : std::as_const(m_timeouts))
        choice.second->setChecked(choice.first == ms);
}

// Throws away all rows and makes them again from the control's stations, the search text and
// m_pendingRemoval. It can be called at any time after construction. One caller is a row's own
// Remove button, so the row being cleared may still be delivering its click.
void RaceStationsDialog::rebuildList()
{
    cadrel::race::clearLayout(m_list);

    const QList<RaceStation> &stations = m_control->stations();
    int chosen = 0;
    for (const RaceStation &station : stations) {
        if (m_control->isIncluded(station.id))
            ++chosen;
    }
    // Counts all stations, not those matching the search: with 5 stations, 2 of them included and
    // 1 matching, it still reads "2 of 5 chosen".
    m_count->setText(tr("Stations · %1 of %2 chosen").arg(chosen).arg(stations.size()));

    // Trimmed, so a search of blanks alone counts as empty and shows every station.
    const QString search = m_search->text().trimmed();
    QList<RaceStation> shown;
    for (const RaceStation &station : stations) {
        if (search.isEmpty() || station.name.contains(search, Qt::CaseInsensitive)
            || station.host.contains(search, Qt::CaseSensitive))
            shown.append(station);
    }
    // Included first; race control's order stays within each group.
    std::stable_sort(shown.begin(), shown.end(), [this](const RaceStation &a, const RaceStation &b) {
        // True only when a is included and b is not, so two stations of the same group compare as
        // equal and the stable sort leaves them in order. With A off, B on, C off, D on the result
        // is B, D, A, C.
        return m_control->isIncluded(a.id) && !m_control->isIncluded(b.id);
    });

    // Having no stations at all is tested first, so a leftover search text does not turn that case
    // into "no match". In both cases shown is empty and the loop below adds no rows.
    if (stations.isEmpty()) {
        QLabel *empty = cadrel::makeLabel(tr("No stations yet. Add one by IP or scan the network."), "muted",
                                          m_listContainer);
        empty->setObjectName(QStringLiteral("stationsEmpty"));
        m_list->addWidget(empty);
    } else if (shown.isEmpty()) {
        QLabel *none = cadrel::makeLabel(tr("No station matches “%1”.").arg(search), "muted", m_listContainer);
        none->setObjectName(QStringLiteral("stationsNoMatch"));
        m_list->addWidget(none);
    }

    for (const RaceStation &station : std::as_const(shown)) {
        // The row's handlers capture this copy, since the station itself belongs to a list that
        // ends with this call.
        const QString id = station.id;
        const bool included = m_control->isIncluded(id);
        auto *row = new QFrame(m_listContainer);
        row->setObjectName(QStringLiteral("stationRow"));
        // The object names are the same in every row; this property tells which station a row
        // stands for.
        row->setProperty("stationId", id);
        cadrel::setStyleProperty(row, "row", true);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 6, 6, 6);
        rowLayout->setSpacing(10);

        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        QLabel *name = cadrel::makeLabel(station.name, "body", row);
        name->setObjectName(QStringLiteral("stationName"));
        text->addWidget(name);
        const QString detail = included ? QStringLiteral("%1 · %2").arg(station.host, stationStateLabel(station).text)
                                        : station.host;
        QLabel *detailLabel = cadrel::makeLabel(detail, "muted", row);
        detailLabel->setObjectName(QStringLiteral("stationDetail"));
        text->addWidget(detailLabel);
        rowLayout->addLayout(text, 1);

        QPushButton *remove = cadrel::makeButton(tr("Remove"), false, row);
        remove->setObjectName(QStringLiteral("removeStation"));
        cadrel::setStyleProperty(remove, "small", true);
        // Removal takes two clicks: the first stores the id and redraws, the second, on the button
        // now drawn as danger, removes. As one id is held, arming another row disarms the first.
        // Being a member, it survives redraws caused by a search or a station change.
        if (id == m_pendingRemoval) {
            cadrel::setStyleProperty(remove, "danger", true);
            connect(remove, &QPushButton::clicked, this, [this, id] {
                // Cleared before the removal, so a redraw that the removal sets off finds no row
                // armed.
                m_pendingRemoval.clear();
                m_control->removeStation(id);
            });
        } else {
            cadrel::setStyleProperty(remove, "ghost", true);
            remove->setToolTip(tr("Forget this station on this PC"));
            connect(remove, &QPushButton::clicked, this, [this, id] {
                m_pendingRemoval = id;
                // Nothing is sent to the control yet; the redraw only swaps this button for the
                // confirming one.
                rebuildList();
            });
        }
        rowLayout->addWidget(remove);

        auto *include = new cadrel::Toggle(row);
        include->setObjectName(QStringLiteral("includeStation"));
        include->setChecked(included);
        rowLayout->addWidget(include);
        connect(include, &QAbstractButton::clicked, this, [this, id](bool on) { m_control->setIncluded(id, on); });

        m_list->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay at the top instead of spreading out.
    m_list->addStretch(1);
}

// Passes the trimmed text on without checking its form; an empty field does nothing. The Add
// button is disabled until the answer comes and comes back on success and failure alike. Success
// empties the field, while failure keeps the text so it can be corrected and tried again.
void RaceStationsDialog::addByAddress()
{
    const QString address = m_address->text().trimmed();
    if (address.isEmpty())
        return;
    // Race control probes the address; one already on the list is only included.
    m_add->setEnabled(false);
    const QPointer<RaceStationsDialog> guard(this);
    m_control->addStationByAddress(address, [guard, address](bool ok) {
        if (!guard)
            return;
        guard->m_add->setEnabled(true);
        if (ok)
            guard->m_address->clear();
        else
            cadrel::showToast(guard, tr("Couldn't reach %1 — check it's on and on this network").arg(address));
    });
}

// Puts the results area back to its empty state before asking, so old finds are not shown during a
// new scan. The button doubles as the progress sign and is restored in showScanResults.
void RaceStationsDialog::scan()
{
    m_scan->setEnabled(false);
    m_scan->setText(tr("Scanning…"));
    cadrel::race::clearLayout(m_results);
    m_resultsArea->hide();
    // Must follow the hide: it looks at the area's visibility to give the list its full minimum
    // back.
    fitListToResults();
    const QPointer<RaceStationsDialog> guard(this);
    m_control->scanNetwork([guard](const QList<QString> &results) {
        if (guard)
            guard->showScanResults(results);
    });
}

// Shows the found stations that are not yet listed. The known hosts are read now rather than when
// the scan began, so a station added in the meantime is left out.
void RaceStationsDialog::showScanResults(const QList<QString> &results)
{
    m_scan->setEnabled(true);
    m_scan->setText(tr("Scan network"));

    QStringList known;
    for (const RaceStation &station : m_control->stations())
        known << station.host;
    QList<QPair<QString, QString>> fresh;
    for (const QString &entry : results) {
        // An entry is an address, optionally followed by a bar and more text. For "host7|abc" the
        // bar is at 5, giving "host7" and "abc", shown as "host7 · Rigvane abc". Without a bar
        // indexOf gives -1 and the whole entry is the address.
        const int bar = entry.indexOf(QLatin1Char('|'));
        const QString address = bar < 0 ? entry : entry.left(bar);
        if (!known.contains(address))
            fresh.append({address, bar < 0 ? QString() : entry.mid(bar + 1)});
    }

    if (fresh.isEmpty()) {
        // Two different outcomes end here: the scan returned nothing, or each address it returned
        // is already listed.
        QLabel *none = cadrel::makeLabel(results.isEmpty() ? tr("No stations found on this network.")
                                                           : tr("Every station found is already in the list."),
                                         "muted", this);
        none->setObjectName(QStringLiteral("scanNone"));
        m_results->addWidget(none);
        showResultsArea();
        return;
    }
    m_results->addWidget(cadrel::makeLabel(tr("Found on this network"), "h3", this));
    for (const QPair<QString, QString> &found : std::as_const(fresh)) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("foundStation"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QString text = found.second.isEmpty() ? found.first
                                                    : tr("%1 · Rigvane %2").arg(found.first, found.second);
        QLabel *label = cadrel::makeLabel(text, "body", row);
        label->setObjectName(QStringLiteral("foundLabel"));
        rowLayout->addWidget(label, 1);
        QPushButton *add = cadrel::makeButton(tr("Add"), false, row);
        add->setObjectName(QStringLiteral("addFound"));
        cadrel::setStyleProperty(add, "small", true);
        rowLayout->addWidget(add);
        // A copy for the click handler, because found refers into a list local to this call. The
        // raw row pointer is fine to capture, as the button is a child of the row and cannot be
        // clicked after it is gone.
        const QString address = found.first;
        connect(add, &QPushButton::clicked, this, [this, address, row] { addFound(address, row); });
        m_results->addWidget(row);
    }
    showResultsArea();
}

// Shows the area at once but sizes it in a queued call, which runs when control is back in the
// event loop and is dropped if the dialog is destroyed first.
void RaceStationsDialog::showResultsArea()
{
    m_resultsArea->show();
    // Measured once the rows just added are polished and shown (before, their styled heights
    // are not known): then the area is as tall as its content where there is room, and never
    // below one row, and an open dialog grows to show it whole where its screen has room.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int content = m_resultsArea->widget()->sizeHint().height();
            m_resultsArea->setMaximumHeight(content);
            // Taking the smaller value keeps the minimum from exceeding the maximum just set: were
            // ResultsMinHeight 40, content of 30 would get 30 for both.
            m_resultsArea->setMinimumHeight(std::min(content, ResultsMinHeight));
            // The list's minimum is lowered before the dialog is grown, so the growth starts from
            // the reduced height.
            fitListToResults();
            cadrel::growDialogToContent(this, m_resultsArea);
        },
        Qt::QueuedConnection);
}

void RaceStationsDialog::fitListToResults()
{
    // With found stations below it the list gives up some of its minimum, so on a 720 px
    // screen the dialog holds both rather than running off the screen; without them it keeps
    // its full minimum.
    const bool results = m_resultsArea->isVisibleTo(this) && m_results->count() > 0;
    // isVisibleTo asks whether the area would show if the dialog did, so the answer also holds
    // while the dialog itself is not on screen. A lone "nothing found" label counts as a result
    // too.
    m_listArea->setMinimumHeight(results ? ListShortScreenMinHeight : ListMinHeight);
}

// Adds one scanned station. The row has its own guard because a new scan can clear the results
// while this request is still pending, with the dialog still open.
void RaceStationsDialog::addFound(const QString &address, QWidget *row)
{
    const QPointer<RaceStationsDialog> guard(this);
    const QPointer<QWidget> rowGuard(row);
    m_control->addStationByAddress(address, [guard, rowGuard, address](bool ok) {
        if (!guard)
            return;
        if (ok) {
            // Hidden, not deleted: the row stays in the results layout until the next scan clears
            // it. On failure it remains visible for another try.
            if (rowGuard)
                rowGuard->hide();
        } else {
            cadrel::showToast(guard, tr("Couldn't reach %1").arg(address));
        }
    });
}

// QDialog would answer Return or the keypad's Enter by clicking its default button, so both are
// accepted here and go no further. Other keys, Escape among them, keep QDialog's handling.
void RaceStationsDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to the field it is typed in; it never presses one of the dialog's buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rigvane
