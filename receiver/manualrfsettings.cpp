/*
 * Holds the fixed settings table, built on the first call and shared by reference afterwards. Each
 * entry gives a field id, a label, the option texts and the index of the default option.
 * ManualRfPanel sends an option's position as its value, so reordering or inserting options
 * changes what is written and which default is picked.
 */
#include "receiver/manualrfsettings.h"

#include <QCoreApplication>

namespace rigvane {

const QList<ManualRfSetting> &manualRfSettings()
{
    // QT_TRANSLATE_NOOP only marks the labels for translation; they are stored untranslated and
    // looked up when shown. Packet Rate's default of 3 selects "250Hz", counting from 0.
    static const QList<ManualRfSetting> table = {
        {1, QString::fromLatin1(QT_TRANSLATE_NOOP("rigvane::RfSettingsTab", "Packet Rate")),
         {QStringLiteral("50Hz"), QStringLiteral("100Hz Full"), QStringLiteral("150Hz"),
          QStringLiteral("250Hz"), QStringLiteral("333Hz Full"), QStringLiteral("500Hz"),
          QStringLiteral("D250"), QStringLiteral("D500"), QStringLiteral("F500"),
          QStringLiteral("F1000")},
         3},
        {2, QString::fromLatin1(QT_TRANSLATE_NOOP("rigvane::RfSettingsTab", "Telem Ratio")),
         {QStringLiteral("Std"), QStringLiteral("Off"), QStringLiteral("1:128"), QStringLiteral("1:64"),
          QStringLiteral("1:32"), QStringLiteral("1:16"), QStringLiteral("1:8"), QStringLiteral("1:4"),
          QStringLiteral("1:2"), QStringLiteral("Race")},
         0},
        {3, QString::fromLatin1(QT_TRANSLATE_NOOP("rigvane::RfSettingsTab", "Switch Mode")), {QStringLiteral("Wide"), QStringLiteral("Hybrid")}, 0},
        {6, QString::fromLatin1(QT_TRANSLATE_NOOP("rigvane::RfSettingsTab", "Max Power")),
         {QStringLiteral("25mW"), QStringLiteral("50mW"), QStringLiteral("100mW"), QStringLiteral("250mW"),
          QStringLiteral("500mW"), QStringLiteral("1000mW")},
         1},
        {7, QString::fromLatin1(QT_TRANSLATE_NOOP("rigvane::RfSettingsTab", "Dynamic")),
         {QStringLiteral("Off"), QStringLiteral("Dyn"), QStringLiteral("AUX9"), QStringLiteral("AUX10"),
          QStringLiteral("AUX11"), QStringLiteral("AUX12")},
         0},
    };
    return table;
}

} // namespace rigvane
