#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace rigvane {

// One parameter entry of the transmitter's ELRS module, as read by the parameter walk.
struct ElrsParameter
{
    // CRSF parameter type bytes this system tells apart; others (and hidden entries, bit 7 set)
    // keep the byte they arrived with.
    enum Type : quint8 {
        Uint8 = 0,
        Int8 = 1,
        TextSelection = 9,
        String = 10,
        Folder = 11,
        Info = 12,
        Command = 13,
    };

    quint8 fieldId = 0;
    QString name;
    quint8 parent = 0;
    quint8 type = 0;
    int value = 0;          // for a text selection the selected option index
    int min = 0;
    int max = 0;
    int defaultValue = 0;
    QStringList options;    // text-selection options, in order
    QString units;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::ElrsParameter)
