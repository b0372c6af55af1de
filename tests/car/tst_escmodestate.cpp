/*
 * Checks EscModeState against a real ProfileManager that writes to a temporary directory. Each
 * test puts the state into a mode through load() or choose(), acts on it, then looks at two sides:
 * what the state reports, and what the preset file holds when parsed again from disk. Reading the
 * file back shows whether a change was stored or stayed in memory. The tests share the directory
 * and the manager, which init() rebuilds each time, so presets never carry over from one test to
 * the next.
 */
#include "car/escmodestate.h"
#include "profiles/axissettings.h"
#include "profiles/escpreset.h"
#include "profiles/profilemanager.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using rigvane::AxisSettings;
using rigvane::EscModeItem;
using rigvane::EscModeState;
using rigvane::EscPreset;
using rigvane::ProfileManager;

// Qt Test finds the private slots through the meta-object and runs them as tests, except for
// init(), cleanup() and the _data slot, which it treats by name: load_data() supplies the rows for
// load().
class TestEscModeState : public QObject
{
    Q_OBJECT

private:
    // Declared before m_presets so that the manager is destroyed first even if cleanup() has not
    // run; the directory is deleted with its object.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProfileManager> m_presets;

    // Must match the file that ProfileManager writes in the directory it was given, or the disk
    // checks would read nothing.
    QString presetsFile() const { return m_dir->filePath(QStringLiteral("esc_presets.json")); }

    // What a fresh start would read back from disk.
    QList<EscPreset> presetsOnDisk() const
    {
        // A file that can't be opened gives an empty list, so the isEmpty() checks pass both for
        // no file and for a file without presets.
        QFile file(presetsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return EscPreset::fromDocument(file.readAll());
    }

    // The values go in as neutral, forward, reverse, while item labels print reverse, neutral,
    // forward.
    static AxisSettings record(int mode, const QString &id, int neutral, int forward, int reverse)
    {
        AxisSettings s;
        s.escMode = mode;
        s.escPresetId = id;
        s.escNeutral = neutral;
        s.escFullForward = forward;
        s.escFullReverse = reverse;
        return s;
    }

    // Flattens items to strings, with "--" for a separator, so one comparison covers order,
    // wording and separator positions.
    static QStringList texts(const QList<EscModeItem> &items)
    {
        QStringList out;
        for (const EscModeItem &item : items)
            out << (item.kind == EscModeItem::Separator ? QStringLiteral("--") : item.text);
        return out;
    }

private Q_SLOTS:
    // Runs before each test function and also before each row of load(), so every row starts
    // without presets.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_presets = std::make_unique<ProfileManager>(m_dir->path(), nullptr);
    }

    void cleanup()
    {
        // The manager goes before the directory it was built on.
        m_presets.reset();
        m_dir.reset();
    }

    void items_presetsSitBetweenSeparatorsReverseFirst()
    {
        EscModeState state(m_presets.get());
        const QString standard = QStringLiteral("Traxxas/Tamiya/Arma Standard (172-992-1811)");
        QCOMPARE(texts(state.items()), (QStringList{standard, QStringLiteral("--"), QStringLiteral("Custom...")}));

        // The state already exists here, so items() has to pick up presets added after its
        // construction. The arguments 1000, 1900, 100 appear in the label as 100-1000-1900.
        m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        m_presets->addEscPreset(QStringLiteral("Crawler"), 990, 1500, 400);
        const QList<EscModeItem> items = state.items();
        QCOMPARE(texts(items), (QStringList{standard, QStringLiteral("--"), QStringLiteral("Slash (100-1000-1900)"),
                                            QStringLiteral("Crawler (400-990-1500)"), QStringLiteral("--"),
                                            QStringLiteral("Custom...")}));
        // An item's data is what choose() accepts: the integer 0 for the standard range, 2 for
        // custom, or a preset's id string.
        QCOMPARE(items.at(0).data, QVariant(0));
        QCOMPARE(items.at(2).data, QVariant(m_presets->escPresets().at(0).id));
        QCOMPARE(items.last().data, QVariant(2));
    }

    void load_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("id"); // "known" names the stored preset
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("mode2");
        QTest::addColumn<bool>("keepsId");
        QTest::newRow("standard") << 0 << QString() << int(EscModeState::StandardState) << 0 << false;
        QTest::newRow("custom") << 2 << QString() << int(EscModeState::CustomState) << 2 << false;
        QTest::newRow("known preset") << 2 << QStringLiteral("known") << int(EscModeState::PresetState) << 2 << true;
        // A stale id would let "Update Preset" claim success while writing nowhere.
        QTest::newRow("unknown preset is dropped")
            << 2 << QStringLiteral("0f2d6c57-0000-4000-8000-00000000dead") << int(EscModeState::CustomState) << 2
            << false;
        // Mode 0 wins even over an id that exists: the id is discarded.
        QTest::newRow("standard range has no preset")
            << 0 << QStringLiteral("known") << int(EscModeState::StandardState) << 0 << false;
        // The drive core uses the record's values for any mode but 0.
        QTest::newRow("hand-edited mode shows as custom") << 5 << QString() << int(EscModeState::CustomState) << 2
                                                          << false;
    }

    void load()
    {
        QFETCH(int, mode);
        QFETCH(QString, id);
        QFETCH(int, state);
        QFETCH(int, mode2);
        QFETCH(bool, keepsId);
        // The id is only known once the preset is stored, hence the "known" placeholder in the
        // rows. The preset's 1000, 1900, 100 differ from the record's 1001, 1700, 300, so values
        // copied from the preset would show up below.
        const QString known = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        if (id == QLatin1String("known"))
            id = known;

        EscModeState esc(m_presets.get());
        esc.load(record(mode, id, 1001, 1700, 300));
        QCOMPARE(int(esc.state()), state);
        QCOMPARE(esc.mode(), mode2);
        QCOMPARE(esc.presetId(), keepsId ? id : QString());
        // Loading shows what the record holds; it never takes the preset's values.
        QCOMPARE(esc.neutral(), 1001);
        QCOMPARE(esc.fullForward(), 1700);
        QCOMPARE(esc.fullReverse(), 300);
        // With one preset stored the list is standard, separator, Slash, separator, custom, which
        // gives indexes 0, 2 and 4.
        QCOMPARE(esc.currentIndex(esc.items()),
                 state == EscModeState::StandardState ? 0 : state == EscModeState::CustomState ? 4 : 2);
        QCOMPARE(esc.saveUpdatesPreset(), keepsId);
        QCOMPARE(esc.saveVisible(), mode2 == 2);
        QCOMPARE(esc.valuesEditable(), mode2 == 2);
    }

    void choose_standardOverwritesCustomValuesPresetLoadsItsOwn()
    {
        EscModeState esc(m_presets.get());
        esc.load(record(2, QString(), 1000, 1600, 250));
        QVERIFY(esc.choose(QVariant(0)));
        QCOMPARE(esc.state(), EscModeState::StandardState);
        // Going from standard to custom keeps the standard numbers as a starting point; the loaded
        // 1000, 1600, 250 are gone.
        QVERIFY(esc.choose(QVariant(2)));
        QCOMPARE(esc.state(), EscModeState::CustomState);
        QCOMPARE(esc.neutral(), 992);
        QCOMPARE(esc.fullForward(), 1811);
        QCOMPARE(esc.fullReverse(), 172);

        const QString id = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        QVERIFY(esc.choose(QVariant(id)));
        QCOMPARE(esc.state(), EscModeState::PresetState);
        QCOMPARE(esc.neutral(), 1000);
        QCOMPARE(esc.fullForward(), 1900);
        QCOMPARE(esc.fullReverse(), 100);

        // Data naming nothing (a removed preset, a separator) leaves everything as it was.
        QVERIFY(!esc.choose(QVariant(QStringLiteral("no-such-preset-id-at-all"))));
        QVERIFY(!esc.choose(QVariant()));
        // Unlike load(), which turns an unknown mode such as 5 into custom, choose() refuses an
        // unknown number.
        QVERIFY(!esc.choose(QVariant(7)));
        QCOMPARE(esc.presetId(), id);
        QCOMPARE(esc.neutral(), 1000);
    }

    void setValue_withPresetRewritesTheFileWithoutOneOnlyTheState()
    {
        EscModeState esc(m_presets.get());
        esc.load(record(2, QString(), 1000, 1600, 250));
        esc.setNeutral(1010);
        QVERIFY(presetsOnDisk().isEmpty());

        const QString id = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        QVERIFY(esc.choose(QVariant(id)));
        // No explicit save follows: with a preset selected, the setters themselves reach the file.
        esc.setNeutral(1005);
        esc.setFullForward(1950);
        esc.setFullReverse(90);
        const QList<EscPreset> disk = presetsOnDisk();
        QCOMPARE(disk.size(), 1);
        QCOMPARE(disk.at(0).id, id);
        QCOMPARE(disk.at(0).neutral, 1005);
        QCOMPARE(disk.at(0).fullForward, 1950);
        QCOMPARE(disk.at(0).fullReverse, 90);
    }

    void saveAsPreset_sameNameTwiceGivesTwoPresets()
    {
        EscModeState esc(m_presets.get());
        esc.load(record(2, QString(), 1000, 1600, 250));
        // An empty name is refused: no id comes back and nothing is stored.
        QVERIFY(esc.saveAsPreset(QString()).isEmpty());
        QVERIFY(presetsOnDisk().isEmpty());

        const QString first = esc.saveAsPreset(QStringLiteral("My ESC Preset"));
        QCOMPARE(esc.presetId(), first);
        QCOMPARE(esc.state(), EscModeState::PresetState);
        // Leaving the preset for custom keeps its values, so the second save stores 1000, 1600,
        // 250 again under a new id.
        QVERIFY(esc.choose(QVariant(2)));
        const QString second = esc.saveAsPreset(QStringLiteral("My ESC Preset"));
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
        const QList<EscPreset> disk = presetsOnDisk();
        QCOMPARE(disk.size(), 2);
        QCOMPARE(disk.at(0).name, disk.at(1).name);
        QCOMPARE(disk.at(1).neutral, 1000);
        QCOMPARE(disk.at(1).fullForward, 1600);
        QCOMPARE(disk.at(1).fullReverse, 250);
    }

    void updatePreset_failsAndDropsTheSelectionWhenThePresetIsGone()
    {
        EscModeState esc(m_presets.get());
        const QString id = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        QVERIFY(esc.choose(QVariant(id)));
        QVERIFY(esc.updatePreset());

        // Removed by someone else while this state was not told.
        QVERIFY(m_presets->removeEscPreset(id));
        QVERIFY(!esc.updatePreset());
        QCOMPARE(esc.state(), EscModeState::CustomState);
        QVERIFY(presetsOnDisk().isEmpty());
        // The failed call above already cleared the selection, and without one there is nothing to
        // update.
        QVERIFY(!esc.updatePreset());
    }

    void deletePreset_keepsTheValuesAsCustom()
    {
        EscModeState esc(m_presets.get());
        // A fresh state has no preset selected, so there is nothing to delete.
        QVERIFY(!esc.deletePreset());
        const QString keep = m_presets->addEscPreset(QStringLiteral("Keep"), 990, 1800, 180);
        const QString id = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        QVERIFY(esc.choose(QVariant(id)));
        QCOMPARE(esc.presetName(), QStringLiteral("Slash"));
        QVERIFY(esc.deletePreset());
        QCOMPARE(esc.state(), EscModeState::CustomState);
        QCOMPARE(esc.neutral(), 1000);
        QCOMPARE(esc.fullForward(), 1900);
        QCOMPARE(esc.fullReverse(), 100);
        const QList<EscPreset> disk = presetsOnDisk();
        QCOMPARE(disk.size(), 1);
        QCOMPARE(disk.at(0).id, keep);
        // "Keep" is still listed, so custom stays at index 4.
        QCOMPARE(esc.currentIndex(esc.items()), 4);
    }

    void syncWithPresets_dropsOnlyAVanishedSelection()
    {
        EscModeState esc(m_presets.get());
        const QString other = m_presets->addEscPreset(QStringLiteral("Other"), 990, 1800, 180);
        const QString id = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        QVERIFY(esc.choose(QVariant(id)));
        m_presets->removeEscPreset(other);
        // The return value tells whether the selection was dropped; removing a different preset
        // leaves it alone and gives false.
        QVERIFY(!esc.syncWithPresets());
        QCOMPARE(esc.presetId(), id);
        m_presets->removeEscPreset(id);
        QVERIFY(esc.syncWithPresets());
        QCOMPARE(esc.state(), EscModeState::CustomState);
        // With no presets left the list is standard, separator, custom.
        QCOMPARE(esc.currentIndex(esc.items()), 2); // "Custom...", not the standard item
    }

    void writeTo_carriesTheEscFieldsOnly()
    {
        EscModeState esc(m_presets.get());
        const QString id = m_presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        QVERIFY(esc.choose(QVariant(id)));
        AxisSettings out;
        // Both values are set beforehand to show that writeTo() changes the given record in place
        // and leaves fields outside the ESC group untouched.
        out.steeringCenter = 1100;
        out.wheelRotationDeg = 540;
        esc.writeTo(out);
        QCOMPARE(out.escMode, 2);
        QCOMPARE(out.escPresetId, id);
        QCOMPARE(out.escNeutral, 1000);
        QCOMPARE(out.escFullForward, 1900);
        QCOMPARE(out.escFullReverse, 100);
        QCOMPARE(out.steeringCenter, 1100);
        QCOMPARE(out.wheelRotationDeg, 540);
    }
};

// Because Q_OBJECT is used in a .cpp file, the moc output has to be included at the end of it.
CADREL_TEST_GUILESS_MAIN(TestEscModeState)
#include "tst_escmodestate.moc"
