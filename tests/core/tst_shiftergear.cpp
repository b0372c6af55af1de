/*
 * Checks how held shifter buttons and a stick position become one gear number: -1 for reverse, 0
 * for neutral, 1 to 7 for the gears. Each row of read_data gives a button mapping, the held
 * buttons, the stick and the expected gear; read copies the mapping, answers the button query from
 * the held list and compares the result.
 */
#include "core/shiftergear.h"
#include "profiles/shiftermapping.h"
#include "testmain.h"

#include <QObject>

using rigvane::ShifterGear;
using rigvane::ShifterMapping;

class TestShifterGear : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void read_data()
    {
        QTest::addColumn<QList<int>>("mapping");   // nine buttons: neutral, reverse, gears 1..7
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<float>("stickY");
        QTest::addColumn<int>("gear");

        // The index is the function and the value its button, with -1 for no button: gear 1 is
        // index 2 on button 0, so holding button 6 gives gear 7.
        const QList<int> h {-1, 7, 0, 1, 2, 3, 4, 5, 6};
        const QList<int> none {-1, -1, -1, -1, -1, -1, -1, -1, -1};
        QTest::newRow("nothing held") << h << QList<int>{} << 0.0f << 0;
        QTest::newRow("gear 1") << h << QList<int>{0} << 0.0f << 1;
        QTest::newRow("gear 7") << h << QList<int>{6} << 0.0f << 7;
        QTest::newRow("reverse") << h << QList<int>{7} << 0.0f << -1;
        QTest::newRow("reverse wins over a gear") << h << QList<int>{7, 2} << 0.0f << -1;
        QTest::newRow("the lowest gear wins") << h << QList<int>{4, 1} << 0.0f << 2;
        QTest::newRow("a neutral button wins") << QList<int>{9, 7, 0, 1, 2, 3, 4, 5, 6}
                                               << QList<int>{9, 7, 0} << 0.0f << 0;
        QTest::newRow("gear buttons ignore the stick") << h << QList<int>{} << -0.9f << 0;
        QTest::newRow("sequential: stick forward") << none << QList<int>{} << -0.6f << 1;
        QTest::newRow("sequential: stick back") << none << QList<int>{} << 0.6f << -1;
        // 0.5 is still neutral while 0.6 is reverse, so the stick has to go past half travel.
        QTest::newRow("sequential: stick near centre") << none << QList<int>{} << 0.5f << 0;
        // No gear has a button here, yet the held reverse button beats a stick that alone would
        // give gear 1.
        QTest::newRow("sequential with a reverse button")
            << QList<int>{-1, 3, -1, -1, -1, -1, -1, -1, -1} << QList<int>{3} << -0.9f << -1;
    }

    void read()
    {
        QFETCH(QList<int>, mapping);
        QFETCH(QList<int>, held);
        QFETCH(float, stickY);
        QFETCH(int, gear);
        ShifterMapping m;
        for (int i = 0; i < 9; ++i)
            m.buttonIndex[std::size_t(i)] = mapping.at(i);
        const auto down = [&](int button) { return held.contains(button); };
        QCOMPARE(ShifterGear::read(m, down, stickY), gear);
    }
};

CADREL_TEST_GUILESS_MAIN(TestShifterGear)
#include "tst_shiftergear.moc"
