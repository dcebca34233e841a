#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

// Network access for QML images: pictures come from a disk cache shared by every loader
// thread, so posters seen once are not fetched again while a grid scrolls. Images ask for
// their decode width with sourceSize.width; the cache keeps the original bytes.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory {
public:
    // Cache folder and size limit; the folder is created on first use.
    explicit ImageCacheFactory(QString directory, qint64 maxBytes = 256LL * 1024 * 1024);

    QNetworkAccessManager *create(QObject *parent) override;

    QString directory() const { return m_directory; }

    // Puts a factory on the engine with the cache in `<dataDirectory>/image_cache`.
    static void install(QQmlEngine *engine, const QString &dataDirectory);

private:
    QString m_directory;
    qint64 m_maxBytes;
};

// Prefers the cached copy of a picture over asking the server again, and gives up on a
// silent server so the loader thread is not held.
class ImageNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
