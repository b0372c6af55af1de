#pragma once

#include <QList>
#include <QString>

class QByteArray;
class QJsonObject;

namespace rigvane {

// A named ESC channel range shared by all profiles.
struct EscPreset
{
    QString id;
    QString name;
    int neutral = 992;
    int fullForward = 1811;
    int fullReverse = 172;

    QJsonObject toJson() const;
    static EscPreset fromJson(const QJsonObject &object);

    // The "esc_presets.json" document: {"version": 1, "presets": [...]}, indented.
    static QByteArray toDocument(const QList<EscPreset> &presets);
    // Presets with both an id and a name; a document that is not a JSON object gives none.
    static QList<EscPreset> fromDocument(const QByteArray &document);

    bool operator==(const EscPreset &o) const
    {
        return id == o.id && name == o.name && neutral == o.neutral
            && fullForward == o.fullForward && fullReverse == o.fullReverse;
    }
    bool operator!=(const EscPreset &o) const { return !(*this == o); }
};

} // namespace rigvane
