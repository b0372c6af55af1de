#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

class QByteArray;

namespace rigvane {

// A named snapshot of one family of settings ("controls", "ffb"); the data is opaque here.
struct UserPreset
{
    QString id;
    QString kind;
    QString name;
    QDateTime modifiedAt;
    QJsonObject data;

    QJsonObject toJson() const;
    static UserPreset fromJson(const QJsonObject &object);

    // The "user_presets.json" document: {"version": 1, "presets": [...]}, indented.
    static QByteArray toDocument(const QList<UserPreset> &presets);
    // Presets with an id, a kind and a name; anything else in the document is dropped.
    static QList<UserPreset> fromDocument(const QByteArray &document);

    bool operator==(const UserPreset &o) const
    {
        return id == o.id && kind == o.kind && name == o.name && modifiedAt == o.modifiedAt
            && data == o.data;
    }
    bool operator!=(const UserPreset &o) const { return !(*this == o); }
};

} // namespace rigvane
