#include "data/services/M3uService.h"

#include "core/json/SafeParseMemory.h"
#include "core/json/SafeParseText.h"
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "core/utils/Futures.h"
#include "data/models/ChannelNumbers.h"
#include "data/models/TextArena.h"
#include "data/services/m3u/PlaylistCatchup.h"
#include "data/services/m3u/PlaylistHeaders.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

using SafeParse::Text::trimmed;

inline bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// `name` equals the lower-case `lower`, ignoring ASCII case.
inline bool nameIs(std::string_view name, std::string_view lower)
{
    if (name.size() != lower.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lowerAscii(name[i]) != lower[i])
            return false;
    return true;
}

// Whether `url` contains `segment` ("/movie/", lower case) regardless of ASCII case.
inline bool containsSegment(std::string_view url, std::string_view segment)
{
    const char *p = url.data();
    const char *end = p + url.size();
    while (end - p >= qsizetype(segment.size())) {
        const auto *slash = static_cast<const char *>(std::memchr(p, '/', size_t(end - p)));
        if (!slash || end - slash < qsizetype(segment.size()))
            return false;
        bool match = true;
        for (size_t i = 1; i < segment.size(); ++i) {
            if (lowerAscii(slash[i]) != segment[i]) {
                match = false;
                break;
            }
        }
        if (match)
            return true;
        p = slash + 1;
    }
    return false;
}

// "tvg-shift": hours, signed, possibly fractional ("-1.5"), as seconds; none when it is not a
// number or moves by more than a day (no guide is that far off).
std::optional<qint32> guideShiftSeconds(std::string_view hours)
{
    const std::optional<double> parsed = SafeParse::Text::parseReal(hours);
    if (!parsed || !std::isfinite(*parsed) || std::abs(*parsed) > 24)
        return std::nullopt;
    return qint32(std::lround(*parsed * 3600));
}

// What an "#EXTINF" line leaves for the next media line. Views point into the playlist text.
// Kept small: it is cleared twice per entry (the rare header lines have storage of their own).
struct Pending {
    bool active = false;
    std::string_view name;
    bool hasLogo = false;
    std::string_view logo;
    bool hasGroup = false;
    std::string_view group;
    bool hasTvgId = false;
    std::string_view tvgId;
    // Seconds, from a valid "tvg-shift"; plain fields, as g++ misreads a reset std::optional here.
    bool hasGuideShift = false;
    qint32 guideShift = 0;
    std::string_view channelNumber; // "tvg-chno", or "channel-number"
};

// Calls `visit(name, value)` for the attributes of an "#EXTINF" or "#EXTM3U" line with the
// semantics of the pattern ([a-zA-Z0-9\-]+)="([^"]*)" matched left to right, matches inside the
// title included. Only a `="` can end a match, so the scan jumps from one "=" to the next and takes
// the run of name characters right before it, back to the start of the scan at most: the same match
// as walking the line character by character, a run matching only as a whole.
template <typename Visit>
void forEachAttribute(std::string_view line, Visit visit)
{
    const char *p = line.data();
    const char *end = p + line.size();
    const char *from = p;
    while (from < end) {
        const auto *equals = static_cast<const char *>(std::memchr(from, '=', size_t(end - from)));
        if (!equals || end - equals < 2)
            return;
        from = equals + 1;
        if (equals[1] != '"')
            continue;
        const char *nameStart = equals;
        while (nameStart > p && isNameChar(nameStart[-1]))
            --nameStart;
        if (nameStart == equals)
            continue;
        const auto *close = static_cast<const char *>(std::memchr(equals + 2, '"', size_t(end - equals - 2)));
        if (!close)
            return; // no later match can close either
        visit(std::string_view(nameStart, size_t(equals - nameStart)),
              std::string_view(equals + 2, size_t(close - equals - 2)));
        p = close + 1;
        from = p;
    }
}

// Reads the attributes of an "#EXTINF" line: names compared without case, values taken as they
// are, the last of a name winning.
void readAttributes(std::string_view line, Pending &pending, PlaylistHeaders::Pending &headers,
                    PlaylistCatchup::Attributes &catchup)
{
    forEachAttribute(line, [&](std::string_view name, std::string_view value) {
        if (nameIs(name, "tvg-logo")) {
            pending.hasLogo = true;
            pending.logo = value;
        } else if (nameIs(name, "group-title")) {
            pending.hasGroup = true;
            pending.group = value;
        } else if (nameIs(name, "tvg-id")) {
            pending.hasTvgId = true;
            pending.tvgId = value;
        } else if (nameIs(name, "tvg-shift")) {
            const std::optional<qint32> shift = guideShiftSeconds(value);
            pending.hasGuideShift = shift.has_value();
            pending.guideShift = shift.value_or(0);
        } else if (nameIs(name, "tvg-chno") || nameIs(name, "channel-number")) {
            pending.channelNumber = value;
        } else if (PlaylistCatchup::mayName(name) && PlaylistCatchup::read(name, value, catchup)) {
            // an archive attribute, taken
        } else if (PlaylistHeaders::mayNameHeader(name)) {
            if (const auto header = PlaylistHeaders::attributeField(name))
                headers.set(*header, value);
        }
    });
}

// Calls `visit` with every line of [p, end), split at "\r\n", "\r" and "\n". The next line feed
// and carriage return are each found once, so files with only one kind of line ending stay linear.
template <typename Visit>
void forEachLine(const char *p, const char *const end, Visit visit)
{
    const char *nextLf = nullptr;
    const char *nextCr = nullptr;
    const auto find = [end](const char *from, char c) {
        const auto *hit = static_cast<const char *>(std::memchr(from, c, size_t(end - from)));
        return hit ? hit : end;
    };
    while (p < end) {
        if (nextLf < p)
            nextLf = find(p, '\n');
        if (nextCr < p)
            nextCr = find(p, '\r');
        const char *lineEnd = std::min(nextLf, nextCr);
        const std::string_view line(p, size_t(lineEnd - p));
        p = lineEnd;
        if (p < end)
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        visit(line);
    }
}

// A line (trimmed) that is neither blank nor a directive or comment.
inline bool isMediaLine(std::string_view line)
{
    return !line.empty() && line.front() != '#';
}

size_t countMediaLines(const char *p, const char *end)
{
    size_t count = 0;
    forEachLine(p, end, [&count](std::string_view line) {
        if (isMediaLine(trimmed(line)))
            ++count;
    });
    return count;
}

// What the "#EXTM3U" line gives every entry that does not say otherwise.
struct EntryDefaults {
    qint32 guideShift = 0; // seconds
    PlaylistCatchup::Defaults catchup;
};

// Parses the lines of [p, end) into `out` (room for exactly the chunk's media lines), numbering
// the media lines from `first`.
void parseChunk(const char *p, const char *end, qint64 first, M3uEntry *out, size_t room,
                const EntryDefaults &defaults)
{
    // Every text of every entry, out of shared storage: the playlist's own bytes bound it, plus
    // the generated ids.
    TextArena texts(qsizetype(end - p) + qsizetype(room) * 12);
    const QString uncategorized = QStringLiteral("Uncategorized");
    const QString unnamed = QStringLiteral("Unnamed");
    // Group titles repeat across a playlist: one shared text per title.
    std::unordered_map<std::string_view, QString> groups;
    const auto groupText = [&](std::string_view group) -> QString {
        const auto it = groups.find(group);
        if (it != groups.end())
            return it->second;
        return groups.emplace(group, texts.fromUtf8(group)).first->second;
    };

    PlaylistHeaders::Sets headerSets(texts);

    Pending pending;
    PlaylistHeaders::Pending headers;
    // Apart from `pending` and reset only once used: most playlists name no archive.
    PlaylistCatchup::Attributes catchup;
    const bool catchupDefaults = defaults.catchup.attributes.any();
    // Entries that name no archive of their own share the header line's; one that names the
    // same as the entry before it shares that one's.
    const M3uArchive headerArchive(
        catchupDefaults ? PlaylistCatchup::archiveOf(catchup, defaults.catchup, texts) : CatchupArchive());
    M3uArchive lastArchive;
    qint64 n = first - 1;
    size_t written = 0;
    forEachLine(p, end, [&](std::string_view rawLine) {
        const std::string_view line = trimmed(rawLine);
        if (line.empty())
            return;
        if (line.size() >= 7 && std::memcmp(line.data(), "#EXTINF", 7) == 0) {
            // It replaces whatever an earlier info line left pending.
            pending = Pending();
            headers.clear();
            if (catchup.any())
                catchup = {};
            pending.active = true;
            readAttributes(line, pending, headers, catchup);
            const size_t comma = line.rfind(',');
            if (comma != std::string_view::npos && comma + 1 < line.size())
                pending.name = trimmed(line.substr(comma + 1));
            return;
        }
        if (line.front() == '#') {
            if (line.size() > 11 && std::memcmp(line.data(), "#EXTVLCOPT:", 11) == 0)
                PlaylistHeaders::readVlcOption(line, headers);
            else if (line.size() > 9 && std::memcmp(line.data(), "#EXTHTTP:", 9) == 0)
                PlaylistHeaders::readHttpJson(line, headers);
            return;
        }
        if (written == room)
            return;

        ++n;
        M3uEntry &entry = out[written++];
        entry.id = texts.withNumber("m3u_", n);
        if (!pending.active)
            entry.name = texts.withNumber("Channel ", n);
        else
            entry.name = pending.name.empty() ? unnamed : texts.fromUtf8(pending.name);
        if (pending.hasLogo && !pending.logo.empty())
            entry.logoUrl = texts.fromUtf8(pending.logo);
        entry.groupTitle = (pending.hasGroup && !pending.group.empty()) ? groupText(pending.group) : uncategorized;
        if (pending.hasTvgId && !pending.tvgId.empty())
            entry.tvgId = texts.fromUtf8(pending.tvgId);
        entry.guideShiftSeconds = pending.hasGuideShift ? pending.guideShift : defaults.guideShift;
        if (catchup.any()) {
            const CatchupArchive archive = PlaylistCatchup::archiveOf(catchup, defaults.catchup, texts);
            if (archive != lastArchive.value())
                lastArchive = M3uArchive(archive);
            entry.archive = lastArchive;
            catchup = {};
        } else if (catchupDefaults) {
            entry.archive = headerArchive;
        }
        entry.channelNumber = ChannelNumbers::fromText(pending.channelNumber);
        // The suffix is rare: only a line with a "|" goes through the header reader.
        const std::string_view url =
            std::memchr(line.data(), '|', line.size()) ? PlaylistHeaders::splitUrlSuffix(line, headers) : line;
        entry.url = texts.fromUtf8(url);
        if (!headers.isEmpty())
            entry.headers = headerSets.take(headers);
        if (containsSegment(url, "/movie/"))
            entry.kind = ContentKind::Vod;
        else if (containsSegment(url, "/series/"))
            entry.kind = ContentKind::Series;
        else
            entry.kind = ContentKind::Live;
        pending = Pending();
        headers.clear();
    });
}

// The start of the first "#EXTINF" line at or after the middle of [begin, end), or `end`. Nothing
// pending crosses such a line (it replaces all of it), so both halves parse on their own; only the
// numbering of the second half depends on the first.
const char *splitPoint(const char *begin, const char *end)
{
    const char *p = begin + (end - begin) / 2;
    while (p < end) {
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        if (p < end)
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        const std::string_view rest = trimmed(std::string_view(p, size_t(std::min<ptrdiff_t>(end - p, 64))));
        if (rest.size() >= 7 && std::memcmp(rest.data(), "#EXTINF", 7) == 0)
            return p;
    }
    return end;
}

// The "#EXTM3U" line: the first line that is not blank, when it is one; empty otherwise.
std::string_view headerLine(const char *p, const char *end)
{
    std::string_view header;
    bool seen = false;
    // Within the body: a pointer past its end, even unread, is undefined (and an empty body has none).
    forEachLine(p, p + std::min<ptrdiff_t>(end - p, 65536), [&](std::string_view rawLine) {
        const std::string_view line = trimmed(rawLine);
        if (seen || line.empty())
            return;
        seen = true;
        if (line.size() >= 7 && std::memcmp(line.data(), "#EXTM3U", 7) == 0)
            header = line;
    });
    return header;
}

// The header line's "tvg-shift" (0 when there is none) and archive attributes, the defaults of
// every entry.
EntryDefaults headerDefaults(std::string_view header)
{
    EntryDefaults defaults;
    PlaylistCatchup::Attributes catchup;
    forEachAttribute(header, [&](std::string_view name, std::string_view value) {
        if (nameIs(name, "tvg-shift"))
            defaults.guideShift = guideShiftSeconds(value).value_or(0);
        else if (PlaylistCatchup::mayName(name))
            PlaylistCatchup::read(name, value, catchup);
    });
    defaults.catchup = PlaylistCatchup::Defaults::of(catchup);
    return defaults;
}

// Playlists smaller than this parse on one thread.
constexpr qsizetype kParallelBytes = qsizetype(4) << 20;

} // namespace

M3uService::M3uService(ApiClient *api, std::chrono::milliseconds timeout) : m_api(api), m_timeout(timeout)
{
    if (!m_api) {
        m_ownedApi = std::make_unique<ApiClient>();
        m_api = m_ownedApi.get();
    }
}

M3uService::~M3uService() = default;

bool M3uService::isAcceptableUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    return parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.hasFragment();
}

template <typename Parsed, typename Parse>
QFuture<Parsed> M3uService::fetchWith(const QString &url, ApiClient::Progress progress, const QString &userAgent,
                                      Parse parse, KeepBody keep) const
{
    if (!isAcceptableUrl(url))
        return Futures::failed<Parsed>(ParseException(AppMessages::invalidPlaylistUrl()));
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    return m_api->getBody(parsed, m_timeout, std::move(progress), userAgent)
        .then(QtFuture::Launch::Async, [parse, keep = std::move(keep)](QFuture<HttpBody> downloaded) {
            // Taken, not copied: the body's bytes go with `utf8` once parsed, not with the future.
            QByteArray utf8 = Futures::takeResult(downloaded).toUtf8();
            Parsed entries = parse(QByteArrayView(utf8));
            if (keep)
                keep(std::move(utf8));
            utf8 = QByteArray();
            return entries;
        });
}

QFuture<std::vector<M3uEntry>> M3uService::fetchAndParse(const QString &url, const QString &userAgent) const
{
    return fetchWith<std::vector<M3uEntry>>(url, {}, userAgent, [](QByteArrayView utf8) { return parseUtf8(utf8); });
}

QFuture<M3uService::Playlist> M3uService::fetchPlaylist(const QString &url, ApiClient::Progress progress,
                                                        const QString &userAgent, KeepBody keep) const
{
    return fetchWith<Playlist>(url, std::move(progress), userAgent, &M3uService::playlistOf, std::move(keep));
}

M3uService::Playlist M3uService::playlistOf(QByteArrayView utf8)
{
    auto playlist = std::make_shared<PlaylistEntries>();
    static_cast<std::vector<M3uEntry> &>(*playlist) = parseUtf8(utf8);
    playlist->guideUrls = guideUrlsOf(utf8);
    return playlist;
}

QStringList M3uService::guideUrlsOf(QByteArrayView utf8)
{
    QStringList urls;
    forEachAttribute(headerLine(utf8.data(), utf8.data() + utf8.size()),
                           [&urls](std::string_view name, std::string_view value) {
                               if (!nameIs(name, "url-tvg") && !nameIs(name, "x-tvg-url"))
                                   return;
                               for (const QString &piece :
                                    QString::fromUtf8(value.data(), qsizetype(value.size())).split(QLatin1Char(','))) {
                                   const QString url = piece.trimmed();
                                   if (!url.isEmpty() && !urls.contains(url))
                                       urls << url;
                               }
                           });
    return urls;
}

std::vector<M3uEntry> M3uService::parse(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return parseUtf8(QByteArrayView(utf8));
}

std::vector<M3uEntry> M3uService::parseUtf8(QByteArrayView utf8)
{
    const char *const begin = utf8.data();
    const char *const end = begin + utf8.size();
    // A big playlist parses as two halves at once, each into its own part of the result.
    const char *const middle = utf8.size() >= kParallelBytes ? splitPoint(begin, end) : end;
    const EntryDefaults defaults = headerDefaults(headerLine(begin, end));

    std::exception_ptr helperFailure;
    size_t firstCount = 0;
    size_t secondCount = 0;
    const auto onHelper = [&helperFailure](auto work) {
        return std::thread([&helperFailure, work]() mutable {
            try {
                work();
            } catch (...) {
                helperFailure = std::current_exception();
            }
        });
    };

    // Runs `mine` here while `helper` works on the other half; both have finished on return.
    const auto together = [&](std::thread helper, auto mine) {
        try {
            mine();
        } catch (...) {
            helper.join();
            throw;
        }
        helper.join();
        if (helperFailure)
            std::rethrow_exception(helperFailure);
    };

    if (middle == end) {
        firstCount = countMediaLines(begin, end);
    } else {
        together(onHelper([&] { secondCount = countMediaLines(middle, end); }),
                 [&] { firstCount = countMediaLines(begin, middle); });
    }

    std::vector<M3uEntry> entries;
    const size_t total = firstCount + secondCount;
    entries.reserve(total);
    SafeParse::Memory::adviseHugePages(entries.data(), total * sizeof(M3uEntry));
    entries.resize(total);

    if (middle == end) {
        parseChunk(begin, end, 1, entries.data(), firstCount, defaults);
    } else {
        together(onHelper([&] {
                     parseChunk(middle, end, qint64(firstCount) + 1, entries.data() + firstCount, secondCount,
                                defaults);
                 }),
                 [&] { parseChunk(begin, middle, 1, entries.data(), firstCount, defaults); });
    }
    return entries;
}
