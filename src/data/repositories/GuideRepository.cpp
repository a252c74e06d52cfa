/*
 * Finds an account's guide addresses, downloads the XMLTV behind each, matches it to the account's
 * channels and keeps the parsed result in one binary file per address. getGuide works out the
 * addresses, getGuideFrom fans out over them and merges the results, and getOneGuide answers from
 * disk or goes on to download. A shared Job carries one address through these steps until finish
 * or fail ends its promise. Reading the kept file, parsing and writing run on QtConcurrent
 * workers; the steps between are continuations tied to this object.
 */
#include "data/repositories/GuideRepository.h"

#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "core/utils/Futures.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/XtreamService.h"
#include "data/services/xmltv/XmltvGuideReader.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

Q_LOGGING_CATEGORY(lcGuide, "telvora.guide", QtInfoMsg)

namespace {

constexpr quint32 kMagic = 0x54564744; // "TVGD"
constexpr quint32 kFormat = 1;

QString unreadableGuide() { return QStringLiteral("The programme guide could not be read."); }

void writeText(QDataStream &out, const QString &text)
{
    out << text.toUtf8(); // half the size of UTF-16 for the Latin titles most guides carry
}

// A stream that has run dry gives an empty text here, not an error; decode finds out through the
// stream's status.
QString readText(QDataStream &in)
{
    QByteArray bytes;
    in >> bytes;
    return QString::fromUtf8(bytes);
}

qint64 defaultNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Strict parsing and the test for a scheme turn down loose text: "guide.xml" parses as a URL but
// is relative, so it gives nothing.
std::optional<QUrl> absoluteUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// The account's own "EPG / XMLTV URL": one address, or several separated by commas.
QList<QUrl> ownGuideUrls(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Several addresses separated by commas; a comma inside one address (a query) keeps the text
    // whole, since a piece of it is then no address of its own.
    QList<QUrl> urls;
    // One bad piece discards the whole split. A single address ending in "?ids=1,2" splits into a
    // valid first piece and "2", which is relative, so the list is cleared and the full text is
    // tried below. Empty pieces are skipped, so a trailing comma does no harm.
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<QUrl> url = absoluteUrl(piece);
        if (!url) {
            urls.clear();
            break;
        }
        if (!urls.contains(*url))
            urls.append(*url);
    }
    if (urls.isEmpty()) {
        if (const std::optional<QUrl> whole = absoluteUrl(text))
            urls.append(*whole);
    }
    return urls;
}

} // namespace

// The state of one address's request, held by shared pointer in each continuation so that it
// outlives the call that made it. Exactly one of finish and fail may be called, once, since either
// ends the promise.
struct GuideRepository::Job {
    ActiveSource source;
    QUrl url;
    QByteArray fingerprint;
    QString cachePath;
    bool refresh = false;
    // Whatever the cache file held, even for another address or too old to use, so the fingerprint
    // is compared before its guide is handed out.
    std::optional<Kept> kept;
    QPromise<Guide> promise;

    void finish(Guide guide)
    {
        promise.addResult(std::move(guide));
        promise.finish();
    }

    // A failure hands out the kept guide of the same address, however old, when there is one.
    void fail(std::exception_ptr error)
    {
        // The fingerprint leaves the password out, so a guide fetched before a password change
        // still serves as the fallback.
        if (kept && kept->urlFingerprint == fingerprint) {
            qCInfo(lcGuide) << "guide download failed; keeping the guide of"
                            << QDateTime::fromSecsSinceEpoch(kept->fetchedAtUtc, Qt::UTC).toString(Qt::ISODate);
            finish(kept->guide);
            return;
        }
        promise.setException(error);
        promise.finish();
    }
};

// An empty folder selects "guides" in the user's cache location, and an empty clock selects the
// system time. A caller's own clock decides the age of kept guides and the time window that is
// read.
GuideRepository::GuideRepository(ApiClient &api, ContentRepository &content, QString cacheFolder, Clock clock,
                                 QObject *parent)
    : QObject(parent),
      m_api(api),
      m_content(content),
      m_cacheFolder(cacheFolder.isEmpty()
                        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/guides")
                        : std::move(cacheFolder)),
      m_clock(clock ? std::move(clock) : Clock(defaultNow))
{
}

GuideRepository::~GuideRepository() = default;

// The order of the result matters: merged prefers earlier guides, so the account's own addresses
// win over those the playlist names. Duplicates are dropped, which spares a second download of the
// same address.
QList<QUrl> GuideRepository::guideUrls(const ActiveSource &source, const QStringList &playlistUrls)
{
    if (source.isXtream()) {
        if (source.profile.serverUrl.isEmpty())
            return {};
        const QByteArray query = "username=" + XtreamService::formEncode(source.profile.username) + "&password="
                                 + XtreamService::formEncode(source.password.value_or(QString()));
        QUrl url(source.profile.serverUrl + QStringLiteral("/xmltv.php"));
        // The values are already encoded by formEncode; strict mode takes the query as it is
        // instead of repairing it.
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        return {url};
    }
    QList<QUrl> urls = ownGuideUrls(source.profile.epgUrl.value_or(QString()).trimmed());
    for (const QString &text : playlistUrls) {
        if (const std::optional<QUrl> url = absoluteUrl(text); url && !urls.contains(*url))
            urls.append(*url);
    }
    return urls;
}

// Takes each channel whole from the first guide that has programmes for it, and never mixes two
// guides within a channel. With channels 1 and 2 in the first guide and 2 and 3 in the second, 1
// and 2 come from the first and only 3 from the second. The pointers must not be null.
GuideRepository::Guide GuideRepository::merged(const std::vector<Guide> &guides)
{
    if (guides.size() == 1)
        return guides.front();
    auto out = std::make_shared<ProgrammeGuide>();
    for (const Guide &guide : guides) {
        for (const QString &id : guide->streamIds()) {
            if (out->programmesOf(id).empty())
                out->setProgrammes(id, guide->programmesOf(id));
        }
    }
    return out;
}

// Identifies the address a kept guide came from. The password is taken out both from the user info
// part and from the query before hashing, so changing it does not make the kept guide count as
// another address's, while a changed user name or server does.
QByteArray GuideRepository::urlFingerprint(const QUrl &url)
{
    QUrl bare = url;
    bare.setPassword(QString());
    QUrlQuery query(bare);
    query.removeAllQueryItems(QStringLiteral("password"));
    bare.setQuery(query);
    return QCryptographicHash::hash(bare.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
}

QString GuideRepository::cacheFilePath(const QString &accountId) const
{
    // Hashing gives a file name of fixed length and plain characters whatever the account id
    // contains. The first 32 hex digits are 16 of the hash's 32 bytes.
    const QByteArray hash = QCryptographicHash::hash(accountId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_cacheFolder + QStringLiteral("/guide-") + QString::fromLatin1(hash.left(32)) + QStringLiteral(".bin");
}

QByteArray GuideRepository::encode(const Kept &kept)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins how QDataStream lays out its types, so that a file stays readable after the program
    // moves to another Qt release; decode sets the same version.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kFormat << kept.urlFingerprint << kept.fetchedAtUtc;
    const ProgrammeGuide &guide = *kept.guide;
    const QStringList ids = guide.streamIds();
    out << quint32(ids.size());
    for (const QString &id : ids) {
        const auto &programmes = guide.programmesOf(id);
        writeText(out, id);
        out << quint32(programmes.size());
        for (const GuideProgramme &p : programmes) {
            out << p.startUtc << p.stopUtc;
            writeText(out, p.title);
            writeText(out, p.description);
        }
    }
    return bytes;
}

// Gives nothing for a foreign, differently versioned or truncated file, which getOneGuide treats
// like having no file at all.
std::optional<GuideRepository::Kept> GuideRepository::decode(QIODevice &file)
{
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 format = 0;
    Kept kept;
    in >> magic >> format;
    if (in.status() != QDataStream::Ok || magic != kMagic || format != kFormat)
        return std::nullopt;
    in >> kept.urlFingerprint >> kept.fetchedAtUtc;
    quint32 channels = 0;
    in >> channels;
    auto guide = std::make_shared<ProgrammeGuide>();
    // Testing the status on each round ends the loop at the first failed read, so a damaged
    // channel count cannot keep it spinning over an exhausted stream.
    for (quint32 c = 0; c < channels && in.status() == QDataStream::Ok; ++c) {
        const QString id = readText(in);
        quint32 count = 0;
        in >> count;
        std::vector<GuideProgramme> programmes;
        // A damaged count must not reserve gigabytes: the stream runs dry long before.
        programmes.reserve(std::min<quint32>(count, 4096));
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            GuideProgramme p;
            in >> p.startUtc >> p.stopUtc;
            p.title = readText(in);
            p.description = readText(in);
            programmes.push_back(std::move(p));
        }
        guide->setProgrammes(id, std::move(programmes));
    }
    // QDataStream holds on to its first error, so this one test covers every read above. It also
    // discards the half-read channel that the loop may have put into the guide.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    kept.guide = std::move(guide);
    return kept;
}

// Asks the playlist for its guide addresses first when the account is not an Xtream one, then
// chains getGuideFrom and passes its result or its exception on through one promise.
QFuture<GuideRepository::Guide> GuideRepository::getGuide(const ActiveSource &source, bool refresh)
{
    if (source.isXtream())
        return getGuideFrom(source, guideUrls(source), refresh);
    // A playlist's own guide addresses come with the playlist (usually kept already); a playlist
    // that cannot be had leaves the account's own addresses.
    auto promise = std::make_shared<QPromise<Guide>>();
    promise->start();
    Futures::whenFinished(m_content.getPlaylistGuideUrls(source), this,
                          [this, source, refresh, promise](QFuture<QStringList> done) {
                              QStringList playlistUrls;
                              try {
                                  // Must run inside the try: it rethrows the playlist's failure,
                                  // which is dropped here so that playlistUrls stays empty and the
                                  // account's own addresses are still tried.
                                  playlistUrls = Futures::takeResult(done);
                              } catch (...) {
                              }
                              Futures::whenFinished(getGuideFrom(source, guideUrls(source, playlistUrls), refresh), this,
                                                    [promise](QFuture<Guide> guide) {
                                                        try {
                                                            promise->addResult(Futures::takeResult(guide));
                                                        } catch (...) {
                                                            promise->setException(std::current_exception());
                                                        }
                                                        promise->finish();
                                                    });
                          });
    return promise->future();
}

QFuture<GuideRepository::Guide> GuideRepository::getGuideFrom(const ActiveSource &source, const QList<QUrl> &urls,
                                                              bool refresh)
{
    // No address is not an error: the caller gets an empty guide at once. A single address skips
    // the gathering, so its failure reaches the caller directly.
    if (urls.isEmpty())
        return Futures::ready(std::make_shared<const ProgrammeGuide>());
    if (urls.size() == 1)
        return getOneGuide(source, urls.front(), cacheFilePath(source.profile.id), refresh);

    // Each address on its own, each kept in a file of its own (the first in the account's usual
    // one); one that fails leaves the others, and only all failing fails the call.
    struct Gathering {
        // One slot per address, in address order; a slot still empty at the end means that address
        // failed.
        std::vector<std::optional<Guide>> guides;
        std::exception_ptr firstFailure;
        qsizetype waiting = 0;
        QPromise<Guide> promise;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->guides.resize(size_t(urls.size()));
    // Set to the full count before the first request starts, so a request that ends early cannot
    // bring it to zero while others are yet to be started.
    gathering->waiting = urls.size();
    gathering->promise.start();
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // For an account "a" with three addresses the files are those of "a", "a#1" and "a#2". If
        // the addresses change places, the fingerprint stored in each file no longer matches and
        // the guide is downloaded again.
        const QString cachePath =
            cacheFilePath(i == 0 ? source.profile.id : source.profile.id + QStringLiteral("#") + QString::number(i));
        Futures::whenFinished(getOneGuide(source, urls[i], cachePath, refresh), this,
                              [gathering, i, count = urls.size()](QFuture<Guide> done) {
                                  try {
                                      // Stored by index, not appended, so the order in which
                                      // downloads end has no effect on which guide merged prefers.
                                      gathering->guides[size_t(i)] = Futures::takeResult(done);
                                  } catch (...) {
                                      // Never the address: it may carry credentials.
                                      qCWarning(lcGuide).nospace() << "guide " << i + 1 << " of " << count
                                                                   << " could not be loaded; using the others";
                                      if (!gathering->firstFailure)
                                          gathering->firstFailure = std::current_exception();
                                  }
                                  // Counted down after success and failure alike; only the last
                                  // request to end goes on to merge and finish the promise.
                                  if (--gathering->waiting > 0)
                                      return;
                                  std::vector<Guide> loaded;
                                  for (const auto &guide : gathering->guides)
                                      if (guide)
                                          loaded.push_back(*guide);
                                  if (loaded.empty()) {
                                      gathering->promise.setException(gathering->firstFailure);
                                  } else {
                                      gathering->promise.addResult(merged(loaded));
                                  }
                                  gathering->promise.finish();
                              });
    }
    return gathering->promise.future();
}

// Reads the cache file on a worker, then either answers with it or starts a download. The file is
// read even when a refresh is asked for, because Job::fail and the check for a suddenly empty
// guide need the kept one.
QFuture<GuideRepository::Guide> GuideRepository::getOneGuide(const ActiveSource &source, const QUrl &url,
                                                             const QString &cachePath, bool refresh)
{
    auto job = std::make_shared<Job>();
    job->source = source;
    job->url = url;
    job->fingerprint = urlFingerprint(url);
    job->cachePath = cachePath;
    job->refresh = refresh;
    job->promise.start();
    QFuture<Guide> result = job->promise.future();

    const QFuture<std::optional<Kept>> kept = QtConcurrent::run([path = job->cachePath]() -> std::optional<Kept> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decode(file);
    });
    Futures::whenFinished(kept, this, [this, job](QFuture<std::optional<Kept>> done) {
        try {
            job->kept = Futures::takeResult(done);
        } catch (...) {
            // An exception while reading the file counts as having nothing kept, and the download
            // goes ahead.
            job->kept.reset();
        }
        const qint64 age = job->kept ? now() - job->kept->fetchedAtUtc : 0;
        // A clock set back makes a negative age: that guide is not trusted as young.
        if (job->kept && !job->refresh && job->kept->urlFingerprint == job->fingerprint && age >= 0
            && age < kMaxAgeSeconds) {
            job->finish(job->kept->guide);
            return;
        }
        // Reached with no usable file, another address's guide, one that is too old or dated in
        // the future, or a requested refresh.
        download(job);
    });
    return result;
}

// How far back programmes are kept, set by the longest archive among the channels: with archives
// of 3 and 7 days, 7 * 86400 = 604800 seconds, then held between the two limits. Without an
// archive the lower limit applies.
qint64 GuideRepository::keepPastSecondsFor(const std::vector<LiveChannel> &channels)
{
    qint64 longest = 0;
    for (const LiveChannel &channel : channels) {
        if (channel.archive.exists())
            longest = std::max<qint64>(longest, channel.archive.days);
    }
    return std::clamp<qint64>(longest * 86400, kKeepPastSeconds, kKeepArchivePastSeconds);
}

// Runs in four steps, each started only when the one before succeeded: channel list, download to a
// temporary file, parsing on a worker, result. Failures along the way go to Job::fail.
void GuideRepository::download(std::shared_ptr<Job> job)
{
    // The channels come first because the reader needs them to match programmes, and their
    // archives decide how much of the past to keep.
    Futures::whenFinished(m_content.getLiveChannels(job->source), this, [this, job](QFuture<std::vector<LiveChannel>> done) {
        std::vector<GuideChannel> channels;
        qint64 keepPast = kKeepPastSeconds;
        try {
            const std::vector<LiveChannel> live = Futures::takeResult(done);
            keepPast = keepPastSecondsFor(live);
            channels.reserve(live.size());
            for (const LiveChannel &channel : live)
                channels.push_back(
                    GuideChannel{channel.streamId, channel.name, channel.epgChannelId, channel.guideShiftSeconds});
        } catch (...) {
            job->fail(std::current_exception());
            return;
        }

        if (!QDir().mkpath(m_cacheFolder)) {
            job->fail(std::make_exception_ptr(UnknownApiException(unreadableGuide())));
            return;
        }
        // The sweep needs the folder to exist and runs before this download's own file is made.
        removeAbandonedDownloads();
        // The shared pointer keeps the file alive through download and parsing; QTemporaryFile
        // deletes it when the last holder lets go, which also covers the failure paths. The name
        // must keep matching the "download-*.xml" pattern of the sweep.
        auto file = std::make_shared<QTemporaryFile>(m_cacheFolder + QStringLiteral("/download-XXXXXX.xml"));
        if (!file->open()) {
            job->fail(std::make_exception_ptr(UnknownApiException(unreadableGuide())));
            return;
        }
        const QFuture<void> downloaded =
            m_api.download(job->url, file, kDownloadTimeout, job->source.profile.userAgent.value_or(QString()));
        Futures::whenFinished(downloaded, this, [this, job, file, keepPast, channels = std::move(channels)](QFuture<void> d) mutable {
            try {
                // There is no value to fetch from a void future; the call is here to rethrow the
                // download's exception.
                d.waitForFinished();
            } catch (...) {
                job->fail(std::current_exception());
                return;
            }
            const GuideMatching matching = job->source.isXtream() ? GuideMatching::IdOnly : GuideMatching::IdThenName;
            // Taken once, so the time window and the fetch time written to disk refer to the same
            // moment.
            const qint64 at = now();
            // The worker gets copies of what it needs rather than the job, which stays with the
            // continuations.
            const QByteArray fingerprint = job->fingerprint;
            const QString cachePath = job->cachePath;
            const bool hadProgrammes = job->kept && !job->kept->guide->isEmpty();
            const QFuture<Guide> read = QtConcurrent::run([file, channels = std::move(channels), matching, at, keepPast,
                                                            fingerprint, cachePath, hadProgrammes]() -> Guide {
                // The download leaves the position at the end of what it wrote, so reading has to
                // start over from the beginning.
                file->seek(0);
                XmltvReadResult result =
                    readXmltvGuide(*file, channels, matching, at - keepPast, at + kKeepAheadSeconds);
                file->remove(); // now, not whenever the last holder lets go
                if (!result.complete)
                    qCWarning(lcGuide) << "guide read only in part:" << result.problem;
                // A guide that suddenly has nothing for any channel is a broken answer (a
                // maintenance page, say), not the end of all programmes: the kept one stays.
                if (result.guide.isEmpty() && (!result.complete || hadProgrammes))
                    throw ParseException(unreadableGuide());
                // A partly read guide that has programmes gets here and is used. So does an empty
                // one that was read completely, as long as no kept guide had programmes.
                auto guide = std::make_shared<const ProgrammeGuide>(std::move(result.guide));
                qCInfo(lcGuide) << "guide read:" << result.bytesRead << "bytes," << guide->channelCount()
                                << "channels," << guide->programmeCount() << "programmes";
                // QSaveFile replaces the old file only on commit, so a failed write leaves the
                // earlier guide intact. Failing to store is only logged: the guide just read is
                // still returned.
                QSaveFile out(cachePath);
                if (!out.open(QIODevice::WriteOnly) || out.write(encode(Kept{fingerprint, at, guide})) < 0
                    || !out.commit())
                    qCWarning(lcGuide) << "guide not kept on disk:" << out.errorString();
                return guide;
            });
            Futures::whenFinished(read, this, [job](QFuture<Guide> r) {
                try {
                    job->finish(Futures::takeResult(r));
                } catch (...) {
                    // An unreadable answer ends like a failed download, with the kept guide of the
                    // same address when there is one.
                    job->fail(std::current_exception());
                }
            });
        });
    });
}

// A download cut short by a crash or a kill leaves its file, often a hundred megabytes or more.
// One left untouched for twice as long as any download may run belongs to no download.
void GuideRepository::removeAbandonedDownloads()
{
    // One sweep per repository object is enough, as it is after leftovers of earlier runs.
    if (m_sweptDownloads)
        return;
    m_sweptDownloads = true;
    // With a timeout of ten minutes, say, only files last modified more than twenty minutes ago
    // go, so a download still running, even in another instance sharing the folder, keeps its
    // file.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-2 * qint64(kDownloadTimeout.count()));
    const QFileInfoList files =
        QDir(m_cacheFolder).entryInfoList({QStringLiteral("download-*.xml")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (file.lastModified() < before)
            QFile::remove(file.filePath());
    }
}
