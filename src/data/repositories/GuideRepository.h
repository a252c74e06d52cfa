#pragma once

#include "data/models/ActiveSource.h"
#include "data/models/LiveChannel.h"
#include "data/models/ProgrammeGuide.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApiClient;
class ContentRepository;
class QIODevice;

// The full programme guide (XMLTV) of the account in use: a playlist account's guide URL (or
// several, separated by commas) followed by those its playlist names on its "#EXTM3U" line
// (each is downloaded and kept on its own, and a channel's programmes come from the first of
// them that has the channel), or an Xtream Codes panel's /xmltv.php. The download goes straight to a temporary file and is read on
// a worker, so a guide of a hundred megabytes is never held whole. The parsed guide is kept on
// disk per account and reused while it is younger than 12 hours; a download or reading that
// fails falls back to the kept guide, whatever its age.
class GuideRepository : public QObject {
    Q_OBJECT

public:
    using Guide = std::shared_ptr<const ProgrammeGuide>;
    // UTC seconds since the epoch; a seam for tests.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kMaxAgeSeconds = 12 * 3600;
    static constexpr qint64 kKeepPastSeconds = 12 * 3600;
    // Past programmes an archive can still play are kept as far back as the longest archive
    // among the account's channels reaches, a week at most.
    static constexpr qint64 kKeepArchivePastSeconds = 7 * 24 * 3600;
    static qint64 keepPastSecondsFor(const std::vector<LiveChannel> &channels);
    static constexpr qint64 kKeepAheadSeconds = 7 * 24 * 3600;
    // A whole guide can be large and panels are slow to build it.
    static constexpr std::chrono::milliseconds kDownloadTimeout{std::chrono::minutes(5)};

    // `cacheFolder` empty: "guides" in the user's cache folder.
    GuideRepository(ApiClient &api, ContentRepository &content, QString cacheFolder = QString(), Clock clock = {},
                    QObject *parent = nullptr);
    ~GuideRepository() override;

    // The account's guide: an empty one (without any request) when the account has no guide URL.
    // `refresh` skips a kept guide that is still young. The future finishes on this object's
    // thread; failures are those of the download when no guide was ever kept.
    QFuture<Guide> getGuide(const ActiveSource &source, bool refresh = false);

    // The account's own guide addresses, then those of its playlist (`playlistUrls`) not named
    // yet, in order; empty when there are none.
    static QList<QUrl> guideUrls(const ActiveSource &source, const QStringList &playlistUrls = {});
    // The first guide that has a channel gives all of that channel's programmes.
    static Guide merged(const std::vector<Guide> &guides);
    // Named by a hash of the account id: never the user name or the password.
    QString cacheFilePath(const QString &accountId) const;
    qint64 now() const { return m_clock(); }

    // The kept guide's file: which URL it came from (without credentials), when, and the guide.
    struct Kept {
        QByteArray urlFingerprint;
        qint64 fetchedAtUtc = 0;
        Guide guide;
    };
    static QByteArray encode(const Kept &kept);
    // Nothing for a file that is missing, cut short or of another format.
    static std::optional<Kept> decode(QIODevice &file);
    // Changes with the guide's address but not with its password.
    static QByteArray urlFingerprint(const QUrl &url);

private:
    struct Job;
    QFuture<Guide> getGuideFrom(const ActiveSource &source, const QList<QUrl> &urls, bool refresh);
    QFuture<Guide> getOneGuide(const ActiveSource &source, const QUrl &url, const QString &cachePath, bool refresh);
    void download(std::shared_ptr<Job> job);
    void removeAbandonedDownloads();

    ApiClient &m_api;
    ContentRepository &m_content;
    QString m_cacheFolder;
    Clock m_clock;
    bool m_sweptDownloads = false;
};
