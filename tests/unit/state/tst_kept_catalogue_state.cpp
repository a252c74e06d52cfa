/*
 * Tests how the program keeps a copy of an account's catalogue on disk and shows it at the next
 * start. Most tests sign in against a local fake panel, wait until the lists are kept, alter the
 * copy or the panel's answers, restart, and then compare the shown lists and the request counts.
 * The fixture outlives a restart, so request counts run on across the two starts. The order
 * matters: the copy's age and the panel's replies must be set before the restart, and a list must
 * be watched before its refresh can be observed.
 */
#include "StateFixture.h"
#include "support/TestFutures.h"
#include "core/network/AppException.h"
#include "state/core/ErrorText.h"
#include "data/repositories/ContentRepository.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/CatalogueRefreshNotifier.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

using List = KeptCatalogue::List;
using Response = LocalHttpServer::Response;

namespace {

// The lists a panel account keeps, one kept reply per entry. A playlist account keeps
// List::Playlist instead, so the helpers that loop over this vector suit only tests that begin
// with signInAndKeep().
const std::vector<List> kXtreamLists{List::LiveCategories, List::VodCategories, List::SeriesCategories,
                                     List::LiveStreams,    List::VodStreams,    List::Series};

// Runs the event loop until the state holds data, fails or the time is up. An error ends the wait
// at once and is logged, so a failing test shows its cause; both an error and a timeout return
// false.
template <typename State>
bool waitForValue(const std::shared_ptr<State> &state, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!state->state().isData() && !state->state().hasError() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (state->state().hasError())
        qWarning() << "state failed:" << errorText(state->state().error());
    return state->state().isData();
}

// Keeps the order of the items, so comparisons made with it check the list order as well as the
// content.
QStringList namesOf(const std::vector<VodItem> &items)
{
    QStringList names;
    for (const VodItem &item : items)
        names << item.name;
    return names;
}

// Every status a state passes through, from the moment it is watched.
struct StatusLog {
    // The first entry is the status at construction, before any signal. Create the log right after
    // asking for the state, before events run, or early changes are missed.
    std::vector<LoadStatus> statuses;
    template <typename State>
    explicit StatusLog(const std::shared_ptr<State> &state)
    {
        statuses.push_back(state->state().status());
        // The lambda holds a raw pointer because a shared_ptr stored in the state's own connection
        // would keep the state alive for good. It also captures this, so the log must stay at its
        // address while the state can still signal.
        QObject::connect(state.get(), &StateNode::changed, state.get(),
                         [this, raw = state.get()] { statuses.push_back(raw->state().status()); });
    }
    // Tells whether a list already on screen went back to loading. Loading, Data, Data gives
    // false; Loading, Data, Loading, Data gives true. Without any Data both searches end at end(),
    // which gives false.
    bool loadedAfterFirstValue() const
    {
        const auto first = std::find(statuses.begin(), statuses.end(), LoadStatus::Data);
        return std::find(first, statuses.end(), LoadStatus::Loading) != statuses.end();
    }
};

} // namespace

// The fixture is built anew for each test, so no kept file, setting or request count carries over
// from one test to the next.
class TestKeptCatalogueState : public QObject {
    Q_OBJECT

    std::unique_ptr<StateFixture> f;

    // Looked up through the fixture at each call instead of being stored, so it reaches the
    // current container after a restart too.
    const KeptCatalogue &kept() const { return f->container->contentRepository().keptCatalogue(); }
    // Dereferences the active source, as fingerprint() does, so both need a signed-in account.
    QString accountId() const { return f->container->activeSource().current()->profile.id; }
    QByteArray fingerprint() const
    {
        return ContentRepository::sourceFingerprint(*f->container->activeSource().current());
    }

    // Signs in and waits until every list Home shows has been kept.
    bool signInAndKeep()
    {
        if (!f->signInXtream())
            return false;
        auto &catalogue = f->container->catalogue();
        auto live = catalogue.liveChannels();
        auto vod = catalogue.vodItems();
        auto series = catalogue.seriesItems();
        // The three category states are requested before the first wait, so they can load side by
        // side with the lists above. The local also holds the handles until the function returns.
        auto categories = {catalogue.categories(ContentKind::Live), catalogue.categories(ContentKind::Vod),
                           catalogue.categories(ContentKind::Series)};
        if (!waitForValue(live) || !waitForValue(vod) || !waitForValue(series))
            return false;
        for (const auto &c : categories) {
            if (!waitForValue(c))
                return false;
        }
        // A value on screen does not mean its copy is on disk yet, so the store itself is polled.
        // The six lists share one deadline of 15 seconds; once it has passed, the remaining loops
        // end at once and the result is false.
        QDeadlineTimer deadline(15000);
        for (const List list : kXtreamLists) {
            while (!kept().fetchedAt(accountId(), list, fingerprint()) && !deadline.hasExpired())
                QTest::qWait(10);
        }
        return !deadline.hasExpired();
    }

    // Makes every kept list look fetched `ageSeconds` ago.
    void ageKeptCopy(qint64 ageSeconds)
    {
        // A negative age puts the time in the future: -3600 stamps the copy one hour ahead, as if
        // the clock had since been set back.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - ageSeconds;
        for (const List list : kXtreamLists) {
            auto reply = kept().read(accountId(), list, fingerprint());
            QVERIFY(reply);
            // Only the time changes. The body is written back as it was, so a refresh that gets
            // the same reply from the panel finds nothing new.
            reply->fetchedAtUtc = at;
            QVERIFY(kept().keep(accountId(), list, *reply));
        }
    }

    void restartSignedIn()
    {
        // The account is restored asynchronously, so the wait is needed before accountId() or
        // fingerprint() can be used again.
        f->restart();
        QTRY_VERIFY(f->container->activeSource().current());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<StateFixture>();
        QTRY_VERIFY(!f->container->activeSource().loading());
    }

    void cleanup() { f.reset(); }

    void freshCopyIsShownWithoutTheNetwork()
    {
        QVERIFY(signInAndKeep());
        restartSignedIn();
        // Counted before the first list is watched, so a request caused by any of the four lists
        // below would show in the final comparison.
        const int before = f->totalRequests();
        auto &catalogue = f->container->catalogue();
        QVERIFY(catalogue.showsKeptCatalogue());
        auto vod = catalogue.vodItems();
        auto live = catalogue.liveChannels();
        auto liveCategories = catalogue.categories(ContentKind::Live);
        auto oneCategory = catalogue.vodItems(QStringLiteral("8"));
        QVERIFY(waitForValue(vod));
        QVERIFY(waitForValue(live));
        QVERIFY(waitForValue(liveCategories));
        QVERIFY(waitForValue(oneCategory));
        QCOMPARE(namesOf(vod->state().value()), QStringList({"Batman Begins", "Manhattan"}));
        QCOMPARE(live->state().value().size(), size_t(3));
        QCOMPARE(liveCategories->state().value().at(1).name, QStringLiteral("Sport"));
        // One category is picked out of the kept whole list.
        QCOMPARE(namesOf(oneCategory->state().value()), QStringList({"Manhattan"}));
        // A missing request cannot be waited for; this gives a late refresh time to reach the
        // server before the count is compared.
        QTest::qWait(100);
        QCOMPARE(f->totalRequests(), before);
        QVERIFY(f->container->catalogueRefresh().notice().isEmpty());
    }

    void listsReadAheadAreTakenOnce()
    {
        // The lists read ahead at a start (while the password is on its way) serve the next kept
        // read of each, whole or one category of it, and only that one.
        QVERIFY(signInAndKeep());
        const ActiveSource source = *f->container->activeSource().current();
        ContentRepository &content = f->container->contentRepository();
        using Origin = ContentRepository::Origin;
        content.prefetchKept(source.profile);
        // Reading one category must use up the whole list read ahead. The second prefetch below
        // then supplies the unfiltered read, after which nothing read ahead should be left.
        const auto one = outcome(content.getVodItems(source, QStringLiteral("8"), Origin::Kept));
        QVERIFY(one);
        QCOMPARE(namesOf(*one), QStringList({"Manhattan"}));
        content.prefetchKept(source.profile);
        const auto whole = outcome(content.getVodItems(source, std::nullopt, Origin::Kept));
        QVERIFY(whole);
        QCOMPARE(namesOf(*whole), QStringList({"Batman Begins", "Manhattan"}));

        // The copy on disk changes: the next kept read reads it, not a list read ahead earlier.
        auto reply = kept().read(accountId(), List::VodStreams, fingerprint());
        QVERIFY(reply);
        // Only the bytes differ from the old copy. If a list read ahead were still served, the
        // read below would give the two old names instead of Heat.
        reply->body.bytes = R"([{"stream_id":"12","name":"Heat","category_id":"7"}])";
        QVERIFY(kept().keep(accountId(), List::VodStreams, *reply));
        const auto again = outcome(content.getVodItems(source, std::nullopt, Origin::Kept));
        QVERIFY(again);
        QCOMPARE(namesOf(*again), QStringList({"Heat"}));
    }

    void oldCopyIsReplacedInPlace()
    {
        QVERIFY(signInAndKeep());
        ageKeptCopy(2 * 3600);
        // Heat stands between the two old films, so a refresh that merely appended new items to
        // the shown list would fail the comparison below.
        f->vodStreams = R"([{"stream_id":"10","name":"Batman Begins","category_id":"7","rating":"7.5"},
                            {"stream_id":"12","name":"Heat","category_id":"7"},
                            {"stream_id":"11","name":"Manhattan","category_id":"8"}])";
        f->listDelayMs = 300; // the kept copy is on screen well before the panel answers
        restartSignedIn();
        auto vod = f->container->catalogue().vodItems();
        StatusLog log(vod);
        QVERIFY(waitForValue(vod));
        QCOMPARE(namesOf(vod->state().value()), QStringList({"Batman Begins", "Manhattan"}));
        QTRY_COMPARE(namesOf(vod->state().value()), QStringList({"Batman Begins", "Heat", "Manhattan"}));
        QVERIFY(!log.loadedAfterFirstValue());
        QCOMPARE(f->requestsFor(QStringLiteral("get_vod_streams")), 2); // the sign-in's and the refresh
        // Every list in: later lists load from the network again, and the copy is the new one.
        QTRY_VERIFY(!f->container->catalogue().showsKeptCatalogue());
        QTRY_VERIFY(kept().read(accountId(), List::VodStreams, fingerprint())->body.bytes.contains("Heat"));
        QVERIFY(f->container->catalogueRefresh().notice().isEmpty());
    }

    void unchangedRefreshKeepsTheSameList()
    {
        QVERIFY(signInAndKeep());
        ageKeptCopy(2 * 3600);
        restartSignedIn();
        auto live = f->container->catalogue().liveChannels();
        QVERIFY(waitForValue(live));
        // Remembers the address of the shown list, not its content. The same pointer after the
        // refresh proves that the value was not replaced by an equal one.
        const auto shown = live->state().valuePtr();
        QTRY_VERIFY(!f->container->catalogue().showsKeptCatalogue());
        // Two requests, the sign-in's and the refresh's, prove that a refresh did take place;
        // without one the pointer comparison would prove nothing.
        QCOMPARE(f->requestsFor(QStringLiteral("get_live_streams")), 2);
        QTest::qWait(50);
        QCOMPARE(live->state().valuePtr(), shown);
    }

    void offlineKeepsTheCopyAndSaysSo()
    {
        QVERIFY(signInAndKeep());
        // 7260 seconds is a minute past two full hours, which the notice is expected to give as "2
        // hours ago".
        ageKeptCopy(2 * 3600 + 60);
        // Set before the restart, so the panel calls of the new start fail from the first one on,
        // and the account has to be restored without them.
        f->server.route("/player_api.php", Response::withStatus(500));
        restartSignedIn();
        auto &catalogue = f->container->catalogue();
        auto vod = catalogue.vodItems();
        StatusLog log(vod);
        QVERIFY(waitForValue(vod));
        const QString expected = QStringLiteral("Showing the catalogue from 2 hours ago; couldn't refresh: ")
                                 + AppMessages::unexpectedStatus(500);
        QTRY_COMPARE(f->container->catalogueRefresh().notice(), expected);
        QCOMPARE(namesOf(vod->state().value()), QStringList({"Batman Begins", "Manhattan"}));
        QVERIFY(vod->state().isData());
        QVERIFY(!log.loadedAfterFirstValue());
        // Still browsable offline: a category watched now comes from the copy.
        QVERIFY(catalogue.showsKeptCatalogue());
        auto action = catalogue.vodItems(QStringLiteral("7"));
        QVERIFY(waitForValue(action));
        QCOMPARE(namesOf(action->state().value()), QStringList({"Batman Begins"}));

        // The Home sync asks the network, whatever is kept.
        catalogue.syncActiveSourceContent();
        // Checked without waiting: the sync must drop the notice and the kept copy at once. With
        // the panel still answering 500, the watched list then ends in an error instead of falling
        // back to the copy.
        QVERIFY(f->container->catalogueRefresh().notice().isEmpty());
        QVERIFY(!catalogue.showsKeptCatalogue());
        QTRY_VERIFY(vod->state().hasError());
    }

    // Ages lie on both sides of each limit: 50 minutes is 3000 seconds, under the hour's 3600,
    // while 61 minutes is 3660 and over it. A copy stamped in the future counts as due, or a clock
    // set back would hold off the refresh until time caught up.
    void refreshPolicy_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("refreshes");
        using P = CatalogueRefreshNotifier::Policy;
        QTest::newRow("every start, a minute old") << int(P::EveryStart) << qint64(60) << true;
        QTest::newRow("every hour, 50 minutes old") << int(P::EveryHour) << qint64(50 * 60) << false;
        QTest::newRow("every hour, 61 minutes old") << int(P::EveryHour) << qint64(61 * 60) << true;
        QTest::newRow("every hour, clock set back") << int(P::EveryHour) << qint64(-3600) << true;
        QTest::newRow("every 6 hours, 5 hours old") << int(P::Every6Hours) << qint64(5 * 3600) << false;
        QTest::newRow("every 6 hours, 7 hours old") << int(P::Every6Hours) << qint64(7 * 3600) << true;
        QTest::newRow("only by hand, a month old") << int(P::ByHand) << qint64(30 * 86400) << false;
    }

    void refreshPolicy()
    {
        QFETCH(int, policy);
        QFETCH(qint64, age);
        QFETCH(bool, refreshes);
        QVERIFY(signInAndKeep());
        // Set before the restart, so the new start has to read it from the store. An empty string
        // means the setting was saved.
        QCOMPARE(f->container->catalogueRefresh().setPolicy(policy), QString());
        ageKeptCopy(age);
        restartSignedIn();
        // The choice was stored, and read by the new start.
        QCOMPARE(f->container->catalogueRefresh().policyIndex(), policy);
        const int before = f->requestsFor(QStringLiteral("get_live_streams"));
        auto live = f->container->catalogue().liveChannels();
        QVERIFY(waitForValue(live));
        if (refreshes) {
            QTRY_COMPARE(f->requestsFor(QStringLiteral("get_live_streams")), before + 1);
        } else {
            // With no refresh expected there is no event to wait for, so the test allows 150 ms
            // for an unwanted request to arrive.
            QTest::qWait(150);
            QCOMPARE(f->requestsFor(QStringLiteral("get_live_streams")), before);
            QVERIFY(f->container->catalogue().showsKeptCatalogue());
        }
    }

    void damagedCopyLoadsFromTheNetwork()
    {
        QVERIFY(signInAndKeep());
        const QString path = kept().filePath(accountId(), List::VodStreams);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Cutting off the last 7 bytes leaves a file that exists but is incomplete, so the read
        // has to notice the damage and not just a missing file.
        QVERIFY(file.resize(file.size() - 7));
        file.close();
        restartSignedIn();
        // Taken after the restart, so the one extra request counted below belongs to the load that
        // replaces the damaged copy.
        const int before = f->requestsFor(QStringLiteral("get_vod_streams"));
        auto vod = f->container->catalogue().vodItems();
        QVERIFY(waitForValue(vod));
        QCOMPARE(namesOf(vod->state().value()), QStringList({"Batman Begins", "Manhattan"}));
        QCOMPARE(f->requestsFor(QStringLiteral("get_vod_streams")), before + 1);
        // The damaged file went, and the reply of the network took its place.
        QTRY_VERIFY(kept().read(accountId(), List::VodStreams, fingerprint()));
    }

    void playlistOfTheSignInIsKeptAndShownAtTheNextStart()
    {
        QVERIFY(f->signInPlaylist());
        // The account check's download became the account's kept playlist.
        QTRY_VERIFY(kept().fetchedAt(accountId(), List::Playlist, fingerprint()));
        // Once the playlist is kept under the account, the pending file must be gone and not
        // linger beside it.
        QVERIFY(!QFile::exists(kept().folder() + QStringLiteral("/pending-playlist.bin")));
        QVERIFY(!f->container->catalogue().showsKeptCatalogue());
        const int downloads = f->playlistDownloads();
        restartSignedIn();
        auto live = f->container->catalogue().liveChannels();
        QVERIFY(waitForValue(live));
        QCOMPARE(live->state().value().size(), size_t(2));
        QTest::qWait(100);
        QCOMPARE(f->playlistDownloads(), downloads);
    }

    void playlistAccountStartsOfflineFromItsCopy()
    {
        QVERIFY(f->signInPlaylist());
        QTRY_VERIFY(kept().fetchedAt(accountId(), List::Playlist, fingerprint()));
        f->server.route("/list.m3u", Response::withStatus(503));
        // The copy is only moments old, so a policy with an age limit would not refresh it.
        // EveryStart forces the download that meets the 503 and brings up the notice.
        QCOMPARE(f->container->catalogueRefresh().setPolicy(int(CatalogueRefreshNotifier::Policy::EveryStart)),
                 QString());
        restartSignedIn();
        auto &catalogue = f->container->catalogue();
        auto live = catalogue.liveChannels();
        // In a playlist the category is asked for by its name. The whole live list, this category
        // and the films all come from the one kept playlist.
        auto kids = catalogue.liveChannels(QStringLiteral("Kids"));
        auto movies = catalogue.vodItems();
        QVERIFY(waitForValue(live));
        QVERIFY(waitForValue(kids));
        QVERIFY(waitForValue(movies));
        QCOMPARE(live->state().value().size(), size_t(2));
        QCOMPARE(kids->state().value().front().name, QStringLiteral("Cartoons"));
        QCOMPARE(namesOf(movies->state().value()), QStringList({"Film"}));
        QTRY_VERIFY(f->container->catalogueRefresh().notice().endsWith(AppMessages::unexpectedStatus(503)));
        QVERIFY(f->container->catalogueRefresh().notice().startsWith(
            QStringLiteral("Showing the catalogue from just now; couldn't refresh: ")));
        QCOMPARE(live->state().value().size(), size_t(2));
    }

    void removingTheAccountDeletesItsCopy()
    {
        QVERIFY(signInAndKeep());
        // Worked out while the account is still active, since accountId() needs a current source.
        const QString folder = kept().accountFolder(accountId());
        QVERIFY(QDir(folder).exists());
        // Copied by value, because the deletion below removes the account that the active source
        // refers to.
        const Profile profile = f->container->activeSource().current()->profile;
        QVERIFY(done(f->container->activeSource().deleteProfile(profile)));
        QVERIFY(!QDir(folder).exists());
    }
};

QTEST_MAIN(TestKeptCatalogueState)
#include "tst_kept_catalogue_state.moc"
