#include "core/network/ImageNetworkFactory.h"

#include "core/network/ApiClient.h"

#include <QAbstractNetworkCache>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <optional>

// QNetworkDiskCache is not thread-safe and each manager takes ownership of its cache, while the
// engine creates one manager per loading thread: every manager gets a small view of its own that
// forwards, one call at a time, to the one disk cache.
struct ImageNetworkFactory::SharedCache {
    QMutex mutex;
    QNetworkDiskCache cache;
};

// Addresses that failed lately, shared by every manager of the engine.
class FailedImages {
public:
    explicit FailedImages(std::chrono::milliseconds memory) : m_memory(memory) {}

    std::optional<QNetworkReply::NetworkError> recentFailure(const QUrl &url)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_failures.constFind(url);
        if (it == m_failures.cend())
            return std::nullopt;
        if (it->until.hasExpired()) {
            m_failures.erase(it);
            return std::nullopt;
        }
        return it->error;
    }

    void remember(const QUrl &url, QNetworkReply::NetworkError error)
    {
        QMutexLocker lock(&m_mutex);
        // Bounded: a huge list whose logos are all dead must not grow this without end.
        if (m_failures.size() >= kMaxFailures) {
            m_failures.removeIf([](const auto &entry) { return entry.value().until.hasExpired(); });
            if (m_failures.size() >= kMaxFailures)
                m_failures.clear();
        }
        m_failures.insert(url, Failure{error, QDeadlineTimer(m_memory)});
    }

private:
    static constexpr qsizetype kMaxFailures = 50000;
    struct Failure {
        QNetworkReply::NetworkError error;
        QDeadlineTimer until;
    };
    QMutex m_mutex;
    QHash<QUrl, Failure> m_failures;
    std::chrono::milliseconds m_memory;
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

// The answer for an address that failed lately: the same error, at once, without the network.
class RememberedFailureReply : public QNetworkReply {
public:
    RememberedFailureReply(const QNetworkRequest &request, NetworkError error, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setError(error, QStringLiteral("The image could not be loaded."));
        open(QIODevice::ReadOnly);
        setFinished(true);
        // Signals after the caller has had the reply and connected to it.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                emit errorOccurred(error);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

class ImageNetworkManager : public QNetworkAccessManager {
public:
    ImageNetworkManager(std::shared_ptr<FailedImages> failures, QObject *parent)
        : QNetworkAccessManager(parent), m_failures(std::move(failures))
    {
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *outgoing) override
    {
        QNetworkRequest request(original);
        request.setHeader(QNetworkRequest::UserAgentHeader, ApiClient::userAgent());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(ApiClient::kMaxRedirects);
        if (op != GetOperation)
            return QNetworkAccessManager::createRequest(op, request, outgoing);

        const QUrl url = original.url();
        if (const auto error = m_failures->recentFailure(url))
            return new RememberedFailureReply(request, *error, this);
        // An image address names the same picture for good: a stored copy is used without
        // asking the server again, which is also what lets artwork show while offline.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoing);
        connect(reply, &QNetworkReply::finished, reply, [failures = m_failures, reply, url] {
            // A load given up (a grid cell reused before its image came) says nothing of the address.
            const QNetworkReply::NetworkError error = reply->error();
            if (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError)
                failures->remember(url, error);
        });
        return reply;
    }

private:
    std::shared_ptr<FailedImages> m_failures;
};

} // namespace

ImageNetworkFactory::ImageNetworkFactory(const QString &cacheDirectory, qint64 maximumCacheBytes,
                                         std::chrono::milliseconds failureMemory)
    : m_cache(std::make_shared<SharedCache>()), m_failures(std::make_shared<FailedImages>(failureMemory))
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
    auto *manager = new ImageNetworkManager(m_failures, parent);
    manager->setCache(new SharedCacheView(m_cache));
    return manager;
}
