/*
 * Checks how one LAN address is chosen from a list of adapters, how a URL becomes a QR pixmap, and
 * what the connection dialog shows and copies. The address rows go through the free function in
 * both of its modes and then through the dialog's static method, which takes no list and reads the
 * adapters from a fake lister constructed just before. The dialog test relies on the same fake, so
 * the machine's real adapters play no part in the results.
 */
#include "core/lanaddress.h"
#include "remote/websocketserver.h"
#include "remote/webstatusdialog.h"

#include "fakenetworkinterfacelister.h"
#include "testmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <memory>

using cadreltest::FakeNetworkInterfaceLister;
using rigvane::NetworkInterfaceInfo;

namespace {

NetworkInterfaceInfo adapter(const QString &name, const QStringList &addresses)
{
    FakeNetworkInterfaceLister scratch;
    scratch.addInterface(name, addresses);
    return scratch.interfaces().first();
}

} // namespace

// Lets the test table hold the list as a column; the macro specialises a Qt template and so has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<rigvane::NetworkInterfaceInfo>)

class TstWebStatusDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }
    void pickLanAddress_data();
    void pickLanAddress();
    void qrCodeOfTheUrl();
    void qrCodeTooLongIsNull();
    void dialogShowsAddressAndCopiesIt();
};

void TstWebStatusDialog::pickLanAddress_data()
{
    QTest::addColumn<QList<NetworkInterfaceInfo>>("interfaces");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("privateOnly"); // empty: the same as expected

    const auto wifi = adapter(QStringLiteral("Wi-Fi"), {QStringLiteral("10.0.0.5/24")});
    const auto ethernet = adapter(QStringLiteral("Ethernet"), {QStringLiteral("192.168.2.30/24")});
    QTest::newRow("Wi-Fi then Ethernet") << QList<NetworkInterfaceInfo>({wifi, ethernet}) << "192.168.2.30" << QString();
    QTest::newRow("Ethernet then Wi-Fi") << QList<NetworkInterfaceInfo>({ethernet, wifi}) << "192.168.2.30" << QString();
    QTest::newRow("vEthernet in any case")
        << QList<NetworkInterfaceInfo>({adapter(QStringLiteral("VETHERNET (WSL)"), {QStringLiteral("192.168.80.1/20")}), wifi})
        << "10.0.0.5" << QString();
    // A vEthernet is not taken even as a last resort; the answer falls back to loopback.
    QTest::newRow("only a vEthernet")
        << QList<NetworkInterfaceInfo>({adapter(QStringLiteral("vEthernet (Default Switch)"), {QStringLiteral("192.168.80.1/20")})})
        << "127.0.0.1" << QString();
    const auto cgnat = adapter(QStringLiteral("Cellular"), {QStringLiteral("100.100.1.1/10")});
    QTest::newRow("CGNAT against public")
        << QList<NetworkInterfaceInfo>({cgnat, adapter(QStringLiteral("eth1"), {QStringLiteral("203.0.113.4/24")})})
        << "203.0.113.4" << "100.100.1.1";
    // The private-only mode does not settle for a public address and gives loopback instead.
    QTest::newRow("only a public address")
        << QList<NetworkInterfaceInfo>({adapter(QStringLiteral("eth1"), {QStringLiteral("203.0.113.4/24")})})
        << "203.0.113.4" << "127.0.0.1";
    QTest::newRow("CGNAT against private")
        << QList<NetworkInterfaceInfo>({cgnat, adapter(QStringLiteral("eth1"), {QStringLiteral("172.20.0.9/16")})})
        << "172.20.0.9" << QString();
    // Both addresses rank the same, so the order of the list decides.
    QTest::newRow("first of two 192.168")
        << QList<NetworkInterfaceInfo>({adapter(QStringLiteral("eth0"), {QStringLiteral("192.168.1.10/24")}),
                                        adapter(QStringLiteral("wlan0"), {QStringLiteral("192.168.7.2/24")})})
        << "192.168.1.10" << QString();
    // Both bridges lose to a 10.x address although 192.168 normally ranks above it, and the IPv6
    // address listed first on the Wi-Fi adapter is passed over.
    QTest::newRow("a Linux bridge loses to the Wi-Fi")
        << QList<NetworkInterfaceInfo>({adapter(QStringLiteral("virbr0"), {QStringLiteral("192.168.122.1/24")}),
                                        adapter(QStringLiteral("docker0"), {QStringLiteral("172.17.0.1/16")}),
                                        adapter(QStringLiteral("wlp2s0"), {QStringLiteral("fe80::1/64"), QStringLiteral("10.1.2.3/16")})})
        << "10.1.2.3" << QString();
    // Only the running flag differs from the Ethernet adapter that wins the first two rows.
    auto down = ethernet;
    down.running = false;
    QTest::newRow("down adapters skipped") << QList<NetworkInterfaceInfo>({down, wifi}) << "10.0.0.5" << QString();
    QTest::newRow("nothing") << QList<NetworkInterfaceInfo>() << "127.0.0.1" << QString();
}

void TstWebStatusDialog::pickLanAddress()
{
    QFETCH(QList<NetworkInterfaceInfo>, interfaces);
    QFETCH(QString, expected);
    QFETCH(QString, privateOnly);
    QCOMPARE(rigvane::pickLanAddress(interfaces), expected);
    QCOMPARE(rigvane::pickLanAddress(interfaces, true), privateOnly.isEmpty() ? expected : privateOnly);
    FakeNetworkInterfaceLister installed;
    installed.setInterfaces(interfaces);
    QCOMPARE(rigvane::WebStatusDialog::pickLanAddress(), expected);
}

void TstWebStatusDialog::qrCodeOfTheUrl()
{
    const QString url = QStringLiteral("ws://192.168.100.200:12345");
    // 5 characters of scheme, 15 of address, the colon and 5 of port make 26, the longest URL an
    // IPv4 address with a five-digit port can give is one of this form.
    QCOMPARE(url.toUtf8().size(), 26);
    // The code is 25 modules wide and has no margin: 180 / 25 gives 7 whole pixels per module, and
    // 7 * 25 = 175.
    const QPixmap code = rigvane::WebStatusDialog::renderQrCode(url, 180);
    QCOMPARE(code.size(), QSize(175, 175));
    // The finder pattern's corner module is dark, the module beside it inside the ring light.
    const QImage image = code.toImage();
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::black));
    QCOMPARE(image.pixelColor(7 + 3, 7 + 3), QColor(Qt::white));
    // At least one pixel per module, whatever the size asked for.
    QCOMPARE(rigvane::WebStatusDialog::renderQrCode(url, 10).size(), QSize(25, 25));
}

void TstWebStatusDialog::qrCodeTooLongIsNull()
{
    // A QR code holds at most 2953 bytes, so 5000 cannot be encoded and the pixmap comes back
    // null.
    QVERIFY(rigvane::WebStatusDialog::renderQrCode(QString(5000, QLatin1Char('x')), 180).isNull());
}

void TstWebStatusDialog::dialogShowsAddressAndCopiesIt()
{
    FakeNetworkInterfaceLister interfaces;
    interfaces.setLoopbackOnly();
    interfaces.addInterface(QStringLiteral("wlan0"), {QStringLiteral("192.168.4.17/24")});
    rigvane::WebSocketServer server(nullptr);
    // Declared before the dialog, so the dialog is destroyed first; the other way round the window
    // would delete a child that lives on the stack.
    QWidget window;
    rigvane::WebStatusDialog dialog(&server, &window);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connect from Mobile Device"));
    // Not listening: the port reads 0 and the URL carries it.
    QCOMPARE(dialog.url(), QStringLiteral("ws://192.168.4.17:0"));
    auto *address = dialog.findChild<QLabel *>(QStringLiteral("webStatusAddress"));
    QVERIFY(address);
    QCOMPARE(address->text(), QStringLiteral("192.168.4.17"));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("webStatusQr"))->pixmap().isNull());

    auto *copy = dialog.findChild<QPushButton *>(QStringLiteral("webStatusCopy"));
    QVERIFY(copy);
    copy->click();
    // Only the bare address is copied, without the scheme and port of the URL.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("192.168.4.17"));

    dialog.findChild<QPushButton *>(QStringLiteral("webStatusClose"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

CADREL_TEST_MAIN(TstWebStatusDialog)
#include "tst_webstatusdialog.moc"
