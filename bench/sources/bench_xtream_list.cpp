// Decoding and converting an Xtream list reply, as the app does on its worker.
//
//   bench_xtream_list KIND FILE          KIND: live, vod, series (get_live_streams,
//                                        get_vod_streams, get_series), or live-categories,
//                                        vod-categories, series-categories
//   bench_xtream_list --dump KIND FILE   one tab-separated line per record instead of timings
//
// The file is taken as a body served as "application/json" and goes through the same decoding
// and conversion as the app's list calls (XtreamLists over an HttpBody: a large reply is decoded
// as two parts at once, then converted in two halves at once).

#include "BenchSupport.h"

#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/ApiClient.h"
#include "data/services/XtreamService.h"

#include <cstring>
#include <string>

namespace {

void dumpRecord(const Category &c)
{
    Bench::Line().text(c.id).text(c.name).text(ContentKinds::name(c.kind)).print();
}

void dumpRecord(const LiveChannel &c)
{
    Bench::Line().text(c.streamId).text(c.name).text(c.logoUrl).text(c.categoryId).text(c.directUrl).print();
}

void dumpRecord(const VodItem &m)
{
    Bench::Line()
        .text(m.streamId)
        .text(m.name)
        .text(m.posterUrl)
        .text(m.categoryId)
        .text(m.containerExtension)
        .real(m.rating)
        .moment(m.added)
        .text(m.directUrl())
        .print();
}

void dumpRecord(const SeriesItem &s)
{
    Bench::Line()
        .text(s.seriesId)
        .text(s.name)
        .text(s.coverUrl)
        .text(s.categoryId)
        .real(s.rating)
        .text(s.genre)
        .text(s.plot)
        .text(s.releaseDate)
        .text(s.backdropUrl)
        .moment(s.lastModified)
        .print();
}

template <typename Convert>
int run(const char *name, bool dump, const QByteArray &bytes, Convert convert)
{
    const auto decode = [&] { return convert(HttpBody{bytes, BodyCharset::Utf8}); };
    if (dump) {
        for (const auto &record : decode())
            dumpRecord(record);
        return 0;
    }
    auto [bestMs, records] = Bench::best(7, decode);
    Bench::result(name, records.size(), bytes.size(), bestMs);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_xtream_list [--dump] live|vod|series|<kind>-categories FILE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const bool dump = argc == 4 && std::strcmp(argv[1], "--dump") == 0;
    if (argc != 3 && !dump)
        return usage();
    const std::string kind = argv[argc - 2];
    const QByteArray bytes = Bench::readInput(argv[argc - 1]);

    try {
        if (kind == "live")
            return run("xtream_live", dump, bytes, [](const HttpBody &body) { return XtreamLists::liveStreams(body); });
        if (kind == "vod")
            return run("xtream_vod", dump, bytes, [](const HttpBody &body) { return XtreamLists::vodStreams(body); });
        if (kind == "series")
            return run("xtream_series", dump, bytes, [](const HttpBody &body) { return XtreamLists::series(body); });
        for (const ContentKind k : {ContentKind::Live, ContentKind::Vod, ContentKind::Series}) {
            if (kind == (ContentKinds::name(k) + QStringLiteral("-categories")).toStdString())
                return run("xtream_categories", dump, bytes,
                           [k](const HttpBody &body) { return XtreamLists::categories(body, k); });
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return usage();
}
