#include "core/network/ImageNetworkFactory.h"

#include "core/network/ApiClient.h"

#include <QAbstractNetworkCache>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QStandardPaths>

// QNetworkDiskCache is not thread-safe and each manager takes ownership of its cache, while the
// engine creates one manager per loading thread: every manager gets a small view of its own that
// forwards, one call at a time, to the one disk cache.
struct ImageNetworkFactory::SharedCache {
    QMutex mutex;
    QNetworkDiskCache cache;
};

namespace {

class SharedCacheView : public QAbstractNetworkCache {
public:
    explicit SharedCacheView(std::shared_ptr<ImageNetworkFactory::SharedCache> shared)
        : m_shared(std::move(shared))
    {
    }

    QNetworkCacheMetaData metaData(const QUrl &url) override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->cache.metaData(url);
    }
    void updateMetaData(const QNetworkCacheMetaData &metaData) override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->cache.updateMetaData(metaData);
    }
    QIODevice *data(const QUrl &url) override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->cache.data(url);
    }
    bool remove(const QUrl &url) override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->cache.remove(url);
    }
    qint64 cacheSize() const override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->cache.cacheSize();
    }
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->cache.prepare(metaData);
    }
    void insert(QIODevice *device) override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->cache.insert(device);
    }
    void clear() override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->cache.clear();
    }

private:
    std::shared_ptr<ImageNetworkFactory::SharedCache> m_shared;
};

class ImageNetworkManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *outgoing) override
    {
        QNetworkRequest request(original);
        request.setHeader(QNetworkRequest::UserAgentHeader, ApiClient::userAgent());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(ApiClient::kMaxRedirects);
        // An image address names the same picture for good: a stored copy is used without
        // asking the server again, which is also what lets artwork show while offline.
        if (op == GetOperation)
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        return QNetworkAccessManager::createRequest(op, request, outgoing);
    }
};

} // namespace

ImageNetworkFactory::ImageNetworkFactory(const QString &cacheDirectory, qint64 maximumCacheBytes)
    : m_cache(std::make_shared<SharedCache>())
{
    QString directory = cacheDirectory;
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    QDir().mkpath(directory);
    m_cache->cache.setCacheDirectory(directory);
    m_cache->cache.setMaximumCacheSize(maximumCacheBytes);
}

ImageNetworkFactory::~ImageNetworkFactory() = default;

QString ImageNetworkFactory::cacheDirectory() const
{
    QMutexLocker lock(&m_cache->mutex);
    return m_cache->cache.cacheDirectory();
}

QNetworkAccessManager *ImageNetworkFactory::create(QObject *parent)
{
    auto *manager = new ImageNetworkManager(parent);
    manager->setCache(new SharedCacheView(m_cache));
    return manager;
}
