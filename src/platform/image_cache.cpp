#include "image_cache.h"

#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>

#include <memory>
#include <vector>

namespace {

constexpr int kTransferTimeoutMs = 15'000;

} // namespace

ImageCacheFactory::ImageCacheFactory(QString directory, qint64 maxBytes)
    : m_directory(std::move(directory)),
      m_maxBytes(maxBytes)
{
}

QNetworkAccessManager *ImageCacheFactory::create(QObject *parent)
{
    // Called once per loader thread; each manager gets its own cache object over the same folder.
    auto *manager = new ImageNetworkAccess(parent);
    auto *cache = new QNetworkDiskCache(manager);
    QDir().mkpath(m_directory);
    cache->setCacheDirectory(m_directory);
    cache->setMaximumCacheSize(m_maxBytes);
    manager->setCache(cache);
    return manager;
}

void ImageCacheFactory::install(QQmlEngine *engine, const QString &dataDirectory)
{
    // The engine does not own its factory, and loader threads may still ask it for a manager
    // while the engine shuts down: factories live until the process ends.
    static std::vector<std::unique_ptr<ImageCacheFactory>> factories;
    factories.push_back(std::make_unique<ImageCacheFactory>(
        QDir(dataDirectory).filePath(QStringLiteral("image_cache"))));
    engine->setNetworkAccessManagerFactory(factories.back().get());
}

QNetworkReply *ImageNetworkAccess::createRequest(Operation op, const QNetworkRequest &request,
                                                 QIODevice *outgoingData)
{
    QNetworkRequest req(request);
    if (op == GetOperation) {
        // Posters do not change under the same address; a cached copy needs no round trip.
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::PreferCache);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
        if (req.transferTimeout() == 0)
            req.setTransferTimeout(kTransferTimeoutMs);
    }
    return QNetworkAccessManager::createRequest(op, req, outgoingData);
}
