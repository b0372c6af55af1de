/*
 * Answers requests about profiles and pushes changes of the active profile and of the list. A
 * route leads to a method that checks the fields it needs, calls the controller's ProfileManager
 * and replies through WsMessage: getter() for reads, action() with a success flag for the rest.
 * The manager holds the profiles and nothing is cached here, so each answer shows its state at
 * that moment. The routed methods use the controller and its manager without a null check, so
 * isAvailable() must be true before one runs.
 */
#include "remote/wsprofilehandler.h"

#include "core/rigvanecontroller.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "remote/wsmessage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

namespace rigvane {

namespace {

const QString Id = QStringLiteral("id");
const QString Name = QStringLiteral("name");

// The payload of a successful create, duplicate or import, which tells the client the id of the
// profile that came of it.
QJsonObject withId(const QString &id)
{
    return QJsonObject {{Id, id}};
}

} // namespace

WsProfileHandler::WsProfileHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in profile handler"),
                      QStringLiteral("Profiles are not available"))
{
    ProfileManager *profiles = controller ? controller->profileManager() : nullptr;
    if (!profiles)
        return;
    // The captured manager is also the sender, so the connection ends with it and the pointer is
    // not used afterwards. The name is read when the signal arrives, so id and name agree only if
    // the manager has switched before it signals.
    connect(profiles, &ProfileManager::activeProfileChanged, this, [this, profiles](const QString &id) {
        Q_EMIT pushEvent(QStringLiteral("event_profile_changed"),
                         QJsonObject {{Id, id}, {Name, profiles->activeProfileName()}});
    });
    // The payload is empty: a client that wants the new list asks for it with get_profiles.
    connect(profiles, &ProfileManager::profileListChanged, this,
            [this] { Q_EMIT pushEvent(QStringLiteral("event_profile_list_changed"), QJsonObject()); });
}

const WsRouteTable<WsProfileHandler> &WsProfileHandler::routes()
{
    // Built on the first call and shared by every handler of this class, since it holds member
    // pointers and no object.
    static const WsRouteTable<WsProfileHandler> table {
        {QStringLiteral("get_profiles"), &WsProfileHandler::getProfiles},
        {QStringLiteral("get_active_profile"), &WsProfileHandler::getActiveProfile},
        {QStringLiteral("set_active_profile"), &WsProfileHandler::setActiveProfile},
        {QStringLiteral("action_create_profile"), &WsProfileHandler::createProfile},
        {QStringLiteral("action_rename_profile"), &WsProfileHandler::renameProfile},
        {QStringLiteral("action_duplicate_profile"), &WsProfileHandler::duplicateProfile},
        {QStringLiteral("action_delete_profile"), &WsProfileHandler::deleteProfile},
        {QStringLiteral("action_import_profile"), &WsProfileHandler::importProfile},
        {QStringLiteral("action_export_profile"), &WsProfileHandler::exportProfile},
    };
    return table;
}

QJsonObject WsProfileHandler::getProfiles(const QString &event, const QJsonObject &)
{
    ProfileManager *profiles = controller()->profileManager();
    // A profile file passed over at start is news for every client that looks at the list.
    if (!profiles->loadProblem().isEmpty())
        tellRequester(WsMessage::push(QStringLiteral("event_error"),
                                      QJsonObject {{QStringLiteral("message"), profiles->loadProblem()}}));
    QJsonArray list;
    // Read once before the loop, so every entry is compared with the same id.
    const QString active = profiles->activeProfileId();
    for (const Profile &profile : profiles->allProfiles()) {
        list.append(QJsonObject {{Id, profile.id},
                                 {Name, profile.name},
                                 {QStringLiteral("isActive"), profile.id == active},
                                 {QStringLiteral("vehicleType"), profile.vehicleType}});
    }
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("profiles"), list}});
}

QJsonObject WsProfileHandler::getActiveProfile(const QString &event, const QJsonObject &)
{
    // Having no active profile is not an error: the answer is then an empty object, and a client
    // has to expect the id to be absent.
    const Profile *profile = controller()->profileManager()->constActiveProfile();
    if (!profile)
        return WsMessage::getter(event, QJsonObject());
    return WsMessage::getter(event, QJsonObject {
        {Id, profile->id},
        {Name, profile->name},
        {QStringLiteral("createdAt"), profile->createdAt.toString(Qt::ISODate)},
        {QStringLiteral("modifiedAt"), profile->modifiedAt.toString(Qt::ISODate)}});
}

QJsonObject WsProfileHandler::setActiveProfile(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    if (id.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
    // The reply carries no profile data. The new id and name travel in event_profile_changed, sent
    // when the manager signals the switch.
    if (!controller()->profileManager()->setActiveProfile(id))
        return WsMessage::action(event, false, QStringLiteral("Profile not found: ") + id);
    return WsMessage::action(event, true);
}

QJsonObject WsProfileHandler::createProfile(const QString &event, const QJsonObject &data)
{
    const QString name = WsMessage::readText(data, Name);
    if (name.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'name' parameter"));
    // The manager reports failure as an empty id, so the result must be tested before it goes into
    // the reply.
    const QString created = controller()->profileManager()->createProfile(name);
    if (created.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Failed to create profile"));
    return WsMessage::action(event, true, QString(), withId(created));
}

QJsonObject WsProfileHandler::renameProfile(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    const QString name = WsMessage::readText(data, Name);
    // Both fields are checked before the manager is called, so an incomplete request changes
    // nothing.
    if (id.isEmpty() || name.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' or 'name' parameter"));
    if (!controller()->profileManager()->renameProfile(id, name))
        return WsMessage::action(event, false, QStringLiteral("Failed to rename profile"));
    return WsMessage::action(event, true);
}

QJsonObject WsProfileHandler::duplicateProfile(const QString &event, const QJsonObject &data)
{
    const QString name = WsMessage::readText(data, Name);
    // The profile to copy is named by sourceId, while the id in the reply is that of the copy.
    const QString source = WsMessage::readText(data, QStringLiteral("sourceId"));
    if (source.isEmpty() || name.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'sourceId' or 'name' parameter"));
    const QString copy = controller()->profileManager()->duplicateProfile(source, name);
    if (copy.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Failed to duplicate profile"));
    return WsMessage::action(event, true, QString(), withId(copy));
}

QJsonObject WsProfileHandler::deleteProfile(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    if (id.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
    // There is no check for the last profile here; the method relies on the manager to refuse and
    // passes that refusal on.
    if (!controller()->profileManager()->deleteProfile(id))
        return WsMessage::action(event, false,
                                 QStringLiteral("Failed to delete profile (cannot delete the last profile)"));
    return WsMessage::action(event, true);
}

// The profile file's own object, so the app can hand it back to the import.
QJsonObject WsProfileHandler::exportProfile(const QString &event, const QJsonObject &data)
{
    const QString id = WsMessage::readText(data, Id);
    if (id.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'id' parameter"));
    // The pointer belongs to the manager's side, so it is used at once to build the reply, with no
    // other manager call in between.
    const Profile *profile = controller()->profileManager()->profileById(id);
    if (!profile)
        return WsMessage::action(event, false, QStringLiteral("Profile not found: ") + id);
    return WsMessage::action(event, true, QString(),
                             QJsonObject {{QStringLiteral("profileJson"), profile->toJson()}});
}

QJsonObject WsProfileHandler::importProfile(const QString &event, const QJsonObject &data)
{
    const QString key = QStringLiteral("profileJson");
    // Only the presence of the key is checked here. Whether the object describes a usable profile
    // is left to the manager's import.
    if (!data.contains(key))
        return WsMessage::action(event, false, QStringLiteral("Missing 'profileJson' object"));
    const QJsonObject object = WsMessage::readObject(data, key);

    // A unique, private file that nobody else can have prepared or linked; it goes whatever
    // the outcome.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/rigvane_import_XXXXXX.json"));
    // The manager imports from a path, so the received object has to become a file first.
    // Auto-removal covers the early returns below, which leave without calling remove().
    file.setAutoRemove(true);
    if (!file.open())
        return WsMessage::action(event, false, QStringLiteral("Failed to create temporary file"));
    const QByteArray content = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // A write() may stop in the file object's own buffer, so flush() must hand the bytes to the
    // system before the manager opens the file by name; without it the import could read an empty
    // or cut-off file. For 2000 bytes of content, anything but 2000 from write() counts as
    // failure.
    if (file.write(content) != content.size() || !file.flush())
        return WsMessage::action(event, false,
                                 QStringLiteral("Failed to write temporary file: ") + file.errorString());

    QString newId;
    // The file has to exist until the import returns, so closing and removing it come after this
    // call. newId is sent only if the import succeeded.
    const bool imported = controller()->profileManager()->importProfile(file.fileName(), &newId);
    file.close();
    file.remove();
    if (!imported)
        return WsMessage::action(event, false, QStringLiteral("Failed to import profile"));
    return WsMessage::action(event, true, QString(), withId(newId));
}

// Looks both up afresh on each call, and both must exist, as the routed methods go through one to
// reach the other.
bool WsProfileHandler::isAvailable() const
{
    return controller() && controller()->profileManager();
}

} // namespace rigvane
