#include "platform_services.h"

#include <QImage>
#include <QPainter>
#include <QUrlQuery>
#include <QtTest>

// The operating-system layer of the servers screen: QR addresses, the local QR drawing,
// link texts and the browser hand-off's refusal of addresses that do not parse.
class TestPlatformServices : public QObject {
    Q_OBJECT

private slots:
    void qrImageUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no service") << ""
                                    << "https://portal.example.com"
                                    << "";
        QTest::newRow("plain")
            << "https://qr.example"
            << "https://portal.example.com"
            << "https://qr.example/v1/create-qr-code/?size=150x150&data="
               "https%3A%2F%2Fportal.example.com";
        // A portal address with its own query stays one value of the service's query.
        QTest::newRow("address with query")
            << "https://qr.example"
            << "https://portal.example.com/?a=1&size=9#x"
            << "https://qr.example/v1/create-qr-code/?size=150x150&data="
               "https%3A%2F%2Fportal.example.com%2F%3Fa%3D1%26size%3D9%23x";
    }

    void qrImageUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QCOMPARE(Platform::qrImageUrl(base, data), expected);
        if (!expected.isEmpty()) {
            const QUrlQuery query{QUrl(expected)};
            QCOMPARE(query.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded), data);
            QCOMPARE(query.queryItemValue(QStringLiteral("size")), QStringLiteral("150x150"));
        }
    }

    void withoutScheme_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://portal.example.com/x"
                               << "portal.example.com/x";
        QTest::newRow("http") << "http://portal.example.com"
                              << "portal.example.com";
        QTest::newRow("no scheme") << "portal.example.com"
                                   << "portal.example.com";
    }

    void withoutScheme()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(Platform::withoutScheme(address), expected);
    }

    void openUrlRefusesWhatDoesNotParse_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("no scheme") << "portal.example.com";
        QTest::newRow("broken") << "http://exa mple.com/%zz";
    }

    void openUrlRefusesWhatDoesNotParse()
    {
        QFETCH(QString, address);
        QVERIFY(!Platform().openUrl(address));
    }

    void localQrCode()
    {
        QrCodeItem item;
        QCOMPARE(item.modules(), 0);
        item.setText(QStringLiteral("https://portal.example.com"));
        // Version 2 at level M (25 modules) plus the quiet zone on both sides.
        QCOMPARE(item.modules(), 25 + 4);
        // The three finder patterns: dark corners with a light ring inside.
        for (const QPoint corner : {QPoint(0, 0), QPoint(18, 0), QPoint(0, 18)}) {
            QVERIFY(item.isDark(corner.x(), corner.y()));
            QVERIFY(!item.isDark(corner.x() + 1, corner.y() + 1));
            QVERIFY(item.isDark(corner.x() + 3, corner.y() + 3));
        }

        // Drawn black on white at the item's size.
        item.setSize(QSizeF(116, 116));
        QImage image(116, 116, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        item.paint(&painter);
        painter.end();
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white)); // quiet zone
        QCOMPARE(image.pixelColor(9, 9), QColor(Qt::black)); // first finder module
        QCOMPARE(image.pixelColor(58, 115), QColor(Qt::white));
    }
};

QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
