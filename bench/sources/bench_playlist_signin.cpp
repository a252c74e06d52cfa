// Signing in to a playlist account, end to end: a local server (a child process, so that its
// copy of the file does not count here) serves the playlist; the real state container signs in
// and loads what the media sync screen watches, until every list is there.
//
//   bench_playlist_signin FILE [RUNS]
//
// Prints downloads per sign-in (the server counts them), the best wall time of RUNS sign-ins and
// that of the first, and this process's peak resident memory (VmHWM) after the first sign-in
// next to its resident memory before it (later sign-ins reuse a heap the first one grew, so
// their peaks say more about the allocator than about us). Make FILE with:
// bench_generate_catalogue m3u 185000 FILE

#include "BenchEventLoop.h"
#include "BenchPlaylistServer.h"
#include "app/AppContainer.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/M3uService.h"
#include "data/services/StorageService.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/local/PlaylistDownloadNotifier.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A kB figure of /proc/self/status ("VmHWM", "VmRSS") in MB.
double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key) && line.size() > qsizetype(std::strlen(key)) && line[qsizetype(std::strlen(key))] == ':')
            return line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The server side: answers every GET with the file, announces "PORT n" and one "GET path" line
// per request on stdout.
int serve(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const QByteArray body = file.readAll();
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    Bench::servePlaylist(server, body, true);
    std::printf("PORT %d\n", int(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
        return serve(argv[2]);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: bench_playlist_signin FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), QString::fromLocal8Bit(argv[1])});
    int port = 0;
    int requests = 0;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, &server, [&] {
        while (server.canReadLine()) {
            const QByteArray line = server.readLine().trimmed();
            if (line.startsWith("PORT "))
                port = line.mid(5).toInt();
            else if (line.startsWith("GET "))
                ++requests;
        }
    });
    if (!Bench::waitUntil([&] { return port > 0 || server.state() == QProcess::NotRunning; }, 30000) || port == 0) {
        std::fprintf(stderr, "the playlist server did not start\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/playlist.m3u").arg(port);

    QTemporaryDir dir;
    StorageService storage(dir.path());
    storage.init();
    AppContainer container(&storage, false);
    ActiveSourceNotifier &active = container.activeSource();
    container.playlistDownload(); // watched by the screens in the program
    Bench::waitUntil([&] { return active.hasValue(); });
    const double idleMb = statusMb("VmRSS");

    double bestMs = 1e300;
    double firstMs = 0;
    double peakMb = 0;
    int downloadsPerSignIn = 0;
    size_t channels = 0;
    size_t movies = 0;
    for (int run = 0; run < runs; ++run) {
        const int requestsBefore = requests;
        QElapsedTimer clock;
        clock.start();
        auto signedIn = active.loginM3u(std::nullopt, url, QStringLiteral("Bench %1").arg(run));
        if (!Bench::waitUntil([&] { return signedIn.isFinished(); }) || !active.signedIn()) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(active.error()));
            return 1;
        }
        const double signInMb = statusMb("VmHWM");
        {
            // What the media sync screen watches.
            CatalogueStates &catalogue = container.catalogue();
            auto live = catalogue.liveChannels();
            auto vod = catalogue.vodItems();
            auto series = catalogue.seriesItems();
            auto liveGroups = catalogue.categories(ContentKind::Live);
            auto vodGroups = catalogue.categories(ContentKind::Vod);
            auto seriesGroups = catalogue.categories(ContentKind::Series);
            const auto settled = [](const auto &state) { return !state->state().isLoading(); };
            if (!Bench::waitUntil([&] {
                    return settled(live) && settled(vod) && settled(series) && settled(liveGroups) &&
                           settled(vodGroups) && settled(seriesGroups);
                }) || !live->state().isData() || !vod->state().isData()) {
                std::fprintf(stderr, "the lists did not load\n");
                return 1;
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            channels = live->state().value().size();
            movies = vod->state().value().size();
            downloadsPerSignIn = std::max(downloadsPerSignIn, requests - requestsBefore);
            std::fprintf(stderr,
                         "run %d: %.1f ms, %d downloads, %zu channels, %zu movies, VmHWM %.1f MB after the sign-in "
                         "check, %.1f MB with the lists, VmRSS now %.1f MB\n",
                         run + 1, ms, requests - requestsBefore, channels, movies, signInMb, statusMb("VmHWM"),
                         statusMb("VmRSS"));
            bestMs = std::min(bestMs, ms);
            if (run == 0) {
                peakMb = statusMb("VmHWM");
                firstMs = ms;
            }
        }
        // Leave nothing of this account behind for the next run.
        const QString id = active.current()->profile.id;
        auto out = active.signOut();
        Bench::waitUntil([&] { return out.isFinished(); });
        container.contentRepository().invalidateM3uCache(id);
        Bench::waitUntil([&] { return false; }, 200); // lets what was dropped be deleted
    }

    // Counted after the measurement so that this parse does not count in it.
    QFile file(QString::fromLocal8Bit(argv[1]));
    file.open(QIODevice::ReadOnly);
    const size_t entries = M3uService::parseUtf8(QByteArrayView(file.readAll())).size();

    server.kill();
    server.waitForFinished();
    std::printf("RESULT bench=playlist_signin entries=%zu downloads=%d best_ms=%.1f first_ms=%.1f peak_rss_mb=%.1f "
                "idle_rss_mb=%.1f channels=%zu movies=%zu runs=%d\n",
                entries, downloadsPerSignIn, bestMs, firstMs, peakMb, idleMb, channels, movies, runs);
    return 0;
}
