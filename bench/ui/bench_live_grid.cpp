// Live TV on one category of many channels (10,000 by default), in the real window signed in to
// the demo server: how long the category takes to show, then the frames while Down is held from
// the first row to the last, and how many programme guides were asked for on the way; then the
// same keys on a bare GridView of the grid's shape, and ours against it (BareGridBaseline.h).
//   scripts/with-session tests/support/run-with-own-display build/bench/ui/bench_live_grid [CHANNELS] [KEY_MS]
#include "BareGridBaseline.h"
#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "state/local/ActiveSourceNotifier.h"
#include "support/DemoServerProcess.h"
#include "support/RealAppWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

int fail(const char *what)
{
    std::fprintf(stderr, "bench_live_grid: %s\n", what);
    return 1;
}

Qt::Key heldDown(int)
{
    return Qt::Key_Down;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int channels = args.size() > 0 ? std::max(100, args[0].toInt()) : 10000;
    // About the repeat rate of a held key on a desktop or a remote.
    const int keyMs = args.size() > 1 ? std::max(1, args[1].toInt()) : 33;

    DemoServerProcess demo;
    QString error;
    if (!demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                    {QStringLiteral("--big-live-category"), QString::number(channels), QStringLiteral("--verbose")}))
        return fail(qPrintable(error));
    QTemporaryDir home;
    RealAppWindow window;
    if (!window.start(home.path(), QStringLiteral("TelvoraBenchLiveGrid"), &error))
        return fail(qPrintable(error));
    Router &router = window.container().router();
    if (!QTest::qWaitFor([&] { return router.path() == QLatin1String("/login"); }, 30000))
        return fail("the login screen did not show");
    window.container().activeSource().loginXtream(QStringLiteral("Bench"), demo.password(), demo.url(),
                                                  demo.username());
    if (!QTest::qWaitFor([&] { return router.path() == QLatin1String("/home"); }, 180000))
        return fail("signing in did not reach Home");
    // Leaving the sync screen rebuilds the router once more, onto Home again.
    QTest::qWait(2000);

    // The big category is the first one, so Live TV opens on it.
    QElapsedTimer clock;
    clock.start();
    // From Home's entry in the section list: Down to Live TV, Enter.
    QTest::keyClick(window.window(), Qt::Key_Down);
    QTest::keyClick(window.window(), Qt::Key_Return);
    QQuickItem *grid = nullptr;
    if (!QTest::qWaitFor([&] {
            grid = window.findVisibleItem(QStringLiteral("channelGrid"));
            return grid && grid->isVisible() && grid->property("count").toInt() == channels;
        }, 60000)) {
        auto *screen = window.findVisibleItem(QStringLiteral("liveTvScreen"));
        std::fprintf(stderr, "at %s; screen %s, category \"%s\", grid %s with %d channels\n", qPrintable(router.location()),
                     screen ? "shown" : "missing", screen ? qPrintable(screen->property("selectedId").toString()) : "",
                     grid ? (grid->isVisible() ? "visible" : "hidden") : "missing",
                     grid ? grid->property("count").toInt() : 0);
        return fail("the category did not show its channels");
    }
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(1500); // the first screen settles and asks for its guides

    const int columns = std::max(1, grid->property("columns").toInt());
    const int guidesBefore = demo.requestsContaining(QStringLiteral("action=get_short_epg"));
    // Right goes from the section list to the categories, then into the grid.
    for (int step = 0; step < 3 && !grid->hasActiveFocus(); ++step) {
        QTest::keyClick(window.window(), Qt::Key_Right);
        QTest::qWait(200);
    }
    if (!grid->hasActiveFocus()) {
        QQuickItem *focused = window.window()->activeFocusItem();
        std::fprintf(stderr, "focus is on %s \"%s\"\n", focused ? focused->metaObject()->className() : "nothing",
                     focused ? qPrintable(focused->objectName()) : "");
        return fail("Right did not enter the grid");
    }

    Bench::FrameGaps gaps(window.window());
    Bench::KeyRepeat repeat(window.window(), keyMs, heldDown);
    Bench::DelegateProbe probe(grid);
    if (!probe.attached())
        std::fprintf(stderr, "no delegate model found: delegate times are not measured\n");
    const qint64 scrollStart = clock.nsecsElapsed();
    gaps.start();
    repeat.start();
    const bool reachedEnd = Bench::waitUntil([&] {
        return grid->property("currentIndex").toInt() >= channels - columns || repeat.keys() > channels;
    }, channels * keyMs * 4 + 60000);
    repeat.stop();
    gaps.stop();
    const qint64 scrollEnd = clock.nsecsElapsed();
    if (!reachedEnd || grid->property("currentIndex").toInt() < channels - columns)
        return fail("Down stopped moving through the grid");
    Bench::GridRun ours;
    ours.take(gaps, repeat, probe);
    QTest::qWait(1500); // where it stopped settles
    const int guides = demo.requestsContaining(QStringLiteral("action=get_short_epg")) - guidesBefore;

    // The same keys on a bare GridView of the same shape, with the app's window out of the way.
    const Bench::GridShape shape = Bench::GridShape::of(grid);
    window.window()->hide();
    const Bench::GridRun bare = Bench::runBareGrid(shape, keyMs, ours.keys, heldDown);

    std::printf("scrolled %d rows of %d columns in %.1f s, one Down every %d ms\n", ours.keys, columns,
                double(scrollEnd - scrollStart) / 1e9, keyMs);
    Bench::printAgainstBaseline("live_grid", ours, bare);
    std::printf("RESULT bench=live_grid items=%d frames=%d worst_frame_ms=%.1f p99_frame_ms=%.1f epg_requests=%d "
                "open_ms=%.0f\n",
                channels, ours.frames, ours.worstFrameMs, ours.p99FrameMs, guides, openMs);
    return 0;
}
