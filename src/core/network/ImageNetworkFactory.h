#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

#include <chrono>
#include <memory>

class FailedImages;

// The network managers of the QML engine (posters, logos, backdrops). The engine creates one
// per thread that loads images; all of them share one disk cache in the user's cache folder, so
// an image fetched once is shown again on a later start without the network.
// An address that failed (a dead logo host, a 404) fails again at once for `failureMemory`
// without asking the network: grids reuse their cells while scrolling, and each reuse would
// otherwise ask for every dead logo again.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kDefaultCacheBytes = 256LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultFailureMemory{std::chrono::minutes(10)};

    // `cacheDirectory` empty: "<user cache folder>/images".
    explicit ImageNetworkFactory(const QString &cacheDirectory = QString(), qint64 maximumCacheBytes = kDefaultCacheBytes,
                                 std::chrono::milliseconds failureMemory = kDefaultFailureMemory);
    ~ImageNetworkFactory() override;

    QString cacheDirectory() const;
    // Called by the engine on any of its threads.
    QNetworkAccessManager *create(QObject *parent) override;

    struct SharedCache;

private:
    std::shared_ptr<SharedCache> m_cache;
    std::shared_ptr<FailedImages> m_failures;
};
