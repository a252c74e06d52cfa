// Sorting a movie grid: the row order each sort option produces for 20,000 (the size above which
// the program sorts on a worker) and 150,000 generated movies with mixed-script names, ratings
// and dates, some without a date.
//
//   bench_content_sort [Google Benchmark flags, e.g. --benchmark_filter=name]

#include "state/catalogue/ContentSort.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

const QStringList kWords = {
    QStringLiteral("the"),    QStringLiteral("Night"),  QStringLiteral("ocean"),   QStringLiteral("Legend"),
    QStringLiteral("Crime"),  QStringLiteral("family"), QStringLiteral("Journey"), QStringLiteral("Empire"),
    QStringLiteral("Café"),   QStringLiteral("Ñandú"),  QStringLiteral("Новости"), QStringLiteral("кино"),
    QStringLiteral("الأخبار"), QStringLiteral("東京"),   QStringLiteral("映画"),     QStringLiteral("Ünïcode"),
    QStringLiteral("4K"),     QStringLiteral("HD"),     QStringLiteral("Ärger"),   QStringLiteral("Straße"),
};

// Each call restarts the generator from the same seed and the draws per movie don't depend on
// count, so the 150,000 list begins with the same movies as the 20,000 one.
std::vector<VodItem> generateMovies(int count)
{
    QRandomGenerator random(20261215);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1262304000, Qt::UTC); // 2010
    std::vector<VodItem> movies(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        VodItem &movie = movies[size_t(i)];
        movie.streamId = QString::number(i);
        const int words = 1 + int(random.bounded(4));
        for (int w = 0; w < words; ++w) {
            if (w)
                movie.name += QLatin1Char(' ');
            movie.name += kWords.at(int(random.bounded(qsizetype(kWords.size()))));
        }
        // Names can repeat: about 37,500 of the 150,000 movies have one word, with 20 × 1000
        // possible names between them. The sort therefore meets ties.
        movie.name += QStringLiteral(" %1").arg(random.bounded(1000));
        // About one movie in five is set to 0; the rest get 0.0 to 9.9 in steps of 0.1, so many
        // ratings are equal.
        movie.rating = random.bounded(5) == 0 ? 0 : double(random.bounded(100)) / 10.0;
        if (random.bounded(10) != 0)
            movie.added = start.addSecs(qint64(random.bounded(500'000'000)));
    }
    return movies;
}

// The first call builds both lists and later calls reuse them, so the references stay valid until
// exit.
const std::vector<VodItem> &movies(int count)
{
    static const std::vector<VodItem> small = generateMovies(20'000);
    static const std::vector<VodItem> large = generateMovies(150'000);
    return count <= 20'000 ? small : large;
}

// The arguments are the sort option, then the list size. Fetching the list before the loop keeps
// generation out of the timing, while freeing each row order falls inside it.
void BM_SortMovies(benchmark::State &state)
{
    const auto option = ContentSortOption(state.range(0));
    const auto &items = movies(int(state.range(1)));
    state.SetLabel(ContentSort::key(option).toStdString());
    for (auto _ : state) {
        auto rows = ContentSort::order(items, option);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items.size()));
}

} // namespace

// Three options by two sizes make six benchmarks; the order of the lists must match range(0) and
// range(1).
BENCHMARK(BM_SortMovies)
    ->ArgsProduct({{int(ContentSortOption::name), int(ContentSortOption::rating), int(ContentSortOption::dateAdded)},
                   {20'000, 150'000}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
