/*
 * Drives ProfileManagerDialog against a real ProfileManager that keeps its files in a temporary
 * folder. init() gives each test a new folder and manager with one default profile; the test may
 * add more, opens the dialog with openDialog() and reaches its widgets through DialogParts. Name
 * prompts and questions are modal, so a ModalAnswerer is scripted before the click that raises
 * them. Results are read from the manager and from the list. The bullet in an item's text marks
 * the active profile, which is separate from the list's current item, the one the buttons act on.
 */
#include "app/profilemanagerdialog.h"

#include "cadrelui/messagebox.h"
#include "modalanswerer.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using rigvane::Profile;
using rigvane::ProfileManager;
using rigvane::ProfileManagerDialog;

namespace {

// The dialog's parts, found the way a user would: the list and the buttons by their text.
struct DialogParts
{
    // Looks the widgets up once, so the dialog must have built them already. A button with another
    // label is skipped, which leaves its pointer null for complete() to notice.
    explicit DialogParts(ProfileManagerDialog *dialog)
    {
        list = dialog->findChild<QListWidget *>();
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("+ New"))
                newButton = b;
            else if (b->text() == QLatin1String("Rename"))
                rename = b;
            else if (b->text() == QLatin1String("Duplicate"))
                duplicate = b;
            else if (b->text() == QLatin1String("Delete"))
                remove = b;
            else if (b->text() == QLatin1String("Close"))
                close = b;
        }
    }

    // Asked before the pointers are used, this turns a missing widget into a failed check instead
    // of a null dereference.
    bool complete() const { return list && newButton && rename && duplicate && remove && close; }

    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Each item carries its profile id under Qt::UserRole. With no current item the result is an
    // empty string.
    QString currentId() const
    {
        return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString()
                                   : QString();
    }

    // Searches by id, because the text changes with the marker, the name and the date. Returns
    // null for an id that is not listed; tests that use the result directly rely on the profile
    // being there.
    QListWidgetItem *itemFor(const QString &id) const
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == id)
                return list->item(i);
        return nullptr;
    }

    // The name part of an item's text, without the marker and the date.
    static QString nameOf(const QString &text)
    {
        // The marker is a bullet and a space, hence two characters. The date is cut at the last
        // run of four spaces, so a name with such a run inside survives: "a    b    05/12" gives
        // "a    b". An item without a date, "A    ", gives "A".
        QString name = text;
        if (name.startsWith(QStringLiteral("\u2022 ")))
            name.remove(0, 2);
        return name.left(name.lastIndexOf(QStringLiteral("    ")));
    }

    QStringList names() const
    {
        QStringList out;
        for (const QString &t : texts())
            out << nameOf(t);
        return out;
    }

    // The dialog owns these widgets, so a DialogParts must not be used after its dialog is gone.
    QListWidget *list = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *rename = nullptr;
    QPushButton *duplicate = nullptr;
    QPushButton *remove = nullptr;
    QPushButton *close = nullptr;
};

// Builds the text the dialog should show: the marker if active, the name, four spaces, then month
// and day, as in "Other    03/09". The time is converted to local first, because around midnight
// the local day can differ from the stored one. An invalid time formats as nothing, which leaves
// the four spaces at the end.
QString expectedText(const Profile &p, bool active)
{
    return (active ? QStringLiteral("\u2022 ") : QString()) + p.name + QStringLiteral("    ")
        + p.modifiedAt.toLocalTime().toString(QStringLiteral("MM/dd"));
}

// Sorted so that a comparison does not depend on the manager's order. This sort respects case,
// unlike the order of the dialog's list.
QStringList profileNames(ProfileManager *m)
{
    QStringList out;
    for (const Profile &p : m->allProfiles())
        out << p.name;
    out.sort();
    return out;
}

// Comparing two of these lists shows files that were added, removed or renamed, but not a change
// inside a file.
QStringList folderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestProfileManagerDialog : public QObject
{
    Q_OBJECT

private:
    // Declared before the manager and so destroyed after it, which keeps the folder in place for
    // as long as the manager exists.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ProfileManager> m_manager;
    // Id of the profile the manager makes for itself in an empty folder. It is the active one when
    // a test starts.
    QString m_defaultId;

    // A dialog on the manager, shown (not run modally) so the test drives it like a user.
    std::unique_ptr<ProfileManagerDialog> openDialog()
    {
        // Without a parent, the unique_ptr is the dialog's sole owner. The manager is only lent to
        // it and has to outlive it; cleanup() runs after the test's locals are gone, so that
        // holds.
        auto dialog = std::make_unique<ProfileManagerDialog>(m_manager.get(), nullptr);
        dialog->show();
        // QVERIFY returns without a value and cannot be used in a function that has a result, so a
        // failure is reported as a warning, which the check set up in init() is meant to catch.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("dialog not exposed");
        return dialog;
    }

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_manager = std::make_unique<ProfileManager>(m_folder->path(), nullptr);
        // The counts in the tests build on this one profile: the duplicate test, for example,
        // expects 3 for the default, "Rally" and its copy.
        QCOMPARE(m_manager->profileCount(), 1);
        m_defaultId = m_manager->activeProfileId();
    }

    void cleanup()
    {
        // The manager goes first, so that it does not outlive the folder its files are in.
        m_manager.reset();
        m_folder.reset();
    }

    void opening_listsByNameIgnoringCaseAndMarksActive()
    {
        // The names are chosen to expose the sorting rule. Ignoring case the order is A, b,
        // Default; by character code it would be A, Default, b, and by creation Default, b, A.
        const QString b = m_manager->createProfile(QStringLiteral("b"));
        const QString a = m_manager->createProfile(QStringLiteral("A"));
        QVERIFY(m_manager->setActiveProfile(b));
        // An edit in place stamps nothing: an invalid time shows as an empty date.
        m_manager->profileById(a)->modifiedAt = QDateTime();

        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        QVERIFY(parts.complete());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Manage Profiles"));
        // Framed as a card: the chrome grows the 380 x 300 minimum by its margins.
        QVERIFY(dialog->property("cadrelDialog").toBool());
        QCOMPARE(dialog->minimumSize(), QSize(380 + 56, 300 + 124));

        const Profile pb = *m_manager->profileById(b);
        const Profile pd = *m_manager->profileById(m_defaultId);
        QCOMPARE(parts.texts(), QStringList({QStringLiteral("A    "), expectedText(pb, true),
                                             expectedText(pd, false)}));
        QCOMPARE(parts.list->item(0)->data(Qt::UserRole).toString(), a);
        QCOMPARE(parts.list->item(1)->data(Qt::UserRole).toString(), b);
        QCOMPARE(parts.list->item(2)->data(Qt::UserRole).toString(), m_defaultId);

        // The dialog opens with the active profile as the current item, although it is not the
        // first in the list.
        QCOMPARE(parts.currentId(), b);
        QVERIFY(parts.rename->isEnabled());
        QVERIFY(parts.duplicate->isEnabled());
        QVERIFY(parts.remove->isEnabled());
        QVERIFY(parts.newButton->property("primary").toBool());
        QVERIFY(parts.remove->property("danger").toBool());
    }

    // The rule that one profile must remain is kept in two places, the disabled button and the
    // slot behind it, and both are tested.
    void singleProfile_deleteDisabledAndRefused()
    {
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        QVERIFY(parts.complete());
        QCOMPARE(parts.currentId(), m_defaultId);
        QCOMPARE(parts.texts(),
                 QStringList(expectedText(*m_manager->profileById(m_defaultId), true)));
        QVERIFY(parts.rename->isEnabled());
        QVERIFY(parts.duplicate->isEnabled());
        QVERIFY(!parts.remove->isEnabled());

        // Reached without the button (the slot itself), the last profile is still refused.
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        dialog->onDeleteProfile();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Cannot Delete"));
        QCOMPARE(answerer.last().text, QStringLiteral("Cannot delete the last profile."));
        QCOMPARE(answerer.last().buttons, QStringList(QStringLiteral("OK")));
        QCOMPARE(m_manager->profileCount(), 1);
    }

    void create_activatesNewAndKeepsCurrent()
    {
        const QString other = m_manager->createProfile(QStringLiteral("Other"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // Makes "Other" current while the default stays active, so the checks at the end can tell
        // the two roles apart.
        parts.list->setCurrentItem(parts.itemFor(other));

        cadreltest::ModalAnswerer script;
        script.enterText(QStringLiteral("Track day"));
        // The spy is set up after the preparation, so it counts just what the click causes.
        // Creating and activating the profile together must announce one list change.
        QSignalSpy listChanged(m_manager.get(), &ProfileManager::profileListChanged);
        parts.newButton->click();
        QVERIFY(script.waitAllAnswered());
        QVERIFY(script.unexpected().isEmpty());
        QCOMPARE(script.inputs().size(), 1);
        QCOMPARE(script.inputs().at(0).title, QStringLiteral("New Profile"));
        QCOMPARE(script.inputs().at(0).label, QStringLiteral("Profile name:"));
        QCOMPARE(script.inputs().at(0).initialText, QStringLiteral("New Profile"));
        QCOMPARE(listChanged.count(), 1);

        const QString created = m_manager->activeProfileId();
        // The dialog does not hand out the new id. Since a created profile becomes active, the
        // manager's active id is the one to follow.
        QVERIFY(created != m_defaultId && created != other);
        QCOMPARE(m_manager->profileById(created)->name, QStringLiteral("Track day"));
        QVERIFY(QFile::exists(m_manager->profileFilePath(created)));
        QCOMPARE(parts.names(), QStringList({QStringLiteral("Default"), QStringLiteral("Other"),
                                             QStringLiteral("Track day")}));
        QVERIFY(parts.itemFor(created)->text().startsWith(QStringLiteral("\u2022 ")));
        QVERIFY(!parts.itemFor(m_defaultId)->text().startsWith(QStringLiteral("\u2022")));
        // Only the marker moves: the item that was current before stays current.
        QCOMPARE(parts.currentId(), other);
    }

    // The name fields take a name of any length, for new and renamed profiles.
    void name_longIsKeptWhole_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("new") << false;
        QTest::newRow("rename") << true;
    }
    void name_longIsKeptWhole()
    {
        QFETCH(bool, rename);
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // Makes the default the target of the rename row; the other row does not depend on it.
        parts.list->setCurrentItem(parts.itemFor(m_defaultId));
        cadreltest::ModalAnswerer script;
        // Long enough to be cut by a field with a length limit below 150 characters.
        const QString longName(150, QLatin1Char('x'));
        script.enterText(longName);
        (rename ? parts.rename : parts.newButton)->click();
        QVERIFY(script.waitAllAnswered());
        // A rename keeps the id, while a new profile has one that is found through its becoming
        // active.
        const QString id = rename ? m_defaultId : m_manager->activeProfileId();
        QCOMPARE(m_manager->profileById(id)->name, longName);
    }

    void create_offeredNameIsMadeUnique()
    {
        // Differs from the offered "New Profile" in case alone, so the "(2)" expected below proves
        // that names are compared without regard to case.
        m_manager->createProfile(QStringLiteral("new profile"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());

        cadreltest::ModalAnswerer script;
        // No text is entered, so the profile gets the name that the prompt offered.
        script.confirm();
        parts.newButton->click();
        QVERIFY(script.waitAllAnswered());
        QCOMPARE(m_manager->activeProfileName(), QStringLiteral("New Profile (2)"));
        // Ignoring case, "new profile" is the beginning of "New Profile (2)" and therefore sorts
        // ahead of it.
        QCOMPARE(parts.names(), QStringList({QStringLiteral("Default"),
                                             QStringLiteral("new profile"),
                                             QStringLiteral("New Profile (2)")}));
    }

    void cancelOrEmpty_changesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("cancel");
        // Three buttons, each once cancelled and once accepted with an empty name, make six rows
        // with the same expectation.
        for (const char *button : {"+ New", "Rename", "Duplicate"}) {
            QTest::addRow("%s cancelled", button) << QString::fromLatin1(button) << true;
            QTest::addRow("%s empty", button) << QString::fromLatin1(button) << false;
        }
    }

    void cancelOrEmpty_changesNothing()
    {
        QFETCH(QString, button);
        QFETCH(bool, cancel);
        m_manager->createProfile(QStringLiteral("Second"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // The state is recorded here so that the texts, the current item and the files can be
        // compared after the prompt.
        const QStringList textsBefore = parts.texts();
        const QStringList filesBefore = folderFiles(m_folder->path());
        const QString currentBefore = parts.currentId();

        QSignalSpy listChanged(m_manager.get(), &ProfileManager::profileListChanged);
        QSignalSpy activeChanged(m_manager.get(), &ProfileManager::activeProfileChanged);
        // An empty name counts as a change of mind, so it must not be reported as an error either.
        QSignalSpy errors(m_manager.get(), &ProfileManager::errorOccurred);
        cadreltest::ModalAnswerer script;
        if (cancel)
            script.cancel();
        else
            script.enterText(QString());
        // The button comes from the data row as a label, so it is looked up by that instead of
        // through a member of DialogParts.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == button)
                b->click();
        QVERIFY(script.waitAllAnswered());
        // One prompt proves that a button was really clicked. If the label matched nothing, the
        // checks below would pass without having tested anything.
        QCOMPARE(script.inputs().size(), 1);

        QCOMPARE(listChanged.count(), 0);
        QCOMPARE(activeChanged.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(parts.texts(), textsBefore);
        QCOMPARE(parts.currentId(), currentBefore);
        QCOMPARE(folderFiles(m_folder->path()), filesBefore);
        QCOMPARE(m_manager->activeProfileId(), m_defaultId);
    }

    void rename_resortsAndKeepsCurrent()
    {
        m_manager->createProfile(QStringLiteral("Other"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        QCOMPARE(parts.currentId(), m_defaultId);

        cadreltest::ModalAnswerer script;
        // "Zeta" sorts after "Other" where "Default" came before it, so the rename moves the item
        // from row 0 to row 1.
        script.enterText(QStringLiteral("Zeta"));
        parts.rename->click();
        QVERIFY(script.waitAllAnswered());
        QCOMPARE(script.inputs().at(0).title, QStringLiteral("Rename Profile"));
        QCOMPARE(script.inputs().at(0).label, QStringLiteral("New name:"));
        QCOMPARE(script.inputs().at(0).initialText, QStringLiteral("Default"));

        QCOMPARE(m_manager->profileById(m_defaultId)->name, QStringLiteral("Zeta"));
        QCOMPARE(parts.names(), QStringList({QStringLiteral("Other"), QStringLiteral("Zeta")}));
        // The current item has to follow the profile's id to its new row; staying on row 0 would
        // leave "Other" as the target of the next click.
        QCOMPARE(parts.list->item(1)->data(Qt::UserRole).toString(), m_defaultId);
        QVERIFY(parts.list->item(1)->text().startsWith(QStringLiteral("\u2022 Zeta")));
        QCOMPARE(parts.currentId(), m_defaultId);
    }

    void rename_refusedByManager_listStaysAndDialogSaysNothing()
    {
        m_manager->createProfile(QStringLiteral("Buggy"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        const QStringList before = parts.texts();

        QSignalSpy errors(m_manager.get(), &ProfileManager::errorOccurred);
        cadreltest::ModalAnswerer script;
        // Differs from the existing "Buggy" only in case, which is enough for the manager to
        // refuse it.
        script.enterText(QStringLiteral("buggy"));
        parts.rename->click();
        QVERIFY(script.waitAllAnswered());
        // The refusal is the manager's to report; the dialog opens no box of its own.
        QCOMPARE(errors.count(), 1);
        // The message quotes the name as the existing profile spells it, not as it was typed.
        QCOMPARE(errors.at(0).at(0).toString(),
                 QStringLiteral("There is already a profile named \"Buggy\""));
        // Signs of a second box would show here: after the name prompt has closed, no modal window
        // may be left.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(parts.texts(), before);
        QCOMPARE(parts.currentId(), m_defaultId);
    }

    void duplicate_addsCopyLeavesActiveAndCurrent()
    {
        const QString other = m_manager->createProfile(QStringLiteral("Rally"));
        // Set on the source so that the check on the copy shows that settings are carried over and
        // not just a name derived.
        m_manager->profileById(other)->vehicleType = QStringLiteral("rc_helicopter");
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // The source is current but not active, which shows that the button copies the item chosen
        // in the list.
        parts.list->setCurrentItem(parts.itemFor(other));

        cadreltest::ModalAnswerer script;
        script.confirm();
        parts.duplicate->click();
        QVERIFY(script.waitAllAnswered());
        QCOMPARE(script.inputs().at(0).title, QStringLiteral("Duplicate Profile"));
        QCOMPARE(script.inputs().at(0).label, QStringLiteral("New profile name:"));
        QCOMPARE(script.inputs().at(0).initialText, QStringLiteral("Rally (Copy)"));

        QCOMPARE(m_manager->profileCount(), 3);
        // Unlike creating a profile, duplicating one leaves the active profile as it was.
        QCOMPARE(m_manager->activeProfileId(), m_defaultId);
        QCOMPARE(parts.currentId(), other);
        QCOMPARE(parts.names(), QStringList({QStringLiteral("Default"), QStringLiteral("Rally"),
                                             QStringLiteral("Rally (Copy)")}));
        // The copy's id is read from the third row, which relies on the order of names checked
        // just above.
        const QString copyId = parts.list->item(2)->data(Qt::UserRole).toString();
        QCOMPARE(m_manager->profileById(copyId)->vehicleType, QStringLiteral("rc_helicopter"));
        QVERIFY(parts.itemFor(m_defaultId)->text().startsWith(QStringLiteral("\u2022 ")));
    }

    void delete_confirmedLeavesNoCurrent()
    {
        const QString other = m_manager->createProfile(QStringLiteral("Other"));
        const QString third = m_manager->createProfile(QStringLiteral("Third"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // The default is both current and active here, so deleting it empties one role and forces
        // the other onto another profile.
        QCOMPARE(parts.currentId(), m_defaultId);

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Yes);
        parts.remove->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Delete Profile"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("Are you sure you want to delete the profile \"Default\"?"));
        QCOMPARE(answerer.last().buttons.size(), 2);

        QVERIFY(!m_manager->profileById(m_defaultId));
        QVERIFY(!QFile::exists(m_manager->profileFilePath(m_defaultId)));
        QCOMPARE(parts.names(), QStringList({QStringLiteral("Other"), QStringLiteral("Third")}));
        // A list widget would by itself make a neighbour current when a row goes. The dialog must
        // leave none, so that a second click on Delete cannot hit a profile the user did not
        // choose.
        QCOMPARE(parts.list->currentItem(), nullptr);
        QVERIFY(parts.list->selectedItems().isEmpty());
        // The three buttons that act on the current item have nothing to work on now, although two
        // profiles are left and one of them could be deleted.
        QVERIFY(!parts.rename->isEnabled());
        QVERIFY(!parts.duplicate->isEnabled());
        QVERIFY(!parts.remove->isEnabled());
        QVERIFY(parts.newButton->isEnabled());
        QVERIFY(parts.close->isEnabled());
        // The manager moved the active profile; the marker follows it.
        const QString successor = m_manager->activeProfileId();
        // Which of the two takes over is the manager's choice, so the test accepts either.
        QVERIFY(successor == other || successor == third);
        QVERIFY(parts.itemFor(successor)->text().startsWith(QStringLiteral("\u2022 ")));
    }

    void delete_declinedKeepsProfile()
    {
        const QString other = m_manager->createProfile(QStringLiteral("Other"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // "Other" is neither active nor the initial current item, so its still being current at
        // the end shows that declining left the choice alone.
        parts.list->setCurrentItem(parts.itemFor(other));

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::No);
        parts.remove->click();
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(m_manager->profileById(other));
        QCOMPARE(parts.currentId(), other);
        QCOMPARE(parts.list->count(), 2);
    }

    void delete_nameWithMarkupShownAsTyped()
    {
        // Holds both a tag and an entity. As rich text the first would vanish into bold type and
        // the second would shrink to a single ampersand.
        const QString markup = QStringLiteral("<b>Bold</b> &amp;");
        const QString id = m_manager->createProfile(markup);
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        parts.list->setCurrentItem(parts.itemFor(id));

        // Starts with a value other than the expected one, so the test fails if the lambda does
        // not get to read the box.
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        cadreltest::ModalAnswerer script;
        // The box has to be read while it is open, so the checks run inside the script. A QVERIFY
        // that fails in here leaves only the lambda, not the test function. Clicking No keeps the
        // profile, which the last check still needs.
        script.then([&](QWidget *modal) {
            auto *box = qobject_cast<cadrel::MessageBox *>(modal);
            QVERIFY(box);
            format = box->textFormat();
            text = box->text();
            box->button(QMessageBox::No)->click();
        });
        parts.remove->click();
        QVERIFY(script.waitAllAnswered());
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, QStringLiteral("Are you sure you want to delete the profile \"%1\"?")
                           .arg(markup));
        // The list has to show the name as typed as well, not just the question.
        QCOMPARE(parts.nameOf(parts.itemFor(id)->text()), markup);
    }

    void doubleClick_activatesAndMovesMarker()
    {
        const QString other = m_manager->createProfile(QStringLiteral("Other"));
        auto dialog = openDialog();
        DialogParts parts(dialog.get());

        QSignalSpy activeChanged(m_manager.get(), &ProfileManager::activeProfileChanged);
        // visualItemRect() gives viewport coordinates, which is why the clicks below go to the
        // viewport and not to the list itself.
        const QRect rect = parts.list->visualItemRect(parts.itemFor(other));
        // A real double click: the first press and release, then the double-click event.
        QTest::mouseClick(parts.list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(parts.list->viewport(), Qt::LeftButton, {}, rect.center());
        // Exactly one change: the single click that comes first must not activate the profile, and
        // the double click must not do so twice.
        QCOMPARE(activeChanged.count(), 1);
        QCOMPARE(m_manager->activeProfileId(), other);
        QVERIFY(parts.itemFor(other)->text().startsWith(QStringLiteral("\u2022 Other")));
        QVERIFY(!parts.itemFor(m_defaultId)->text().startsWith(QStringLiteral("\u2022")));

        // An item without an id (none the dialog makes) and no item at all are ignored.
        QListWidgetItem stray(QStringLiteral("stray"));
        dialog->onProfileDoubleClicked(&stray);
        dialog->onProfileDoubleClicked(nullptr);
        QCOMPARE(m_manager->activeProfileId(), other);
    }

    void changesElsewhere_followTheManagersList()
    {
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        QVERIFY(!parts.remove->isEnabled());

        // The manager is changed directly here, as other parts of the program might do while the
        // dialog is open. There is no wait before the checks, so the dialog has to update within
        // the call.
        const QString remote = m_manager->createProfile(QStringLiteral("Remote"));
        QCOMPARE(parts.names(), QStringList({QStringLiteral("Default"), QStringLiteral("Remote")}));
        QCOMPARE(parts.currentId(), m_defaultId);
        // Delete follows the number of profiles: enabled once there are two, and disabled again
        // below when one is left.
        QVERIFY(parts.remove->isEnabled());

        QVERIFY(m_manager->deleteProfile(remote));
        QCOMPARE(parts.names(), QStringList(QStringLiteral("Default")));
        QVERIFY(!parts.remove->isEnabled());
    }

    void close_acceptsTheDialog()
    {
        auto dialog = openDialog();
        DialogParts parts(dialog.get());
        // Close has to end the dialog as accepted, not rejected. Changes go to the manager as they
        // are made, so closing has nothing left to apply or undo.
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        parts.close->click();
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(profileNames(m_manager.get()), QStringList(QStringLiteral("Default")));
    }
};

CADREL_TEST_MAIN(TestProfileManagerDialog)
#include "tst_profilemanagerdialog.moc"
