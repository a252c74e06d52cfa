#pragma once

#include "data/models/Category.h"
#include "data/models/ContentKind.h"
#include "data/models/EpgProgram.h"
#include "data/models/LiveChannel.h"
#include "data/models/SeriesDetails.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodDetails.h"
#include "data/models/VodItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class ApiClient;
struct HttpBody;

// Result of a successful sign-in.
struct XtreamAuthInfo {
    std::optional<QString> expDate; // "exp_date" as the server sent it (seconds since 1970 as text)
    std::optional<QString> timezone; // "server_info"'s "timezone" as sent (an IANA name), when a text
};

// The time-outs of the Xtream calls; tests inject short ones.
struct XtreamTimeouts {
    std::chrono::milliseconds standard{20000}; // sign-in, details, short EPG
    std::chrono::milliseconds list{90000};     // categories and the three catalogues
};

// The Xtream Codes player API. Keeps no state: every call gets the server address (trimmed, no
// trailing "/") and the credentials from its caller. Failures are the AppException kinds of
// ApiClient; list calls answer an empty list for a reply that is not an array. List replies are
// decoded and converted on a worker; the futures finish there (attach continuations with a
// context object to get back to the UI thread, and take big lists with Futures::takeResult(), never QFuture::takeResult()).
class XtreamService {
public:
    using Timeouts = XtreamTimeouts;

    // Uses `api` (not owned) when given, else creates and owns an ApiClient.
    explicit XtreamService(ApiClient *api = nullptr, Timeouts timeouts = Timeouts());
    ~XtreamService();
    XtreamService(const XtreamService &) = delete;
    XtreamService &operator=(const XtreamService &) = delete;

    // `userAgent` (each call's last argument): the account's own, empty for "Telvora/1.0".
    QFuture<XtreamAuthInfo> authenticate(const QString &serverUrl, const QString &username,
                                         const QString &password,
        const QString &userAgent = {}) const;

    QFuture<std::vector<Category>> getCategories(const QString &serverUrl, const QString &username,
                                                 const QString &password, ContentKind kind,
        const QString &userAgent = {}) const;
    QFuture<std::vector<LiveChannel>> getLiveStreams(const QString &serverUrl, const QString &username,
                                                     const QString &password,
                                                     const std::optional<QString> &categoryId = std::nullopt,
        const QString &userAgent = {}) const;
    QFuture<std::vector<VodItem>> getVodStreams(const QString &serverUrl, const QString &username,
                                                const QString &password,
                                                const std::optional<QString> &categoryId = std::nullopt,
        const QString &userAgent = {}) const;
    QFuture<std::vector<SeriesItem>> getSeries(const QString &serverUrl, const QString &username,
                                               const QString &password,
                                               const std::optional<QString> &categoryId = std::nullopt,
        const QString &userAgent = {}) const;

    // The undecoded reply of a list action (a categories action, "get_live_streams",
    // "get_vod_streams", "get_series"), for callers that keep it; XtreamLists converts it.
    QFuture<HttpBody> getListReply(const QString &serverUrl, const QString &username, const QString &password,
                                   const QString &action,
                                   const std::optional<QString> &categoryId = std::nullopt,
                                   const QString &userAgent = {}) const;

    // Detail replies that are not JSON objects fail with ParseException; a reply part of the wrong
    // JSON type fails with ReplyShapeError (not an AppException).
    QFuture<VodDetails> getVodInfo(const QString &serverUrl, const QString &username,
                                   const QString &password, const VodItem &item,
        const QString &userAgent = {}) const;
    QFuture<SeriesDetails> getSeriesInfo(const QString &serverUrl, const QString &username,
                                         const QString &password, const SeriesItem &series,
        const QString &userAgent = {}) const;

    // The next few programmes of a channel ("limit" 6). Every AppException of the request gives
    // the empty list: a channel without a guide is normal.
    QFuture<std::vector<EpgProgram>> getShortEpg(const QString &serverUrl, const QString &username,
                                                 const QString &password, const QString &streamId,
        const QString &userAgent = {}) const;

    // Stream addresses; the credentials go in as they are, without percent-encoding.
    static QString liveStreamUrl(const QString &serverUrl, const QString &username, const QString &password,
                                 const QString &streamId, const QString &extension = QStringLiteral("ts"));
    static QString vodStreamUrl(const QString &serverUrl, const QString &username, const QString &password,
                                const QString &streamId, const QString &extension);
    static QString seriesEpisodeUrl(const QString &serverUrl, const QString &username, const QString &password,
                                    const QString &episodeId, const QString &extension);

    // serverUrl + "/player_api.php" with "username", "password", then `params` in order, each name
    // and value HTML-form encoded (space as "+", everything but A-Z a-z 0-9 - . _ ~ percent-encoded).
    static QUrl apiUrl(const QString &serverUrl, const QString &username, const QString &password,
                       const QList<QPair<QString, QString>> &params = {});
    static QByteArray formEncode(const QString &text);

    // The action of a category list of `kind`.
    static QString categoriesAction(ContentKind kind);

private:
    ApiClient *m_api;
    std::unique_ptr<ApiClient> m_ownedApi;
    Timeouts m_timeouts;
};

// The conversion of list replies, shared by XtreamService (on its worker) and the benchmarks.
// Each takes a reply body (or its UTF-8 JSON bytes, or its decoded root) and answers the records
// in reply order, skipping elements that are not objects; a reply that is not an array gives none.
// Decoding failures are those of ApiClient::decodeJson; EpochRangeError is reported as
// ParseException. Big replies are decoded and converted in two halves at once.
namespace XtreamLists {

std::vector<Category> categories(const HttpBody &body, ContentKind kind);
std::vector<LiveChannel> liveStreams(const HttpBody &body);
std::vector<VodItem> vodStreams(const HttpBody &body);
std::vector<SeriesItem> series(const HttpBody &body);

std::vector<Category> categories(const QByteArray &utf8Json, ContentKind kind);
std::vector<LiveChannel> liveStreams(const QByteArray &utf8Json);
std::vector<VodItem> vodStreams(const QByteArray &utf8Json);
std::vector<SeriesItem> series(const QByteArray &utf8Json);

std::vector<Category> categories(const SafeParse::Value &root, ContentKind kind);
std::vector<LiveChannel> liveStreams(const SafeParse::Value &root);
std::vector<VodItem> vodStreams(const SafeParse::Value &root);
std::vector<SeriesItem> series(const SafeParse::Value &root);

} // namespace XtreamLists

// The readers of the single-object replies, run on their decoded root by XtreamService.
namespace XtreamReplies {

// Sign-in: ParseException for a root that is not an object, AuthException for credentials the
// server refuses or an account that is not active, ReplyShapeError for a "user_info" that is
// not an object.
XtreamAuthInfo signIn(const SafeParse::Value &root);
// Movie and series details: ParseException for a root that is not an object; the failures of
// VodDetails::fromXtream and SeriesDetails::fromXtream.
VodDetails movieDetails(const SafeParse::Value &root, const VodItem &item);
SeriesDetails seriesDetails(const SafeParse::Value &root, const SeriesItem &series);
// The programmes of a short guide's "epg_listings", in reply order; none when it is not an array.
std::vector<EpgProgram> shortEpg(const SafeParse::Value &root, const QDateTime &now);

} // namespace XtreamReplies
