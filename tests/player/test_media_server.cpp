// The fake media server the player tests stream from: byte ranges and faults on demand.
#include "fakes/media_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// Tests the fake server over real loopback connections, using a 100-byte file in which each byte
// equals its offset, so a body shows which part of the file was sent. One folder and one server
// are set up in initTestCase() and shared by all rows. get() writes raw HTTP and takes the answer
// apart itself, while faultsOnDemand() goes through QNetworkAccessManager to see a fault as a Qt
// client would. Since the server is shared, a row that turns a fault on has to turn it off before
// the next one runs.
class TestMediaServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("data.ts")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i)
            file.putChar(char(i));
        // Closing flushes the buffered bytes, so the server finds all 100 on disk.
        file.close();
        m_server = std::make_unique<MediaServer>(m_dir.path());
        QVERIFY(m_server->isListening());
    }

    void get_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("first");  // first byte expected in the body
        QTest::addColumn<int>("length"); // body length
        QTest::addColumn<QByteArray>("contentRange");

        QTest::newRow("whole file") << "/data.ts" << QByteArray() << 200 << 0 << 100 << QByteArray();
        QTest::newRow("closed range") << "/data.ts" << QByteArray("bytes=10-19") << 206 << 10 << 10
                                      << QByteArray("bytes 10-19/100");
        QTest::newRow("open range") << "/data.ts" << QByteArray("bytes=90-") << 206 << 90 << 10
                                    << QByteArray("bytes 90-99/100");
        // A suffix range counts from the end: the last 5 of 100 bytes start at 95.
        QTest::newRow("suffix range") << "/data.ts" << QByteArray("bytes=-5") << 206 << 95 << 5
                                      << QByteArray("bytes 95-99/100");
        // The last valid offset is 99, so 100 is the first one that cannot be served; the answer
        // then names only the total size.
        QTest::newRow("range past the end") << "/data.ts" << QByteArray("bytes=100-") << 416 << 0 << 0
                                            << QByteArray("bytes */100");
        QTest::newRow("missing file") << "/absent.ts" << QByteArray() << 404 << 0 << 0 << QByteArray();
        QTest::newRow("climbing out of the folder") << "/../data.ts" << QByteArray() << 404 << 0 << 0 << QByteArray();
    }

    void get()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, length);
        QFETCH(QByteArray, contentRange);

        // Raw HTTP so the path reaches the server exactly as written.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        // The wait below takes the disconnect as the end of the answer, so the request asks for
        // the connection to be closed.
        QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!range.isEmpty())
            request += "Range: " + range + "\r\n";
        socket.write(request + "\r\n");
        QByteArray answer;
        // The comma expression collects what has arrived on each poll and then tests the state;
        // the read after it picks up bytes that came in between the two.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), 5000);
        answer += socket.readAll();

        const qsizetype split = answer.indexOf("\r\n\r\n");
        // indexOf gives -1 when the blank line after the headers never came.
        QVERIFY(split > 0);
        const QByteArray head = answer.left(split);
        const QByteArray body = answer.mid(split + 4);
        QVERIFY2(head.startsWith("HTTP/1.1 " + QByteArray::number(status)), head.constData());
        QCOMPARE(body.size(), length);
        // For the closed range, body bytes 0 to 9 must hold 10 to 19. Rows with length 0 skip the
        // loop.
        for (int i = 0; i < length; ++i)
            QCOMPARE(int(uchar(body[i])), first + i);
        if (!contentRange.isEmpty())
            QVERIFY2(head.contains("Content-Range: " + contentRange), head.constData());
        if (status < 300)
            QVERIFY(head.contains("Content-Type: video/mp2t"));
    }

    void faultsOnDemand_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<int>("expectedError");

        QTest::newRow("forced 404") << 404 << false << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("forced 500") << 500 << false << int(QNetworkReply::InternalServerError);
        // The expected error is a closed connection, not a refused one: the client gets through to
        // the port and is then cut off. Status 0 means no forced status.
        QTest::newRow("refused") << 0 << true << int(QNetworkReply::RemoteHostClosedError);
    }

    void faultsOnDemand()
    {
        QFETCH(int, status);
        QFETCH(bool, refusing);
        QFETCH(int, expectedError);
        m_server->setStatus(QStringLiteral("data.ts"), status);
        m_server->setRefusing(refusing);

        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(m_server->url(QStringLiteral("data.ts")))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(int(reply->error()), expectedError);

        // Clears both faults for the next row; the second request shows that the same file is
        // served whole again.
        m_server->setStatus(QStringLiteral("data.ts"), 0);
        m_server->setRefusing(false);
        std::unique_ptr<QNetworkReply> again(network.get(QNetworkRequest(m_server->url(QStringLiteral("data.ts")))));
        QTRY_VERIFY(again->isFinished());
        QCOMPARE(again->error(), QNetworkReply::NoError);
        QCOMPARE(again->readAll().size(), 100);
    }

private:
    // Declared before the server, so it is destroyed after it and the folder outlives its user.
    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_server;
};

// The sockets and the network manager need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestMediaServer)
#include "test_media_server.moc"
