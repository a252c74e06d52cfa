// What the catalogue's own data takes in memory, holder by holder: each list's records, the texts
// and out-of-line parts they own, and its search index, decoded with the app's readers. Heap bytes
// in use (after handing freed memory back), so the figures are steady where resident memory of
// the whole program (bench_start) moves by megabytes from run to run.
//
//   bench_catalogue_memory            the large demo catalogue (50,000 channels, 150,000 movies,
//                                     20,000 series), fetched from the demo server
//   bench_catalogue_memory DIR        get_live_streams.json, get_vod_streams.json, get_series.json
//
// Prints one line per list and
//   RESULT bench=catalogue_memory items=<n> records_mb=<r> texts_mb=<t> index_mb=<i> bytes_per_item=<b>
// where bytes_per_item counts records and texts (the index lives only while Search is open).
#include "core/network/ApiClient.h"
#include "data/services/XtreamService.h"
#include "state/search/SearchIndex.h"
#include "sources/BenchSupport.h"
#include "support/DemoServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Heap bytes in use once freed memory is handed back.
qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

QByteArray fetch(QNetworkAccessManager &network, const DemoServerProcess &demo, const QString &action)
{
    QUrl url(demo.url() + QStringLiteral("/player_api.php"));
    url.setQuery(QUrlQuery{{QStringLiteral("username"), demo.username()},
                           {QStringLiteral("password"), demo.password()},
                           {QStringLiteral("action"), action}});
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || body.isEmpty()) {
        std::fprintf(stderr, "cannot fetch %s: %s\n", qPrintable(action), qPrintable(reply->errorString()));
        std::exit(1);
    }
    reply->deleteLater();
    return body;
}

struct Figures {
    size_t items = 0;
    qint64 records = 0;
    qint64 texts = 0;
    qint64 index = 0;
};

// Decodes `reply` as the app does and keeps the list, then builds its search index; the heap
// grows by the list (records and what they own) and then by the index.
template <typename Record, typename Convert>
Figures measure(const char *label, QByteArray reply, Convert convert, std::vector<std::shared_ptr<const void>> &kept)
{
    Figures f;
    // The reply itself is let go once it is decoded: what it takes does not count.
    const qint64 before = heapInUse() - qint64(reply.capacity());
    auto list = std::make_shared<const std::vector<Record>>(convert(HttpBody{std::move(reply), BodyCharset::Utf8}));
    const qint64 withList = heapInUse();
    const auto name = [](const Record &r) -> const QString & { return r.name; };
    auto index = std::make_shared<const SearchIndex>(SearchIndex::build(*list, name));
    const qint64 withIndex = heapInUse();
    f.items = list->size();
    f.records = qint64(list->capacity() * sizeof(Record));
    f.texts = withList - before - f.records;
    f.index = withIndex - withList;
    std::printf("LIST %-6s items=%zu record_bytes=%zu records_mb=%.1f texts_mb=%.1f index_mb=%.2f "
                "bytes_per_item=%.0f\n",
                label, f.items, sizeof(Record), double(f.records) / 1e6, double(f.texts) / 1e6, double(f.index) / 1e6,
                f.items ? double(f.records + f.texts) / double(f.items) : 0.0);
    kept.push_back(list);
    kept.push_back(index);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QByteArray live, vod, series;
    if (argc > 1) {
        const QDir dir(QString::fromLocal8Bit(argv[1]));
        live = Bench::readInput(qPrintable(dir.filePath(QStringLiteral("get_live_streams.json"))));
        vod = Bench::readInput(qPrintable(dir.filePath(QStringLiteral("get_vod_streams.json"))));
        series = Bench::readInput(qPrintable(dir.filePath(QStringLiteral("get_series.json"))));
    } else {
        DemoServerProcess demo;
        QString error;
        if (!demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                        {QStringLiteral("--size"), QStringLiteral("large")})) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QNetworkAccessManager network;
        live = fetch(network, demo, QStringLiteral("get_live_streams"));
        vod = fetch(network, demo, QStringLiteral("get_vod_streams"));
        series = fetch(network, demo, QStringLiteral("get_series"));
    }

    // Lists stay alive to the end, as the app keeps them.
    std::vector<std::shared_ptr<const void>> kept;
    const auto liveList = [](const HttpBody &body) { return XtreamLists::liveStreams(body); };
    const auto vodList = [](const HttpBody &body) { return XtreamLists::vodStreams(body); };
    const auto seriesList = [](const HttpBody &body) { return XtreamLists::series(body); };
    const Figures all[] = {measure<LiveChannel>("live", std::move(live), liveList, kept),
                           measure<VodItem>("vod", std::move(vod), vodList, kept),
                           measure<SeriesItem>("series", std::move(series), seriesList, kept)};
    Figures total;
    for (const Figures &f : all) {
        total.items += f.items;
        total.records += f.records;
        total.texts += f.texts;
        total.index += f.index;
    }
    std::printf("RESULT bench=catalogue_memory items=%zu records_mb=%.1f texts_mb=%.1f index_mb=%.2f "
                "bytes_per_item=%.0f\n",
                total.items, double(total.records) / 1e6, double(total.texts) / 1e6, double(total.index) / 1e6,
                total.items ? double(total.records + total.texts) / double(total.items) : 0.0);
    return 0;
}
