/*
 * Tests search from the account's lists to the results a screen would show. Most tests set up the
 * fake panel's lists, sign in, and then follow two objects: the catalogue, which tells whether
 * lists are still loading, and a results object, which keeps updating for one query. Delays,
 * custom lists and parental settings have to be in place before the sign-in or notifier that reads
 * them. The remaining tests cover the index by itself, a build overtaken by an account switch,
 * hidden categories and failing lists.
 */
#include "StateFixture.h"
#include "support/KeyringFaults.h"
#include "support/TestFutures.h"
#include "data/services/SecureStorageService.h"
#include "data/services/SettingsKeys.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ParentalControlNotifier.h"
#include "state/search/SearchStates.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

// Search over the fake panel's catalogue: channels One, Two, Three (categories 5, 3, 5); movies
// Batman Begins (7), Manhattan (8); series Mandalorian (9).
class TestSearchState : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StateFixture> f;

    // Gives each result as kind and name, such as "vod:Manhattan", in the order found, so one list
    // comparison checks kind, name and order together.
    static QStringList names(const std::vector<MediaRef> &refs)
    {
        QStringList out;
        for (const MediaRef &r : refs)
            out << ContentKinds::name(r.kind) + QLatin1Char(':') + r.name;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<StateFixture>();
        // The active source loads asynchronously; waiting here lets every test sign in from a
        // settled state.
        QTRY_VERIFY(!f->container->activeSource().loading());
    }
    void cleanup() { f.reset(); }

    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("MAN finds Batman and Manhattan, then the series")
            << "MAN" << QStringList{"vod:Batman Begins", "vod:Manhattan", "series:Mandalorian"};
        QTest::newRow("surrounding blanks are trimmed") << "  one " << QStringList{"live:One"};
        // "e" is in One, Three and Batman Begins, but not in Two, Manhattan or Mandalorian. Live
        // channels come before movies, and movies before series.
        QTest::newRow("live channels come first") << "e" << QStringList{"live:One", "live:Three", "vod:Batman Begins"};
        // Trimming leaves an empty query, which must find nothing rather than everything.
        QTest::newRow("spaces only") << "   " << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }

    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QVERIFY(f->signInXtream());
        auto results = f->container->search().results(query);
        auto catalog = f->container->search().catalog();
        // Waits for the lists first: the rows that expect nothing would otherwise pass before
        // anything had arrived.
        QTRY_VERIFY(!catalog->loading());
        QTRY_COMPARE(names(*results->results()), expected);
    }

    // The index matches names in place; whatever their script, what it finds is what a search
    // of the lower-cased name finds.
    void indexMatchesAsTheLowerCasedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("ASCII, any case") << "The BATMAN Returns" << "batman r" << true;
        // "[" and "{" differ by 0x20, exactly as "A" and "a" do, so folding case by that bit alone
        // would wrongly match here.
        QTest::newRow("ASCII neighbours of letters are not letters") << "A[B]" << "{b}" << false;
        // The match ends on the last character of the name, so the scan has to include the last
        // possible start position.
        QTest::newRow("at the very end") << "Channel 149999" << "9999" << true;
        QTest::newRow("longer than the name") << "Sky" << "sky news" << false;
        QTest::newRow("Cyrillic") << "Новости 24" << "новости" << true;
        QTest::newRow("Cyrillic other letters") << "Новости 24" << "нива" << false;
        QTest::newRow("accented capital") << "ÉCOLE Ñandú" << "école ñ" << true;
        QTest::newRow("Greek capital sigma") << "ΣΠΟΡ" << "σπορ" << true;
        // U+0130 lowers to "i" followed by a combining dot, so the lower-cased name is one unit
        // longer than the original and positions in the two no longer agree.
        QTest::newRow("dotted capital I lowers to two units") << "İstanbul" << "i̇st" << true;
        // In the lower-cased name the combining dot stands between "i" and "s", so "ist" does not
        // occur in it.
        QTest::newRow("dotted capital I is not a plain i") << "İstanbul" << "ist" << false;
        QTest::newRow("Kelvin sign lowers to ASCII k") << "Kids TV" << "kids" << true;
        // These letters take two UTF-16 units each, so lowering them has to work on surrogate
        // pairs and not on single units.
        QTest::newRow("outside the BMP") << "𐐀𐐁 Radio" << "𐐨𐐩" << true;
        QTest::newRow("CJK") << "東京 News" << "東京" << true;
        QTest::newRow("ASCII query in a mixed name") << "Café Kino" << "kino" << true;
        QTest::newRow("mixed query in an ASCII name") << "Cafe" << "café" << false;
    }

    void indexMatchesAsTheLowerCasedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(name.toLower().contains(query), found); // the row itself is right
        // Among other names, so that a hit is placed on its own item.
        const std::vector<QString> names{QStringLiteral("Zed"), QStringLiteral("İ"), name, QStringLiteral("Ωmega")};
        // build() and match() both read the names through this function. The return type is
        // spelled out because a lambda would otherwise return a copy of each string.
        const auto itself = [](const QString &n) -> const QString & { return n; };
        const SearchIndex index = SearchIndex::build(names, itself);
        std::vector<uint32_t> hits;
        index.match(names, itself, query, 10, hits);
        // A hit is a position in names, and the row's own name is at position 2, behind one whose
        // lower-cased form is longer than itself.
        QCOMPARE(std::find(hits.begin(), hits.end(), 2u) != hits.end(), found);
        // The neighbours may be hit as well, but only where they really contain the query.
        for (uint32_t hit : hits)
            QVERIFY(names[hit].toLower().contains(query));
    }

    void resultsFollowTheCatalogueAsItLoads()
    {
        // Set before signing in, so that the lists are still on their way when the checks below
        // expect loading and no results.
        f->listDelayMs = 300;
        QVERIFY(f->signInXtream());
        auto catalog = f->container->search().catalog();
        auto results = f->container->search().results(QStringLiteral("batman"));
        QVERIFY(catalog->loading());
        QVERIFY(results->results()->empty());
        // The same results object fills itself; the query is not asked again.
        QTRY_COMPARE(names(*results->results()), QStringList{QStringLiteral("vod:Batman Begins")});
        // The movies can be searchable before the other lists have arrived: loading ends later,
        // and the result stays.
        QTRY_VERIFY(!catalog->loading());
        QCOMPARE(names(*results->results()), QStringList{QStringLiteral("vod:Batman Begins")});
    }

    // A screen shows "No results" only when the flag is down: whenever it is down, every list
    // that has arrived must already be searchable.
    void notLoadingOnlyOnceTheListsAreSearchable()
    {
        f->listDelayMs = 100;
        QVERIFY(f->signInXtream());
        auto catalog = f->container->search().catalog();
        // Failures are collected and checked at the end, because QVERIFY inside the lambda would
        // leave only the lambda and let the test run on.
        QStringList doneWithoutResults;
        int doneSeen = 0;
        connect(catalog.get(), &StateNode::changed, this, [&] {
            if (catalog->loading())
                return;
            ++doneSeen;
            const QStringList found = names(catalog->search(QStringLiteral("man")));
            // "man" has three hits in the full catalogue: Batman Begins, Manhattan and
            // Mandalorian. Fewer while the flag is down means that a list was announced as done
            // before it could be searched.
            if (found.size() != 3)
                doneWithoutResults << found.join(QLatin1Char(','));
        });
        // Requires the handler to have seen the finished state at least once; otherwise an empty
        // list of failures would prove nothing.
        QTRY_VERIFY(!catalog->loading() && doneSeen > 0);
        QCOMPARE(names(catalog->search(QStringLiteral("man"))),
                 (QStringList{"vod:Batman Begins", "vod:Manhattan", "series:Mandalorian"}));
        QVERIFY2(doneWithoutResults.isEmpty(), qPrintable(doneWithoutResults.join(QLatin1Char('|'))));
    }

    // 320 channels and one movie match, 21 more than fit. The first 300 channels, Match 0 to Match
    // 299, take every place and the movie gets none.
    void atMost300ResultsLiveFirst()
    {
        QByteArray channels = "[";
        for (int i = 0; i < 320; ++i)
            channels += QByteArrayLiteral("{\"stream_id\":") + QByteArray::number(i) +
                        QByteArrayLiteral(",\"name\":\"Match ") + QByteArray::number(i) + "\"},";
        // Takes off the comma after the last entry, which JSON does not allow.
        channels.chop(1);
        channels += "]";
        f->liveStreams = channels;
        f->vodStreams = R"([{"stream_id":"1","name":"Match movie"}])";
        QVERIFY(f->signInXtream());
        auto results = f->container->search().results(QStringLiteral("match"));
        QTRY_COMPARE(results->results()->size(), size_t(300));
        for (const MediaRef &ref : *results->results())
            QCOMPARE(ref.kind, ContentKind::Live);
        QCOMPARE(results->results()->back().name, QStringLiteral("Match 299"));
    }

    // An index still being built when the account changes belongs to the previous account: it
    // must never become searchable, not even while the new account's lists are loading.
    void buildOverlappedByAnAccountSwitchIsDropped()
    {
        const QByteArray otherMovies = R"([{"stream_id":"30","name":"Robin Hood","category_id":"7"}])";
        const QByteArray homeMovies = f->vodStreams;
        auto movies = f->container->catalogue().vodItems();
        f->vodStreams = otherMovies;
        QVERIFY(f->signInXtream(QStringLiteral("Other")));
        // Kept as a copy, since current() will be the Home account by the time it is needed to
        // switch back.
        const Profile other = f->container->activeSource().current()->profile;
        QTRY_VERIFY(movies->state().isData());

        // Once Home's movies arrive, every worker is held, so their index waits to be built.
        QThreadPool *pool = QThreadPool::globalInstance();
        // One blocking task for each thread the pool may run; with one fewer, a free worker could
        // build the index at once.
        const int workers = pool->maxThreadCount();
        QSemaphore held;
        bool armed = true;
        // Slots run in the order they were connected, so this hook fills the pool before the
        // catalogue hears of the movies and queues its build. armed makes it act only once.
        connect(movies.get(), &StateNode::changed, this, [&] {
            if (!armed || !movies->state().isData())
                return;
            armed = false;
            for (int i = 0; i < workers; ++i)
                pool->start([&held] { held.acquire(); });
        });
        auto catalog = f->container->search().catalog(); // told of changes after the hook above
        // Other's movies were loaded before the hook was connected, so indexing them does not set
        // it off.
        QTRY_COMPARE(names(catalog->search(QStringLiteral("robin"))), QStringList{QStringLiteral("vod:Robin Hood")});

        f->vodStreams = homeMovies;
        QVERIFY(f->signInXtream(QStringLiteral("Home")));
        QTRY_VERIFY(!armed);

        // Back to Other while Home's index is still waiting; Other's lists take a while.
        f->vodStreams = otherMovies;
        // Long enough for Home's build to finish while Other's lists are still loading, which is
        // the moment under test.
        f->listDelayMs = 1500;
        QVERIFY(awaitFinished(f->container->activeSource().switchTo(other)));
        QTRY_VERIFY(movies->state().isLoading());
        // One permit for each blocked task. waitForDone() then returns only when the queued build
        // has run too.
        held.release(workers);
        pool->waitForDone();
        QTest::qWait(50); // the build's result is handed to the UI thread
        // Confirms that the next check still falls within the loading time; after it, Other's own
        // index could hide the fault.
        QVERIFY(movies->state().isLoading());
        // Only Home has a Batman movie, so a hit here would come from the previous account's
        // index.
        QCOMPARE(names(catalog->search(QStringLiteral("batman"))), QStringList());

        QTRY_COMPARE(names(catalog->search(QStringLiteral("robin"))), QStringList{QStringLiteral("vod:Robin Hood")});
        QCOMPARE(names(catalog->search(QStringLiteral("batman"))), QStringList());
    }

    // Parental control as an earlier run left it, before its notifier is built.
    void storeParental(bool enabled, const QStringList &locked)
    {
        f->storage->setSetting(SettingsKeys::parentalEnabled, enabled);
        f->storage->setSetting(SettingsKeys::parentalLockedCategories, locked);
    }

    // "n" finds every kind: One; Batman Begins, Manhattan; Mandalorian.
    void lockedCategoriesAreLeftOut_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<bool>("keyringRefusesTheCheck");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"live:One", "vod:Batman Begins", "vod:Manhattan", "series:Mandalorian"};
        QTest::newRow("parental control off: locked categories show")
            << false << QStringList{"5", "7", "9"} << false << all;
        QTest::newRow("a movie category locked")
            << true << QStringList{"7"} << false << QStringList{"live:One", "vod:Manhattan", "series:Mandalorian"};
        // Category 5 holds One and Three, but Three has no "n", so only One disappears from the
        // results.
        QTest::newRow("a live category locked")
            << true << QStringList{"5"} << false << QStringList{"vod:Batman Begins", "vod:Manhattan", "series:Mandalorian"};
        QTest::newRow("a series category locked")
            << true << QStringList{"9"} << false << QStringList{"live:One", "vod:Batman Begins", "vod:Manhattan"};
        // The keyring refused the PIN check: the PIN is unknown, and the lock holds.
        QTest::newRow("live and movie categories locked, PIN check refused")
            << true << QStringList{"5", "7"} << true << QStringList{"vod:Manhattan", "series:Mandalorian"};
    }

    void lockedCategoriesAreLeftOut()
    {
        QFETCH(bool, enabled);
        QFETCH(QStringList, locked);
        QFETCH(bool, keyringRefusesTheCheck);
        QFETCH(QStringList, expected);
        const QStringList all{"live:One", "vod:Batman Begins", "vod:Manhattan", "series:Mandalorian"};
        storeParental(enabled, locked);
        SecureStorageService &keyring = f->container->secureStorageService();
        // Has to be set before parentalControl() is called, so that the one refusal falls on the
        // notifier's start-up check.
        if (keyringRefusesTheCheck)
            keyring.setJobStarter(KeyringFaults::refuseFirstJobs(1));
        ParentalControlNotifier &parental = f->container->parentalControl();
        QVERIFY(f->signInXtream());
        auto results = f->container->search().results(QStringLiteral("n"));
        auto catalog = f->container->search().catalog();
        QTRY_VERIFY(!catalog->loading());
        QTRY_COMPARE(names(*results->results()), expected);
        if (keyringRefusesTheCheck) {
            QTRY_VERIFY(!parental.checkingPin());
            QVERIFY(!parental.pinKnown());
            // Checked again after the refusal, since the results above may have been compared
            // before the keyring answered.
            QCOMPARE(names(*results->results()), expected);
        }

        // Unlocked, the results come back at once: the indexes are not built again.
        parental.setLockedCategories({});
        // The event loop does not run between unlocking and these two checks, so the results must
        // be filtered anew right away, without going back to loading.
        QVERIFY(!catalog->loading());
        QCOMPARE(names(*results->results()), all);
        // With parental control off, locking again would hide nothing, so the steps below apply
        // only to the enabled rows.
        if (!enabled)
            return;

        // Locked again, then parental control switched off.
        parental.setLockedCategories(QSet<QString>(locked.cbegin(), locked.cend()));
        QCOMPARE(names(*results->results()), expected);
        // Works in the row with the refused check too: switching off shows everything, although
        // the categories are still in the locked set.
        QVERIFY(awaitFinished(parental.disable()));
        QCOMPARE(names(*results->results()), all);
        keyring.setJobStarter({});
    }

    // Hidden items are left out while matching, so they never take the places of visible ones.
    void hiddenResultsLeaveTheirPlacesToVisibleOnes()
    {
        QByteArray channels = "[";
        for (int i = 0; i < 320; ++i)
            channels += QByteArrayLiteral("{\"stream_id\":") + QByteArray::number(i) +
                        QByteArrayLiteral(",\"name\":\"Match ") + QByteArray::number(i) +
                        QByteArrayLiteral("\",\"category_id\":\"") + (i < 40 ? "5" : "3") + "\"},";
        channels.chop(1);
        channels += "]";
        f->liveStreams = channels;
        storeParental(true, {QStringLiteral("5")});
        // Called only to build the notifier, so that the stored lock is in force before any list
        // arrives.
        f->container->parentalControl();
        QVERIFY(f->signInXtream());
        auto results = f->container->search().results(QStringLiteral("match"));
        // Channels 0 to 39 are in the locked category, which leaves 320 - 40 = 280. Cutting to 300
        // first and hiding afterwards would leave only 260, ending at Match 299.
        QTRY_COMPARE(results->results()->size(), size_t(280));
        QCOMPARE(results->results()->front().name, QStringLiteral("Match 40"));
        QCOMPARE(results->results()->back().name, QStringLiteral("Match 319"));
        for (const MediaRef &ref : *results->results())
            QCOMPARE(ref.categoryId, QStringLiteral("3"));
    }

    void failedListIsSearchedAsEmpty()
    {
        QVERIFY(f->signInXtream());
        LocalHttpServer::Response failing;
        failing.status = 500;
        // Set after the sign-in, which has to succeed; the lists requested by the search below
        // then get status 500.
        f->server.route("/player_api.php", failing);
        auto results = f->container->search().results(QStringLiteral("a"));
        auto catalog = f->container->search().catalog();
        // A failed list must end the loading too, or a screen would wait for it without end.
        QTRY_VERIFY(!catalog->loading());
        // Gives late results time to show up. "a" would match Batman Begins, Manhattan and
        // Mandalorian if their lists had loaded.
        QTest::qWait(100);
        QVERIFY(results->results()->empty());
    }
};

QTEST_GUILESS_MAIN(TestSearchState)
#include "tst_search_state.moc"
