// How long a channel takes to show its first frame: from open() on our engine, and from
// loadfile on a bare libmpv handle with the same options, on the same streams, in one run.
// The first frame counts once libmpv has left its idle state with playback running (core-idle
// "no"), which is when a picture is on the output. Both run headless (vo=null, ao=null), so the
// figures are the engine's cost over libmpv, not the GPU's.
//
//   bench_zap [ROUNDS] [LIVE_URL LIVE_URL2 MOVIE_URL]
// Without URLs it starts the demo server (tools/demo-server/serve --port 0) itself.
#include "player/MpvEngine.h"
#include "support/DemoServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace {

constexpr qint64 BufferBytes = 37500000;
constexpr int TimeoutMs = 30000;

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs the event loop until `done` holds; false on time-out.
template <typename Predicate>
bool spinUntil(Predicate done, int timeoutMs = TimeoutMs)
{
    // Sleeps between events (a busy loop would take the CPU from libmpv's threads); the
    // ticking timer only bounds the wait.
    QTimer tick;
    tick.start(50);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void headless(PlayerEngine &engine)
{
    engine.setProperty(QStringLiteral("ao"), QStringLiteral("null"));
    engine.setProperty(QStringLiteral("vid"), QStringLiteral("auto"));
}

// open() on a ready engine until its picture runs; -1 on failure. Playing engines are reused
// for the channel switch.
double oursOnce(MpvEngine &engine, const QString &url)
{
    bool started = false, running = false, failed = false;
    QMetaObject::Connection buffering = QObject::connect(&engine, &PlayerEngine::bufferingChanged, [&](bool on) {
        if (on)
            started = true;
        else if (started)
            running = true;
    });
    QMetaObject::Connection error =
        QObject::connect(&engine, &PlayerEngine::errorOccurred, [&](const QString &) { failed = true; });
    QElapsedTimer clock;
    clock.start();
    engine.open(url, std::nullopt, true);
    const bool ok = spinUntil([&] { return running || failed; });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(buffering);
    QObject::disconnect(error);
    return ok && running ? ms : -1;
}

double oursFresh(const QString &url)
{
    MpvEngine engine(BufferBytes, false);
    headless(engine);
    if (!spinUntil([&] { return engine.ready(); }))
        return -1;
    return oursOnce(engine, url);
}

double bareOnce(const QString &url)
{
    mpv_handle *mpv = mpv_create();
    mpv_set_option_string(mpv, "vid", "no");
    mpv_initialize(mpv);
    for (const auto &[name, value] : MpvEngine::creationSettings(BufferBytes))
        mpv_set_property_string(mpv, name, value.toUtf8().constData());
    mpv_set_property_string(mpv, "ao", "null");
    mpv_set_property_string(mpv, "vid", "auto");
    mpv_set_property_string(mpv, "pause", "no");
    mpv_observe_property(mpv, 0, "core-idle", MPV_FORMAT_FLAG);

    QElapsedTimer clock;
    clock.start();
    const QByteArray bytes = url.toUtf8();
    const char *command[] = {"loadfile", bytes.constData(), nullptr};
    mpv_command(mpv, command);
    bool started = false;
    double ms = -1;
    while (clock.elapsed() < TimeoutMs) {
        mpv_event *event = mpv_wait_event(mpv, 1.0);
        if (event->event_id == MPV_EVENT_START_FILE)
            started = true;
        if (event->event_id == MPV_EVENT_END_FILE && started)
            break;
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && started) {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            if (property->format == MPV_FORMAT_FLAG && !*static_cast<int *>(property->data)) {
                ms = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
        }
    }
    mpv_terminate_destroy(mpv);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    const int rounds = args.isEmpty() ? 5 : std::max(1, args[0].toInt());

    DemoServerProcess demo;
    QString live, live2, movie;
    if (args.size() >= 4) {
        live = args[1];
        live2 = args[2];
        movie = args[3];
    } else {
        // Until its media exist the server holds stream requests: every open would time out.
        QString error;
        if (!demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error)
            || !demo.waitForMedia(&error)) {
            std::fprintf(stderr, "bench_zap: %s\n", qPrintable(error));
            return 1;
        }
        const QString base =
            QStringLiteral("%1/%2/%3/%4/").arg(demo.url(), QStringLiteral("%1"), demo.username(), demo.password());
        live = base.arg(QStringLiteral("live")) + QStringLiteral("1001.ts");
        live2 = base.arg(QStringLiteral("live")) + QStringLiteral("1002.ts");
        movie = base.arg(QStringLiteral("movie")) + QStringLiteral("200001.mp4");
    }

    // Warm-up: the demo server makes its media on first use, and caches fill.
    oursFresh(movie);
    bareOnce(live);

    QList<double> ours, bare, oursMovie, bareMovie, switches;
    for (int round = 0; round < rounds; ++round) {
        // Alternating keeps drift in the server's load from favouring either side.
        const double a = oursFresh(live), b = bareOnce(live);
        const double c = oursFresh(movie), d = bareOnce(movie);
        if (a > 0) ours << a;
        if (b > 0) bare << b;
        if (c > 0) oursMovie << c;
        if (d > 0) bareMovie << d;
        std::printf("round %d: live ours %.1f ms bare %.1f ms, movie ours %.1f ms bare %.1f ms\n", round + 1, a, b, c, d);
    }

    // Channel switches on one engine that keeps playing.
    {
        MpvEngine engine(BufferBytes, false);
        headless(engine);
        spinUntil([&] { return engine.ready(); });
        oursOnce(engine, live);
        for (int round = 0; round < rounds; ++round) {
            const double ms = oursOnce(engine, round % 2 ? live : live2);
            if (ms > 0)
                switches << ms;
        }
        engine.dispose();
    }

    const double oursMs = median(ours), bareMs = median(bare);
    const double oursMovieMs = median(oursMovie), bareMovieMs = median(bareMovie);
    std::printf("RESULT bench=zap rounds=%d ours_ms=%.1f bare_ms=%.1f ratio=%.3f movie_ours_ms=%.1f "
                "movie_bare_ms=%.1f movie_ratio=%.3f switch_ms=%.1f\n",
                rounds, oursMs, bareMs, bareMs > 0 ? oursMs / bareMs : -1, oursMovieMs, bareMovieMs,
                bareMovieMs > 0 ? oursMovieMs / bareMovieMs : -1, median(switches));
    return 0;
}
