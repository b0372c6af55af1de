/*
 * Lets the user capture controller inputs, describe an action for them in the embedded editor and
 * collect the results in a list. A timer drives the capture; the captured codes and the form
 * together become a mapping in m_set, from which the list is rebuilt. m_editIndex ties the halves
 * together: -1 means the next add goes through upsert, another value names the row to replace, so
 * code that removes rows must end the edit. Changes stay in m_set, and Apply and Cancel only close
 * the dialog with different results.
 */
#include "car/buttonconfigdialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/theme/theme.h"
#include "car/buttoninputtexts.h"
#include "car/buttonmappingeditor.h"
#include "car/contentscrollarea.h"
#include "core/rigvanecontroller.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace rigvane {

namespace {

const QString kIdleLabelStyle =
    QStringLiteral("color: #0F1720; font-size: 12pt; font-weight: bold; padding: 12px;");
const QString kCapturedLabelStyle =
    QStringLiteral("color: #12A66A; font-size: 11pt; font-weight: bold; padding: 10px;");
const QString kCaptureButtonStyle =
    QStringLiteral("background: #F7F9FB; border: 1px solid #E6EAF0;");
const QString kDangerButtonStyle = QStringLiteral("background: #FDE8E8;");

// Return in a field must never reach an unrelated button (the chrome's close would throw
// the edits away): only the add button is the dialog's default.
QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    QPushButton *b = cadrel::makeButton(text, false, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

ButtonConfigDialog::ButtonConfigDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    // The wheel base is the default single device until setDevices() replaces it. Without a
    // controller the device list starts empty and the ticks capture nothing.
    if (m_controller)
        m_capture.setDevices({m_controller->wheelBaseDevice()});
    setWindowTitle(tr("Configure Buttons"));
    setMinimumSize(400, 420);
    // The timer's handler uses m_captureLabel and m_addButton, so the widgets must exist before
    // the timer starts.
    buildUi();

    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ButtonConfigDialog::onPollButtons);
    m_pollTimer->start();

    cadrel::applyDialogChrome(this, QString());
}

ButtonConfigDialog::~ButtonConfigDialog() = default;

void ButtonConfigDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // Everything above Cancel and Apply scrolls when the screen is shorter than the form.
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(12);

    // Header: title and the "?" button.
    auto *header = new QWidget(body);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 4);
    headerRow->setSpacing(8);
    auto *title = new QLabel(tr("Button Mappings"), header);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: #0F1720; font-weight: bold; font-size: 10pt;"));
    auto *info = button(QStringLiteral("?"), "infoButton", header);
    info->setFixedSize(20, 20);
    info->setToolTip(tr("What are Button Mappings?"));
    info->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #E6EAF0; border-radius: 10px; background: transparent;"
        " color: #8A94A3; font-weight: bold; font-size: 10pt; padding: 0;"
        " min-width: 18px; max-width: 18px; min-height: 18px; max-height: 18px; }"
        " QPushButton:hover { background: #EEF1F5; }"));
    connect(info, &QPushButton::clicked, this, &ButtonConfigDialog::onInfoClicked);
    headerRow->addWidget(title);
    headerRow->addWidget(info);
    headerRow->addStretch();
    bodyLayout->addWidget(header);

    // Capture.
    auto *captureBox = new QGroupBox(tr("Capture Button"), body);
    auto *captureLayout = new QVBoxLayout(captureBox);
    m_captureLabel = new QLabel(tr("Press a button on your wheel..."), captureBox);
    m_captureLabel->setObjectName(QStringLiteral("captureLabel"));
    // The label later shows input names, and plain text keeps a "<" in one of them from being read
    // as markup.
    m_captureLabel->setTextFormat(Qt::PlainText);
    m_captureLabel->setAlignment(Qt::AlignCenter);
    m_captureLabel->setWordWrap(true);
    m_captureLabel->setStyleSheet(kIdleLabelStyle);
    captureLayout->addWidget(m_captureLabel);
    auto *captureRow = new QHBoxLayout;
    auto *clearButtons = button(tr("Clear Buttons"), "clearButtons", captureBox);
    auto *resetCapture = button(tr("Reset / Capture Another"), "resetCapture", captureBox);
    clearButtons->setStyleSheet(kCaptureButtonStyle);
    resetCapture->setStyleSheet(kCaptureButtonStyle);
    connect(clearButtons, &QPushButton::clicked, this,
            &ButtonConfigDialog::onClearCapturedButtons);
    connect(resetCapture, &QPushButton::clicked, this, &ButtonConfigDialog::onResetCapture);
    captureRow->addStretch();
    captureRow->addWidget(clearButtons);
    captureRow->addWidget(resetCapture);
    captureRow->addStretch();
    captureLayout->addLayout(captureRow);
    bodyLayout->addWidget(captureBox);

    // The mapping form.
    m_editor = new ButtonMappingEditor(body);
    m_addButton = m_editor->addButton();
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &ButtonConfigDialog::onAddMapping);
    // The list lines depend on the editor's units, so a change of units rebuilds them. m_list is
    // created only further down, so the editor must not emit this before buildUi() has finished.
    connect(m_editor, &ButtonMappingEditor::unitsChanged, this, &ButtonConfigDialog::refreshList);
    bodyLayout->addWidget(m_editor);

    // The list.
    auto *listBox = new QGroupBox(tr("Configured Buttons"), body);
    auto *listLayout = new QVBoxLayout(listBox);
    m_list = new QListWidget(listBox);
    m_list->setObjectName(QStringLiteral("mappingList"));
    // Single selection lets selectedRow() take the first selected item as the only one.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            &ButtonConfigDialog::onMappingSelected);
    listLayout->addWidget(m_list);
    auto *listRow = new QHBoxLayout;
    m_removeButton = button(tr("Remove Selected"), "removeSelected", listBox);
    m_removeButton->setEnabled(false);
    m_removeButton->setStyleSheet(kDangerButtonStyle);
    auto *clearAll = button(tr("Clear All"), "clearAll", listBox);
    clearAll->setStyleSheet(kDangerButtonStyle);
    connect(m_removeButton, &QPushButton::clicked, this, &ButtonConfigDialog::onRemoveMapping);
    connect(clearAll, &QPushButton::clicked, this, &ButtonConfigDialog::onClearAll);
    listRow->addWidget(m_removeButton);
    listRow->addWidget(clearAll);
    listRow->addStretch();
    listLayout->addLayout(listRow);
    bodyLayout->addWidget(listBox);
    // The stretch gives the spare height to the scrolling form, while the button row added after
    // it keeps its own height.
    layout->addWidget(new ContentScrollArea(body, this), 1);

    // Cancel and Apply.
    auto *bottom = new QHBoxLayout;
    auto *cancel = button(tr("Cancel"), "cancel", this);
    auto *apply = button(tr("Apply"), "apply", this);
    cadrel::setStyleProperty(apply, "danger", false);
    cadrel::setStyleProperty(apply, "primary", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &ButtonConfigDialog::onApply);
    bottom->addStretch();
    bottom->addWidget(cancel);
    bottom->addWidget(apply);
    layout->addLayout(bottom);
}

// Call this before setMappings(): the list lines are built from these names, and nothing is
// redrawn here, so lines already shown would keep the old names until the next refreshList().
void ButtonConfigDialog::setDevices(const QList<InputDevice *> &devices, const QStringList &names)
{
    m_capture.setDevices(devices);
    m_deviceNames = names;
}

void ButtonConfigDialog::setMappings(const ButtonMappingSet &mappings)
{
    m_set = mappings;
    refreshList();
}

// Built anew on each call, so the names match the current device list without a cache to keep up
// to date.
ButtonInputTexts ButtonConfigDialog::texts() const
{
    return ButtonInputTexts(m_capture.deviceCount(), m_deviceNames);
}

// The row doubles as the index into m_set.mappings, because refreshList() adds one item per
// mapping in the same order. Sorting or filtering the list would break that. Returns -1 when
// nothing is selected.
int ButtonConfigDialog::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

// exec() runs its own event loop, so the poll timer goes on and inputs pressed while the box is
// open are still captured.
void ButtonConfigDialog::showError(const QString &text)
{
    cadrel::MessageBox box(QMessageBox::Warning, tr("Error"), text, QMessageBox::Ok, this);
    box.exec();
}

// tick() is true only when an input was newly appended, so the label is not rebuilt on each
// timeout.
void ButtonConfigDialog::onPollButtons()
{
    if (m_capture.tick()) {
        updateCaptureLabel();
        m_addButton->setEnabled(true);
    }
}

// Ends an edit as well as the capture: the next add is a new mapping again. Rebaselining keeps a
// button that is still down from being captured until it is released and pressed again. The form's
// fields are not touched.
void ButtonConfigDialog::onResetCapture()
{
    m_capture.clearCaptured();
    m_editIndex = -1;
    m_capture.rebaseline();
    m_addButton->setEnabled(false);
    m_addButton->setText(tr("Add Mapping"));
    updateCaptureLabel();
}

void ButtonConfigDialog::onClearCapturedButtons()
{
    // The edit stays: the edited mapping gets the inputs captured next.
    m_capture.clearCaptured();
    m_capture.rebaseline();
    m_addButton->setEnabled(false);
    updateCaptureLabel();
}

void ButtonConfigDialog::onAddMapping()
{
    const QList<ButtonCode> inputs = m_capture.captured();
    // The button can be enabled without any input, since selecting a mapping enables it whatever
    // that mapping holds.
    if (inputs.isEmpty())
        return;
    const QString error = m_editor->validationError();
    if (!error.isEmpty()) {
        showError(error);
        return;
    }

    const ButtonMapping mapping = m_editor->mapping(inputs);
    // With m_editIndex at 2 the third mapping is replaced in place and keeps its position in the
    // list; with -1 the set's upsert takes the mapping. The upper bound guards the index against a
    // set that has become shorter.
    if (m_editIndex >= 0 && m_editIndex < m_set.mappings.size())
        m_set.mappings[m_editIndex] = mapping;
    else
        m_set.upsert(mapping);

    refreshList();
    m_editor->clearForNext();
    // Has to come last, because it sets m_editIndex to -1 and the branch above still needs the old
    // value.
    onResetCapture();
}

// Selecting a row starts an edit, so removal normally ends one. After Reset the row can still be
// selected with no edit running; then the inputs captured since are kept.
void ButtonConfigDialog::onRemoveMapping()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_set.mappings.size())
        return;
    m_set.mappings.removeAt(row);
    refreshList();
    // The edit pointed at a row that is gone or has moved; an update must not land on
    // whichever mapping now sits there.
    if (m_editIndex >= 0)
        onResetCapture();
}

// Selecting a row starts editing it: its inputs become the captured ones and its values fill the
// form. Losing the selection only disables the remove button and leaves a running edit alone.
void ButtonConfigDialog::onMappingSelected()
{
    const int row = selectedRow();
    m_removeButton->setEnabled(row >= 0);
    if (row < 0 || row >= m_set.mappings.size())
        return;

    const ButtonMapping &mapping = m_set.mappings.at(row);
    m_editIndex = row;
    m_capture.setCaptured(mapping.allButtons());
    m_editor->load(mapping);
    // Clears only the held inputs, not the captured ones just set. A button that is down at this
    // moment does not join the mapping, while a fresh press is added to its inputs.
    m_capture.rebaseline();

    m_addButton->setText(tr("Update Mapping"));
    m_addButton->setEnabled(true);
    // Needs m_editIndex to be set already, since the label's editing prefix depends on it.
    updateCaptureLabel();
}

void ButtonConfigDialog::onClearAll()
{
    if (m_set.mappings.isEmpty())
        return;
    const auto answer = cadrel::MessageBox::question(
        this, tr("Clear All"), tr("Are you sure you want to remove all button mappings?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The ramp values and switch positions kept beside the mappings go too, so the set does not
    // carry them over to mappings added later.
    m_set.mappings.clear();
    m_set.rampValues.clear();
    m_set.switchPositions.clear();
    refreshList();
    // Nothing is left to update.
    if (m_editIndex >= 0)
        onResetCapture();
}

void ButtonConfigDialog::onApply()
{
    // Nothing is stored here; the result code tells the caller that the edited set is wanted.
    accept();
}

void ButtonConfigDialog::onInfoClicked()
{
    const QString body = tr(
        "<p><b>What are button mappings?</b><br>"
        "They let buttons, hat directions and stick movements of your controller drive the RC "
        "channels that steering and pedals leave free: lights, horn, gear, a winch or a camera "
        "gimbal.</p>"
        "<p><b>How to map a button</b><br>"
        "1. Press the button (or several: any of them triggers the mapping).<br>"
        "2. Give the action a name.<br>"
        "3. Choose the output channel and what the button does.<br>"
        "4. Click <b>Add Mapping</b>.</p>"
        "<p><b>Behaviours</b><br>"
        "<b>Press</b>: sends a value while held, e.g. a horn.<br>"
        "<b>Press to toggle</b>: one press on, the next off, e.g. lights.<br>"
        "<b>Hold to raise</b> / <b>Hold to lower</b>: the value moves while the button is held "
        "and stays when released, e.g. motor speed or camera tilt.</p>"
        "<p><b>Raise and lower on one channel</b><br>"
        "Map one button to raise and another to lower on the same channel to step a value up "
        "and down.</p>"
        "<p><b>Channels</b><br>"
        "CH1 and CH2 carry steering and throttle; CH3 to CH12 are free for buttons.</p>"
        "<p><b>Pit limiter</b><br>"
        "Tick <i>Activate Pit Limiter when pressed</i> to cap the throttle while the button is "
        "held.</p>");
    cadrel::MessageBox box(QMessageBox::Information, tr("About Button Mappings"), body,
                    QMessageBox::Ok, this);
    // The body is written with HTML tags, so the format is set explicitly instead of being left to
    // detection.
    box.setTextFormat(Qt::RichText);
    box.exec();
}

// Leaves m_editIndex alone, so a change of units during an edit redraws the list and drops the
// highlight, but the next click on the add button still updates the same mapping.
void ButtonConfigDialog::refreshList()
{
    // Rebuilding drops the selection; that is no new choice of the user.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const ButtonInputTexts names = texts();
    const bool crsf = m_editor->crsfUnits();
    for (const ButtonMapping &mapping : std::as_const(m_set.mappings))
        m_list->addItem(names.listLine(mapping, crsf));
    // With the list's signals blocked onMappingSelected() does not run for the lost selection, so
    // the button is disabled by hand.
    m_removeButton->setEnabled(false);
}

// An empty capture shows a prompt that depends on the device count: none or one speaks of a wheel,
// two or more of a joystick or throttle. Otherwise the names are joined in the order of capture,
// so inputs A and B read "A  +  B  (press more to add)", with the editing prefix in front while
// m_editIndex is 0 or higher.
void ButtonConfigDialog::updateCaptureLabel()
{
    const QList<ButtonCode> inputs = m_capture.captured();
    if (inputs.isEmpty()) {
        m_captureLabel->setText(m_capture.deviceCount() < 2
                                    ? tr("Press a button or hat on your wheel...")
                                    : tr("Press a button or hat on your joystick or throttle..."));
        m_captureLabel->setStyleSheet(kIdleLabelStyle);
        return;
    }
    const ButtonInputTexts names = texts();
    QStringList parts;
    for (const ButtonCode code : inputs)
        parts.append(names.codeName(code));
    const QString prefix = m_editIndex >= 0 ? tr("Editing — ") : QString();
    m_captureLabel->setText(prefix + tr("%1  (press more to add)").arg(parts.join(QStringLiteral("  +  "))));
    m_captureLabel->setStyleSheet(kCapturedLabelStyle);
}

} // namespace rigvane
