/*
 * Builds the requests of an IPTV player API, sends them through ApiClient and turns the JSON
 * replies into records. List calls fetch the raw body and hand it to XtreamLists on a pool thread,
 * where decodeAndConvert reads it in runs on two workers, or falls back to decodeList and
 * convertList when that fails. Sign-in, details and guide calls get a decoded document instead,
 * which the XtreamReplies readers check and convert. The record readers themselves are in
 * XtreamFields and the model classes; the code here decides what is requested, how work is split
 * between threads and which exception a bad reply becomes.
 */
#include "data/services/XtreamService.h"

#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/json/SafeParseMemory.h"
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"
#include "data/models/XtreamFields.h"

#include <array>
#include <exception>
#include <iterator>
#include <thread>

using SafeParse::Value;

namespace {

// Lists this long are converted as two halves at once.
constexpr size_t kParallelRecords = 20000;

// Writes the record of objects[i] to out[i], so two calls with ranges that do not overlap can fill
// one buffer at the same time without a lock. The buffer must already hold `to` constructed
// records, because the slots are assigned to and not constructed.
template <typename Record, typename Read>
void convertRange(const std::vector<simdjson::dom::element> &objects, size_t from, size_t to, Record *out, Read read)
{
    // Each call has its own Texts, so the two threads of convertList share none. Its size argument
    // grows with the range: 10000 records give 640000.
    XtreamFields::Texts texts(qsizetype(to - from) * 64);
    for (size_t i = from; i < to; ++i)
        out[i] = read(Value(objects[i]), texts);
}

// The records of the objects in `roots` (arrays decoded in parts, one after the other).
template <typename Record, typename Read>
std::vector<Record> convertList(const std::vector<Value> &roots, Read read)
{
    // The objects are gathered before anything is converted, which gives an exact count to split
    // and leaves no gaps in the output for skipped elements. An element only refers to its decoded
    // document, so the documents behind `roots` must live until the records are built.
    std::vector<simdjson::dom::element> objects;
    for (const Value &root : roots) {
        if (!root.isArray())
            continue;
        for (const simdjson::dom::element element : root.array()) {
            if (element.type() == simdjson::dom::element_type::OBJECT)
                objects.push_back(element);
        }
    }
    std::vector<Record> records;
    const size_t count = objects.size();
    records.reserve(count);
    // The advice has to come between reserve and resize: the memory exists by then, but resize is
    // what first writes to it. The resize stays within the reserved capacity, so the advised block
    // is the one that gets used.
    SafeParse::Memory::adviseHugePages(records.data(), count * sizeof(Record));
    records.resize(count);

    try {
        // A list of 19999 objects stays on this thread. With 20001, count / 2 is 10000: this
        // thread converts indexes 0 to 9999 and the helper 10000 to 20000, so the odd record goes
        // to the helper.
        if (count < kParallelRecords) {
            convertRange(objects, 0, count, records.data(), read);
        } else {
            // An exception that leaves a thread's function ends the program, so the helper stores
            // its failure here and the calling thread rethrows it. The variable may be read only
            // after join, which also makes the helper's write visible.
            std::exception_ptr helperFailure;
            std::thread helper([&] {
                try {
                    convertRange(objects, count / 2, count, records.data(), read);
                } catch (...) {
                    helperFailure = std::current_exception();
                }
            });
            try {
                convertRange(objects, 0, count / 2, records.data(), read);
            } catch (...) {
                // The helper must be joined before the exception goes on. It still uses `objects`
                // and `records` of this call, and destroying a std::thread that was not joined
                // ends the program. When both halves fail, the failure of this half is the one
                // reported.
                helper.join();
                throw;
            }
            helper.join();
            if (helperFailure)
                std::rethrow_exception(helperFailure);
        }
    } catch (const EpochRangeError &) {
        // An instant beyond the date-time range fails the whole list.
        throw ParseException(AppMessages::unexpectedFormat());
    }
    return records;
}

// A list reply decoded (in parts when big) and converted; the documents live until the records
// are built.
template <typename Convert>
auto decodeList(const HttpBody &body, Convert convert)
{
    const std::vector<SafeParse::Document> documents = ApiClient::decodeJsonInParts(body);
    std::vector<Value> roots;
    for (const SafeParse::Document &document : documents)
        roots.push_back(document.root());
    // `convert` has to return finished records, since the roots refer to `documents`, which are
    // destroyed when this function returns.
    return convert(roots);
}

// A list reply converted run by run on two threads while it is decoded, which keeps the decoded
// data in the cache (see Document::forEachArrayRun); when that cannot be done, decoded (in parts
// when big) and then converted, which also reports any fault of the reply.
template <typename Record, typename Read>
std::vector<Record> decodeAndConvert(const HttpBody &body, Read read)
{
    // The merge at the end names shares[0] and shares[1], and the reserve factors below assume two
    // workers, so another count needs changes there too.
    constexpr int kWorkers = 2;
    // Declared UTF-8 goes straight to the parser, which checks the encoding itself.
    const QByteArray utf8 = body.charset == BodyCharset::Utf8 ? body.bytes : body.toUtf8();
    // What one worker builds up over its runs. Each callback touches only the share of its own
    // worker number, so no lock is taken. `texts` stays empty until the first run and so also
    // marks whether the share has been set up.
    struct Share {
        std::vector<Record> records;
        std::optional<XtreamFields::Texts> texts;
    };
    std::array<Share, kWorkers> shares;
    const bool converted =
        SafeParse::Document::forEachArrayRun(utf8, kWorkers, [&](int worker, const Value &run) {
            Share &share = shares[size_t(worker)];
            const simdjson::dom::array elements = run.array();
            if (!share.texts) {
                // Sized from the whole reply, since later runs use the same Texts: a reply of
                // 12000000 bytes gives 2000000 for each worker.
                share.texts.emplace(utf8.size() / kWorkers / 3);
                // Room for the worker's share, judged by its first run, and for the other
                // worker's records in the first one, which receives them all.
                const double perRecord = double(SafeParse::Document::kArrayRunBytes) / double(std::max<size_t>(elements.size(), 1));
                // The first run is taken to be kArrayRunBytes long, and the max avoids a division
                // by zero when it has no elements. If that gives 500 bytes per record, a reply of
                // 10000000 bytes holds about 20000 records: worker 0 reserves about 22064, room
                // for all of them, and worker 1 about 12064, a little over half. A wrong estimate
                // costs memory or a reallocation but loses no records, because push_back still
                // grows the vector.
                const size_t expected = size_t(double(utf8.size()) / perRecord * (worker == 0 ? 1.1 : 0.6)) + 64;
                share.records.reserve(expected);
                SafeParse::Memory::adviseHugePages(share.records.data(), expected * sizeof(Record));
            }
            for (const simdjson::dom::element element : elements) {
                if (element.type() == simdjson::dom::element_type::OBJECT)
                    share.records.push_back(read(Value(element), *share.texts));
            }
        });
    // Whatever the workers had built is dropped here and the body is converted again from the
    // start, so no partial list is returned.
    if (!converted) {
        return decodeList(body, [read](const std::vector<Value> &roots) { return convertList<Record>(roots, read); });
    }
    // Worker 1's records go behind worker 0's, so reply order depends on worker 0 having received
    // the front part of the array. Taking over the first vector keeps its spare capacity, and the
    // reserve below reallocates only when the estimate for worker 0 was too low.
    std::vector<Record> all = std::move(shares[0].records);
    std::vector<Record> &rest = shares[1].records;
    all.reserve(all.size() + rest.size());
    std::move(rest.begin(), rest.end(), std::back_inserter(all));
    return all;
}

// Tells an explicit zero from a missing value, which signIn needs for a reply without a status.
// The values 0, 0.0, false and " 0 " count as zero; an absent or null value, "00", an empty text,
// an array and an object do not.
bool isAuthZero(const Value &auth)
{
    if (auth.isAbsentOrNull())
        return false;
    const simdjson::dom::element e = auth.element();
    // The value_unsafe calls skip simdjson's error check, which is valid only because each case
    // has already matched the getter's type. A new case must keep that pairing.
    switch (e.type()) {
    case simdjson::dom::element_type::INT64:
        return e.get_int64().value_unsafe() == 0;
    case simdjson::dom::element_type::UINT64:
        return e.get_uint64().value_unsafe() == 0;
    case simdjson::dom::element_type::DOUBLE:
        return e.get_double().value_unsafe() == 0.0;
    case simdjson::dom::element_type::BOOL:
        return !e.get_bool().value_unsafe();
    case simdjson::dom::element_type::STRING:
        return SafeParse::string(auth).trimmed() == QLatin1String("0");
    default:
        return false;
    }
}

// Without a category the parameter is left out altogether. A category that is set but empty is
// still sent, as "category_id=" with no value.
QList<QPair<QString, QString>> listParams(const QString &action, const std::optional<QString> &categoryId)
{
    QList<QPair<QString, QString>> params{{QStringLiteral("action"), action}};
    if (categoryId)
        params.append({QStringLiteral("category_id"), *categoryId});
    return params;
}

} // namespace

namespace XtreamLists {

namespace {

// Binds the kind to give a reader with the two arguments that the conversion templates pass. The
// kind is captured by value, so copies of the reader can be used on several threads.
const auto categoryReader = [](ContentKind kind) {
    return [kind](const Value &json, XtreamFields::Texts &texts) { return XtreamFields::readCategory(json, kind, texts); };
};

// Labels the bytes as UTF-8, which makes decodeAndConvert pass them to the parser without
// converting them. The caller must therefore really hold UTF-8.
HttpBody jsonBody(const QByteArray &utf8Json)
{
    return HttpBody{utf8Json, BodyCharset::Utf8};
}

} // namespace

// The overloads taking a decoded root convert it directly through convertList, without the
// run-by-run path. A root that is not an array gives an empty list, and its document must outlive
// the call.
std::vector<Category> categories(const Value &root, ContentKind kind)
{
    return convertList<Category>({root}, categoryReader(kind));
}

std::vector<LiveChannel> liveStreams(const Value &root)
{
    return convertList<LiveChannel>({root}, XtreamFields::readLiveChannel);
}

std::vector<VodItem> vodStreams(const Value &root)
{
    return convertList<VodItem>({root}, XtreamFields::readVodItem);
}

std::vector<SeriesItem> series(const Value &root)
{
    return convertList<SeriesItem>({root}, XtreamFields::readSeriesItem);
}

// The overloads taking bytes wrap them in a body and so follow the same path as a network reply.
std::vector<Category> categories(const QByteArray &utf8Json, ContentKind kind)
{
    return categories(jsonBody(utf8Json), kind);
}

std::vector<LiveChannel> liveStreams(const QByteArray &utf8Json)
{
    return liveStreams(jsonBody(utf8Json));
}

std::vector<VodItem> vodStreams(const QByteArray &utf8Json)
{
    return vodStreams(jsonBody(utf8Json));
}

std::vector<SeriesItem> series(const QByteArray &utf8Json)
{
    return series(jsonBody(utf8Json));
}

// The service's list calls end in these body overloads, which block until the records are complete
// and so belong on a worker thread.
std::vector<Category> categories(const HttpBody &body, ContentKind kind)
{
    return decodeAndConvert<Category>(body, categoryReader(kind));
}

std::vector<LiveChannel> liveStreams(const HttpBody &body)
{
    return decodeAndConvert<LiveChannel>(body, XtreamFields::readLiveChannel);
}

std::vector<VodItem> vodStreams(const HttpBody &body)
{
    return decodeAndConvert<VodItem>(body, XtreamFields::readVodItem);
}

std::vector<SeriesItem> series(const HttpBody &body)
{
    return decodeAndConvert<SeriesItem>(body, XtreamFields::readSeriesItem);
}

} // namespace XtreamLists

XtreamService::XtreamService(ApiClient *api, Timeouts timeouts) : m_api(api), m_timeouts(timeouts)
{
    // m_api is the pointer used everywhere, whoever owns the client; m_ownedApi is set only when
    // none was given. A client passed in must outlive the calls made through it.
    if (!m_api) {
        m_ownedApi = std::make_unique<ApiClient>();
        m_api = m_ownedApi.get();
    }
}

// Defaulted here and not in the header, where ApiClient is only forward-declared: unique_ptr needs
// the complete type to delete it.
XtreamService::~XtreamService() = default;

// Works on the UTF-8 bytes, not on the characters, so "a b&é" becomes "a+b%26%C3%A9". A literal
// "+" becomes "%2B" and cannot be confused with a space.
QByteArray XtreamService::formEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // The worst case is three output bytes for each input byte, so the loop does not reallocate.
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // Where char is signed, a byte such as 0xC3 is negative, and the shift below would give a
        // negative index into `hex`. As uchar it gives 12 and 3, hence "%C3".
        const auto c = uchar(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

QUrl XtreamService::apiUrl(const QString &serverUrl, const QString &username, const QString &password,
                           const QList<QPair<QString, QString>> &params)
{
    // Encoding each part before joining keeps separators inside a value from splitting it: user "a
    // b" with password "p&q" gives "username=a+b&password=p%26q".
    QByteArray query = "username=" + formEncode(username) + "&password=" + formEncode(password);
    for (const auto &[name, value] : params)
        query += '&' + formEncode(name) + '=' + formEncode(value);
    QUrl url(serverUrl + QStringLiteral("/player_api.php"));
    // formEncode yields plain ASCII that is already legal in a query, so the Latin-1 conversion
    // loses nothing and strict parsing accepts it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// The switch has no default; a value outside the three kinds falls through to the null string at
// the end.
QString XtreamService::categoriesAction(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Live:
        return QStringLiteral("get_live_categories");
    case ContentKind::Vod:
        return QStringLiteral("get_vod_categories");
    case ContentKind::Series:
        return QStringLiteral("get_series_categories");
    }
    return {};
}

// Sign-in is the request without an "action" parameter. An exception thrown by signIn is carried
// by the returned future, next to the failures of the request itself.
QFuture<XtreamAuthInfo> XtreamService::authenticate(const QString &serverUrl, const QString &username,
                                                    const QString &password, const QString &userAgent) const
{
    return m_api->getJson(apiUrl(serverUrl, username, password), m_timeouts.standard, userAgent)
        .then([](const SafeParse::Document &document) { return XtreamReplies::signIn(document.root()); });
}

QFuture<std::vector<Category>> XtreamService::getCategories(const QString &serverUrl, const QString &username,
                                                            const QString &password, ContentKind kind, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password, {{QStringLiteral("action"), categoriesAction(kind)}});
    // getBody leaves the reply undecoded, so the costly decoding happens in the continuation,
    // which Launch::Async puts on a thread of the global pool. The lambda captures the kind and
    // not the service, so a running conversion does not depend on this object.
    return m_api->getBody(url, m_timeouts.list, {}, userAgent).then(QtFuture::Launch::Async, [kind](const HttpBody &reply) {
        return XtreamLists::categories(reply, kind);
    });
}

QFuture<std::vector<LiveChannel>> XtreamService::getLiveStreams(const QString &serverUrl, const QString &username,
                                                                const QString &password,
                                                                const std::optional<QString> &categoryId, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password, listParams(QStringLiteral("get_live_streams"), categoryId));
    return m_api->getBody(url, m_timeouts.list, {}, userAgent).then(QtFuture::Launch::Async, [](const HttpBody &reply) {
        return XtreamLists::liveStreams(reply);
    });
}

QFuture<std::vector<VodItem>> XtreamService::getVodStreams(const QString &serverUrl, const QString &username,
                                                           const QString &password,
                                                           const std::optional<QString> &categoryId, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password, listParams(QStringLiteral("get_vod_streams"), categoryId));
    return m_api->getBody(url, m_timeouts.list, {}, userAgent).then(QtFuture::Launch::Async, [](const HttpBody &reply) {
        return XtreamLists::vodStreams(reply);
    });
}

QFuture<std::vector<SeriesItem>> XtreamService::getSeries(const QString &serverUrl, const QString &username,
                                                          const QString &password,
                                                          const std::optional<QString> &categoryId, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password, listParams(QStringLiteral("get_series"), categoryId));
    return m_api->getBody(url, m_timeouts.list, {}, userAgent).then(QtFuture::Launch::Async, [](const HttpBody &reply) {
        return XtreamLists::series(reply);
    });
}

// Takes the action as given and adds no continuation, so the future ends with the raw body. It
// shares the parameters and the time-out of the typed list calls.
QFuture<HttpBody> XtreamService::getListReply(const QString &serverUrl, const QString &username,
                                              const QString &password, const QString &action,
                                              const std::optional<QString> &categoryId,
                                              const QString &userAgent) const
{
    return m_api->getBody(apiUrl(serverUrl, username, password, listParams(action, categoryId)), m_timeouts.list, {},
                          userAgent);
}

QFuture<VodDetails> XtreamService::getVodInfo(const QString &serverUrl, const QString &username,
                                              const QString &password, const VodItem &item, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password,
                            {{QStringLiteral("action"), QStringLiteral("get_vod_info")},
                             {QStringLiteral("vod_id"), item.streamId}});
    // The item is captured by copy, because the caller's reference may be gone by the time the
    // reply arrives.
    return m_api->getJson(url, m_timeouts.standard, userAgent).then([item](const SafeParse::Document &document) {
        return XtreamReplies::movieDetails(document.root(), item);
    });
}

QFuture<SeriesDetails> XtreamService::getSeriesInfo(const QString &serverUrl, const QString &username,
                                                    const QString &password, const SeriesItem &series, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password,
                            {{QStringLiteral("action"), QStringLiteral("get_series_info")},
                             {QStringLiteral("series_id"), series.seriesId}});
    // As in getVodInfo, the series has to be copied into the continuation to outlast the caller's
    // object.
    return m_api->getJson(url, m_timeouts.standard, userAgent).then([series](const SafeParse::Document &document) {
        return XtreamReplies::seriesDetails(document.root(), series);
    });
}

QFuture<std::vector<EpgProgram>> XtreamService::getShortEpg(const QString &serverUrl, const QString &username,
                                                            const QString &password, const QString &streamId, const QString &userAgent) const
{
    const QUrl url = apiUrl(serverUrl, username, password,
                            {{QStringLiteral("action"), QStringLiteral("get_short_epg")},
                             {QStringLiteral("stream_id"), streamId},
                             {QStringLiteral("limit"), QStringLiteral("6")}});
    return m_api->getJson(url, m_timeouts.standard, userAgent)
        .then([](const SafeParse::Document &document) {
            // The current time is taken when the reply is converted, not when the request is sent,
            // so a slow reply is not read against an old clock.
            return XtreamReplies::shortEpg(document.root(), QDateTime::currentDateTime());
        })
        .onFailed([](const AppException &) {
            // A channel without a guide is normal.
            return std::vector<EpgProgram>();
        });
}

// The path is kind, user, password and then id with extension: user "u", password "p" and stream
// "12" give "/live/u/p/12.ts" after the server address.
QString XtreamService::liveStreamUrl(const QString &serverUrl, const QString &username, const QString &password,
                                     const QString &streamId, const QString &extension)
{
    return serverUrl + QStringLiteral("/live/") + username + QLatin1Char('/') + password + QLatin1Char('/') + streamId +
           QLatin1Char('.') + extension;
}

// The path segment is "movie", although the matching API actions say "vod".
QString XtreamService::vodStreamUrl(const QString &serverUrl, const QString &username, const QString &password,
                                    const QString &streamId, const QString &extension)
{
    return serverUrl + QStringLiteral("/movie/") + username + QLatin1Char('/') + password + QLatin1Char('/') +
           streamId + QLatin1Char('.') + extension;
}

// The id here is that of a single episode, not the seriesId that getSeriesInfo sends.
QString XtreamService::seriesEpisodeUrl(const QString &serverUrl, const QString &username, const QString &password,
                                        const QString &episodeId, const QString &extension)
{
    return serverUrl + QStringLiteral("/series/") + username + QLatin1Char('/') + password + QLatin1Char('/') +
           episodeId + QLatin1Char('.') + extension;
}

namespace XtreamReplies {

XtreamAuthInfo signIn(const Value &root)
{
    if (!root.isObject())
        throw ParseException(AppMessages::unexpectedFormat());
    // A missing or null "user_info" is treated as refused credentials, while one of another type
    // is a malformed reply. The absence test must come first, or both would end in
    // ReplyShapeError.
    const Value userInfo = root["user_info"];
    if (userInfo.isAbsentOrNull())
        throw AuthException(AppMessages::invalidCredentials());
    if (!userInfo.isObject())
        throw ReplyShapeError(ReplyShapeError::unexpectedAccount());

    const Value authValue = userInfo["auth"];
    const qint64 auth = SafeParse::intVal(authValue);
    const std::optional<QString> status = SafeParse::stringOrNull(userInfo["status"]);
    // Panels answer wrong credentials with "auth" 0 and no status at all.
    if (!status && isAuthZero(authValue))
        throw AuthException(AppMessages::invalidCredentials());
    // The status counts only when "auth" is not 1, and its case is ignored. With "auth" 0,
    // "Banned" fails with that status in the message, while "ACTIVE" passes.
    if (auth != 1 && status && status->toLower() != QLatin1String("active"))
        throw AuthException(AppMessages::accountStatus(*status));
    // "server_info" is optional and never fails a sign-in.
    const Value serverInfo = root["server_info"];
    // Stays empty when "server_info" is missing or is not an object, for example an array.
    std::optional<QString> timezone;
    if (serverInfo.isObject())
        timezone = SafeParse::stringOrNull(serverInfo["timezone"]);
    return XtreamAuthInfo{SafeParse::stringOrNull(userInfo["exp_date"]), timezone};
}

// The type check runs before VodDetails::fromXtream, so a reply such as [] fails as a format error
// and does not reach the model.
VodDetails movieDetails(const Value &root, const VodItem &item)
{
    if (!root.isObject())
        throw ParseException(AppMessages::unexpectedFormat());
    return VodDetails::fromXtream(root, item);
}

SeriesDetails seriesDetails(const Value &root, const SeriesItem &series)
{
    if (!root.isObject())
        throw ParseException(AppMessages::unexpectedFormat());
    return SeriesDetails::fromXtream(root, series);
}

// Unlike the details readers, this one throws nothing of its own for a reply without listings,
// since an empty guide is an ordinary answer. The caller supplies `now`, and every programme of a
// reply is built with that same instant.
std::vector<EpgProgram> shortEpg(const Value &root, const QDateTime &now)
{
    std::vector<EpgProgram> programs;
    const Value listings = root["epg_listings"];
    if (!listings.isArray())
        return programs;
    for (const simdjson::dom::element element : listings.array()) {
        if (element.type() == simdjson::dom::element_type::OBJECT)
            programs.push_back(EpgProgram::fromXtream(Value(element), now));
    }
    return programs;
}

} // namespace XtreamReplies
