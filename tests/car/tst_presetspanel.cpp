/*
 * Checks a panel that saves, loads, overwrites and deletes named setups of one kind, using a real
 * controller and profile manager on a scripted input backend. Presets are written through the
 * manager or the panel, the manager's change signal makes panels of that kind rebuild their list,
 * and the tests read the widgets back through a small finder struct. The backend is installed once
 * for the run, while each test gets an emptied profiles folder and then a new controller. Panels
 * are local to a test, so they are gone before the controller is released.
 */
#include "car/presetspanel.h"

#include "cadrelui/components/toast.h"
#include "cadrelui/messagebox.h"
#include "core/inputbackend.h"
#include "core/rigvanecontroller.h"
#include "core/scriptedinputbackend.h"
#include "modalanswerer.h"
#include "profiles/deviceidentity.h"
#include "profiles/profilemanager.h"
#include "profiles/userpreset.h"
#include "testmain.h"

#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using rigvane::PresetsPanel;
using rigvane::ProfileManager;
using rigvane::RigvaneController;
using rigvane::UserPreset;

namespace {

// The panel's parts, found the way a user would.
struct PanelParts
{
    // Buttons are told apart by label once, here, so later label changes on the save button don't
    // matter. The pointers are owned by the panel and must not be used after it is destroyed.
    explicit PanelParts(PresetsPanel *panel)
    {
        combo = panel->findChild<QComboBox *>();
        name = panel->findChild<QLineEdit *>();
        for (QPushButton *b : panel->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Load"))
                load = b;
            else if (b->text() == QLatin1String("Delete"))
                remove = b;
            else
                save = b; // "Save" or "Overwrite"
        }
    }

    // A missing widget leaves its pointer null, so testing this first gives a plain failure rather
    // than a crash further on.
    bool complete() const { return combo && name && load && remove && save; }

    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    // Entries carry the preset's id as item data. The placeholder entry has none, which reads here
    // as an empty string.
    QString currentId() const { return combo->currentData().toString(); }

    void select(const QString &id) { combo->setCurrentIndex(combo->findData(id)); }

    QComboBox *combo = nullptr;
    QLineEdit *name = nullptr;
    QPushButton *load = nullptr;
    QPushButton *remove = nullptr;
    QPushButton *save = nullptr;
};

// The toast of the panel's window, if one was ever shown.
cadrel::Toast *toastOf(QWidget *widget)
{
    // Looks among direct children of the top-level window, which is the panel itself here, as it
    // is opened without a parent.
    return widget->window()->findChild<cadrel::Toast *>(QString(), Qt::FindDirectChildrenOnly);
}

QString toastText(QWidget *widget)
{
    // Empty both when no toast exists and when it is hidden, so tests that need to know that none
    // was created ask toastOf() instead.
    cadrel::Toast *toast = toastOf(widget);
    return toast && toast->isVisible() ? toast->text() : QString();
}

} // namespace

class TestPresetsPanel : public QObject
{
    Q_OBJECT

private:
    // Declared before the controller, so it is destroyed after it; the installed pointer refers to
    // this member.
    rigvane::ScriptedInputBackend m_backend;
    rigvane::InputBackend *m_previousBackend = nullptr;
    std::unique_ptr<RigvaneController> m_controller;

    ProfileManager *manager() const { return m_controller->profileManager(); }

    // Builds and shows the panel; without show() the toast inside its window could not become
    // visible and toastText() would stay empty. The panel is given the controller's raw pointer,
    // so it must go before cleanup().
    std::unique_ptr<PresetsPanel> openPanel(const QString &kind)
    {
        auto panel = std::make_unique<PresetsPanel>(m_controller.get(), kind,
                                                    QStringLiteral("Saved setups"),
                                                    QStringLiteral("Keep a setup for later."));
        panel->show();
        return panel;
    }

private slots:
    void initTestCase() { m_previousBackend = rigvane::InputBackend::install(&m_backend); }
    void cleanupTestCase() { rigvane::InputBackend::install(m_previousBackend); }

    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Every test starts from an empty profiles folder.
        QDir(ProfileManager::defaultProfilesFolder()).removeRecursively();
        // Built after the folder is removed, so it cannot load presets a former test left on disk.
        m_controller = std::make_unique<RigvaneController>();
    }

    void cleanup() { m_controller.reset(); }

    void noPresetsOfKind_showsNothingSavedAndDisables()
    {
        // A preset of another kind exists, so the empty list shown below also proves that the
        // panel filters by kind.
        manager()->saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Soft"), {});
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());
        QVERIFY(parts.complete());

        QCOMPARE(parts.items(), QStringList(QStringLiteral("Nothing saved yet")));
        QVERIFY(!parts.combo->currentData().isValid());
        QVERIFY(!parts.combo->isEnabled());
        QVERIFY(!parts.load->isEnabled());
        QVERIFY(!parts.remove->isEnabled());
        // Save is off for a different reason than the other two: the name field is empty.
        QVERIFY(!parts.save->isEnabled());
        QCOMPARE(parts.save->text(), QStringLiteral("Save"));
        QCOMPARE(parts.name->placeholderText(), QStringLiteral("Name for the current settings"));
        QVERIFY(parts.remove->property("ghost").toBool());
        QVERIFY(!parts.load->property("primary").toBool());

        QStringList labels;
        for (QLabel *l : panel->findChildren<QLabel *>())
            labels << l->text();
        QCOMPARE(labels, QStringList({QStringLiteral("Saved setups"),
                                      QStringLiteral("Keep a setup for later.")}));

        // Nothing to act on: the slots themselves do nothing.
        QSignalSpy changed(manager(), &ProfileManager::userPresetsChanged);
        // The slots are called directly because the disabled buttons would swallow a click;
        // neither signal may fire without a selected preset.
        QSignalSpy loaded(panel.get(), &PresetsPanel::presetLoaded);
        panel->loadSelected();
        panel->deleteSelected();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(loaded.count(), 0);
    }

    void presetsOfKind_listedByNameIgnoringCase()
    {
        // Saved in the order b, A, c-in-tags and expected the other way round, so the list follows
        // the names and not the order of saving. The angle bracket sorts before the letters, and
        // the tags stay literal text in the entry.
        const QString b = manager()->saveUserPreset(QStringLiteral("controls"),
                                                    QStringLiteral("b"), {});
        const QString a = manager()->saveUserPreset(QStringLiteral("controls"),
                                                    QStringLiteral("A"), {});
        const QString c = manager()->saveUserPreset(QStringLiteral("controls"),
                                                    QStringLiteral("<i>c</i>"), {});
        manager()->saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Another kind"), {});
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());

        QCOMPARE(parts.items(), QStringList({QStringLiteral("<i>c</i>"), QStringLiteral("A"),
                                             QStringLiteral("b")}));
        QCOMPARE(parts.combo->itemData(0).toString(), c);
        QCOMPARE(parts.combo->itemData(1).toString(), a);
        QCOMPARE(parts.combo->itemData(2).toString(), b);
        QCOMPARE(parts.currentId(), c);
        QVERIFY(parts.combo->isEnabled());
        QVERIFY(parts.load->isEnabled());
        QVERIFY(parts.remove->isEnabled());
    }

    void typedName_switchesSaveAndOverwrite_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("label");
        // The typed text is trimmed and compared without regard to case with names of the panel's
        // kind: "  FAST  " becomes FAST and matches Fast, while Soft exists only as ffb and so
        // counts as new. Blanks trim to nothing, which disables the button.
        QTest::newRow("new name") << "Faster" << true << "Save";
        QTest::newRow("same name") << "Fast" << true << "Overwrite";
        QTest::newRow("other case") << "fAST" << true << "Overwrite";
        QTest::newRow("blanks around") << "  FAST  " << true << "Overwrite";
        QTest::newRow("other kind's name") << "Soft" << true << "Save";
        QTest::newRow("blanks only") << "   " << false << "Save";
        QTest::newRow("empty") << "" << false << "Save";
    }

    void typedName_switchesSaveAndOverwrite()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(QString, label);
        manager()->saveUserPreset(QStringLiteral("controls"), QStringLiteral("Fast"), {});
        manager()->saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Soft"), {});
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());

        // Type into a field that already held another text, so both ways of the switch run.
        QTest::keyClicks(parts.name, QStringLiteral("fast"));
        QCOMPARE(parts.save->text(), QStringLiteral("Overwrite"));
        parts.name->clear();
        QTest::keyClicks(parts.name, typed);
        QCOMPARE(parts.save->isEnabled(), enabled);
        QCOMPARE(parts.save->text(), label);
    }

    void overwrite_keepsIdAndTakesTypedCase()
    {
        // The stale key marks the old data: the later comparison with capturePreset() fails if
        // overwriting merged the settings instead of replacing them.
        const QString fast = manager()->saveUserPreset(
            QStringLiteral("controls"), QStringLiteral("Fast"),
            QJsonObject{{QStringLiteral("stale"), true}});
        const QString other = manager()->saveUserPreset(QStringLiteral("controls"),
                                                        QStringLiteral("Alpha"), {});
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());
        // Alpha sorts first and is therefore current at opening, so the later check on fast proves
        // that saving moves the selection.
        QCOMPARE(parts.currentId(), other);

        QTest::keyClicks(parts.name, QStringLiteral(" fAST "));
        QCOMPARE(parts.save->text(), QStringLiteral("Overwrite"));
        // The typed " fAST " is trimmed to fAST, matches Fast and reuses its id; hence there are
        // still two presets and the name takes the typed case.
        parts.save->click();

        const QList<UserPreset> presets = manager()->userPresets(QStringLiteral("controls"));
        QCOMPARE(presets.size(), 2);
        const UserPreset *saved = manager()->findUserPreset(fast);
        QVERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("fAST"));
        QCOMPARE(saved->data, m_controller->capturePreset(QStringLiteral("controls")));
        QCOMPARE(parts.items(), QStringList({QStringLiteral("Alpha"), QStringLiteral("fAST")}));
        QCOMPARE(parts.currentId(), fast);
        // Saving empties the field, and the empty name in turn sets the button back to a disabled
        // Save.
        QCOMPARE(parts.name->text(), QString());
        QVERIFY(!parts.save->isEnabled());
        QCOMPARE(parts.save->text(), QStringLiteral("Save"));
        QCOMPARE(toastText(panel.get()), QStringLiteral("Saved \u201CfAST\u201D"));
    }

    void returnKey_savesNewPresetAsCurrent()
    {
        manager()->saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Rain"), {});
        manager()->saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Dry"), {});
        auto panel = openPanel(QStringLiteral("ffb"));
        PanelParts parts(panel.get());

        QSignalSpy changed(manager(), &ProfileManager::userPresetsChanged);
        QTest::keyClicks(parts.name, QStringLiteral("  Wet track "));
        // Return in the field saves just as the button does, with the blanks trimmed, and the
        // manager reports it once with the kind as first argument.
        QTest::keyClick(parts.name, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("ffb"));

        QCOMPARE(parts.items(), QStringList({QStringLiteral("Dry"), QStringLiteral("Rain"),
                                             QStringLiteral("Wet track")}));
        // Wet track sorts last, so it being current shows that the panel selects the new preset
        // and not simply the first row.
        const QString id = parts.currentId();
        const UserPreset *saved = manager()->findUserPreset(id);
        QVERIFY(saved);
        QCOMPARE(saved->kind, QStringLiteral("ffb"));
        QCOMPARE(saved->name, QStringLiteral("Wet track"));
        QCOMPARE(saved->data, m_controller->capturePreset(QStringLiteral("ffb")));
        // Guards the comparison above, which would also hold if both sides were empty.
        QVERIFY(!saved->data.isEmpty());
        QVERIFY(parts.name->text().isEmpty());
        QCOMPARE(toastText(panel.get()), QStringLiteral("Saved \u201CWet track\u201D"));
    }

    void blankName_returnSavesNothing()
    {
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());
        QSignalSpy changed(manager(), &ProfileManager::userPresetsChanged);
        QTest::keyClicks(parts.name, QStringLiteral("    "));
        QVERIFY(!parts.save->isEnabled());
        // Neither Return nor a direct call of the slot may save a blank name; the disabled button
        // covers just the mouse.
        QTest::keyClick(parts.name, Qt::Key_Return);
        panel->saveCurrent();
        QCOMPARE(changed.count(), 0);
        QVERIFY(manager()->userPresets(QStringLiteral("controls")).isEmpty());
        QCOMPARE(toastOf(panel.get()), nullptr);
    }

    void nameField_takesAtMostFortyCharacters()
    {
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());
        const QString forty = QString(40, QLatin1Char('x'));
        QTest::keyClicks(parts.name, forty + QStringLiteral("yyyy"));
        QCOMPARE(parts.name->text(), forty);
        // Setting the text in code is cut as well: 39 + 3 = 42 characters become 40, so one of the
        // three accented letters survives and reaches the saved name.
        parts.name->setText(QString(39, QLatin1Char('z')) + QStringLiteral("\u00E9\u00E9\u00E9"));
        QCOMPARE(parts.name->text().size(), 40);
        parts.save->click();
        const QList<UserPreset> presets = manager()->userPresets(QStringLiteral("controls"));
        QCOMPARE(presets.size(), 1);
        QCOMPARE(presets.at(0).name, QString(39, QLatin1Char('z')) + QStringLiteral("\u00E9"));
    }

    void changesElsewhere_sameKindRefreshesOtherKindDoesNot()
    {
        const QString b = manager()->saveUserPreset(QStringLiteral("controls"),
                                                    QStringLiteral("b"), {});
        // Two panels of different kinds watch the same manager, so each change tests both that one
        // refreshes and that the other stays still.
        auto controls = openPanel(QStringLiteral("controls"));
        auto ffb = openPanel(QStringLiteral("ffb"));
        PanelParts parts(controls.get());
        PanelParts ffbParts(ffb.get());
        // An unchanged text would not reveal a needless rebuild, since the placeholder would come
        // back the same; removed rows do.
        QSignalSpy ffbRebuilt(ffbParts.combo->model(), &QAbstractItemModel::rowsRemoved);

        // Typed before the name exists: saving would still create.
        QTest::keyClicks(parts.name, QStringLiteral("Remote"));
        QCOMPARE(parts.save->text(), QStringLiteral("Save"));

        const QString remote = manager()->saveUserPreset(QStringLiteral("controls"),
                                                         QStringLiteral("Remote"), {});
        const QString a = manager()->saveUserPreset(QStringLiteral("controls"),
                                                    QStringLiteral("a"), {});
        // Ignoring case puts Remote last; a plain character comparison would put its capital R
        // before a and b.
        QCOMPARE(parts.items(), QStringList({QStringLiteral("a"), QStringLiteral("b"),
                                             QStringLiteral("Remote")}));
        // The selection follows the id: b moved from row 0 to row 1 and is still current.
        QCOMPARE(parts.currentId(), b);
        // The field still holds Remote, and the refresh alone re-evaluates the label now that the
        // name is taken.
        QCOMPARE(parts.save->text(), QStringLiteral("Overwrite"));
        QCOMPARE(ffbParts.items(), QStringList(QStringLiteral("Nothing saved yet")));
        QCOMPARE(ffbRebuilt.count(), 0);

        QVERIFY(manager()->removeUserPreset(b));
        QCOMPARE(parts.items(), QStringList({QStringLiteral("a"), QStringLiteral("Remote")}));
        // The current preset itself was removed, so the selection falls to the first remaining
        // row.
        QCOMPARE(parts.currentId(), a);
        QVERIFY(manager()->removeUserPreset(a));
        QVERIFY(manager()->removeUserPreset(remote));
        QCOMPARE(parts.items(), QStringList(QStringLiteral("Nothing saved yet")));
        QVERIFY(!parts.load->isEnabled());
        QCOMPARE(parts.save->text(), QStringLiteral("Save"));
        QCOMPARE(ffbRebuilt.count(), 0);

        manager()->saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Soft"), {});
        QCOMPARE(ffbParts.items(), QStringList(QStringLiteral("Soft")));
        QVERIFY(ffbParts.load->isEnabled());
    }

    void delete_asksThenRemoves()
    {
        const QString keep = manager()->saveUserPreset(QStringLiteral("controls"),
                                                       QStringLiteral("Keep"), {});
        const QString drop = manager()->saveUserPreset(QStringLiteral("controls"),
                                                       QStringLiteral("<b>Drop</b>"), {});
        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());
        parts.select(drop);

        // Declined: nothing goes.
        cadreltest::ModalAnswerer answerer;
        // The answer is queued before the click, because click() does not return until the modal
        // box is closed.
        answerer.answer(QMessageBox::No);
        parts.remove->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Delete preset"));
        QCOMPARE(answerer.last().text, QStringLiteral("Delete \u201C<b>Drop</b>\u201D?"));
        QVERIFY(manager()->findUserPreset(drop));
        QCOMPARE(parts.currentId(), drop);

        // The name is shown as typed, not as markup.
        Qt::TextFormat format = Qt::AutoText;
        cadreltest::ModalAnswerer script;
        // The format is copied out inside the handler, as the box may be gone once click()
        // returns.
        script.then([&](QWidget *modal) {
            auto *box = qobject_cast<cadrel::MessageBox *>(modal);
            QVERIFY(box);
            format = box->textFormat();
            box->button(QMessageBox::Yes)->click();
        });
        parts.remove->click();
        QVERIFY(script.waitAllAnswered());
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(!manager()->findUserPreset(drop));
        QCOMPARE(parts.items(), QStringList(QStringLiteral("Keep")));
        QCOMPARE(parts.currentId(), keep);

        answerer.answer(QMessageBox::Yes);
        parts.remove->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(parts.items(), QStringList(QStringLiteral("Nothing saved yet")));
        QVERIFY(!parts.remove->isEnabled());
    }

    void load_appliesSnapshotAndToasts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("otherValue");
        QTest::newRow("controls") << "controls" << "wheelRotationDeg" << QJsonValue(540);
        QTest::newRow("ffb") << "ffb" << "strength" << QJsonValue(0.75);
    }

    void load_appliesSnapshotAndToasts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QJsonValue, otherValue);

        const QJsonObject saved = m_controller->capturePreset(kind);
        QVERIFY(saved.contains(key));
        // Without a real difference the test would pass even if loading did nothing.
        QVERIFY(saved.value(key) != otherValue);
        const QString id = manager()->saveUserPreset(kind, QStringLiteral("Baseline"), saved);

        // Move the live settings away from the preset.
        QJsonObject other = saved;
        other.insert(key, otherValue);
        QVERIFY(m_controller->applyPreset(kind, other, nullptr));
        QCOMPARE(m_controller->capturePreset(kind).value(key), otherValue);

        auto panel = openPanel(kind);
        PanelParts parts(panel.get());
        // The sole preset is current as soon as the panel opens, so Load needs no selection first.
        QCOMPARE(parts.currentId(), id);
        QSignalSpy loaded(panel.get(), &PresetsPanel::presetLoaded);
        parts.load->click();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(m_controller->capturePreset(kind).value(key), saved.value(key));
        QCOMPARE(toastText(panel.get()), QStringLiteral("Loaded \u201CBaseline\u201D"));
    }

    void load_messageShownInsteadOfToast()
    {
        rigvane::DeviceIdentity wheel;
        wheel.productName = QStringLiteral("Rig Wheel");
        // The current wheel base is Rig Wheel while the preset's mapping names Another Wheel; this
        // mismatch makes the load leave the mapping out and the panel show a message.
        manager()->setWheelBaseDevice(wheel);
        QJsonObject data = m_controller->capturePreset(QStringLiteral("controls"));
        data.insert(QStringLiteral("wheelBase"),
                    QJsonObject{{QStringLiteral("productName"), QStringLiteral("Another Wheel")},
                                {QStringLiteral("custom"), true},
                                {QStringLiteral("axisMapping"), QJsonObject()}});
        manager()->saveUserPreset(QStringLiteral("controls"), QStringLiteral("Borrowed"), data);

        auto panel = openPanel(QStringLiteral("controls"));
        PanelParts parts(panel.get());
        QSignalSpy loaded(panel.get(), &PresetsPanel::presetLoaded);
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        parts.load->click();
        QVERIFY(answerer.waitAllAnswered());
        // The load still counts as done: presetLoaded fires once, and the box replaces the toast.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(answerer.last().title, QStringLiteral("Preset loaded"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("Axis mapping for the wheel base was not loaded: it was saved "
                                "for a different device."));
        QCOMPARE(toastText(panel.get()), QString());
    }

    void load_refusedByController_showsNothing()
    {
        // The manager stores and the panel lists a kind the controller doesn't load, so Load is
        // enabled and the refusal comes at the click.
        manager()->saveUserPreset(QStringLiteral("layout"), QStringLiteral("Mine"),
                                  QJsonObject{{QStringLiteral("x"), 1}});
        auto panel = openPanel(QStringLiteral("layout"));
        PanelParts parts(panel.get());
        QVERIFY(parts.load->isEnabled());
        QSignalSpy loaded(panel.get(), &PresetsPanel::presetLoaded);
        parts.load->click();
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(toastOf(panel.get()), nullptr);
        // A refusal is silent: no signal, no toast and no box left open.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

CADREL_TEST_MAIN(TestPresetsPanel)
#include "tst_presetspanel.moc"
