#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

#include <memory>

// The network managers of the QML engine (posters, logos, backdrops). The engine creates one
// per thread that loads images; all of them share one disk cache in the user's cache folder, so
// an image fetched once is shown again on a later start without the network.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kDefaultCacheBytes = 256LL * 1024 * 1024;

    // `cacheDirectory` empty: "<user cache folder>/images".
    explicit ImageNetworkFactory(const QString &cacheDirectory = QString(), qint64 maximumCacheBytes = kDefaultCacheBytes);
    ~ImageNetworkFactory() override;

    QString cacheDirectory() const;
    // Called by the engine on any of its threads.
    QNetworkAccessManager *create(QObject *parent) override;

    struct SharedCache;

private:
    std::shared_ptr<SharedCache> m_cache;
};
