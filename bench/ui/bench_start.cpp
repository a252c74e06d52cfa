// A start of the real program with a saved account against a server that delays each reply by
// 3 s: how long from process start until Home shows its counts and rows, on the large demo
// catalogue (50,000 channels, 150,000 movies, 20,000 series) and on an empty account; the frame
// gaps while the background refresh swaps the whole catalogue for another one; and the resident
// memory once the catalogue is in, with the bytes per catalogue item.
//
//   scripts/with-session tests/support/run-with-own-display build/bench/ui/bench_start [ROUNDS]
//
// Each start is a process of its own (this program again, with "--child"); its store, keyring
// entry and kept catalogue were made by a first child that signed in. Before every start the kept
// catalogue is put back as that sign-in left it, so every refresh replaces all of it. The figure
// of a start without a kept catalogue (every list from the network) is printed beside it.
//
// Each child also times every event its UI thread handles: the longest ones of the refresh are
// printed with their receiver's class and the event's type (what still holds up the frames), and
// the start is split into its steps (process start to main, main to the window shown, the window
// to Home with its catalogue).
#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/repositories/ContentRepository.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/CatalogueRefreshNotifier.h"
#include "support/DemoServerProcess.h"
#include "support/LocalHttpServer.h"
#include "support/RealAppWindow.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

// An event the UI thread took a while to handle.
struct LongEvent {
    qint64 startNs = 0;
    qint64 durationNs = 0;
    int type = 0;
    const char *receiverClass = "";
};

// The application, timing the events its own thread handles (outermost ones only: an event sent
// while another is handled counts in that one). Only the receiver's class is kept, read before
// the event is handled, as handling may delete the receiver.
class TimedApplication : public QGuiApplication {
public:
    static constexpr qint64 kNoteFromNs = 8'000'000;

    TimedApplication(int &argc, char **argv) : QGuiApplication(argc, argv) { m_clock.start(); }

    qint64 nsecsElapsed() const { return m_clock.nsecsElapsed(); }
    const std::vector<LongEvent> &longEvents() const { return m_long; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        const char *receiverClass = receiver ? receiver->metaObject()->className() : "";
        const int type = event->type();
        const qint64 start = m_clock.nsecsElapsed();
        ++m_depth;
        const bool result = QGuiApplication::notify(receiver, event);
        --m_depth;
        const qint64 took = m_clock.nsecsElapsed() - start;
        if (took >= kNoteFromNs)
            m_long.push_back({start, took, type, receiverClass});
        return result;
    }

private:
    QElapsedTimer m_clock;
    std::vector<LongEvent> m_long;
    int m_depth = 0;
};

QByteArray eventName(int type)
{
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QByteArray(name) : QByteArray::number(type);
}

constexpr int kDelayMs = 3000;
constexpr int kLargeItems = 50000 + 150000 + 20000;

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_start: %s\n", qPrintable(what));
    return 1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minimum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Runs events until `done` or the deadline, checking every few milliseconds: an event loop that
// sleeps in between, not a spin that would take the CPU from what is measured.
template <typename Done>
bool waitFor(Done done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QTimer deadline;
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(4);
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    loop.exec();
    return met;
}

// ---- the child: one start of the program ----

int childPrepare(const QStringList &args)
{
    // prepare HOME KEYRING URL USER PASS
    RealAppWindow window;
    QString error;
    if (!window.start(args[0], args[1], &error, true))
        return fail(error);
    AppContainer &container = window.container();
    if (!waitFor([&] { return container.router().path() == QLatin1String("/login"); }, 30000))
        return fail(QStringLiteral("the login screen did not show"));
    container.activeSource().loginXtream(QStringLiteral("Bench"), args[4], args[2], args[3]);
    if (!waitFor([&] { return container.router().path() == QLatin1String("/home"); }, 300000))
        return fail(QStringLiteral("signing in did not reach Home"));
    // Every start refreshes, so that every one of them measures a refresh.
    container.catalogueRefresh().setPolicy(int(CatalogueRefreshNotifier::Policy::EveryStart));
    const ActiveSource source = *container.activeSource().current();
    const QByteArray fingerprint = ContentRepository::sourceFingerprint(source);
    const KeptCatalogue &kept = container.contentRepository().keptCatalogue();
    using List = KeptCatalogue::List;
    const bool allKept = waitFor([&] {
        for (List list : {List::LiveCategories, List::VodCategories, List::SeriesCategories, List::LiveStreams,
                          List::VodStreams, List::Series}) {
            if (!kept.fetchedAt(source.profile.id, list, fingerprint))
                return false;
        }
        return true;
    }, 300000);
    if (!allKept)
        return fail(QStringLiteral("the catalogue was not kept"));
    QTest::qWait(500);
    return 0;
}

int childStart(const QStringList &args, qint64 mainAt)
{
    // start HOME KEYRING (fresh|kept)
    auto *timed = static_cast<TimedApplication *>(QCoreApplication::instance());
    const bool fresh = args[2] == QLatin1String("fresh");
    if (fresh)
        QDir(args[0] + QStringLiteral("/catalogues")).removeRecursively();
    RealAppWindow window;
    QString error;
    if (!window.start(args[0], args[1], &error, true))
        return fail(error);
    QQuickWindow *view = window.window();
    // Keeps frames coming: a gap between two frames is the UI thread at work.
    QQmlComponent ticker(qmlEngine(view), view);
    ticker.setData(R"(
        import QtQuick
        Rectangle {
            width: 4; height: 4; color: "#010101"
            NumberAnimation on x { from: 0; to: 40; duration: 1000; loops: Animation.Infinite }
        })", QUrl());
    if (auto *item = qobject_cast<QQuickItem *>(ticker.create()))
        item->setParentItem(view->contentItem());

    QElapsedTimer clock;
    clock.start();
    const qint64 windowAtNs = timed->nsecsElapsed();
    std::vector<qint64> swaps;
    QObject::connect(view, &QQuickWindow::frameSwapped, view, [&] { swaps.push_back(clock.nsecsElapsed()); },
                     Qt::DirectConnection);

    const auto homeShown = [&] {
        QQuickItem *home = window.findVisibleItem(QStringLiteral("homeScreen"));
        return home && home->property("liveLoaded").toBool() && home->property("moviesLoaded").toBool()
               && home->property("seriesLoaded").toBool();
    };
    if (!waitFor(homeShown, 120000))
        return fail(QStringLiteral("Home did not show its catalogue"));
    // Shown once the next frame is on screen.
    const size_t framesBefore = swaps.size();
    waitFor([&] { return swaps.size() > framesBefore; }, 5000);
    const qint64 shownAt = QDateTime::currentMSecsSinceEpoch();
    const qint64 shownNs = clock.nsecsElapsed();
    QQuickItem *home = window.findVisibleItem(QStringLiteral("homeScreen"));
    const int newest = home ? home->property("newestMovies").toList().size() : 0;
    const qint64 shownRssKb = statusKb("VmRSS:");

    double refreshMs = -1;
    double worstGap = 0;
    CatalogueStates &catalogue = window.container().catalogue();
    if (!fresh) {
        if (!waitFor([&] { return !catalogue.showsKeptCatalogue(); }, 120000))
            return fail(QStringLiteral("the background refresh did not finish"));
        refreshMs = double(clock.nsecsElapsed() - shownNs) / 1e6;
        QTest::qWait(3000); // the compare on a worker, the swap and the screens catching up
    } else {
        QTest::qWait(3000);
    }
    for (size_t i = 1; i < swaps.size(); ++i) {
        if (swaps[i - 1] >= shownNs)
            worstGap = std::max(worstGap, double(swaps[i] - swaps[i - 1]) / 1e6);
    }
    // The UI thread's longest events from Home on (the refresh and the swap), longest first.
    const qint64 shownAtNs = windowAtNs + shownNs;
    std::vector<LongEvent> during;
    for (const LongEvent &event : timed->longEvents()) {
        if (event.startNs >= shownAtNs)
            during.push_back(event);
    }
    std::sort(during.begin(), during.end(),
              [](const LongEvent &a, const LongEvent &b) { return a.durationNs > b.durationNs; });
    QByteArray longest;
    for (size_t i = 0; i < std::min<size_t>(4, during.size()); ++i)
        longest += QByteArray(i ? ", " : "") + QByteArray::number(double(during[i].durationNs) / 1e6, 'f', 1) +
                   " ms " + during[i].receiverClass + " " + eventName(during[i].type) + " at +" +
                   QByteArray::number((during[i].startNs - shownAtNs) / 1000000) + " ms";
    std::fprintf(stderr, "  UI thread after Home showed, longest events: %s\n",
                 longest.isEmpty() ? "none over 8 ms" : longest.constData());
    std::printf("CHILD shown_at=%lld main_at=%lld window_ms=%.0f newest=%d refresh_ms=%.0f worst_gap_ms=%.1f "
                "longest_ui_event_ms=%.1f shown_rss_kb=%lld rss_kb=%lld hwm_kb=%lld\n",
                shownAt, mainAt, double(windowAtNs) / 1e6, newest, refreshMs, worstGap,
                during.empty() ? 0.0 : double(during.front().durationNs) / 1e6, shownRssKb, statusKb("VmRSS:"),
                statusKb("VmHWM:"));
    std::fflush(stdout);
    return 0;
}

// ---- the parent ----

struct Run {
    double startMs = 0;
    double toMainMs = 0;   // process start to main()
    double toWindowMs = 0; // main() to the window shown
    double longestUiEventMs = 0;
    int newest = 0;
    double refreshMs = 0;
    double worstGapMs = 0;
    double shownRssMb = 0;
    double rssMb = 0;
    double hwmMb = 0;
};

// Runs a child to its end; a start child's figures, or (`figures` false) an empty Run.
std::optional<Run> runChild(const QStringList &arguments, QString *error, bool figures = true)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
    if (!waitFor([&] { return child.state() == QProcess::NotRunning; }, 600000)) {
        child.kill();
        *error = QStringLiteral("a child did not finish");
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *error = QStringLiteral("a child failed (%1)").arg(child.exitCode());
        return std::nullopt;
    }
    Run run;
    if (!figures)
        return run;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("CHILD "))
            continue;
        QUrlQuery fields(QString::fromLatin1(line.mid(6)).replace(QLatin1Char(' '), QLatin1Char('&')));
        const auto number = [&](const char *name) { return fields.queryItemValue(QString::fromLatin1(name)).toDouble(); };
        run.startMs = number("shown_at") - double(startedAt);
        run.toMainMs = number("main_at") - double(startedAt);
        run.toWindowMs = number("window_ms");
        run.longestUiEventMs = number("longest_ui_event_ms");
        run.newest = int(number("newest"));
        run.refreshMs = number("refresh_ms");
        run.worstGapMs = number("worst_gap_ms");
        run.shownRssMb = number("shown_rss_kb") / 1024;
        run.rssMb = number("rss_kb") / 1024;
        run.hwmMb = number("hwm_kb") / 1024;
        return run;
    }
    *error = QStringLiteral("a child printed no figures");
    return std::nullopt;
}

struct Account {
    QString name;
    QString home;
    QString keyring;
    std::vector<Run> kept;
    std::vector<Run> fresh;
};

bool measure(Account &account, int rounds, QString *error)
{
    const QString keptFolder = account.home + QStringLiteral("/catalogues");
    const QString signInCopy = account.home + QStringLiteral("/catalogues-at-sign-in");
    if (!copyFolder(keptFolder, signInCopy)) {
        *error = QStringLiteral("cannot copy the kept catalogue");
        return false;
    }
    for (int round = 0; round < rounds; ++round) {
        if (!copyFolder(signInCopy, keptFolder)) {
            *error = QStringLiteral("cannot put the kept catalogue back");
            return false;
        }
        auto run = runChild({QStringLiteral("start"), account.home, account.keyring, QStringLiteral("kept")}, error);
        if (!run)
            return false;
        std::fprintf(stderr, "%s, kept catalogue: Home after %.0f ms (main after %.0f, window after %.0f more; %d newest "
                             "movies), refresh in %.0f ms, worst gap %.1f ms, %.0f MB resident\n",
                     qPrintable(account.name), run->startMs, run->toMainMs, run->toWindowMs, run->newest,
                     run->refreshMs, run->worstGapMs, run->rssMb);
        account.kept.push_back(*run);
    }
    for (int round = 0; round < std::max(1, rounds / 2); ++round) {
        auto run = runChild({QStringLiteral("start"), account.home, account.keyring, QStringLiteral("fresh")}, error);
        if (!run)
            return false;
        std::fprintf(stderr, "%s, nothing kept: Home after %.0f ms\n", qPrintable(account.name), run->startMs);
        account.fresh.push_back(*run);
    }
    return true;
}

std::vector<double> field(const std::vector<Run> &runs, double Run::*member)
{
    std::vector<double> out;
    for (const Run &run : runs)
        out.push_back(run.*member);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 mainAt = QDateTime::currentMSecsSinceEpoch();
    TimedApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == QLatin1String("--child")) {
        if (args.value(1) == QLatin1String("prepare") && args.size() >= 7)
            return childPrepare(args.mid(2));
        if (args.value(1) == QLatin1String("start") && args.size() >= 5)
            return childStart(args.mid(2), mainAt);
        return fail(QStringLiteral("unknown child"));
    }
    const int rounds = args.isEmpty() ? 5 : std::max(1, args[0].toInt());
    QTemporaryDir root;
    QString error;

    // The empty account: a panel of its own whose lists are empty, as slow as the demo server.
    LocalHttpServer empty;
    int emptyDelayMs = 0;
    if (!empty.listen())
        return fail(QStringLiteral("cannot listen"));
    empty.route("/player_api.php", [&](const LocalHttpServer::Request &request) {
        const bool signIn = !QUrlQuery(QString::fromUtf8(request.query())).hasQueryItem(QStringLiteral("action"));
        const LocalHttpServer::Response answer = LocalHttpServer::Response::json(
            signIn ? R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})" : "[]");
        return emptyDelayMs > 0 ? LocalHttpServer::Response::delayed(answer, emptyDelayMs) : answer;
    });

    DemoServerProcess demo;
    if (!demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                    {QStringLiteral("--size"), QStringLiteral("large")}))
        return fail(error);

    const QString pid = QString::number(QCoreApplication::applicationPid());
    Account large{QStringLiteral("large"), root.path() + QStringLiteral("/large"),
                  QStringLiteral("TelvoraBenchStart-%1-large").arg(pid), {}, {}};
    Account none{QStringLiteral("empty"), root.path() + QStringLiteral("/empty"),
                 QStringLiteral("TelvoraBenchStart-%1-empty").arg(pid), {}, {}};
    QDir().mkpath(large.home);
    QDir().mkpath(none.home);
    if (!runChild({QStringLiteral("prepare"), large.home, large.keyring, demo.url(), demo.username(), demo.password()},
                  &error, false))
        return fail(error);
    if (!runChild({QStringLiteral("prepare"), none.home, none.keyring, empty.baseUrl(), QStringLiteral("user"),
                   QStringLiteral("pass")},
                  &error, false))
        return fail(error);

    // From here on every reply takes 3 s, and the demo catalogue is another one (seed 2), so
    // that every refresh swaps every item.
    const int port = QUrl(demo.url()).port();
    demo.stop();
    DemoServerProcess other;
    if (!other.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                     {QStringLiteral("--size"), QStringLiteral("large"), QStringLiteral("--seed"), QStringLiteral("2"),
                      QStringLiteral("--port"), QString::number(port), QStringLiteral("--fault"), QStringLiteral("slow=%1").arg(kDelayMs / 1000)}))
        return fail(error);
    if (QUrl(other.url()).port() != port)
        return fail(QStringLiteral("the demo server did not come back on its port"));
    emptyDelayMs = kDelayMs;

    if (!measure(none, rounds, &error) || !measure(large, rounds, &error))
        return fail(error);

    const double largeMin = minimum(field(large.kept, &Run::startMs));
    const double largeMedian = median(field(large.kept, &Run::startMs));
    const double emptyMin = minimum(field(none.kept, &Run::startMs));
    const double emptyMedian = median(field(none.kept, &Run::startMs));
    const double largeRss = median(field(large.kept, &Run::rssMb));
    const std::vector<double> gaps = field(large.kept, &Run::worstGapMs);
    const double emptyRss = median(field(none.kept, &Run::rssMb));
    std::printf("RESULT bench=start items=%d delay_ms=%d rounds=%d large_min_ms=%.0f large_median_ms=%.0f "
                "empty_min_ms=%.0f empty_median_ms=%.0f ratio_median=%.2f nothing_kept_large_median_ms=%.0f "
                "nothing_kept_empty_median_ms=%.0f refresh_worst_gap_ms_median=%.1f refresh_worst_gap_ms_max=%.1f\n",
                kLargeItems, kDelayMs, rounds, largeMin, largeMedian, emptyMin, emptyMedian,
                emptyMedian > 0 ? largeMedian / emptyMedian : 0, median(field(large.fresh, &Run::startMs)),
                median(field(none.fresh, &Run::startMs)), median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    const auto steps = [](const Account &account) {
        const double toMain = median(field(account.kept, &Run::toMainMs));
        const double toWindow = median(field(account.kept, &Run::toWindowMs));
        return std::array<double, 3>{toMain, toWindow, median(field(account.kept, &Run::startMs)) - toMain - toWindow};
    };
    const std::array<double, 3> largeSteps = steps(large);
    const std::array<double, 3> emptySteps = steps(none);
    std::printf("RESULT bench=start_steps large_to_main_ms=%.0f large_main_to_window_ms=%.0f "
                "large_window_to_home_ms=%.0f empty_to_main_ms=%.0f empty_main_to_window_ms=%.0f "
                "empty_window_to_home_ms=%.0f refresh_longest_ui_event_ms_median=%.1f\n",
                largeSteps[0], largeSteps[1], largeSteps[2], emptySteps[0], emptySteps[1], emptySteps[2],
                median(field(large.kept, &Run::longestUiEventMs)));
    std::printf("RESULT bench=memory items=%d empty_rss_mb=%.0f large_rss_mb=%.0f large_shown_rss_mb=%.0f "
                "large_peak_mb=%.0f bytes_per_item=%.0f\n",
                kLargeItems, emptyRss, largeRss, median(field(large.kept, &Run::shownRssMb)),
                median(field(large.kept, &Run::hwmMb)), (largeRss - emptyRss) * 1024 * 1024 / kLargeItems);
    return 0;
}
