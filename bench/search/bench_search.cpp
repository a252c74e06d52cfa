// Search over a provider-sized catalogue: how long building the search indexes takes (once per
// list value, on a worker in the program) and how long each query takes (on the UI thread).
//
//   bench_search large            50,000 channels, 150,000 movies, 20,000 series, generated
//   bench_search small            300 channels, 1,200 movies, 150 series
//   bench_search DIR              get_live_streams.json, get_vod_streams.json, get_series.json in DIR
//
// Prints one line per query and then
//   RESULT bench=search items=<n> bytes=<index bytes> best_ms=<median over queries> worst_ms=<max> peak_rss_mb=<m>
// and the same queries again with parental control hiding every fourth category, ending with
//   RESULT bench=search_hidden items=<n> hidden_categories=<c> best_ms=<median> worst_ms=<max>

#include "data/services/XtreamService.h"
#include "state/search/SearchStates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The words mix plain Latin, accented Latin, Cyrillic, Arabic and Japanese, and the queries in
// main draw on them, so matching also runs on text beyond ASCII. Batman and Manhattan both contain
// "man", which the query "MAN" asks for in another case.
const QStringList kWords = {
    QStringLiteral("News"),     QStringLiteral("Sport"),    QStringLiteral("Cinema"),   QStringLiteral("Kids"),
    QStringLiteral("Music"),    QStringLiteral("Batman"),   QStringLiteral("Manhattan"), QStringLiteral("Night"),
    QStringLiteral("Ocean"),    QStringLiteral("Planet"),   QStringLiteral("Story"),    QStringLiteral("Legend"),
    QStringLiteral("Crime"),    QStringLiteral("Family"),   QStringLiteral("World"),    QStringLiteral("Journey"),
    QStringLiteral("Café"),     QStringLiteral("Ñandú"),    QStringLiteral("Новости"),  QStringLiteral("Кино"),
    QStringLiteral("الأخبار"),   QStringLiteral("東京"),      QStringLiteral("映画"),      QStringLiteral("Ünïcode"),
    QStringLiteral("HD"),       QStringLiteral("FHD"),      QStringLiteral("4K"),       QStringLiteral("Live"),
    QStringLiteral("Deluxe"),   QStringLiteral("Chronicles"), QStringLiteral("Empire"), QStringLiteral("Rising"),
};

// Joins 2 to 5 words, drawn independently so a word can repeat, and ends with the record's index.
// That last number makes names unique within a list: movie 149999 is the one whose name ends in "
// 149999", which the query "chronicles 149999" aims at.
QString randomName(QRandomGenerator &random, int index)
{
    QString name;
    // The bound is exclusive: bounded(4) gives 0 to 3, hence 2 to 5 words.
    const int words = 2 + int(random.bounded(4));
    for (int w = 0; w < words; ++w) {
        if (w)
            name += QLatin1Char(' ');
        name += kWords.at(int(random.bounded(qsizetype(kWords.size()))));
    }
    return name + QStringLiteral(" %1").arg(index);
}

// The lists are shared and const, so main can hand the same vector to the search entries by
// pointer instead of copying up to 150,000 records.
struct Catalogue {
    std::shared_ptr<const std::vector<LiveChannel>> live;
    std::shared_ptr<const std::vector<VodItem>> vod;
    std::shared_ptr<const std::vector<SeriesItem>> series;
};

// The fixed seed gives the same names on every run, which keeps timings comparable. All three
// lists draw from one generator in turn, so changing the number of channels, or the draws made per
// name, also changes the movie and series names that follow. Series get no category id here, so
// none of the ids hidden in main is assigned to them.
Catalogue generate(int channels, int movies, int shows)
{
    QRandomGenerator random(20261215);
    std::vector<LiveChannel> live(static_cast<size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        live[size_t(i)].streamId = QString::number(i);
        live[size_t(i)].name = randomName(random, i);
        // Channels use ids "0" to "39" and movies "0" to "59", so both kinds share the lower ids.
        // At the large size that makes 1,250 channels and 2,500 movies per category.
        live[size_t(i)].categoryId = QString::number(i % 40);
    }
    std::vector<VodItem> vod(static_cast<size_t>(movies));
    for (int i = 0; i < movies; ++i) {
        vod[size_t(i)].streamId = QString::number(i);
        vod[size_t(i)].name = randomName(random, i);
        vod[size_t(i)].categoryId = QString::number(i % 60);
    }
    std::vector<SeriesItem> series(static_cast<size_t>(shows));
    for (int i = 0; i < shows; ++i) {
        series[size_t(i)].seriesId = QString::number(i);
        series[size_t(i)].name = randomName(random, i);
    }
    // Moving the vectors hands over their storage; without it each list would be copied record by
    // record.
    return {std::make_shared<const std::vector<LiveChannel>>(std::move(live)),
            std::make_shared<const std::vector<VodItem>>(std::move(vod)),
            std::make_shared<const std::vector<SeriesItem>>(std::move(series))};
}

// Ends the program with status 1 when the file can't be opened, so callers need no error path. An
// empty file is not an error here and goes on to the decoder as empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// Any argument other than "large" or "small" arrives here as a directory. Reading and decoding
// finish before main starts its clock, so they don't count towards build_ms.
Catalogue load(const QString &dir)
{
    const QDir d(dir);
    return {std::make_shared<const std::vector<LiveChannel>>(
                XtreamLists::liveStreams(readFile(d.filePath(QStringLiteral("get_live_streams.json"))))),
            std::make_shared<const std::vector<VodItem>>(
                XtreamLists::vodStreams(readFile(d.filePath(QStringLiteral("get_vod_streams.json"))))),
            std::make_shared<const std::vector<SeriesItem>>(
                XtreamLists::series(readFile(d.filePath(QStringLiteral("get_series.json")))))};
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The figure is the process's high-water mark, which doesn't drop when memory is freed, so it
// includes the peak of generating or loading the catalogue. Linux reports it in kilobytes, hence
// the division by 1024.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("large");
    Catalogue catalogue;
    if (what == QLatin1String("large"))
        catalogue = generate(50000, 150000, 20000);
    else if (what == QLatin1String("small"))
        catalogue = generate(300, 1200, 150);
    else
        catalogue = load(what);

    // Taken once the catalogue is ready, so that it times index building alone. runQueries
    // overwrites this same variable for each run, so indexMs has to be read before the first
    // query.
    auto start = std::chrono::steady_clock::now();
    std::array<SearchCatalog::Indexed, 3> lists;
    // The explicit reference return type matters: with a deduced type the lambda would return a
    // copy of every name. Being generic, it serves all three record types.
    auto byName = [](const auto &record) -> const QString & { return record.name; };
    // Each index is built from the same vector that is stored as its list, so the two describe the
    // same records. Passing the pointer as both list and source shares ownership without copying.
    lists[0] = {.list = catalogue.live, .source = catalogue.live,
                .index = std::make_shared<const SearchIndex>(SearchIndex::build(*catalogue.live, byName))};
    lists[1] = {.list = catalogue.vod, .source = catalogue.vod,
                .index = std::make_shared<const SearchIndex>(SearchIndex::build(*catalogue.vod, byName))};
    lists[2] = {.list = catalogue.series, .source = catalogue.series,
                .index = std::make_shared<const SearchIndex>(SearchIndex::build(*catalogue.series, byName))};
    const double indexMs = msSince(start);
    const size_t items = catalogue.live->size() + catalogue.vod->size() + catalogue.series->size();
    qint64 indexBytes = 0;
    for (const auto &l : lists)
        indexBytes += l.index->memoryBytes();
    std::printf("INDEX items=%zu build_ms=%.1f bytes=%lld\n", items, indexMs, static_cast<long long>(indexBytes));

    // Covers single letters, mixed case, several words, numbers, padding blanks and non-Latin
    // scripts. No generated name contains "zzzz" or "q", so on generated data those two time a
    // search for absent text.
    const QStringList queries = {
        QStringLiteral("a"),         QStringLiteral("news"),   QStringLiteral("MAN"),        QStringLiteral("batman 1"),
        QStringLiteral("кино"),      QStringLiteral("東京"),    QStringLiteral("zzzz"),       QStringLiteral("legend rising"),
        QStringLiteral("café"),      QStringLiteral("4k"),     QStringLiteral("chronicles 149999"), QStringLiteral("x"),
        QStringLiteral("ocean night 12"), QStringLiteral("الأخبار"), QStringLiteral("  Deluxe  "), QStringLiteral("q"),
    };
    // Median over the queries and worst single run, matching without the items of `hidden`.
    auto runQueries = [&](const QSet<QString> &hidden, const char *label) {
        std::vector<double> medians;
        // Tracks the slowest single run of all queries rather than the slowest median, so one
        // interrupted run shows up here.
        double worst = 0;
        for (const QString &query : queries) {
            std::vector<double> times;
            size_t found = 0;
            for (int run = 0; run < 15; ++run) {
                start = std::chrono::steady_clock::now();
                // The temporary result is destroyed at the end of this statement, before the clock
                // is read, so the time includes freeing the matches as well as finding them.
                found = SearchCatalog::match(lists, query, hidden).size();
                times.push_back(msSince(start));
            }
            std::sort(times.begin(), times.end());
            // With 15 runs, index 7 is the exact middle, and a few disturbed runs don't move it.
            const double median = times[times.size() / 2];
            medians.push_back(median);
            worst = std::max(worst, times.back());
            std::printf("%s %-20s results=%-4zu median_ms=%.3f worst_ms=%.3f\n", label,
                        qPrintable(QLatin1Char('"') + query + QLatin1Char('"')), found, median, times.back());
        }
        std::sort(medians.begin(), medians.end());
        // The 16 queries give an even count, so index 8 picks the upper of the two middle values
        // instead of averaging them.
        return std::pair{medians[medians.size() / 2], worst};
    };
    // Despite its name, best holds the median of the query medians, not the fastest time.
    const auto [best, worst] = runQueries({}, "QUERY");
    std::printf("RESULT bench=search items=%zu bytes=%lld best_ms=%.3f worst_ms=%.3f peak_rss_mb=%.1f\n", items,
                static_cast<long long>(indexBytes), best, worst, peakRssMb());

    // Parental control hiding every fourth category: hidden items are skipped while matching.
    QSet<QString> hidden;
    // Inserts 0, 4, ... 56, which is 15 ids. In generated data they cover 15 of the 60 movie
    // categories and, up to 36, 10 of the 40 channel categories: a quarter of each list.
    for (int category = 0; category < 60; category += 4)
        hidden.insert(QString::number(category));
    // Lists and queries are the same as in the first pass, so the two RESULT lines differ by the
    // effect of the hidden set, apart from timing noise.
    const auto [hiddenBest, hiddenWorst] = runQueries(hidden, "HIDDEN");
    std::printf("RESULT bench=search_hidden items=%zu hidden_categories=%lld best_ms=%.3f worst_ms=%.3f\n", items,
                static_cast<long long>(hidden.size()), hiddenBest, hiddenWorst);
    return 0;
}
