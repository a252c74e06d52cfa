/*
 * Checks how a player request finds its next episode, turns into the request for it, and travels
 * through the router to a player page. Requests are filled by hand, so nothing here opens a
 * stream. The data-driven slots get their rows from the slot of the same name ending in _data. The
 * router tests start from a signed-in state, push a request through openPlayer or PlayerLauncher,
 * and read it back from the top page, comparing list pointers to show that the episodes and
 * channels are shared.
 */
#include "core/router/Router.h"
#include "data/models/PlayerRequest.h"
#include "state/player/PlayerLauncher.h"

#include <QtTest>

#include <memory>

namespace {

// An empty title is replaced by "Episode " plus the id, so a test that needs an untitled episode
// has to clear the title afterwards.
Episode episode(const QString &id, qint64 number, const QString &title = QString())
{
    Episode e;
    e.id = id;
    e.episodeNum = number;
    e.title = title.isEmpty() ? QStringLiteral("Episode ") + id : title;
    return e;
}

// Ids follow the position, not the number: {1, 2, 4} becomes e0, e1, e2. An expected id therefore
// names one exact slot even when numbers repeat or are out of order.
PlayerRequest::Episodes episodes(const QList<qint64> &numbers)
{
    auto list = std::make_shared<std::vector<Episode>>();
    for (qsizetype i = 0; i < numbers.size(); ++i)
        list->push_back(episode(QStringLiteral("e%1").arg(i), numbers[i]));
    return list;
}

// The three flags are set by position, so reordering them in the struct would change the state
// both router tests start from.
RoutingInputs signedIn()
{
    return {true, false, false};
}

} // namespace

class TestPlayerRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextEpisode_data()
    {
        QTest::addColumn<bool>("hasList");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QVariant>("current");   // episode number, or invalid for none
        QTest::addColumn<QString>("expectedId"); // empty: no next episode

        QTest::newRow("middle") << true << QList<qint64>{1, 2, 3} << QVariant(2) << "e2";
        QTest::newRow("first") << true << QList<qint64>{1, 2, 3} << QVariant(1) << "e1";
        QTest::newRow("last") << true << QList<qint64>{1, 2, 3} << QVariant(3) << "";
        QTest::newRow("number not in list") << true << QList<qint64>{1, 2, 3} << QVariant(7) << "";
        QTest::newRow("no episode number") << true << QList<qint64>{1, 2, 3} << QVariant() << "";
        // A null list and, in the next row, a present but empty one are separate cases: the first
        // has nothing to dereference, the second nothing to match.
        QTest::newRow("no list") << false << QList<qint64>{} << QVariant(1) << "";
        QTest::newRow("empty list") << true << QList<qint64>{} << QVariant(1) << "";
        // Number 2 sits at index 1, so the answer is index 2, the episode numbered 4. A search for
        // number 3 would find nothing.
        QTest::newRow("list order, not number + 1") << true << QList<qint64>{1, 2, 4} << QVariant(2) << "e2";
        QTest::newRow("gap is crossed") << true << QList<qint64>{1, 2, 4, 5} << QVariant(4) << "e3";
        // The first 2 is at index 1, so the answer is e2, which carries number 2 as well.
        QTest::newRow("duplicate number: after the first") << true << QList<qint64>{1, 2, 2, 3} << QVariant(2) << "e2";
        // Number 3 is at index 0 and is followed by e1, although that episode's number is lower.
        QTest::newRow("unsorted list keeps its order") << true << QList<qint64>{3, 1, 2} << QVariant(3) << "e1";
    }
    void nextEpisode()
    {
        QFETCH(bool, hasList);
        QFETCH(QList<qint64>, numbers);
        QFETCH(QVariant, current);
        QFETCH(QString, expectedId);

        PlayerRequest request;
        request.kind = ContentKind::Series;
        if (hasList)
            request.episodes = episodes(numbers);
        // An invalid QVariant would convert to 0, which is a number like any other, so the field
        // is left unset instead.
        if (current.isValid())
            request.episodeNumber = current.toLongLong();
        const std::optional<Episode> next = request.nextEpisode();
        // An absent episode is compared as an empty string. This is unambiguous because the
        // helper's ids are never empty.
        QCOMPARE(next ? next->id : QString(), expectedId);
    }

    void nextEpisodeRequest()
    {
        PlayerRequest current;
        current.kind = ContentKind::Series;
        current.title = QStringLiteral("The Show");
        current.subtitle = PlayerRequest::episodeSubtitle(2, 1, QStringLiteral("Start"));
        current.streamUrl = QStringLiteral("http://h/series/u/p/e0.mp4");
        current.imageUrl = QStringLiteral("http://h/cover.png");
        current.progressKey = QStringLiteral("series:9:e0");
        current.startPositionSeconds = 120;
        current.series = SeriesItem{};
        current.series->seriesId = QStringLiteral("9");
        current.seasonNumber = 2;
        current.episodeNumber = 1;
        auto list = std::make_shared<std::vector<Episode>>();
        list->push_back(episode(QStringLiteral("e0"), 1));
        // The number jumps from 1 to 5, so the expected "E5" can come only from the episode itself
        // and not from adding one.
        Episode second = episode(QStringLiteral("e1"), 5, QStringLiteral("Pilot"));
        second.containerExtension = QStringLiteral("mkv");
        list->push_back(second);
        current.episodes = list;

        // Dereferencing the optional relies on number 1 being first in a list of two, which
        // guarantees a next episode.
        const PlayerRequest next = current.forNextEpisode(*current.nextEpisode(), QStringLiteral("http://h/series/u/p/e1.mkv"));
        QCOMPARE(next.kind, ContentKind::Series);
        QCOMPARE(next.title, current.title);
        QCOMPARE(next.subtitle.value_or(QString()), QStringLiteral("S2 \u00B7 E5 \u2014 Pilot"));
        QCOMPARE(next.streamUrl, QStringLiteral("http://h/series/u/p/e1.mkv"));
        // The episode has no picture of its own: the current one stays.
        QCOMPARE(next.imageUrl.value_or(QString()), QStringLiteral("http://h/cover.png"));
        // The key keeps the series id 9 and swaps the episode id, so progress of the two episodes
        // is stored apart.
        QCOMPARE(next.progressKey, QStringLiteral("series:9:e1"));
        QCOMPARE(next.containerExtension.value_or(QString()), QStringLiteral("mkv"));
        // The 120 seconds of the current episode must not carry over, or the next one would start
        // in its middle.
        QCOMPARE(next.startPositionSeconds, 0);
        QCOMPARE(next.seasonNumber, std::optional<qint64>(2));
        QCOMPARE(next.episodeNumber, std::optional<qint64>(5));
        QCOMPARE(next.episodes.get(), current.episodes.get());
        // e1 is the last entry of the shared list, so the chain ends here.
        QVERIFY(!next.nextEpisode());
    }

    void playbackId_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mkv") << "http://h:8080/movie/u/p/4711.mkv" << "4711";
        QTest::newRow("ts") << "http://h/live/u/p/77.ts" << "77";
        QTest::newRow("no extension") << "http://cdn.example/live/stream" << "stream";
        // The last path segment is empty here and stays empty. The bare root path below instead
        // falls back to the whole text.
        QTest::newRow("trailing slash") << "http://h/live/u/p/" << "";
        // A dot at the very start of the segment does not begin an extension, otherwise the id
        // would be empty.
        QTest::newRow("only a leading dot") << "http://h/files/.hidden" << ".hidden";
        QTest::newRow("last dot wins") << "http://h/v/show.s01.e02.mp4" << "show.s01.e02";
        // The query has to go before the last dot is searched: cutting the full text there would
        // leave "12.m3u8?token=a".
        QTest::newRow("query is not path") << "http://h/v/12.m3u8?token=a.b" << "12";
        QTest::newRow("no path") << "http://h" << "http://h";
        QTest::newRow("root path") << "http://h/" << "http://h/";
        // The bracket is never closed, so this does not parse as a URL and the input comes back
        // unchanged.
        QTest::newRow("not a url") << "http://[::1" << "http://[::1";
        QTest::newRow("relative text") << "channel.ts" << "channel";
    }
    void playbackId()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(PlaybackId::fromStreamUrl(url), expected);
    }

    void openPlayerPushesTheRouteOfTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("live") << int(ContentKind::Live) << "/player/live";
        QTest::newRow("vod") << int(ContentKind::Vod) << "/player/vod";
        QTest::newRow("series") << int(ContentKind::Series) << "/player/series";
    }
    void openPlayerPushesTheRouteOfTheKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);

        Router router([] { return signedIn(); });
        router.go(QStringLiteral("/live"));
        // Taken after go(), so the later comparison counts just the page that the player adds.
        const auto before = router.rootStack().size();

        PlayerRequest request;
        request.kind = ContentKind(kind);
        request.title = QStringLiteral("Title");
        request.subtitle = QStringLiteral("Sub");
        request.streamUrl = QStringLiteral("http://h/x/u/p/5.ts");
        request.startPositionSeconds = 42;
        request.episodeNumber = 3;
        auto channels = std::make_shared<std::vector<LiveChannel>>(3);
        (*channels)[1].streamId = QStringLiteral("5");
        request.channels = channels;
        request.channel = (*channels)[1];
        request.episodes = episodes({1, 3, 4});
        openPlayer(router, request);

        QCOMPARE(router.path(), path);
        QCOMPARE(router.rootStack().size(), before + 1);
        const Router::Page &page = router.rootStack().back();
        QCOMPARE(page.kind, Router::Page::Kind::Route);
        // Checked before the value is read, because value() on another type would quietly give a
        // default request.
        QCOMPARE(page.extra.metaType(), QMetaType::fromType<PlayerRequest>());
        const PlayerRequest arrived = page.extra.value<PlayerRequest>();
        QCOMPARE(arrived.kind, request.kind);
        QCOMPARE(arrived.title, request.title);
        QCOMPARE(arrived.subtitle, request.subtitle);
        QCOMPARE(arrived.streamUrl, request.streamUrl);
        QCOMPARE(arrived.startPositionSeconds, 42);
        QCOMPARE(arrived.episodeNumber, request.episodeNumber);
        QCOMPARE(arrived.channel->streamId, QStringLiteral("5"));
        // The same lists, not copies.
        QCOMPARE(arrived.channels.get(), request.channels.get());
        QCOMPARE(arrived.episodes.get(), request.episodes.get());
        // What the QML navigator receives carries the same value.
        const QVariantMap top = router.pages().constLast().toMap();
        QCOMPARE(top.value(QStringLiteral("extra")).value<PlayerRequest>().episodes.get(), request.episodes.get());

        // Leaving the player returns to the screen that opened it.
        QVERIFY(router.pop());
        QCOMPARE(router.path(), QStringLiteral("/live"));
    }

    void launcherFromQmlValues()
    {
        Router router([] { return signedIn(); });
        router.go(QStringLiteral("/home"));
        PlayerLauncher launcher(&router);

        // A map without a stream URL and a bare string are both refused, and the path check after
        // them shows that nothing was pushed.
        QVERIFY(!launcher.openPlayer(QVariantMap{{"kind", 1}, {"title", "No stream"}}));
        QVERIFY(!launcher.openPlayer(QVariant(QStringLiteral("http://h/movie/u/p/1.mp4"))));
        QCOMPARE(router.path(), QStringLiteral("/home"));

        // The kind may be given by name; the refused map above used a number.
        const QVariant made = launcher.request(
            {{"kind", "series"}, {"title", "Show"}, {"streamUrl", "http://h/series/u/p/9.mkv"}, {"seasonNumber", 1},
             {"episodeNumber", 2}, {"progressKey", "series:1:9"}, {"startPositionSeconds", 30}});
        QVERIFY(launcher.openPlayer(made));
        QCOMPARE(router.path(), QStringLiteral("/player/series"));
        const PlayerRequest arrived = router.rootStack().back().extra.value<PlayerRequest>();
        QCOMPARE(arrived.kind, ContentKind::Series);
        QCOMPARE(arrived.progressKey, QStringLiteral("series:1:9"));
        QCOMPARE(arrived.startPositionSeconds, 30);
        QCOMPARE(arrived.seasonNumber, std::optional<qint64>(1));
        // A key left out of the map leaves the optional unset, rather than set to an empty string.
        QVERIFY(!arrived.subtitle);
    }
};

QTEST_GUILESS_MAIN(TestPlayerRequest)
#include "tst_player_request.moc"
