/*
 * Sends profile, ESC preset and preset events through a test client and checks the replies, the
 * pushes and what the profile manager holds afterwards. The pattern is to take a mark in the
 * client's message list, ask, then compare the events since the mark, which fixes the order of
 * pushes and reply as well as their content. Some tests use the manager or a desktop panel
 * directly, to prepare data or to cause a change that no client asked for. The last test tears the
 * rig down and starts a second one on the same profile files, so it must read what it needs from
 * the first rig beforehand.
 */
#include "wshandlerrig.h"
#include "testmain.h"
#include "wstestclient.h"

#include "car/presetspanel.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "remote/websocketserver.h"
#include "remote/wshandlerregistry.h"
#include "remote/wsprofilehandler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>

using cadreltest::WsTestClient;

// The profile, ESC preset and preset handlers as the phone app meets them: a real client on
// the running server, the real profile manager in the test's own profiles folder.
class TstWsProfileHandlers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void renamePushesListThenProfileBeforeTheReply();
    void takenNamesAreMadeUnique();
    void deleteRules();
    void idAsNumberCountsAsMissing();
    void getActiveProfile();
    void importRefusals_data();
    void importRefusals();
    void exportFedBackToImportGivesAnEqualProfile();
    void foreignNameGivesTheHandlersError();

    void escPresetDefaultsAndUnknownIds();

    void presetSaveTrimsAndOverwritesByCase();
    void presetSaveRefusals_data();
    void presetSaveRefusals();
    void presetSavedOnTheDesktopIsPushed();
    void controlsPresetForAnotherDeviceLoadsWithTheMessage();
    void damagedProfileAtStart_isAnErrorForTheClientThatAsksForTheList();

private:
    // Sends one event and returns its reply. Pushes that arrive in the meantime stay in the
    // client's message list, where eventsSince() finds them.
    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return m_bench->ask(event, data);
    }
    // The manager belongs to the rig's controller. Fetch it anew after m_bench is reset, because
    // an older pointer then dangles.
    rigvane::ProfileManager *profiles() const { return m_bench->rig.controller->profileManager(); }
    // Lists files in the system's temporary folder that match the import pattern. The import tests
    // expect none after success and after failure alike.
    QStringList importFilesLeft() const
    {
        return QDir::temp().entryList({QStringLiteral("rigvane_import_*")}, QDir::Files);
    }

    std::unique_ptr<cadreltest::WsHandlerRig> m_bench;
};

// Runs before each test and each data row, so every one of them starts with a fresh rig and its
// own subscription.
void TstWsProfileHandlers::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_bench = std::make_unique<cadreltest::WsHandlerRig>();
    QVERIFY(m_bench->start({}));
    // These four pushes are the ones the tests count. "event_error" is not in the list, yet the
    // last test receives it, so it does not depend on this subscription.
    QVERIFY(m_bench->client.subscribe({"event_profile_changed", "event_profile_list_changed",
                                 "event_esc_presets_changed", "event_presets_changed"}));
}

void TstWsProfileHandlers::cleanup()
{
    // Drops the rig here, so that the next init() does not build a new one while this one is still
    // alive.
    m_bench.reset();
}

void TstWsProfileHandlers::renamePushesListThenProfileBeforeTheReply()
{
    const QString active = profiles()->activeProfileId();
    const QString current = profiles()->activeProfileName();
    int mark = m_bench->client.mark();
    // Renaming to the current name succeeds but changes nothing, so the reply must be the single
    // message.
    QCOMPARE(ask("action_rename_profile", {{"id", active}, {"name", current}}),
             QJsonObject({{"event", "action_rename_profile"}, {"success", true}}));
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"action_rename_profile"}));

    mark = m_bench->client.mark();
    QCOMPARE(ask("action_rename_profile", {{"id", active}, {"name", "Track day"}}).value("success").toBool(), true);
    // The order is part of the contract: list, then active profile, then reply. When the reply
    // arrives, the client already has the new name.
    QCOMPARE(m_bench->client.eventsSince(mark),
             QStringList({"event_profile_list_changed", "event_profile_changed", "action_rename_profile"}));
    // The mark is the index of the first new message, the list push, so the profile push is at
    // mark + 1.
    QCOMPARE(m_bench->client.messages().at(mark + 1).value("data").toObject(),
             QJsonObject({{"id", active}, {"name", "Track day"}}));

    // A name of spaces counts as present and gets past the parameter check. The rename itself then
    // fails, with a different message from the one for a missing name below.
    QCOMPARE(ask("action_rename_profile", {{"id", active}, {"name", "   "}}),
             QJsonObject({{"event", "action_rename_profile"}, {"success", false},
                          {"message", "Failed to rename profile"}}));
    QCOMPARE(ask("action_rename_profile", {{"id", active}}).value("message").toString(),
             QStringLiteral("Missing 'id' or 'name' parameter"));
}

// A name already in use is not an error. The new profile gets a number, so a client must read the
// real name back and not assume the one it sent.
void TstWsProfileHandlers::takenNamesAreMadeUnique()
{
    const QString taken = profiles()->activeProfileName();
    const QJsonObject created = ask("action_create_profile", {{"name", taken}});
    QCOMPARE(created.value("success").toBool(), true);
    const QString createdId = created.value("data").toObject().value("id").toString();
    QCOMPARE(profiles()->profileById(createdId)->name, taken + QStringLiteral(" (2)"));

    // Asks for the first profile's name again. That name and the one ending in (2) are both taken,
    // so the copy ends in (3).
    const QJsonObject copy = ask("action_duplicate_profile", {{"sourceId", createdId}, {"name", taken}});
    QCOMPARE(copy.value("success").toBool(), true);
    QCOMPARE(profiles()->profileById(copy.value("data").toObject().value("id").toString())->name,
             taken + QStringLiteral(" (3)"));
    QCOMPARE(ask("action_duplicate_profile", {{"sourceId", "nope"}, {"name", "x"}}).value("message").toString(),
             QStringLiteral("Failed to duplicate profile"));
    QCOMPARE(ask("action_create_profile").value("message").toString(), QStringLiteral("Missing 'name' parameter"));

    // Three entries: the original, the created one and the copy. The two refused requests in
    // between added nothing.
    const QJsonArray list = ask("get_profiles").value("data").toObject().value("profiles").toArray();
    QCOMPARE(list.size(), 3);
    // Counts the active flags over the whole list: exactly one entry may carry it, however many
    // profiles were added.
    int active = 0;
    for (const QJsonValue &entry : list) {
        active += entry.toObject().value("isActive").toBool() ? 1 : 0;
        QCOMPARE(entry.toObject().value("vehicleType").toString(), QStringLiteral("rc_car"));
    }
    QCOMPARE(active, 1);
}

void TstWsProfileHandlers::deleteRules()
{
    const QString only = profiles()->activeProfileId();
    // The last profile cannot be deleted, so there is always one that can be active.
    QCOMPARE(ask("action_delete_profile", {{"id", only}}),
             QJsonObject({{"event", "action_delete_profile"}, {"success", false},
                          {"message", "Failed to delete profile (cannot delete the last profile)"}}));

    // Creating a profile does not make it active. The first one still is, so deleting it below
    // also tests the switch to another profile.
    const QString other = ask("action_create_profile", {{"name", "Second"}}).value("data").toObject().value("id").toString();
    const int mark = m_bench->client.mark();
    QCOMPARE(ask("action_delete_profile", {{"id", only}}).value("success").toBool(), true);
    // The active profile changes before the list does, the reverse of the order for a rename. The
    // client hears of the new profile before the old one leaves the list.
    QCOMPARE(m_bench->client.eventsSince(mark),
             QStringList({"event_profile_changed", "event_profile_list_changed", "action_delete_profile"}));
    // The first message after the mark is the profile push, and it must already name the profile
    // that takes over.
    QCOMPARE(m_bench->client.messages().at(mark).value("data").toObject().value("id").toString(), other);
    QCOMPARE(profiles()->activeProfileId(), other);
}

// toString() on a JSON number gives an empty string and no conversion, so an id of 5 is treated as
// absent. Ids must be sent as strings.
void TstWsProfileHandlers::idAsNumberCountsAsMissing()
{
    for (const char *event : {"set_active_profile", "action_delete_profile", "action_export_profile"})
        QCOMPARE(ask(event, {{"id", 5}}).value("message").toString(), QStringLiteral("Missing 'id' parameter"));
    // A string that matches no profile gets a message of its own with the id in it, so a client
    // can tell a bad request from a profile that is gone.
    QCOMPARE(ask("set_active_profile", {{"id", "unknown"}}).value("message").toString(),
             QStringLiteral("Profile not found: unknown"));
    // Already active: success and nothing pushed.
    const int mark = m_bench->client.mark();
    QCOMPARE(ask("set_active_profile", {{"id", profiles()->activeProfileId()}}).value("success").toBool(), true);
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"set_active_profile"}));
}

// Compares the reply with the manager's own profile object, not with fixed values, because id and
// times differ on each run.
void TstWsProfileHandlers::getActiveProfile()
{
    const rigvane::Profile *profile = profiles()->constActiveProfile();
    QVERIFY(profile);
    const QJsonObject data = ask("get_active_profile").value("data").toObject();
    QCOMPARE(data.value("id").toString(), profile->id);
    QCOMPARE(data.value("createdAt").toString(), profile->createdAt.toString(Qt::ISODate));
    // Qt::ISODate writes whole seconds. A dot would mean that milliseconds had got into the
    // format.
    QVERIFY(!data.value("modifiedAt").toString().contains(QLatin1Char('.')));
}

// Just the absent key counts as missing. A value of the wrong type is present, so it goes on to
// the import and fails there. An object needs both an id and a name.
void TstWsProfileHandlers::importRefusals_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("no key") << QJsonObject() << "Missing 'profileJson' object";
    QTest::newRow("a string") << QJsonObject({{"profileJson", "x"}}) << "Failed to import profile";
    QTest::newRow("a number") << QJsonObject({{"profileJson", 5}}) << "Failed to import profile";
    QTest::newRow("no id") << QJsonObject({{"profileJson", QJsonObject({{"name", "A"}})}}) << "Failed to import profile";
    QTest::newRow("no name") << QJsonObject({{"profileJson", QJsonObject({{"id", "abc"}})}}) << "Failed to import profile";
}

void TstWsProfileHandlers::importRefusals()
{
    QFETCH(QJsonObject, data);
    QFETCH(QString, message);
    // The manager reports the details through its own signal.
    QSignalSpy errors(profiles(), &rigvane::ProfileManager::errorOccurred);
    // Taken before the request, to show that a refused import adds no profile.
    const int before = profiles()->profileCount();
    QCOMPARE(ask("action_import_profile", data),
             QJsonObject({{"event", "action_import_profile"}, {"success", false}, {"message", message}}));
    QCOMPARE(profiles()->profileCount(), before);
    // A failed import must clean up after itself as well, so no temporary file may be left.
    QCOMPARE(importFilesLeft(), QStringList());
    // Ties the two kinds of refusal together. A missing key is refused before the manager is
    // involved, so the spy stays empty. The other rows must have made the manager report at least
    // one error.
    QCOMPARE(errors.isEmpty(), message.startsWith(QLatin1String("Missing")));
}

// Sends an exported profile straight back. Whatever a round trip would lose or alter shows up in
// the final comparison.
void TstWsProfileHandlers::exportFedBackToImportGivesAnEqualProfile()
{
    const QString id = profiles()->activeProfileId();
    const QJsonObject exported = ask("action_export_profile", {{"id", id}});
    QCOMPARE(exported.value("success").toBool(), true);
    const QJsonObject profileJson = exported.value("data").toObject().value("profileJson").toObject();
    QCOMPARE(profileJson, profiles()->profileById(id)->toJson());

    const QJsonObject imported = ask("action_import_profile", {{"profileJson", profileJson}});
    QCOMPARE(imported.value("success").toBool(), true);
    const QString newId = imported.value("data").toObject().value("id").toString();
    // The original still exists, so the import must not reuse its id. Otherwise two profiles would
    // share one.
    QVERIFY(!newId.isEmpty() && newId != id);
    QCOMPARE(importFilesLeft(), QStringList());

    QJsonObject copy = profiles()->profileById(newId)->toJson();
    QJsonObject original = profileJson;
    // The copy is a new profile: its own id, a unique name, its own times.
    for (const char *key : {"id", "name", "createdAt", "modifiedAt"}) {
        copy.remove(key);
        original.remove(key);
    }
    QCOMPARE(copy, original);
    // An unknown id is an error that names the id, not a success with an empty object.
    QCOMPARE(ask("action_export_profile", {{"id", "gone"}}).value("message").toString(), QStringLiteral("Profile not found: gone"));
}

void TstWsProfileHandlers::foreignNameGivesTheHandlersError()
{
    // Builds a handler of its own and calls it directly, since the point is its answer to an event
    // name that it does not handle. The "source" key tells the client which request failed.
    rigvane::WsProfileHandler handler(m_bench->rig.controller.get(), nullptr);
    QCOMPARE(handler.handleEvent("get_presets", {}),
             QJsonObject({{"event", "error"}, {"source", "get_presets"},
                          {"message", "Unhandled event in profile handler"}}));
}

void TstWsProfileHandlers::escPresetDefaultsAndUnknownIds()
{
    int mark = m_bench->client.mark();
    // The spaces around the name are deliberate. An ESC preset keeps them, while
    // action_save_preset trims its names.
    const QJsonObject created = ask("action_create_esc_preset", {{"name", "  Hobbywing  "}});
    QCOMPARE(created.value("success").toBool(), true);
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"event_esc_presets_changed", "action_create_esc_preset"}));
    const QString id = created.value("data").toObject().value("id").toString();

    // Reads the preset back through the server, so each call adds a message to the client's list.
    // Take marks after it, not before. An id that is not found gives an empty object, which the
    // last check uses.
    const auto stored = [this](const QString &id) {
        const QJsonArray list = ask("get_esc_presets").value("data").toObject().value("presets").toArray();
        for (const QJsonValue &entry : list) {
            if (entry.toObject().value("id").toString() == id)
                return entry.toObject();
        }
        return QJsonObject();
    };
    // A preset created with just a name gets these three throttle values as defaults.
    QCOMPARE(stored(id), QJsonObject({{"id", id}, {"name", "  Hobbywing  "}, {"neutral", 992},
                                      {"fullForward", 1811}, {"fullReverse", 172}}));

    // An update replaces all three values. Those left out become 0, neither kept nor set back to
    // the defaults used on creation, so a client has to send the full set each time.
    QCOMPARE(ask("action_update_esc_preset", {{"id", id}}).value("success").toBool(), true);
    QCOMPARE(stored(id).value("neutral").toInt(), 0);
    QCOMPARE(stored(id).value("fullForward").toInt(), 0);
    QCOMPARE(stored(id).value("fullReverse").toInt(), 0);
    // fullReverse is left out once more. The point here is that 1000.5 is not rounded, while 1700
    // beside it is stored.
    QCOMPARE(ask("action_update_esc_preset", {{"id", id}, {"neutral", 1000.5}, {"fullForward", 1700}}).value("success").toBool(), true);
    QCOMPARE(stored(id).value("neutral").toInt(), 0);   // not a whole number: the default
    QCOMPARE(stored(id).value("fullForward").toInt(), 1700);

    // All three events get a name as well, so that renaming is refused for the unknown id and not
    // for a missing name. A refusal must push nothing.
    for (const char *event : {"action_update_esc_preset", "action_rename_esc_preset", "action_delete_esc_preset"}) {
        mark = m_bench->client.mark();
        QCOMPARE(ask(event, {{"id", "missing-id"}, {"name", "x"}}).value("message").toString(),
                 QStringLiteral("ESC preset not found: missing-id"));
        QCOMPARE(m_bench->client.eventsSince(mark), QStringList({event}));
    }
    QCOMPARE(ask("action_create_esc_preset").value("message").toString(), QStringLiteral("Missing 'name' parameter"));
    QCOMPARE(ask("action_delete_esc_preset", {{"id", id}}).value("success").toBool(), true);
    // Deleted means gone from the list: the lookup comes back with the empty object.
    QVERIFY(stored(id).isEmpty());
}

// Takes one ffb preset through its whole life: save, overwrite, list, load, rename, delete. The id
// from the first save is used to the end.
void TstWsProfileHandlers::presetSaveTrimsAndOverwritesByCase()
{
    int mark = m_bench->client.mark();
    const QJsonObject saved = ask("action_save_preset", {{"kind", "ffb"}, {"name", "  Drift  "}});
    QCOMPARE(saved.value("success").toBool(), true);
    const QString id = saved.value("id").toString();
    QVERIFY(!id.isEmpty());
    // The push with the new preset list comes before the reply, as with the ESC presets.
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"event_presets_changed", "action_save_preset"}));
    QCOMPARE(m_bench->client.messages().at(mark).value("data").toObject().value("kind").toString(), QStringLiteral("ffb"));

    // "DRIFT" gets the id of "  Drift  ", which needs both the trimming and a comparison without
    // regard to case. The preset is overwritten, and the later spelling replaces the earlier one.
    const QJsonObject again = ask("action_save_preset", {{"kind", "ffb"}, {"name", "DRIFT"}});
    QCOMPARE(again.value("id").toString(), id);
    const QJsonObject list = ask("get_presets", {{"kind", "ffb"}}).value("data").toObject();
    QCOMPARE(list.value("kind").toString(), QStringLiteral("ffb"));
    const QJsonArray presets = list.value("presets").toArray();
    QCOMPARE(presets.size(), 1);
    QCOMPARE(presets.first().toObject().value("name").toString(), QStringLiteral("DRIFT"));
    QVERIFY(!presets.first().toObject().value("modifiedAt").toString().contains(QLatin1Char('.')));
    // A request without a kind is answered with an empty list and no error, even though an ffb
    // preset is stored.
    QCOMPARE(ask("get_presets").value("data").toObject(), QJsonObject({{"kind", ""}, {"presets", QJsonArray()}}));
    // Kinds are kept apart: the stored ffb preset must not appear among the controls.
    QVERIFY(ask("get_presets", {{"kind", "controls"}}).value("data").toObject().value("presets").toArray().isEmpty());

    // Load an ffb preset: success with its kind, no message.
    QCOMPARE(ask("action_load_preset", {{"id", id}}),
             QJsonObject({{"event", "action_load_preset"}, {"success", true}, {"kind", "ffb"}}));
    QCOMPARE(ask("action_load_preset", {{"id", "nope"}}),
             QJsonObject({{"event", "action_load_preset"}, {"success", false}, {"message", "Preset not found"}}));

    mark = m_bench->client.mark();
    // The refusal carries no message, unlike those of the profile events. Comparing the whole
    // reply makes sure of that.
    QCOMPARE(ask("action_rename_preset", {{"id", id}, {"name", "  "}}),
             QJsonObject({{"event", "action_rename_preset"}, {"success", false}}));
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"action_rename_preset"}));
    QCOMPARE(ask("action_rename_preset", {{"id", id}, {"name", "Grip"}}).value("success").toBool(), true);
    QCOMPARE(ask("action_delete_preset", {{"id", id}}).value("success").toBool(), true);
    // The second delete finds nothing and reports failure, so deleting twice does not count as
    // success.
    QCOMPARE(ask("action_delete_preset", {{"id", id}}).value("success").toBool(), false);
}

// All three rows get the same text, including the first, which does have a name but a kind in the
// wrong case. The text alone does not tell which part was refused.
void TstWsProfileHandlers::presetSaveRefusals_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::newRow("kind in capitals") << QJsonObject({{"kind", "FFB"}, {"name", "x"}});
    QTest::newRow("blank name") << QJsonObject({{"kind", "ffb"}, {"name", "   "}});
    QTest::newRow("nothing") << QJsonObject();
}

void TstWsProfileHandlers::presetSaveRefusals()
{
    QFETCH(QJsonObject, data);
    QCOMPARE(ask("action_save_preset", data),
             QJsonObject({{"event", "action_save_preset"}, {"success", false}, {"message", "Give the preset a name"}}));
    // Looks in the manager and not just at the reply, to show that nothing was stored under the
    // "ffb" kind.
    QVERIFY(profiles()->userPresets(QStringLiteral("ffb")).isEmpty());
}

void TstWsProfileHandlers::presetSavedOnTheDesktopIsPushed()
{
    // The panel works on the same controller as the server, so a save on the desktop has to reach
    // a connected client that asked for nothing.
    rigvane::PresetsPanel panel(m_bench->rig.controller.get(), QStringLiteral("controls"), QStringLiteral("Presets"),
                                QString());
    // Takes the first line edit found in the panel as the name field. If the panel gets another
    // one, this lookup may pick the wrong field.
    auto *name = panel.findChild<QLineEdit *>();
    QVERIFY(name);
    name->setText(QStringLiteral("Desk"));
    const int mark = m_bench->client.mark();
    panel.saveCurrent();
    // There is no reply to wait for, so the push is polled for. Nothing else was sent after the
    // mark, which is why the message is then read at the mark itself.
    QTRY_VERIFY(m_bench->client.eventsSince(mark).contains(QStringLiteral("event_presets_changed")));
    const QJsonObject data = m_bench->client.messages().at(mark).value("data").toObject();
    QCOMPARE(data.value("kind").toString(), QStringLiteral("controls"));
    QCOMPARE(data.value("presets").toArray().first().toObject().value("name").toString(), QStringLiteral("Desk"));
}

void TstWsProfileHandlers::controlsPresetForAnotherDeviceLoadsWithTheMessage()
{
    // Starts from a real snapshot and replaces just the wheel base, so the foreign device is the
    // one thing that differs from the current setup.
    QJsonObject snapshot = m_bench->rig.controller->capturePreset(QStringLiteral("controls"));
    snapshot.insert("wheelBase", QJsonObject({{"custom", true}, {"productName", "Another Wheel"},
                                              {"axisMapping", QJsonObject()}}));
    const QString id = profiles()->saveUserPreset(QStringLiteral("controls"), QStringLiteral("Other rig"), snapshot);
    // The load counts as a success although part of it was left out. The message is the one sign
    // of that, so a client should show it on success too.
    QCOMPARE(ask("action_load_preset", {{"id", id}}),
             QJsonObject({{"event", "action_load_preset"}, {"success", true}, {"kind", "controls"},
                          {"message", "Axis mapping for the wheel base was not loaded: it was saved for a different device."}}));
}

// A profile file that the start passed over reaches the phone as an "event_error" ahead of the
// list, so the user on the phone learns which file was skipped and what is used instead.
void TstWsProfileHandlers::damagedProfileAtStart_isAnErrorForTheClientThatAsksForTheList()
{
    // The undamaged start comes first. Without this check an error sent on every start would go
    // unnoticed.
    QVERIFY(ask("get_profiles").value("data").isObject());
    QCOMPARE(m_bench->client.eventsSince(0).count("event_error"), 0);
    // Has to be read now, because the manager that knows the path goes away with the rig.
    const QString path = profiles()->profileFilePath(profiles()->activeProfileId());
    // The rig must be gone before the file is damaged, or the running controller could still write
    // a good copy over it.
    m_bench.reset();
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON cut off in the middle of a string, so the parser must reject it.
    damaged.write("{\"id\": \"half");
    damaged.close();

    // Starts on the profile files as they were left, the damaged one included. The subscription
    // from init() is not repeated for this new client.
    m_bench = std::make_unique<cadreltest::WsHandlerRig>(cadreltest::ControllerRig::Profiles::AsLeft);
    QVERIFY(m_bench->start({}));
    const int mark = m_bench->client.mark();
    const QJsonArray list = ask("get_profiles").value("data").toObject().value("profiles").toArray();
    QCOMPARE(list.size(), 1);
    // The error comes before the reply, so the user is told about the skipped file before the list
    // without it appears.
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"event_error", "get_profiles"}));
    const QString message = m_bench->client.messages().at(mark).value("data").toObject().value("message").toString();
    // The path is compared in the platform's own notation, with backslashes on Windows, because
    // that is the form the message uses.
    QVERIFY2(message.startsWith(QStringLiteral("The active profile file %1 was skipped: it is not valid JSON")
                                    .arg(QDir::toNativeSeparators(path))), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("the profile \"%1\" is used instead")
                                  .arg(list.at(0).toObject().value("name").toString())), qPrintable(message));
    // The skipped file must stay byte for byte as it was. Saving the replacement profile over it
    // would destroy whatever could still be rescued by hand.
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{\"id\": \"half"));
}

CADREL_TEST_MAIN(TstWsProfileHandlers)
#include "tst_wsprofilehandlers.moc"
