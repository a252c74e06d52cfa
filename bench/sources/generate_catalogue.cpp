// Writes realistic Xtream list replies and M3U playlists of any size for the benchmarks.
//
//   bench_generate_catalogue m3u    COUNT OUT.m3u
//   bench_generate_catalogue live   COUNT OUT.json     (get_live_streams)
//   bench_generate_catalogue vod    COUNT OUT.json     (get_vod_streams)
//   bench_generate_catalogue series COUNT OUT.json     (get_series)
//
// The output carries what real servers send: numbers as text, nulls where a text or id belongs,
// empty ratings, backdrop_path as null, [], "" or a list, PHP-style "\/" escapes, \u escapes,
// radio streams in the live list, non-ASCII names; playlists with tvg-id-only entries,
// #EXTVLCOPT / #KODIPROP / #EXTGRP lines, "[Not 24/7]" labels, pipe headers, rtmp/rtsp/mmsh
// links, durations, comments, movie and series paths and mixed line endings. Deterministic.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A xorshift generator with a fixed starting state. The state must not become zero, because zero
// would then repeat for ever. The item writers share one instance by reference, so an added or
// removed draw changes everything written after it.
struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1. `n` must be positive, as it is the divisor.
    int below(int n) { return int(next() % uint64_t(n)); }
    // Takes one draw: chance(12) is true for 0 to 11 out of 0 to 99. chance(0) is never true and
    // chance(100) always is.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. The result refers to the element inside the list, so the list
    // has to outlive it.
    template <typename T>
    const T &pick(const std::vector<T> &items) { return items[size_t(below(int(items.size())))]; }
};

const std::vector<std::string> kWords{
    "Summer", "Night", "Last", "Stand", "River", "City", "Secret", "Garden", "Dark", "Storm", "Golden", "Road",
    "Ocean", "Fire", "Silent", "Winter", "Lost", "Kingdom", "Iron", "Heart", "Blue", "Moon", "Wild", "Hunt",
    "The", "of", "and", "Return", "House", "Man", "Woman", "Love", "War", "Time", "Day", "Story", "Life", "World"};
// UTF-8 words with characters of two and three bytes. jsonText can escape the two-byte ones and
// copies the longer ones unchanged.
const std::vector<std::string> kIntlWords{
    "Amélie", "Größe", "Café", "Señor", "Niño", "Ærø", "Łódź", "Český", "Жизнь", "Москва", "Ночь", "Χρόνος",
    "東京", "物語", "夜", "서울", "사랑", "القاهرة", "ליל", "Đêm", "İstanbul", "Çay", "Noël", "Fjörd"};

// Genres go into the JSON without passing through jsonText, so an entry must not contain a quote
// or a backslash. The same holds for kCountries and kExtensions.
const std::vector<std::string> kGenres{"Action", "Drama", "Comedy", "Thriller", "Documentary", "Animation",
                                       "Sci-Fi", "Horror", "Family", "Crime", "Romance", "Adventure"};
const std::vector<std::string> kCountries{"US", "UK", "DE", "FR", "ES", "IT", "TR", "AR", "RU", "JP", "KR", "BR",
                                          "PL", "NL", "PT", "GR", "IN", "MX"};
// Group names are written inside a quoted playlist attribute without escaping, so a double quote
// in one would end the attribute early.
const std::vector<std::string> kGroups{"News", "Sports", "Movies", "Kids", "Music", "Documentaries", "Entertainment",
                                       "Religious", "Radio", "Deutschland | Nachrichten", "Türkiye ULUSAL",
                                       "France • Cinéma", "España Deportes", "العربية", "日本", "Россия"};
const std::vector<std::string> kExtensions{"mp4", "mkv", "avi", "ts", "m3u8"};

// Each word has a 12 percent chance of coming from the international list, so longer titles mix
// scripts more often. Zero words give an empty string.
std::string title(Random &r, int words)
{
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i)
            out += ' ';
        out += r.chance(12) ? r.pick(kIntlWords) : r.pick(kWords);
    }
    return out;
}

std::string sentence(Random &r, int words)
{
    std::string out = title(r, words);
    out += '.';
    return out;
}

// A JSON string literal; some non-ASCII characters go out as \u escapes as PHP writes them.
std::string jsonText(Random &r, const std::string &text, bool phpSlashes)
{
    // Decided once per string, so a string has either all its two-byte characters escaped or none
    // of them.
    const bool escapeUnicode = r.chance(20);
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are the characters JSON needs escaped here. Control characters
        // are copied as they are, so callers must not pass them.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '/' && phpSlashes) {
            out += "\\/";
        } else if (escapeUnicode && c >= 0xC0 && c < 0xE0 && i + 1 < text.size()) {
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
            out += buffer;
            // Skips the second byte, which is already part of the escape. Copying it too would
            // leave invalid UTF-8.
            ++i;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

// The remainder spreads images over 977 folders: kind "vod" with id 100007 gives the path
// vod/353/100007, half the time followed by "_poster". `extension` comes without its dot.
std::string url(Random &r, const char *kind, int id, const char *extension)
{
    return std::string("https://img.example-iptv.com/") + kind + "/" + std::to_string(id % 977) + "/" +
           std::to_string(id) + (r.chance(50) ? "_poster" : "") + "." + extension;
}

// Returns a complete JSON value, quotes included, so callers must not wrap it. Out of ten, one is
// empty text, one null, one an integer, two bare decimals and five decimals as text, from 0.0 to
// 9.9.
std::string rating(Random &r)
{
    switch (r.below(10)) {
    case 0: return "\"\"";
    case 1: return "null";
    case 2: return std::to_string(r.below(10));                                  // integer
    case 3: case 4: return std::to_string(r.below(10)) + "." + std::to_string(r.below(10)); // real
    default: return "\"" + std::to_string(r.below(10)) + "." + std::to_string(r.below(10)) + "\"";
    }
}

// Returns a complete JSON value: 70 percent text, and 10 percent each null, number and empty text.
// The seconds are drawn before the form is chosen, so each call takes two draws, even when the
// value goes unused.
std::string epochField(Random &r)
{
    const long long seconds = 1500000000LL + r.below(250000000);
    switch (r.below(10)) {
    case 0: return "null";
    case 1: return std::to_string(seconds);
    case 2: return "\"\"";
    default: return "\"" + std::to_string(seconds) + "\"";
    }
}

// Ids run from 1 to `categories`, which must be at least 1. About 2 percent are null, and of the
// rest 85 percent are text and 15 percent numbers.
std::string categoryId(Random &r, int categories)
{
    if (r.chance(2))
        return "null";
    const int id = 1 + r.below(categories);
    return r.chance(85) ? "\"" + std::to_string(id) + "\"" : std::to_string(id);
}

// Only the JSON type varies, number or text; the id itself stays the same, so ids remain unique
// within a list.
std::string streamId(Random &r, int id)
{
    return r.chance(90) ? std::to_string(id) : "\"" + std::to_string(id) + "\"";
}

// Appends one object and no separator; main writes the commas between items.
void vodItem(std::string &out, Random &r, int n)
{
    // Steps of seven leave gaps between ids: 100000, 100007, 100014.
    const int id = 100000 + n * 7;
    const std::string name = title(r, 1 + r.below(4));
    const std::string year = std::to_string(1950 + r.below(76));
    out += "{\"num\":" + std::to_string(n + 1);
    out += ",\"name\":" + jsonText(r, name + " (" + year + ")", false);
    // Newer panels add the details to every entry; older ones send the short form.
    const bool detailed = r.chance(35);
    if (detailed) {
        out += ",\"title\":" + jsonText(r, name, false);
        out += ",\"year\":\"" + year + "\"";
    }
    out += ",\"stream_type\":\"movie\",\"stream_id\":" + streamId(r, id);
    // One in twenty has no poster, split evenly between null and empty text. The other addresses
    // are written with escaped slashes.
    out += ",\"stream_icon\":" + (r.chance(5) ? std::string(r.chance(50) ? "null" : "\"\"")
                                               : jsonText(r, url(r, "vod", id, "jpg"), true));
    out += ",\"rating\":" + rating(r);
    // Drawn separately from the rating above, so the two need not agree.
    out += ",\"rating_5based\":" + std::to_string(r.below(5)) + "." + std::to_string(r.below(10));
    out += ",\"added\":" + epochField(r);
    if (detailed) {
        out += ",\"plot\":" + jsonText(r, sentence(r, 2 + r.below(8)), false);
        out += ",\"cast\":" + jsonText(r, title(r, 2) + ", " + title(r, 2), false);
        out += ",\"director\":" + (r.chance(10) ? std::string("null") : jsonText(r, title(r, 2), false));
        out += ",\"genre\":\"" + r.pick(kGenres) + ", " + r.pick(kGenres) + "\"";
        // A single random digit each for month and day gives months 01 to 09 and days 10 to 19,
        // which are valid dates in any year.
        out += ",\"release_date\":\"" + year + "-0" + std::to_string(1 + r.below(9)) + "-1" + std::to_string(r.below(9)) + "\"";
        out += ",\"youtube_trailer\":" + std::string(r.chance(30) ? "\"\"" : "\"k2qgYK1CrkQ\"");
        out += ",\"episode_run_time\":" + std::to_string(80 + r.below(80));
    } else {
        out += std::string(",\"is_adult\":\"0\"");
    }
    out += ",\"category_id\":" + categoryId(r, 120);
    // A separate draw, so this list need not contain the category_id just written.
    out += ",\"category_ids\":[" + std::to_string(1 + r.below(120)) + "]";
    // One entry in twenty lacks the field altogether, which a reader has to handle apart from an
    // empty value.
    if (!r.chance(5))
        out += ",\"container_extension\":\"" + r.pick(kExtensions) + "\"";
    out += ",\"custom_sid\":\"\",\"direct_source\":\"\"}";
}

void liveItem(std::string &out, Random &r, int n)
{
    const int id = 1000 + n;
    // Affects stream_type alone; a radio entry gets its name, logo and guide id the same way as a
    // television one.
    const bool radio = r.chance(4);
    const std::string country = r.pick(kCountries);
    std::string name = country + ": " + title(r, 1 + r.below(3)) + (r.chance(30) ? " HD" : "");
    if (r.chance(3))
        name += " [Not 24/7]";
    out += "{\"num\":" + std::to_string(n + 1);
    out += ",\"name\":" + (r.chance(1) ? std::string("null") : jsonText(r, name, false));
    out += std::string(",\"stream_type\":\"") + (radio ? "radio_streams" : "live") + "\"";
    out += ",\"stream_id\":" + streamId(r, id);
    out += ",\"stream_icon\":" + (r.chance(8) ? std::string("\"\"") : jsonText(r, url(r, "logos", id, "png"), true));
    // Uses the plain number even when stream_id was written as text, for example ch1005.DE for the
    // sixth entry.
    out += ",\"epg_channel_id\":" + (r.chance(20) ? std::string("null") : "\"ch" + std::to_string(id) + "." + country + "\"");
    out += ",\"added\":" + epochField(r);
    // The flag and the duration below are independent draws, so a channel without an archive can
    // still state a number of days.
    out += ",\"custom_sid\":\"\",\"tv_archive\":" + std::to_string(r.below(2));
    out += ",\"direct_source\":\"\",\"tv_archive_duration\":" + std::to_string(r.below(8));
    out += ",\"category_id\":" + categoryId(r, 60);
    out += ",\"category_ids\":[" + std::to_string(1 + r.below(60)) + "],\"thumbnail\":\"\"}";
}

void seriesItem(std::string &out, Random &r, int n)
{
    const int id = 15000 + n;
    const std::string name = title(r, 1 + r.below(3));
    const std::string year = std::to_string(1980 + r.below(46));
    // Days run from 20 to 28, so the date exists in every month, February included.
    const std::string date = year + "-0" + std::to_string(1 + r.below(9)) + "-2" + std::to_string(r.below(9));
    out += "{\"num\":" + std::to_string(n + 1);
    out += ",\"name\":" + jsonText(r, name + " (" + year + ")", false);
    out += ",\"title\":" + jsonText(r, name, false) + ",\"year\":\"" + year + "\"";
    out += ",\"stream_type\":\"series\",\"series_id\":" + streamId(r, id);
    out += ",\"cover\":" + (r.chance(5) ? std::string("null") : jsonText(r, url(r, "series", id, "jpg"), true));
    out += ",\"plot\":" + (r.chance(5) ? std::string("null") : jsonText(r, sentence(r, 10 + r.below(14)), false));
    out += ",\"cast\":" + jsonText(r, title(r, 2) + ", " + title(r, 2), false);
    out += ",\"director\":\"\",\"genre\":\"" + r.pick(kGenres) + "\"";
    // This field and releaseDate vary independently, so an entry may have both, either or, in
    // about 6 percent of cases, neither. When both are there they hold the same date.
    if (r.chance(70))
        out += ",\"release_date\":\"" + date + "\"";
    out += ",\"releaseDate\":" + (r.chance(20) ? std::string("null") : "\"" + date + "\"");
    out += ",\"last_modified\":" + epochField(r);
    out += ",\"rating\":" + rating(r);
    out += ",\"rating_5based\":" + std::to_string(r.below(5));
    // Null, an empty list and empty text get a fifth each; the remaining two fifths carry a list
    // with one address.
    switch (r.below(5)) {
    case 0: out += ",\"backdrop_path\":null"; break;
    case 1: out += ",\"backdrop_path\":[]"; break;
    case 2: out += ",\"backdrop_path\":\"\""; break;
    default: out += ",\"backdrop_path\":[" + jsonText(r, url(r, "backdrops", id, "jpg"), true) + "]"; break;
    }
    out += ",\"youtube_trailer\":\"\",\"episode_run_time\":\"" + std::to_string(20 + r.below(40)) + "\"";
    out += ",\"category_id\":" + categoryId(r, 80) + ",\"category_ids\":[" + std::to_string(1 + r.below(80)) + "]}";
}

void playlistEntry(std::string &out, Random &r, int n, const char *eol)
{
    const int id = 10000 + n;
    const std::string country = r.pick(kCountries);
    std::string name = country + " | " + title(r, 1 + r.below(3));
    if (r.chance(15))
        name += " HD";
    if (r.chance(3))
        name += " [Not 24/7]";
    // One draw steers the duration, the group prefix and the link, so they agree: below 70 is
    // live, 70 to 89 a movie and 90 to 99 a series episode.
    const int kind = r.below(100); // live, movie or series path
    const std::string host = "http://line.example-iptv.net:8080";

    if (r.chance(1)) {
        out += std::string("# ") + title(r, 3) + eol;
    }
    out += "#EXTINF:";
    // Live entries get -1, the usual mark for no fixed length; the others get 1,800 to 7,799
    // seconds.
    out += kind < 70 ? "-1" : std::to_string(1800 + r.below(6000));
    if (r.chance(6)) {
        // tvg-id only, as the public per-country lists write it
        out += " tvg-id=\"" + title(r, 1) + "." + country + "\"," + name + eol;
    } else {
        // In one of ten entries here the attribute is present but empty, unlike a missing one.
        out += " tvg-id=\"" + (r.chance(10) ? std::string() : "ch" + std::to_string(id) + "." + country) + "\"";
        out += " tvg-name=\"" + name + "\"";
        out += " tvg-logo=\"" + (r.chance(8) ? std::string() : "https://logos.example-iptv.net/" + std::to_string(id) + ".png") + "\"";
        if (r.chance(3))
            out += " user-agent=\"Mozilla/5.0\"";
        out += " group-title=\"" + (kind >= 70 ? std::string("VOD | ") : std::string()) + r.pick(kGroups) + "\"," + name + eol;
    }
    // Picks its own group, so it can contradict the group-title of the same entry.
    if (r.chance(4))
        out += std::string("#EXTGRP:") + r.pick(kGroups) + eol;
    if (r.chance(5))
        out += std::string("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64)") + eol;
    if (r.chance(2))
        out += std::string("#KODIPROP:inputstream=inputstream.adaptive") + eol;

    std::string link;
    // Shares of all entries: 62 percent of this form, 4 percent other schemes, 4 percent with
    // headers after a pipe, 20 percent movies and 10 percent series. The account number is the id
    // modulo 97, so id 10005 belongs to u14.
    if (kind < 62) {
        link = host + "/u" + std::to_string(id % 97) + "/p4ss/" + std::to_string(id) + ".ts";
    } else if (kind < 66) {
        static const char *const schemes[] = {"rtmp://live.example.org/app/", "rtsp://cam.example.org:554/",
                                              "mmsh://radio.example.org/", "https://cdn.example.org/hls/"};
        link = std::string(schemes[r.below(4)]) + std::to_string(id) + (r.chance(50) ? "/index.m3u8" : "");
    } else if (kind < 70) {
        link = "https://cdn.example.org/live/" + std::to_string(id) + ".m3u8|User-Agent=Mozilla/5.0&Referer=https://example.org/";
    } else if (kind < 90) {
        link = host + "/movie/u" + std::to_string(id % 97) + "/p4ss/" + std::to_string(id) + "." + r.pick(kExtensions);
    } else {
        link = host + "/series/u" + std::to_string(id % 97) + "/p4ss/" + std::to_string(id) + ".mkv";
    }
    // The link closes the entry, so the option lines have to be written before it.
    out += link + eol;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_generate_catalogue m3u|live|vod|series COUNT OUT\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return usage();
    const std::string kind = argv[1];
    // Text that is not a number gives 0, which writes an empty list or a playlist with just its
    // header.
    const int count = std::atoi(argv[2]);
    if (count < 0)
        return usage();
    // Binary mode keeps the mixed line endings exactly as built on platforms that would translate
    // them.
    FILE *file = std::fopen(argv[3], "wb");
    if (!file) {
        std::perror(argv[3]);
        return 1;
    }
    Random random;
    std::string out;
    out.reserve(1 << 20);
    const auto flush = [&] {
        std::fwrite(out.data(), 1, out.size(), file);
        out.clear();
    };

    if (kind == "m3u") {
        out += "#EXTM3U x-tvg-url=\"https://epg.example-iptv.net/guide.xml.gz\"\n";
        for (int n = 0; n < count; ++n) {
            // Mostly Unix line endings, stretches of Windows ones, a few old Mac ones.
            const int e = (n / 1000) % 10;
            // Repeats every 10,000 entries: 0 to 6,999 end in LF, 7,000 to 8,999 in CRLF and 9,000
            // to 9,999 in CR. A playlist needs more than 9,000 entries to contain all three.
            const char *eol = e < 7 ? "\n" : (e < 9 ? "\r\n" : "\r");
            playlistEntry(out, random, n, eol);
            // Checked after a whole entry, so the buffer can pass 1 MiB by up to one entry.
            // Writing in blocks keeps memory flat for any COUNT.
            if (out.size() > (1 << 20))
                flush();
        }
    } else if (kind == "live" || kind == "vod" || kind == "series") {
        out += '[';
        for (int n = 0; n < count; ++n) {
            // A comma goes before every item but the first, so none trails at the end, and a count
            // of 0 gives [].
            if (n)
                out += ',';
            if (kind == "live")
                liveItem(out, random, n);
            else if (kind == "vod")
                vodItem(out, random, n);
            else
                seriesItem(out, random, n);
            if (out.size() > (1 << 20))
                flush();
        }
        out += ']';
    } else {
        std::fclose(file);
        return usage();
    }
    // Writes what is left below the block size; for small counts that is the whole output.
    flush();
    std::fclose(file);
    return 0;
}
