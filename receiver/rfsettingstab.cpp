/*
 * Runs the RF settings page as a small state machine: refreshRfState() reduces the manager's
 * state, the engage timer, the manual flag and the error text to one view state, which decides
 * what is visible and editable. Turning config mode on starts a delay, its timeout starts
 * discovery, and a completed discovery fills the tree. A picked value waits in m_pendingChanges
 * until applyChanges() hands it to writeParameter(), which tracks it in m_pendingWrites until it
 * is confirmed, refused or timed out. Handlers change the flags first and refresh last, because
 * the view is computed from them.
 */
#include "receiver/rfsettingstab.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/theme/colorremap.h"
#include "cadrelui/theme/tokens.h"
#include "core/elrsparameter.h"
#include "core/elrsparametermanager.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "receiver/manualrfpanel.h"
#include "receiver/rfbanner.h"
#include "receiver/wifiupdatecard.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char MutedSmall[] = "color: #5B6675; font-size: 9pt;";
const char AmberSmall[] = "color: #D98A00; font-size: 9pt;";
const char RedSmall[] = "color: #E5262B; font-size: 9pt;";

// Ties a row's widget to its parameter by name. Rows are looked up through this property, so no
// widget pointers have to be kept across a rebuild of the tree.
const char ParamNameProperty[] = "paramName";

} // namespace

// A null controller leaves the manager null as well; the methods that use either one check it
// first.
RfSettingsTab::RfSettingsTab(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_manager(controller ? controller->elrsParameterManager() : nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto *configureRow = new QHBoxLayout;
    configureRow->addStretch();
    m_configure = new QPushButton(tr("Start configuring"), this);
    m_configure->setObjectName(QStringLiteral("configureButton"));
    m_configure->setProperty("primary", true);
    m_configure->setProperty("big", true);
    m_configure->setMinimumWidth(240);
    m_configure->setCursor(Qt::PointingHandCursor);
    configureRow->addWidget(m_configure);
    configureRow->addStretch();
    layout->addLayout(configureRow);

    // Has to run after the page layout exists, because the card is added to it, and before the
    // connect calls below, which use the buttons it creates.
    buildRfCard();

    m_wifiCard = new WifiUpdateCard(controller, this);
    layout->addWidget(m_wifiCard);

    // Being single shot, the timer is already inactive when onEngageTimeout() runs, so the refresh
    // there no longer reports Engaging.
    m_engageTimer = new QTimer(this);
    m_engageTimer->setObjectName(QStringLiteral("engageTimer"));
    m_engageTimer->setSingleShot(true);
    m_engageTimer->setInterval(EngageDelayMs);
    connect(m_engageTimer, &QTimer::timeout, this, &RfSettingsTab::onEngageTimeout);

    connect(m_configure, &QPushButton::clicked, this, &RfSettingsTab::onConfigureClicked);
    connect(m_retry, &QPushButton::clicked, this, &RfSettingsTab::onRetryClicked);
    connect(m_useManual, &QPushButton::clicked, this, &RfSettingsTab::onUseManualClicked);
    connect(m_apply, &QPushButton::clicked, this, &RfSettingsTab::applyChanges);
    connect(m_discard, &QPushButton::clicked, this, &RfSettingsTab::discardChanges);
}

// Creates the widgets of all view states in one column. A later change of state shows or hides
// them and does not build them again.
void RfSettingsTab::buildRfCard()
{
    QFrame *card = makeDialogCard(this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(makeHeadingLabel(tr("RF settings"), card));

    m_stateBanner = makeRfBanner(QStringLiteral("stateBanner"), &m_stateLabel, card);
    layout->addWidget(m_stateBanner);

    m_errorBanner = new QFrame(card);
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    m_errorBanner->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QFrame#errorBanner { background: #FDE8E8; border: none; border-radius: 12px; }"
        " QLabel { color: #C81F24; font-weight: 500; }")));
    auto *errorLayout = new QHBoxLayout(m_errorBanner);
    errorLayout->setContentsMargins(12, 8, 12, 8);
    errorLayout->setSpacing(12);
    m_errorLabel = new QLabel(m_errorBanner);
    // Plain text makes the manager's message appear literally, even if it contains characters that
    // look like markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    errorLayout->addWidget(m_errorLabel, 1);
    m_retry = new QPushButton(tr("Retry"), m_errorBanner);
    m_retry->setProperty("danger", true);
    errorLayout->addWidget(m_retry);
    layout->addWidget(m_errorBanner);

    m_discoveringLabel = new QLabel(tr("Discovering parameters…"), card);
    m_discoveringLabel->setTextFormat(Qt::PlainText);
    m_discoveringLabel->setAlignment(Qt::AlignCenter);
    m_discoveringLabel->setStyleSheet(
        cadrel::remapColors(QStringLiteral("color: #0F1720; font-size: 10pt; padding: 4px 0px;")));
    layout->addWidget(m_discoveringLabel);

    m_useManual = new QPushButton(tr("Use manual settings"), card);
    m_useManual->setProperty("link", true);
    m_useManual->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_useManual, 0, Qt::AlignHCenter);

    m_manualPanel = new ManualRfPanel(card);
    // Edits in the manual table count towards the same total as the tree's, so one apply bar
    // serves both.
    connect(m_manualPanel, &ManualRfPanel::pendingChanged, this, &RfSettingsTab::updateUnsavedCount);
    layout->addWidget(m_manualPanel);

    m_tree = new QTreeWidget(card);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Setting"), tr("Value")});
    m_tree->setRootIsDecorated(true);
    // Rows with a drop-down are taller than text rows, so the tree must measure them individually.
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setMinimumHeight(280);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(true);
    layout->addWidget(m_tree, 1);

    m_applyBar = new QFrame(card);
    m_applyBar->setObjectName(QStringLiteral("applyBar"));
    m_applyBar->setStyleSheet(rfBannerStyle(QStringLiteral("applyBar")));
    auto *applyLayout = new QHBoxLayout(m_applyBar);
    applyLayout->setContentsMargins(12, 8, 12, 8);
    applyLayout->setSpacing(10);
    m_unsavedLabel = new QLabel(m_applyBar);
    applyLayout->addWidget(m_unsavedLabel, 1);
    m_discard = new QPushButton(tr("Discard"), m_applyBar);
    m_discard->setProperty("small", true);
    applyLayout->addWidget(m_discard);
    // A doubled ampersand shows as one; a single one would be taken as a keyboard shortcut marker.
    m_apply = new QPushButton(tr("Apply && restart"), m_applyBar);
    m_apply->setProperty("primary", true);
    m_apply->setProperty("small", true);
    applyLayout->addWidget(m_apply);
    layout->addWidget(m_applyBar);

    m_appliedLabel = new QLabel(tr("✓ Configuration applied"), card);
    m_appliedLabel->setStyleSheet(
        cadrel::remapColors(QStringLiteral("color: #12A66A; font-weight: 700; padding: 6px 2px;")));
    layout->addWidget(m_appliedLabel);
    layout->addStretch();

    // The starting visibility is set by hand because refreshRfState() reads the engage timer,
    // which the constructor creates only after this method returns.
    for (QWidget *hidden : {static_cast<QWidget *>(m_stateBanner), static_cast<QWidget *>(m_errorBanner),
                            static_cast<QWidget *>(m_discoveringLabel), static_cast<QWidget *>(m_useManual),
                            static_cast<QWidget *>(m_manualPanel), static_cast<QWidget *>(m_applyBar),
                            static_cast<QWidget *>(m_appliedLabel)})
        hidden->hide();

    // The local variable hides the layout() method, hence the explicit this. The cast is needed
    // because the stretch argument belongs to box layouts, not to QLayout.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(card, 1);
}

bool RfSettingsTab::isConfig() const
{
    return m_controller && m_controller->transmitterLink()->isConfigMode();
}

// Recomputes the view from scratch, so it can be called after any change and repeated without
// harm. The order of the tests is the priority: a running discovery outranks everything, and a
// Ready manager outranks both manual mode and an old error. For example, with m_manualMode set and
// the manager Ready in config mode, the result is Editable, not Manual.
void RfSettingsTab::refreshRfState()
{
    const bool config = isConfig();
    const bool ready = m_manager && m_manager->state() == ElrsParameterManager::Ready;
    const bool discovering = m_manager && m_manager->isDiscovering();
    if (discovering)
        m_rfState = Discovering;
    else if (config && m_engageTimer->isActive())
        m_rfState = Engaging;
    else if (ready)
        m_rfState = config ? Editable : ReadOnly;
    else if (m_manualMode)
        m_rfState = Manual;
    else if (!m_errorText.isEmpty())
        m_rfState = Failed;
    else
        m_rfState = Idle;

    const RfViewState s = m_rfState;
    m_stateBanner->setVisible(s == Idle || s == Engaging || s == ReadOnly);
    if (s == Idle)
        m_stateLabel->setText(tr("Press Start Configuring to read RF settings."));
    else if (s == Engaging)
        m_stateLabel->setText(tr("Engaging ELRS module… (a few seconds)"));
    else if (s == ReadOnly)
        m_stateLabel->setText(tr("Config mode stopped — settings shown from last discovery. Press "
                                 "Start Configuring to make changes."));

    m_errorBanner->setVisible(s == Failed);
    m_errorLabel->setText(m_errorText);
    // Retry stays visible after config mode ends but is disabled, with a tooltip giving the
    // reason, since onRetryClicked() would do nothing then.
    m_retry->setEnabled(config);
    m_retry->setToolTip(config ? QString() : tr("Start configuring to retry"));

    m_discoveringLabel->setVisible(s == Discovering);
    m_useManual->setVisible(s == Discovering || s == Failed);
    m_tree->setVisible(s == Editable || s == ReadOnly);
    // Reads m_rfState, so it has to follow the assignment above; the same holds for
    // updateUnsavedCount() at the end.
    setParameterCombosEnabled();

    m_manualPanel->setVisible(s == Manual);
    m_manualPanel->setConfigMode(config);
    updateUnsavedCount();
}

// Starting is barred while the controller is running, but stopping stays possible whenever config
// mode is on, so the user cannot get stuck in it.
void RfSettingsTab::refreshConfigureButton()
{
    if (!m_controller)
        return;
    const bool config = m_controller->transmitterLink()->isConfigMode();
    m_configure->setText(config ? tr("Stop configuring") : tr("Start configuring"));
    const bool enabled = config || !m_controller->isRunning();
    m_configure->setEnabled(enabled);
    m_configure->setToolTip(enabled ? QString() : tr("Stop transmission first"));
}

// Shows the bar only where edits can be applied, in Editable or Manual, and only with something to
// apply. The count is taken afresh from both sources: two tree edits and one manual edit give 3.
void RfSettingsTab::updateUnsavedCount()
{
    const int count = unsavedCount();
    m_applyBar->setVisible((m_rfState == Editable || m_rfState == Manual) && count > 0);
    m_unsavedLabel->setText(tr("%n unsaved change(s)", nullptr, count));
}

// Only asks the controller for the change. The caption and the view are brought up to date by
// onConfigModeChanged().
void RfSettingsTab::onConfigureClicked()
{
    if (!m_controller)
        return;
    if (m_controller->transmitterLink()->isConfigMode())
        m_controller->stopConfigMode();
    else
        m_controller->startConfigMode();
}

// The argument is ignored because refreshConfigureButton() asks the controller itself.
void RfSettingsTab::onRunningChanged(bool)
{
    refreshConfigureButton();
    refreshRfState();
}

// Held edits belong to one config session, so they are dropped on entering and on leaving.
// Entering also forgets the old error and manual choice, then waits EngageDelayMs (6 seconds)
// before discovery; a timer already running is not restarted, so a repeated signal does not
// lengthen the wait.
void RfSettingsTab::onConfigModeChanged(bool active)
{
    clearPendingChanges();
    if (active) {
        m_manualMode = false;
        m_errorText.clear();
        if (m_manager && !m_manager->isDiscovering() && !m_engageTimer->isActive())
            m_engageTimer->start();
    } else {
        m_engageTimer->stop();
    }
    refreshConfigureButton();
    refreshRfState();
}

// Checks config mode again because it may have ended during the wait. If a discovery is already
// running it is left alone.
void RfSettingsTab::onEngageTimeout()
{
    if (!m_manager || !m_controller || !m_controller->transmitterLink()->isConfigMode())
        return;
    if (!m_manager->isDiscovering()) {
        m_manualMode = false;
        // Cleared before startDiscovery(), so that an error reported from inside that call is not
        // wiped out.
        m_errorText.clear();
        m_manager->startDiscovery();
    }
    refreshRfState();
}

// Empties the tree so that rows from the previous discovery cannot be mistaken for new results.
void RfSettingsTab::onDiscoveryStarted()
{
    m_errorText.clear();
    m_discoveringLabel->setText(tr("Discovering parameters…"));
    m_tree->clear();
    refreshRfState();
}

// A total below 1 means the number is not known yet, so the text leaves out the counter; with 4 of
// 20 it ends in "4 / 20".
void RfSettingsTab::onDiscoveryProgress(int done, int total)
{
    m_discoveringLabel->setText(total < 1 ? tr("Discovering parameters…")
                                          : tr("Discovering parameters… %1 / %2").arg(done).arg(total));
    refreshRfState();
}

// The tree is rebuilt first, while the state may still be Discovering and its combos therefore
// disabled; the closing refresh moves to Editable or ReadOnly and sets them accordingly.
void RfSettingsTab::onDiscoveryComplete()
{
    m_manualMode = false;
    m_errorText.clear();
    rebuildParameterTree();
    clearPendingChanges();
    emit linkRefreshRequested();
    refreshRfState();
}

void RfSettingsTab::onDiscoveryAborted()
{
    refreshRfState();
}

// Falls back to the manual table when the manager has no parameters ready and is not fetching
// them. An error during a running discovery only stores its text, which brings up Failed if
// discovery then ends without reaching Ready. An error while Ready leaves the tree in place.
void RfSettingsTab::onManagerError(const QString &message)
{
    m_errorText = message;
    if (m_manager && m_manager->state() != ElrsParameterManager::Ready && !m_manager->isDiscovering())
        m_manualMode = true;
    refreshRfState();
}

// Starts discovery at once, without the engage delay, since config mode is already on.
void RfSettingsTab::onRetryClicked()
{
    if (!m_manager || !isConfig())
        return;
    m_manualMode = false;
    m_errorText.clear();
    m_manager->startDiscovery();
    refreshRfState();
}

// Discovery has to be aborted first because it outranks Manual in refreshRfState(). The flags are
// set after the abort so that handlers running during it cannot undo them.
void RfSettingsTab::onUseManualClicked()
{
    if (m_manager && m_manager->isDiscovering())
        m_manager->abortDiscovery();
    m_manualMode = true;
    m_errorText.clear();
    refreshRfState();
}

// Goes through the list several times because a parameter may come before the folder it names. The
// result has two levels at most: folders all become top-level rows, even one that has a parent
// itself, and findParameterRow() relies on that depth.
void RfSettingsTab::rebuildParameterTree()
{
    if (!m_manager)
        return;
    m_tree->clear();
    const QList<ElrsParameter> parameters = m_manager->parameters();
    QHash<int, QTreeWidgetItem *> folders;
    for (const ElrsParameter &p : parameters) {
        if (p.type != ElrsParameter::Folder)
            continue;
        auto *row = new QTreeWidgetItem(m_tree);
        row->setText(0, p.name);
        // Spanning and expansion are held by the view, so the row has to be in the tree before
        // they are set.
        row->setFirstColumnSpanned(true);
        QFont font = row->font(0);
        font.setWeight(QFont::Bold);
        row->setFont(0, font);
        row->setExpanded(true);
        folders.insert(p.fieldId, row);
    }
    // Commands carry out an action and hold no value to edit, so they are left out, as is anything
    // named Bind in any letter case.
    const auto listed = [](const ElrsParameter &p) {
        return p.type != ElrsParameter::Folder && p.type != ElrsParameter::Command
            && p.name.compare(QLatin1String("Bind"), Qt::CaseInsensitive) != 0;
    };
    // Parent 0 means top level. A parameter whose parent is not among the folders is listed here
    // too, so it is not lost: with parent 7 and no folder 7 it becomes a top-level row.
    for (const ElrsParameter &p : parameters) {
        if (listed(p) && (p.parent == 0 || !folders.contains(p.parent)))
            addParameterRow(p, nullptr);
    }
    for (const ElrsParameter &p : parameters) {
        if (listed(p) && p.parent != 0 && folders.contains(p.parent))
            addParameterRow(p, folders.value(p.parent));
    }
    setParameterCombosEnabled();
}

// Makes a drop-down for a selection that has options, and plain muted text for the rest. A null
// parentRow puts the row at the top level.
void RfSettingsTab::addParameterRow(const ElrsParameter &p, QTreeWidgetItem *parentRow)
{
    auto *row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(m_tree);
    row->setText(0, p.name);
    if (p.type == ElrsParameter::TextSelection && !p.options.isEmpty()) {
        auto *widget = new QWidget(m_tree);
        widget->setProperty(ParamNameProperty, p.name);
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(8);
        auto *combo = new QComboBox(widget);
        combo->setProperty(ParamNameProperty, p.name);
        // The item data repeats the option index, which is the form in which values are compared
        // and written.
        for (int index = 0; index < p.options.size(); ++index)
            combo->addItem(p.options.at(index), index);
        // A value outside the options is not found, giving -1 and an empty box: with 3 options,
        // value 5 selects nothing.
        combo->setCurrentIndex(combo->findData(p.value));
        layout->addWidget(combo, 1);
        auto *pending = new QLabel(widget);
        pending->setObjectName(QStringLiteral("pendingLabel"));
        pending->setStyleSheet(cadrel::remapColors(QLatin1String(MutedSmall)));
        pending->hide();
        layout->addWidget(pending);
        const QString name = p.name;
        // The activated signal comes from user choices, not from setCurrentIndex(), so filling the
        // box does not register as an edit. The name is captured by value because p does not
        // outlive the rebuild.
        connect(combo, &QComboBox::activated, this,
                [this, combo, name](int index) { onComboActivated(name, combo->itemData(index).toInt()); });
        // The tree takes ownership of the widget, so clearing the tree also disposes of the combo
        // and its label.
        m_tree->setItemWidget(row, 1, widget);
        return;
    }
    QString text;
    if (p.type == ElrsParameter::TextSelection && p.value >= 0 && p.value < p.options.size())
        text = p.options.at(p.value);
    if (text.isEmpty())
        text = QString::number(p.value);
    // With value 10 and units "mW" the cell reads "10 mW".
    if (!p.units.isEmpty())
        text += QLatin1Char(' ') + p.units;
    row->setText(1, text);
    row->setForeground(1, cadrel::Tokens::muted);
}

// Walks top-level rows and their direct children, comparing names exactly. If two drop-downs share
// a name, the first in row order is returned.
QWidget *RfSettingsTab::findParameterRow(const QString &name) const
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = m_tree->topLevelItem(i);
        rows << top;
        for (int c = 0; c < top->childCount(); ++c)
            rows << top->child(c);
    }
    for (QTreeWidgetItem *row : std::as_const(rows)) {
        QWidget *widget = m_tree->itemWidget(row, 1);
        if (widget && widget->property(ParamNameProperty).toString() == name)
            return widget;
    }
    return nullptr;
}

QComboBox *RfSettingsTab::parameterCombo(const QString &name) const
{
    QWidget *row = findParameterRow(name);
    return row ? row->findChild<QComboBox *>() : nullptr;
}

QLabel *RfSettingsTab::pendingLabel(const QString &name) const
{
    QWidget *row = findParameterRow(name);
    return row ? row->findChild<QLabel *>(QStringLiteral("pendingLabel")) : nullptr;
}

// Works from the last computed state, so callers that change it must do so before calling.
void RfSettingsTab::setParameterCombosEnabled()
{
    const bool editable = m_rfState == Editable;
    for (QComboBox *combo : m_tree->findChildren<QComboBox *>())
        combo->setEnabled(editable);
}

// Signals are blocked so that a correction made by code is not announced as a change. Data that is
// not found leaves the box empty.
void RfSettingsTab::selectByData(QComboBox *combo, int data)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findData(data));
}

// Choosing the stored value again takes the edit back: with 2 stored, picking 4 holds one change
// and picking 2 removes it. A parameter the manager does not know has nothing to compare with, so
// its choice is kept.
void RfSettingsTab::onComboActivated(const QString &paramName, int optionIndex)
{
    if (!m_manager)
        return;
    const ElrsParameter *p = m_manager->findParameter(paramName);
    if (p && optionIndex == p->value)
        m_pendingChanges.remove(paramName);
    else
        m_pendingChanges.insert(paramName, optionIndex);
    if (QLabel *label = pendingLabel(paramName)) {
        if (m_pendingChanges.contains(paramName)) {
            label->setText(tr("(unsaved)"));
            label->setStyleSheet(cadrel::remapColors(QLatin1String(AmberSmall)));
            label->show();
        } else {
            label->hide();
        }
    }
    updateUnsavedCount();
}

// Sends the tree's changes by name first, then the manual table's raw values by number. Raw writes
// get no entry in m_pendingWrites, so this page does not follow their outcome.
void RfSettingsTab::applyChanges()
{
    if (!m_manager || unsavedCount() <= 0)
        return;
    // Moved out before writing, because a confirmation can arrive inside the loop and its handlers
    // must not see or alter the map being walked.
    const QMap<QString, int> changes = std::exchange(m_pendingChanges, {});
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        writeParameter(it.key(), it.value());
    const QMap<int, int> manual = m_manualPanel->takePendingWrites();
    for (auto it = manual.constBegin(); it != manual.constEnd(); ++it)
        m_manager->writeParamRaw(it.key(), it.value());
    m_manualPanel->hideMarks();
    updateUnsavedCount();
    // The context ends the wait with the window.
    QTimer::singleShot(ApplyFinishDelayMs, this, &RfSettingsTab::finishApply);
}

// Runs ApplyFinishDelayMs after the writes were issued, so config mode is not ended in the same
// moment.
void RfSettingsTab::finishApply()
{
    if (m_controller)
        m_controller->stopConfigMode();
    // Shown after stopConfigMode(), since clearPendingChanges() hides this label when the mode
    // change is handled during that call.
    m_appliedLabel->show();
    QTimer::singleShot(AppliedShownMs, m_appliedLabel, &QLabel::hide);
}

// Issues one write and marks its row as pending. A value equal to the stored one is not sent.
void RfSettingsTab::writeParameter(const QString &name, int optionIndex)
{
    if (!m_manager)
        return;
    const ElrsParameter *p = m_manager->findParameter(name);
    int previous = p ? p->value : optionIndex;
    if (p && optionIndex == p->value)
        return;
    // If a write for this name is still open, its fallback value is kept. For example, going from
    // 2 to 5 and then to 7 before an answer still returns to 2 on failure.
    const auto earlier = m_pendingWrites.constFind(name);
    if (earlier != m_pendingWrites.constEnd())
        previous = earlier->previous;
    // The manager confirms inside setParameterByIndex, so the entry must exist before the call.
    m_pendingWrites.insert(name, {optionIndex, previous});
    QComboBox *combo = parameterCombo(name);
    QLabel *label = pendingLabel(name);
    if (combo)
        combo->setEnabled(false);
    if (label) {
        label->setText(tr("(pending…)"));
        label->setStyleSheet(cadrel::remapColors(QLatin1String(MutedSmall)));
        label->show();
    }
    if (m_manager->setParameterByIndex(name, optionIndex)) {
        QTimer::singleShot(WriteTimeoutMs, this, [this, name] { onWriteTimeout(name); });
        return;
    }
    // Refused: the manager has said why through its error signal.
    if ((combo = parameterCombo(name))) {
        selectByData(combo, previous);
        combo->setEnabled(m_rfState == Editable);
    }
    if ((label = pendingLabel(name)))
        showTimedMessage(label, tr("Write refused"));
    m_pendingWrites.remove(name);
}

// An update that answers an open write settles it and ends here. Otherwise a change to either
// power parameter asks for the link grid to be refreshed, as txPowerText() draws on those two.
void RfSettingsTab::onParameterUpdated(const QString &name)
{
    if (m_pendingWrites.contains(name)) {
        finishWrite(name, true);
        return;
    }
    if (name.compare(QLatin1String("TX Power"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Max Power"), Qt::CaseInsensitive) == 0)
        emit linkRefreshRequested();
}

// The timer is not cancelled on confirmation, so a missing entry simply means the write was
// settled earlier.
void RfSettingsTab::onWriteTimeout(const QString &paramName)
{
    if (m_pendingWrites.contains(paramName))
        finishWrite(paramName, false);
}

// Callers make sure the entry exists; a missing one would read as previous value 0. On success the
// box takes the manager's current value, not the requested one, so it shows what is really stored.
// On failure it returns to the value from before the write.
void RfSettingsTab::finishWrite(const QString &name, bool ok)
{
    const int previous = m_pendingWrites.value(name).previous;
    m_pendingWrites.remove(name);
    if (QComboBox *combo = parameterCombo(name)) {
        const ElrsParameter *p = m_manager ? m_manager->findParameter(name) : nullptr;
        selectByData(combo, ok && p ? p->value : previous);
        combo->setEnabled(m_rfState == Editable);
    }
    if (QLabel *label = pendingLabel(name)) {
        if (ok)
            label->hide();
        else
            showTimedMessage(label, tr("Write failed"));
    }
}

// The label is the timer's context, so if the tree is cleared and the label deleted, the hide is
// dropped with it.
void RfSettingsTab::showTimedMessage(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setStyleSheet(cadrel::remapColors(QLatin1String(RedSmall)));
    label->show();
    QTimer::singleShot(WriteMessageShownMs, label, &QLabel::hide);
}

// Puts the boxes back to the manager's values, which still hold because held edits were not sent.
// The map is emptied after the loop that reads it.
void RfSettingsTab::discardChanges()
{
    for (auto it = m_pendingChanges.constBegin(); it != m_pendingChanges.constEnd(); ++it) {
        const ElrsParameter *p = m_manager ? m_manager->findParameter(it.key()) : nullptr;
        QComboBox *combo = parameterCombo(it.key());
        if (combo && p)
            selectByData(combo, p->value);
        if (QLabel *label = pendingLabel(it.key()))
            label->hide();
    }
    m_pendingChanges.clear();
    m_manualPanel->discard();
    updateUnsavedCount();
}

// Forgets the held edits without moving the tree's boxes back, unlike discardChanges(). It also
// removes the applied message, which belongs to the previous session.
void RfSettingsTab::clearPendingChanges()
{
    m_pendingChanges.clear();
    m_manualPanel->clear();
    m_appliedLabel->hide();
    updateUnsavedCount();
}

// Max Power is consulted only when TX Power does not exist. The range check keeps a bad index from
// reading past the options: with options 10, 25 and 100, value 1 gives "25" and value 3 gives an
// empty text.
QString RfSettingsTab::txPowerText() const
{
    if (!m_manager)
        return {};
    const ElrsParameter *p = m_manager->findParameter(QStringLiteral("TX Power"));
    if (!p)
        p = m_manager->findParameter(QStringLiteral("Max Power"));
    if (!p || p->type != ElrsParameter::TextSelection || p->value < 0 || p->value >= p->options.size())
        return {};
    return p->options.at(p->value);
}

} // namespace rigvane
