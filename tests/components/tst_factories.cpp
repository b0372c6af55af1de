#include "testmain.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Alpha of the chevron at a logical point of its 1× pixmap.
int chevronAlpha(const QIcon &icon, QPointF point)
{
    const QImage image = icon.pixmap(QSize(14, 14), 1.0).toImage();
    return qAlpha(image.pixel(point.toPoint()));
}

} // namespace

// The factories: labels, buttons, card headers, hairlines and collapsible sections.
class TestFactories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QSettings().clear();
    }

    void label_showsOutsideTextAsPlainTextWithRole()
    {
        QWidget parent;
        QLabel *label = cadrel::makeLabel(QStringLiteral("<b>Wheel</b>"), "muted", &parent);
        QCOMPARE(label->parent(), &parent);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>Wheel</b>"));
        QCOMPARE(label->property("role").toString(), QStringLiteral("muted"));

        QScopedPointer<QLabel> plain(cadrel::makeLabel(QStringLiteral("x")));
        QVERIFY(!plain->property("role").isValid());
    }

    void button_primaryAndCursor()
    {
        QScopedPointer<QPushButton> primary(cadrel::makeButton(QStringLiteral("Save"), true));
        QScopedPointer<QPushButton> plain(cadrel::makeButton(QStringLiteral("Cancel")));
        QCOMPARE(primary->property("primary").toBool(), true);
        QVERIFY(!plain->property("primary").isValid());
        QCOMPARE(primary->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(plain->text(), QStringLiteral("Cancel"));
    }

    void cardHeader_makesSubtitleOnlyForNonNullText_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("withTrailing");
        QTest::newRow("null subtitle") << QString() << false;
        QTest::newRow("empty subtitle") << QStringLiteral("") << false;
        QTest::newRow("subtitle and trailing") << QStringLiteral("Pick a port") << true;
    }

    void cardHeader_makesSubtitleOnlyForNonNullText()
    {
        QFETCH(QString, subtitle);
        QFETCH(bool, withTrailing);

        QWidget host;
        auto *trailing = withTrailing ? new QPushButton(QStringLiteral("Refresh")) : nullptr;
        QLabel *title = nullptr;
        auto *subtitleLabel = reinterpret_cast<QLabel *>(quintptr(1)); // must be overwritten
        QHBoxLayout *row = cadrel::makeCardHeader(QStringLiteral("Devices"), subtitle, trailing,
                                                  &title, &subtitleLabel);
        QVERIFY(!row->parent());
        host.setLayout(row);

        QCOMPARE(row->contentsMargins(), QMargins());
        QCOMPARE(row->spacing(), 12);
        QCOMPARE(row->count(), withTrailing ? 2 : 1);
        auto *texts = qobject_cast<QVBoxLayout *>(row->itemAt(0)->layout());
        QVERIFY(texts);
        QCOMPARE(row->stretch(0), 1);
        QCOMPARE(texts->spacing(), 3);

        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Devices"));
        QCOMPARE(title->property("role").toString(), QStringLiteral("h2"));
        QCOMPARE(texts->itemAt(0)->widget(), title);

        if (subtitle.isNull()) {
            QCOMPARE(subtitleLabel, nullptr);
            QCOMPARE(texts->count(), 1);
        } else {
            QVERIFY(subtitleLabel);
            QCOMPARE(subtitleLabel->text(), subtitle);
            QCOMPARE(subtitleLabel->property("role").toString(), QStringLiteral("muted"));
            QVERIFY(subtitleLabel->wordWrap());
            QCOMPARE(texts->itemAt(1)->widget(), subtitleLabel);
        }
        if (withTrailing) {
            QCOMPARE(row->itemAt(1)->widget(), trailing);
            QCOMPARE(row->stretch(1), 0);
            QCOMPARE(row->itemAt(1)->alignment(), Qt::AlignRight | Qt::AlignTop);
        }
    }

    void hairline_isOnePixelHigh()
    {
        QScopedPointer<QFrame> line(cadrel::makeHairline());
        QCOMPARE(line->property("hairline").toBool(), true);
        QCOMPARE(line->minimumHeight(), 1);
        QCOMPARE(line->maximumHeight(), 1);
    }

    void chevron_pointsUpWhenOpenAndDownWhenClosed()
    {
        const QIcon open = cadrel::makeChevronIcon(true);
        const QIcon closed = cadrel::makeChevronIcon(false);
        QCOMPARE(open.pixmap(QSize(14, 14), 2.0).size(), QSize(28, 28));
        QCOMPARE(open.pixmap(QSize(14, 14), 1.0).size(), QSize(14, 14));

        // Open: apex at the top (7, 5), arms down at y 9. Closed: apex at (7, 9.5), pixel row 9.
        QVERIFY(chevronAlpha(open, QPointF(7, 5)) > 128);
        QCOMPARE(chevronAlpha(open, QPointF(7, 10)), 0);
        QVERIFY(chevronAlpha(closed, QPointF(7, 9)) > 128);
        QCOMPARE(chevronAlpha(closed, QPointF(7, 4)), 0);
        const QColor stroke = open.pixmap(QSize(14, 14), 1.0).toImage().pixelColor(7, 5);
        QCOMPARE(stroke.red(), cadrel::Tokens::muted.red());
    }

    void collapse_storedStateWinsOverDefault_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: nothing stored
        QTest::addColumn<bool>("defaultOpen");
        QTest::addColumn<bool>("open");
        QTest::newRow("nothing stored, open by default") << QVariant() << true << true;
        QTest::newRow("nothing stored, closed by default") << QVariant() << false << false;
        QTest::newRow("stored false beats open default") << QVariant(false) << true << false;
        QTest::newRow("stored true beats closed default") << QVariant(true) << false << true;
    }

    void collapse_storedStateWinsOverDefault()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, defaultOpen);
        QFETCH(bool, open);
        const QString key = QStringLiteral("ui/carDevicesOpen");
        if (!stored.isNull())
            QSettings().setValue(key, stored);

        QWidget parent;
        auto *body = new QWidget(&parent);
        QPushButton *button = cadrel::makeCollapseButton(body, defaultOpen, key, &parent);
        QCOMPARE(button->parent(), &parent);
        QCOMPARE(button->isCheckable(), true);
        QCOMPARE(button->isChecked(), open);
        QCOMPARE(button->text(), QString());
        QCOMPARE(button->property("iconRound").toBool(), true);
        QCOMPARE(button->iconSize(), QSize(14, 14));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(body->isHidden(), !open);
        QCOMPARE(button->toolTip(), open ? QStringLiteral("Hide") : QStringLiteral("Show"));
        QCOMPARE(button->icon().pixmap(QSize(14, 14), 1.0).toImage(),
                 cadrel::makeChevronIcon(open).pixmap(QSize(14, 14), 1.0).toImage());

        button->toggle();
        QCOMPARE(body->isHidden(), open);
        QCOMPARE(button->toolTip(), open ? QStringLiteral("Show") : QStringLiteral("Hide"));
        QCOMPARE(QSettings().value(key).toBool(), !open);
    }

    void collapse_withoutKeyNeverTouchesSettings()
    {
        QSettings().setValue(QStringLiteral("ui/other"), false);
        QWidget parent;
        auto *body = new QWidget(&parent);
        QPushButton *button = cadrel::makeCollapseButton(body, true, QString(), &parent);
        QVERIFY(button->isChecked());
        button->toggle();
        button->toggle();
        QCOMPARE(QSettings().allKeys(), QStringList{QStringLiteral("ui/other")});
        QVERIFY(!body->isHidden());
    }

    void collapse_toggleAfterBodyDeletedIsSafe()
    {
        QWidget parent;
        auto *body = new QWidget(&parent);
        QPushButton *button = cadrel::makeCollapseButton(body, true, QString(), &parent);
        delete body;
        button->toggle();
        QCOMPARE(button->toolTip(), QStringLiteral("Show"));
    }
};

CADREL_TEST_MAIN(TestFactories)
#include "tst_factories.moc"
