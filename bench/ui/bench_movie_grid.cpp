// The Movies screen on one category of many movies, in a real window: the real state container
// signs in to a playlist account served from this process, the screen opens on the category,
// then switches through the sort orders and scrolls the grid by key repeat. A small animation
// keeps frames coming, so every gap between two frames is time the UI thread was busy.
//
//   bench_movie_grid [MOVIES]        (150000 by default; needs a display: Xvfb or a desktop)
//
// Prints the frame gaps while sorting and scrolling (worst and 99th percentile; and scrolling
// alone, with its longest key), the longest wait from choosing an order to seeing it, and how long
// the screen took to show the grid; then
// the same keys on a bare GridView of the grid's shape, and ours against it (BareGridBaseline.h).

#include "BareGridBaseline.h"
#include "BenchEventLoop.h"
#include "BenchPlaylistServer.h"
#include "app/AppContainer.h"
#include "data/services/StorageService.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/ContentSortModel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

// A playlist of `movies` movies in one group, with names that sort differently from their order.
QByteArray playlist(int movies)
{
    static const char *words[] = {"Silent", "River", "Night", "Echo", "Storm", "Glass", "Iron", "Velvet",
                                  "Harbor", "Ember", "Winter", "Golden", "Hollow", "Crimson", "Paper", "Signal"};
    QByteArray out = "#EXTM3U\n";
    out.reserve(qsizetype(movies) * 110);
    quint32 seed = 12345;
    for (int i = 1; i <= movies; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const QByteArray name = QByteArray(words[(seed >> 8) % 16]) + ' ' + words[(seed >> 16) % 16] + ' ' +
                                QByteArray::number(int((seed >> 4) % 100000));
        out += "#EXTINF:-1 group-title=\"Films\"," + name + "\nhttp://127.0.0.1:9/movie/u/p/" +
               QByteArray::number(i) + ".mp4\n";
    }
    return out;
}

void spin(int ms)
{
    Bench::waitUntil([] { return false; }, ms);
}

// Key repeat, as a held Arrow Down; every 60 keys it turns to Up, and back.
Qt::Key heldKey(int n)
{
    return (n / 60) % 2 ? Qt::Key_Up : Qt::Key_Down;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const int movies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 150000;

    const QByteArray body = playlist(movies);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    Bench::servePlaylist(server, body, false);

    QTemporaryDir dir;
    StorageService storage(dir.path());
    storage.init();
    AppContainer container(&storage, false);
    container.registerWithQml();
    ActiveSourceNotifier &active = container.activeSource();
    Bench::waitUntil([&] { return active.hasValue(); });
    auto signedIn = active.loginM3u(std::nullopt, QStringLiteral("http://127.0.0.1:%1/list.m3u").arg(server.serverPort()),
                                    QStringLiteral("Bench"));
    if (!Bench::waitUntil([&] { return signedIn.isFinished(); }) || !active.signedIn()) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(active.error()));
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QElapsedTimer opened;
    opened.start();
    engine.loadData(R"(
        import QtQuick
        import Telvora
        Window {
            width: 1600; height: 900; visible: true; color: "black"
            property alias screen: screen
            VodScreen { id: screen; anchors.fill: parent; focus: true }
            // Keeps frames coming: a gap between two frames is the UI thread at work.
            Rectangle {
                width: 4; height: 4; color: "#010101"
                NumberAnimation on x { from: 0; to: 40; duration: 1000; loops: Animation.Infinite }
            }
        })");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *screen = window->property("screen").value<QQuickItem *>();

    const auto gridItem = [&] { return screen->property("grid").value<QQuickItem *>(); };
    const auto sortedModel = [&]() -> ContentSortModel * {
        QQuickItem *grid = gridItem();
        return grid ? grid->property("sorted").value<ContentSortModel *>() : nullptr;
    };
    if (!Bench::waitUntil([&] { return sortedModel() && sortedModel()->rowCount() == movies; })) {
        std::fprintf(stderr, "the grid did not show %d movies\n", movies);
        return 1;
    }
    const double openMs = double(opened.nsecsElapsed()) / 1e6;
    ContentSortModel *sorted = sortedModel();
    QMetaObject::invokeMethod(gridItem(), "focusFirstCard");
    spin(500);

    // From here on every frame gap counts.
    Bench::FrameGaps gaps(window);
    Bench::KeyRepeat repeat(window, 33, heldKey);
    Bench::DelegateProbe probe(gridItem()->property("grid").value<QQuickItem *>());
    if (!probe.attached())
        std::fprintf(stderr, "no delegate model found: delegate times are not measured\n");

    gaps.start();
    repeat.start();
    double sortMs = 0;
    for (const char *option : {"name", "rating", "playlistOrder", "dateAdded", "name"}) {
        QElapsedTimer clock;
        clock.start();
        screen->setProperty("sortOption", QString::fromLatin1(option));
        if (!Bench::waitUntil([&] { return !sorted->sorting(); })) {
            std::fprintf(stderr, "sorting by %s did not finish\n", option);
            return 1;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "sort %s: %.1f ms\n", option, ms);
        sortMs = std::max(sortMs, ms);
        spin(1500);
    }
    const size_t scrollingAlone = gaps.gaps.size();
    const size_t keysAlone = repeat.costs.size();
    spin(6000); // scrolling alone
    repeat.stop();
    gaps.stop();
    Bench::GridRun ours;
    ours.take(gaps, repeat, probe);

    // The same keys on a bare GridView of the same shape, with this window out of the way.
    const Bench::GridShape shape = Bench::GridShape::of(gridItem()->property("grid").value<QQuickItem *>());
    window->hide();
    const Bench::GridRun bare = Bench::runBareGrid(shape, 33, ours.keys, heldKey);

    const std::vector<double> scrolling(gaps.gaps.begin() + qsizetype(scrollingAlone), gaps.gaps.end());
    // The keys that land just after a new order rebuild the whole screen of cards.
    const std::vector<double> keysScrolling(repeat.costs.begin() + qsizetype(keysAlone), repeat.costs.end());
    std::fprintf(stderr, "%d frames, %d key repeats, grid shown after %.0f ms; scrolling alone: p99 %.1f ms, worst %.1f ms, "
                 "longest key %.1f ms\n",
                 ours.frames, ours.keys, openMs, Bench::percentile(scrolling, 0.99), Bench::longest(scrolling),
                 Bench::longest(keysScrolling));
    Bench::printAgainstBaseline("movie_grid", ours, bare);
    std::printf("RESULT bench=movie_grid items=%d worst_frame_ms=%.1f p99_frame_ms=%.1f sort_ms=%.1f open_ms=%.0f "
                "frames=%d keys=%d\n",
                movies, ours.worstFrameMs, ours.p99FrameMs, sortMs, openMs, ours.frames, ours.keys);
    return 0;
}
