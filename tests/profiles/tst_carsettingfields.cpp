#include "profiles/axissettings.h"
#include "profiles/carsettingfields.h"

#include "testmain.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using rigvane::AxisSettings;
using rigvane::CarSettingFields;

namespace {

// A value of the same JSON type that the profile reader takes as a different setting.
QJsonValue changed(const QJsonValue &value)
{
    if (value.isBool())
        return !value.toBool();
    if (value.isDouble())
        return value.toDouble() + 2.0;   // 1 is the ESC mode the reader folds into 0
    if (value.isString())
        return value.toString() + QLatin1Char('x');
    QJsonArray array = value.toArray();
    array[0] = array.at(0).toInt() - 1;
    return array;
}

// settings with one field changed through the section's JSON, as a stored profile changes it.
AxisSettings withChanged(const AxisSettings &settings, const CarSettingFields::Field &field)
{
    QJsonObject section = settings.toJson();
    if (field.scope == CarSettingFields::Scope::Car) {
        section.insert(field.key, changed(section.value(field.key)));
    } else {
        const QString axis = settings.axes[AxisSettings::Throttle].name;
        QJsonObject object = section.value(axis).toObject();
        object.insert(field.key, changed(object.value(field.key)));
        section.insert(axis, object);
    }
    AxisSettings out = settings;
    out.fromJson(section);
    return out;
}

} // namespace

// The table of a car's fields against the section's own JSON, and the two rules it drives.
class TestCarSettingFields : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // A field the profile stores but the table lacks would be neither stopped on nor copied.
    void everyStoredFieldHasARow()
    {
        QSet<QString> axisRows;
        QSet<QString> carRows;
        for (const CarSettingFields::Field &field : CarSettingFields::all())
            (field.scope == CarSettingFields::Scope::EachAxis ? axisRows : carRows) << field.key;

        const AxisSettings settings;
        QSet<QString> axisKeys;
        for (const QString &key : settings.axes[0].toJson().keys())
            axisKeys << key;
        axisKeys.remove(QStringLiteral("name"));
        QSet<QString> carKeys;
        for (const QString &key : settings.toJson().keys())
            carKeys << key;
        for (const auto &axis : settings.axes)
            carKeys.remove(axis.name);
        QCOMPARE(axisRows, axisKeys);
        QCOMPARE(carRows, carKeys);
    }

    // Every row, including one added later: a change of its field stops a running car exactly
    // when the row says so, and a controls preset carries it (copied, and through its JSON)
    // exactly when the row says so.
    void eachRow_drivesTheStopRuleAndThePresetCopy_data()
    {
        QTest::addColumn<int>("row");
        const std::vector<CarSettingFields::Field> &fields = CarSettingFields::all();
        for (std::size_t i = 0; i < fields.size(); ++i)
            QTest::newRow(fields[i].key.data()) << int(i);
    }
    void eachRow_drivesTheStopRuleAndThePresetCopy()
    {
        QFETCH(int, row);
        const CarSettingFields::Field &field = CarSettingFields::all().at(std::size_t(row));
        AxisSettings before;
        before.escMode = 2;   // a custom range, so the ESC values are in force
        const AxisSettings after = withChanged(before, field);
        QVERIFY(after != before);
        QVERIFY(field.differs(before, after));

        const bool stops = field.roles & CarSettingFields::StopsRunningCar;
        const bool preset = field.roles & CarSettingFields::InControlsPreset;
        QCOMPARE(CarSettingFields::stopsRunningCar(before, after), stops);
        QVERIFY(!CarSettingFields::stopsRunningCar(before, before));

        AxisSettings copied = before;
        CarSettingFields::copyPresetFields(after, &copied);
        QCOMPARE(copied == after, preset);
        QCOMPARE(copied == before, !preset);

        AxisSettings loaded = before;
        CarSettingFields::applyPresetJson(CarSettingFields::presetJson(after), &loaded);
        QCOMPARE(loaded == after, preset);
        QCOMPARE(loaded == before, !preset);
    }

    // A preset keeps each axis in its slot under the slot's name, and what it lacks stays.
    void presetJson_keepsAxisNamesAndWhatItLacks()
    {
        AxisSettings settings;
        settings.wheelRotationDeg = 540;
        settings.axes[AxisSettings::Brake].deadzone = 0.1f;
        QJsonObject preset = CarSettingFields::presetJson(settings);
        preset.remove(QStringLiteral("wheelRotationDeg"));
        QJsonArray axes = preset.value(QStringLiteral("axes")).toArray();
        QJsonObject brake = axes.at(AxisSettings::Brake).toObject();
        brake.insert(QStringLiteral("name"), QStringLiteral("Steering"));
        axes[AxisSettings::Brake] = brake;
        preset.insert(QStringLiteral("axes"), axes);

        AxisSettings loaded;
        loaded.wheelRotationDeg = 1080;
        CarSettingFields::applyPresetJson(preset, &loaded);
        QCOMPARE(loaded.wheelRotationDeg, 1080);
        QCOMPARE(loaded.axes[AxisSettings::Brake].name, QStringLiteral("Brake"));
        QCOMPARE(loaded.axes[AxisSettings::Brake].deadzone, 0.1f);
    }
};

CADREL_TEST_GUILESS_MAIN(TestCarSettingFields)
#include "tst_carsettingfields.moc"
