/*
 * Checks the lists, counts, details and short guides that follow the active account. A test asks
 * the catalogue or the guide for a state and holds it by shared pointer: while held, it loads
 * again on an account change, an invalidation or a sync, and once dropped it is disposed of. The
 * fixture's request counts tell whether a value came over the network or from a cache. Reloads
 * show as loading at once, before events run, so a wait started right after one cannot be
 * satisfied by the old value.
 */
#include "StateFixture.h"
#include "support/TestFutures.h"
#include "data/repositories/ContentRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/BrowseElements.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/catalogue/EpgStates.h"
#include "state/core/ErrorText.h"

#include <QtTest>

namespace {

// Runs the event loop until the state has data or an error, or the time is up. An error ends the
// wait early and gives false. A state that already has data returns true at once, so after a
// change that is not yet visible as loading, this would accept the old value.
template <typename State>
bool waitForData(const std::shared_ptr<State> &state, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!state->state().isData() && !state->state().hasError() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return state->state().isData();
}

// Deferred deletions are not handled by processEvents() outside a running event loop, so they are
// sent explicitly. The second call then handles whatever those deletions posted. Needed before
// counting live states.
void drainDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Each test starts signed out, with no request made yet. States held in a test's local variables
// are released when it returns, before cleanup() destroys the container they came from.
class TestCatalogueState : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StateFixture> f;

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<StateFixture>();
        // Let the restore of the (empty) saved state finish: signed out.
        QTRY_VERIFY(!f->container->activeSource().loading());
    }

    void cleanup() { f.reset(); }

    void signedOutListsAreEmptyWithoutRequests()
    {
        auto &catalogue = f->container->catalogue();
        auto live = catalogue.liveChannels();
        auto vod = catalogue.vodItems(QStringLiteral("7"));
        auto cats = catalogue.categories(ContentKind::Series);
        auto counts = catalogue.categoryCounts(ContentKind::Live);
        // Read without running the event loop: with no account the empty list is there at once,
        // with no loading phase for a screen to show.
        QVERIFY(live->state().isData());
        QVERIFY(live->state().value().empty());
        QVERIFY(vod->state().value().empty());
        QVERIFY(cats->state().value().empty());
        QVERIFY(counts->counts().empty());
        // Gives a request started by mistake time to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(f->totalRequests(), 0);
    }

    void countsFollowTheOrderOfFirstItems()
    {
        QVERIFY(f->signInXtream());
        auto counts = f->container->catalogue().categoryCounts(ContentKind::Live);
        // The counts are empty until the channel list has arrived.
        QTRY_VERIFY(!counts->counts().empty());
        // The channels come as One in 5, Two in 3 and Three in 5, which makes 5 the first with 2
        // and 3 the second with 1. Sorting by id would put 3 first and fail the comparison.
        const CategoryCounts expected{{QStringLiteral("5"), 2}, {QStringLiteral("3"), 1}};
        QCOMPARE(counts->counts(), expected);
        QCOMPARE(counts->countFor(QStringLiteral("3")), 1);
        QCOMPARE(counts->countFor(QStringLiteral("missing")), 0);
    }

    void droppedStateIsDisposedAndLoadsAgain()
    {
        QVERIFY(f->signInXtream());
        auto &catalogue = f->container->catalogue();
        // Compared against a starting count, since other instances may already be alive after the
        // sign-in.
        const size_t before = catalogue.liveInstanceCount();
        auto live = catalogue.liveChannels();
        QVERIFY(waitForData(live));
        QCOMPARE(catalogue.liveInstanceCount(), before + 1);
        QCOMPARE(f->requestsFor(QStringLiteral("get_live_streams")), 1);
        const int alive = StateNode::liveCount();
        live.reset();
        // The catalogue stops counting the state as soon as the last pointer goes, but the object
        // itself is deleted later, hence the drain before the next check.
        QCOMPARE(catalogue.liveInstanceCount(), before);
        drainDeferredDeletes();
        QCOMPARE(StateNode::liveCount(), alive - 1);

        live = catalogue.liveChannels();
        // A new instance starts from nothing: it does not pick up the dropped one's list, and the
        // panel is asked a second time.
        QVERIFY(live->state().isLoading());
        QVERIFY(waitForData(live));
        QCOMPARE(f->requestsFor(QStringLiteral("get_live_streams")), 2);
    }

    void playlistIsReadFromTheCacheAfterADrop()
    {
        QVERIFY(f->signInPlaylist());
        const int checked = f->playlistDownloads(); // the sign-in check downloads it once, for the catalogue too
        auto &catalogue = f->container->catalogue();
        auto live = catalogue.liveChannels();
        QVERIFY(waitForData(live));
        // Of the playlist's three entries, Film has a /movie/ address and counts as a movie, which
        // leaves Local News and Cartoons.
        QCOMPARE(live->state().value().size(), size_t(2));
        QCOMPARE(f->playlistDownloads(), checked);
        // Dropping the state does not drop the downloaded playlist, so the reload below adds no
        // download.
        live.reset();
        live = catalogue.liveChannels();
        QVERIFY(waitForData(live));
        auto categories = catalogue.categories(ContentKind::Live);
        QVERIFY(waitForData(categories));
        // The playlist names the group "news" before "Kids", so the categories are not simply in
        // playlist order.
        QCOMPARE(categories->state().value().front().name, QStringLiteral("Kids"));
        QCOMPARE(f->playlistDownloads(), checked);
        // Series of a playlist account: empty without loading anything.
        auto series = catalogue.seriesItems();
        QVERIFY(series->state().isData());
        QVERIFY(series->state().value().empty());
        // An empty item is enough here: the request is refused because of the kind of account.
        auto details = catalogue.seriesDetails(SeriesItem{});
        QTRY_VERIFY(details->state().hasError());
        QCOMPARE(errorText(details->state().error()), QStringLiteral("Series details require an Xtream Codes account."));
    }

    // Two playlist accounts whose movies share the id "m3u_1": each account sees its own.
    void detailsAreNeverSharedAcrossAccounts()
    {
        // The movie stands second here, as Film does in the fixture's own playlist, and the two
        // end up with equal ids.
        f->server.route("/films.m3u", [](const LocalHttpServer::Request &) {
            return LocalHttpServer::Response::withBody(
                "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Other News\nhttp://h/live/4.ts\n"
                "#EXTINF:-1 group-title=\"Movies\",Another Film\nhttp://h/movie/u/p/8.mkv\n",
                "audio/x-mpegurl");
        });
        auto &catalogue = f->container->catalogue();
        // Returns nothing on failure instead of using QVERIFY, whose bare return does not fit a
        // lambda with a result. The movie is returned by value because the list state is dropped
        // on leaving.
        auto firstMovieOf = [&catalogue]() -> std::optional<VodItem> {
            auto movies = catalogue.vodItems();
            if (!waitForData(movies) || movies->state().value().empty())
                return std::nullopt;
            return movies->state().value().front();
        };

        QVERIFY(f->signInPlaylist(QStringLiteral("A")));
        const auto movieA = firstMovieOf();
        QVERIFY(movieA);
        QCOMPARE(movieA->name, QStringLiteral("Film"));
        // Held across the change of account, so that both accounts' details are alive together.
        auto detailsA = catalogue.vodDetails(*movieA);
        QVERIFY(waitForData(detailsA));

        QVERIFY(f->signInPlaylist(QStringLiteral("B"), f->serverUrl() + QStringLiteral("/films.m3u")));
        const auto movieB = firstMovieOf();
        QVERIFY(movieB);
        // The condition the test rests on: with different ids, separate details would prove
        // nothing.
        QCOMPARE(movieB->streamId, movieA->streamId);
        auto detailsB = catalogue.vodDetails(*movieB);
        // Two states for one id, so the account must be part of what tells them apart.
        QVERIFY(detailsB != detailsA);
        QVERIFY(waitForData(detailsB));
        QCOMPARE(detailsB->state().value().item.name, QStringLiteral("Another Film"));
        // The first account's state, still watched, keeps its own record.
        QTRY_VERIFY(detailsA->state().isData());
        // Details looked up by id alone would show "Another Film" here.
        QCOMPARE(detailsA->state().value().item.name, QStringLiteral("Film"));
    }

    void invalidationKeepsThePreviousValueWhileLoading()
    {
        QVERIFY(f->signInXtream());
        auto vod = f->container->catalogue().vodItems();
        QVERIFY(waitForData(vod));
        // Kept to compare identity: the reload brings a list with the same contents, so only the
        // pointer can tell the old value from the new.
        const auto first = vod->state().valuePtr();
        // Set after the first load, so that just the reload is slow.
        f->listDelayMs = 300;
        f->container->catalogue().invalidateVodItems();
        QVERIFY(vod->state().isLoading());
        // A screen can go on showing the old list during a reload instead of turning blank.
        QCOMPARE(vod->state().valuePtr(), first);
        QVERIFY(waitForData(vod));
        QVERIFY(vod->state().valuePtr() != first);
        QCOMPARE(vod->state().value().size(), size_t(2));
    }

    void staleResultIsIgnored()
    {
        QVERIFY(f->signInXtream());
        auto live = f->container->catalogue().liveChannels();
        QVERIFY(waitForData(live));
        // The first recomputation answers slowly with the old list; the second, fast, with a new one.
        f->listDelayMs = 600;
        live->refresh();
        // Each refresh must get a higher generation than the one before, which is checked after
        // the second call.
        const quint64 slowGeneration = live->generation();
        f->listDelayMs = 0;
        // One channel instead of three, so the old list coming back would show in both the size
        // and the first name.
        f->liveStreams = R"([{"stream_id":9,"name":"Newest","category_id":"1"}])";
        live->refresh();
        QVERIFY(live->generation() > slowGeneration);
        QVERIFY(waitForData(live));
        QCOMPARE(live->state().value().front().name, QStringLiteral("Newest"));
        QTest::qWait(900); // the slow answer arrives and must change nothing
        QCOMPARE(live->state().value().size(), size_t(1));
        QCOMPARE(live->state().value().front().name, QStringLiteral("Newest"));
    }

    void switchingAccountRecomputesTheCatalogue()
    {
        QVERIFY(f->signInXtream());
        // The same state is held through both account changes below; the test never asks for it
        // again.
        auto live = f->container->catalogue().liveChannels();
        QVERIFY(waitForData(live));
        QCOMPARE(live->state().value().size(), size_t(3));
        QVERIFY(f->signInPlaylist());
        // While the state is loading, its previous three channels may still be readable, so 99, a
        // size no list here has, stands for "not ready" and keeps the poll going.
        QTRY_COMPARE(live->state().isData() ? live->state().value().size() : size_t(99), size_t(2));
        QCOMPARE(live->state().value().front().name, QStringLiteral("Local News"));
        QVERIFY(awaitFinished(f->container->activeSource().signOut()));
        // Signing out empties a watched list; the last account's channels do not stay behind.
        QTRY_VERIFY(live->state().isData() && live->state().value().empty());
    }

    void syncDownloadsThePlaylistAgain()
    {
        QVERIFY(f->signInPlaylist());
        auto live = f->container->catalogue().liveChannels();
        QVERIFY(waitForData(live));
        // Read once the list is loaded, so the sign-in's download is already included.
        const int downloads = f->playlistDownloads();
        f->container->catalogue().syncActiveSourceContent();
        QVERIFY(live->state().isLoading());
        QVERIFY(waitForData(live));
        // Without the sync a reload would be served from the cache, as the test of dropped states
        // shows. Exactly one more download is expected.
        QCOMPARE(f->playlistDownloads(), downloads + 1);
    }

    void syncRequestsEveryWatchedXtreamListAgain()
    {
        QVERIFY(f->signInXtream());
        auto &catalogue = f->container->catalogue();
        auto live = catalogue.liveChannels();
        auto vodAll = catalogue.vodItems();
        // A state for one category is separate from the one for all movies and loads by itself.
        auto vod7 = catalogue.vodItems(QStringLiteral("7"));
        auto categories = catalogue.categories(ContentKind::Vod);
        QVERIFY(waitForData(live) && waitForData(vodAll) && waitForData(vod7) && waitForData(categories));
        // Category 7 and all movies are two separate requests.
        QCOMPARE(f->requestsFor(QStringLiteral("get_vod_streams"), QString()), 1);
        QCOMPARE(f->requestsFor(QStringLiteral("get_vod_streams"), QStringLiteral("7")), 1);
        catalogue.syncActiveSourceContent();
        QVERIFY(waitForData(live) && waitForData(vodAll) && waitForData(vod7) && waitForData(categories));
        QTRY_COMPARE(f->requestsFor(QStringLiteral("get_live_streams")), 2);
        // Counted without a category: two movie lists, loaded once before the sync and once after
        // it, make 4.
        QCOMPARE(f->requestsFor(QStringLiteral("get_vod_streams")), 4);
        QCOMPARE(f->requestsFor(QStringLiteral("get_vod_categories")), 2);
        // No series list is held, so the sync has no reason to ask for one.
        QCOMPARE(f->requestsFor(QStringLiteral("get_series")), 0);
    }

    void listFailureBecomesTheStateError()
    {
        QVERIFY(f->signInXtream());
        LocalHttpServer::Response failing;
        failing.status = 500;
        // Replaces the whole panel, the account check included, so it has to come after the
        // sign-in.
        f->server.route("/player_api.php", failing);
        auto live = f->container->catalogue().liveChannels();
        QTRY_VERIFY(live->state().hasError());
        QCOMPARE(errorText(live->state().error()), QStringLiteral("Server responded with status 500."));
        auto counts = f->container->catalogue().categoryCounts(ContentKind::Live);
        // The counts are derived from the channel list, so they carry its error. No wait is
        // needed, as the failed list is still held.
        QVERIFY(counts->error());
    }

    void shortEpgFollowsTheSource()
    {
        auto &epg = f->container->epg();
        // Taken while signed out and kept to the end; in spite of its name, it is filled once an
        // Xtream account is active.
        auto none = epg.shortEpg(QStringLiteral("1"));
        QVERIFY(none->state().isData() && none->state().value().empty());
        QVERIFY(f->signInXtream());
        // The sign-in alone makes the held state load; nothing is asked for again.
        QTRY_VERIFY(none->state().isData() && !none->state().value().empty());
        QCOMPARE(none->state().value().front().title, QStringLiteral("News"));
        QVERIFY(f->signInPlaylist());
        QTRY_VERIFY(none->state().isData() && none->state().value().empty());
        // One request in all: neither the signed-out state nor the playlist account asked the
        // panel for a guide.
        QCOMPARE(f->requestsFor(QStringLiteral("get_short_epg")), 1);
    }

    // A channel cell is reused as the grid scrolls; one left without a channel keeps neither
    // the last channel's programmes nor its watch on that channel's short guide.
    void shortEpgElementWithoutAChannelReleasesTheLastOne()
    {
        // The cell below is handed no container, so the registration has to come before it is
        // used.
        f->container->registerWithQml();
        QVERIFY(f->signInXtream());
        auto &epg = f->container->epg();
        ShortEpgStateElement cell;
        // With no QML engine here, the test makes the engine's calls itself, in its order: begin,
        // set properties, complete.
        cell.classBegin();
        cell.setStreamId(QStringLiteral("1"));
        cell.componentComplete();
        QTRY_VERIFY(cell.model()->rowCount() > 0);
        // The cell is the one watcher of a short guide, which makes the zero expected below
        // meaningful.
        QCOMPARE(epg.liveInstanceCount(), size_t(1));

        cell.setStreamId(QString());
        drainDeferredDeletes();
        // The count drops although the cell itself lives on, so scrolled-away cells do not keep
        // guides loading.
        QCOMPARE(epg.liveInstanceCount(), size_t(0));
        QCOMPARE(cell.model()->rowCount(), 0);
        QVERIFY(cell.nowPlaying().isEmpty());
        // Without a channel the cell is neither waiting nor showing a value, so a screen does not
        // display a busy sign for it.
        QVERIFY(!cell.loading() && !cell.hasValue());

        cell.setStreamId(QStringLiteral("1")); // and it watches again once it has a channel
        QTRY_VERIFY(cell.model()->rowCount() > 0);
        // One watch again, not two: the earlier one was not left behind.
        QCOMPARE(epg.liveInstanceCount(), size_t(1));
    }
};

// States, timers and the test server need an event loop but no window, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestCatalogueState)
#include "tst_catalogue_state.moc"
