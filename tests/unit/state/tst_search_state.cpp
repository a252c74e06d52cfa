#include "StateFixture.h"
#include "support/TestFutures.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/search/SearchStates.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

// Search over the fake panel's catalogue: channels One, Two, Three; movies Batman Begins,
// Manhattan; series Mandalorian.
class TestSearchState : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StateFixture> f;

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
        QTest::newRow("live channels come first") << "e" << QStringList{"live:One", "live:Three", "vod:Batman Begins"};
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
        QTRY_VERIFY(!catalog->loading());
        QTRY_COMPARE(names(*results->results()), expected);
    }

    void resultsFollowTheCatalogueAsItLoads()
    {
        f->listDelayMs = 300;
        QVERIFY(f->signInXtream());
        auto catalog = f->container->search().catalog();
        auto results = f->container->search().results(QStringLiteral("batman"));
        QVERIFY(catalog->loading());
        QVERIFY(results->results()->empty());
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
        QStringList doneWithoutResults;
        int doneSeen = 0;
        connect(catalog.get(), &StateNode::changed, this, [&] {
            if (catalog->loading())
                return;
            ++doneSeen;
            const QStringList found = names(catalog->search(QStringLiteral("man")));
            if (found.size() != 3)
                doneWithoutResults << found.join(QLatin1Char(','));
        });
        QTRY_VERIFY(!catalog->loading() && doneSeen > 0);
        QCOMPARE(names(catalog->search(QStringLiteral("man"))),
                 (QStringList{"vod:Batman Begins", "vod:Manhattan", "series:Mandalorian"}));
        QVERIFY2(doneWithoutResults.isEmpty(), qPrintable(doneWithoutResults.join(QLatin1Char('|'))));
    }

    void atMost300ResultsLiveFirst()
    {
        QByteArray channels = "[";
        for (int i = 0; i < 320; ++i)
            channels += QByteArrayLiteral("{\"stream_id\":") + QByteArray::number(i) +
                        QByteArrayLiteral(",\"name\":\"Match ") + QByteArray::number(i) + "\"},";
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
        const Profile other = f->container->activeSource().current()->profile;
        QTRY_VERIFY(movies->state().isData());

        // Once Home's movies arrive, every worker is held, so their index waits to be built.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int workers = pool->maxThreadCount();
        QSemaphore held;
        bool armed = true;
        connect(movies.get(), &StateNode::changed, this, [&] {
            if (!armed || !movies->state().isData())
                return;
            armed = false;
            for (int i = 0; i < workers; ++i)
                pool->start([&held] { held.acquire(); });
        });
        auto catalog = f->container->search().catalog(); // told of changes after the hook above
        QTRY_COMPARE(names(catalog->search(QStringLiteral("robin"))), QStringList{QStringLiteral("vod:Robin Hood")});

        f->vodStreams = homeMovies;
        QVERIFY(f->signInXtream(QStringLiteral("Home")));
        QTRY_VERIFY(!armed);

        // Back to Other while Home's index is still waiting; Other's lists take a while.
        f->vodStreams = otherMovies;
        f->listDelayMs = 1500;
        QVERIFY(awaitFinished(f->container->activeSource().switchTo(other)));
        QTRY_VERIFY(movies->state().isLoading());
        held.release(workers);
        pool->waitForDone();
        QTest::qWait(50); // the build's result is handed to the UI thread
        QVERIFY(movies->state().isLoading());
        QCOMPARE(names(catalog->search(QStringLiteral("batman"))), QStringList());

        QTRY_COMPARE(names(catalog->search(QStringLiteral("robin"))), QStringList{QStringLiteral("vod:Robin Hood")});
        QCOMPARE(names(catalog->search(QStringLiteral("batman"))), QStringList());
    }

    void failedListIsSearchedAsEmpty()
    {
        QVERIFY(f->signInXtream());
        LocalHttpServer::Response failing;
        failing.status = 500;
        f->server.route("/player_api.php", failing);
        auto results = f->container->search().results(QStringLiteral("a"));
        auto catalog = f->container->search().catalog();
        QTRY_VERIFY(!catalog->loading());
        QTest::qWait(100);
        QVERIFY(results->results()->empty());
    }
};

QTEST_GUILESS_MAIN(TestSearchState)
#include "tst_search_state.moc"
