/*
 * Exercises how a FavoritesRepository toggles, looks up, lists and persists favorites on top of a
 * real StorageService in a temporary folder. Qt Test calls init() before each test function, so a
 * test starts with an empty folder, a new store and a repository built on it. A favorite is
 * identified by its key, kind and id joined by a colon as in "vod:1234", while name, image and
 * rating play no part in lookup or removal. One test makes disk writes fail through an operating
 * system limit, and the last one builds its refs from catalogue items.
 */
#include "data/models/LiveChannel.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodItem.h"
#include "data/repositories/FavoritesRepository.h"
#include "data/services/StorageService.h"
#include "data/services/box/BoxCodec.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

MediaRef ref(ContentKind kind, const QString &id, const QString &name = QStringLiteral("Item"))
{
    MediaRef r;
    r.kind = kind;
    r.id = id;
    r.name = name;
    return r;
}

// Reduces refs to their keys in the given order, so a comparison checks identity and order but
// ignores names and other details.
QStringList keysOf(const std::vector<MediaRef> &refs)
{
    QStringList keys;
    for (const MediaRef &r : refs)
        keys.append(r.favoriteKey());
    return keys;
}

} // namespace

class TestFavorites : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration: the repository goes before the store
    // it was built on, and the store before its folder is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<FavoritesRepository> m_repo;

    void open()
    {
        m_repo.reset();
        // The new store is constructed while the old one still exists; the assignment then
        // destroys the old one, before init() runs on the new.
        m_storage = std::make_unique<StorageService>(m_dir->path());
        m_storage->init();
        m_repo = std::make_unique<FavoritesRepository>(*m_storage);
    }

private slots:
    void init()
    {
        // Both objects of the previous test must go before its folder does, because assigning
        // m_dir deletes the old directory from disk.
        m_repo.reset();
        m_storage.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        open();
    }

    void emptyAtFirst()
    {
        QVERIFY(m_repo->getAll().empty());
        QVERIFY(!m_repo->isFavorite(ref(ContentKind::Live, QStringLiteral("1"))));
        QVERIFY(!m_repo->isFavorite(QStringLiteral("vod:1")));
    }

    void toggleTwiceLeavesNothing()
    {
        const MediaRef movie = ref(ContentKind::Vod, QStringLiteral("1234"), QStringLiteral("Movie"));
        // The result of toggle() is the new state: true after adding, false after removing.
        QCOMPARE(m_repo->toggle(movie), true);
        QVERIFY(m_repo->isFavorite(movie));
        // Asks the store directly, by key, to show that the toggle got past the repository.
        QVERIFY(m_storage->isFavorite(QStringLiteral("vod:1234")));
        QCOMPARE(m_repo->getAll(), std::vector<MediaRef>{movie});

        QCOMPARE(m_repo->toggle(movie), false);
        QVERIFY(!m_repo->isFavorite(movie));
        QVERIFY(m_repo->getAll().empty());
    }

    void sameIdOfAnotherKindIsAnotherFavorite()
    {
        QVERIFY(m_repo->toggle(ref(ContentKind::Live, QStringLiteral("42"))));
        QVERIFY(!m_repo->isFavorite(ref(ContentKind::Vod, QStringLiteral("42"))));
        QVERIFY(m_repo->toggle(ref(ContentKind::Vod, QStringLiteral("42"))));
        QCOMPARE(keysOf(m_repo->getAll()), QStringList({"live:42", "vod:42"}));
    }

    void listedByFavoriteKeyAndKeptAcrossRestarts()
    {
        for (const MediaRef &r : {ref(ContentKind::Vod, "9"), ref(ContentKind::Series, "2"), ref(ContentKind::Live, "9"),
                                  ref(ContentKind::Vod, "10"), ref(ContentKind::Live, "10"), ref(ContentKind::Live, "abc")})
            QVERIFY(m_repo->toggle(r));
        // Keys sort as text, not by number or time of adding: "live:10" precedes "live:9" because
        // '1' sorts before '9', and digits precede letters, which puts "live:abc" last among the
        // channels.
        const QStringList expected{"live:10", "live:9", "live:abc", "series:2", "vod:10", "vod:9"};
        QCOMPARE(keysOf(m_repo->getAll()), expected);

        open(); // a restart reads the same list back from disk
        QCOMPARE(keysOf(m_repo->getAll()), expected);
    }

    void toggleRemovesWhateverDetailsWereStored()
    {
        MediaRef first = ref(ContentKind::Series, QStringLiteral("7"), QStringLiteral("Old title"));
        first.rating = 6;
        QVERIFY(m_repo->toggle(first));

        // Name, image and rating differ from the stored ref, but the key is "series:7" for both,
        // so this one counts as already present and toggling it removes.
        MediaRef changed = ref(ContentKind::Series, QStringLiteral("7"), QStringLiteral("New title"));
        changed.imageUrl = QStringLiteral("http://img/7.jpg");
        QVERIFY(m_repo->isFavorite(changed));
        QCOMPARE(m_repo->toggle(changed), false);
        QVERIFY(m_repo->getAll().empty());

        QCOMPARE(m_repo->toggle(changed), true);
        QCOMPARE(m_repo->getAll(), std::vector<MediaRef>{changed});
    }

    void failedWriteChangesNothing()
    {
        const MediaRef kept = ref(ContentKind::Live, QStringLiteral("1"));
        QVERIFY(m_repo->toggle(kept));

        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. When
        // it is ignored, the write call returns an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit none = saved;
        // Only the soft limit drops to 0; the hard limit stays, so the old value can be restored
        // without privileges. Until then, writes to regular files fail in the whole process, so
        // the results go into flags and are verified after the restore.
        none.rlim_cur = 0;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
        bool addFailed = false;
        bool removeFailed = false;
        try {
            m_repo->toggle(ref(ContentKind::Vod, QStringLiteral("2")));
        } catch (const box::BoxException &) {
            addFailed = true;
        }
        try {
            // This favorite exists, so the toggle takes the removal path, which has to write as
            // well.
            m_repo->toggle(kept);
        } catch (const box::BoxException &) {
            removeFailed = true;
        }
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &saved) == 0);

        QVERIFY(addFailed);
        QVERIFY(removeFailed);
        // Neither failed toggle may show in the list: "vod:2" was not added and "live:1" was not
        // removed.
        QCOMPARE(keysOf(m_repo->getAll()), QStringList({"live:1"}));
    }

    void refsMadeFromCatalogueItems()
    {
        LiveChannel channel;
        channel.streamId = QStringLiteral("m3u_3");
        channel.name = QStringLiteral("News");
        channel.logoUrl = QStringLiteral("http://img/news.png");
        channel.categoryId = QStringLiteral("Info");
        channel.directUrl = QStringLiteral("http://pl/news.ts");
        const MediaRef live = MediaRefs::fromLiveChannel(channel);
        QCOMPARE(live.favoriteKey(), QStringLiteral("live:m3u_3"));
        QCOMPARE(live.name, channel.name);
        QCOMPARE(live.imageUrl, channel.logoUrl);
        QCOMPARE(live.categoryId, channel.categoryId);
        QCOMPARE(live.directUrl, channel.directUrl);
        QCOMPARE(live.rating, 0.0);
        // What a channel does not supply is an empty optional, not an empty string.
        QCOMPARE(live.containerExtension, std::optional<QString>());

        VodItem movie;
        movie.streamId = QStringLiteral("1234");
        movie.name = QStringLiteral("Film");
        movie.posterUrl = QStringLiteral("http://img/film.jpg");
        movie.categoryId = QStringLiteral("11");
        movie.containerExtension = QStringLiteral("mkv");
        movie.rating = 7.5;
        movie.added = QDateTime::currentDateTimeUtc();
        const MediaRef vod = MediaRefs::fromVodItem(movie);
        QCOMPARE(vod.favoriteKey(), QStringLiteral("vod:1234"));
        QCOMPARE(vod.name, movie.name);
        QCOMPARE(vod.imageUrl, movie.posterUrl);
        QCOMPARE(vod.categoryId, movie.categoryId);
        QCOMPARE(vod.rating, 7.5);
        QCOMPARE(vod.directUrl, std::optional<QString>());
        QCOMPARE(vod.containerExtension, std::optional<QString>(QStringLiteral("mkv")));

        SeriesItem series;
        series.seriesId = QStringLiteral("77");
        series.name = QStringLiteral("Show");
        series.coverUrl = QStringLiteral("http://img/show.jpg");
        series.categoryId = QStringLiteral("20");
        series.rating = 8.25;
        // The backdrop differs from the cover, so picking the wrong picture would fail the
        // imageUrl check below.
        series.backdropUrl = QStringLiteral("http://img/backdrop.jpg");
        const MediaRef show = MediaRefs::fromSeriesItem(series);
        QCOMPARE(show.favoriteKey(), QStringLiteral("series:77"));
        QCOMPARE(show.name, series.name);
        QCOMPARE(show.imageUrl, series.coverUrl);
        QCOMPARE(show.categoryId, series.categoryId);
        QCOMPARE(show.rating, 8.25);
        QCOMPARE(show.directUrl, std::optional<QString>());
        QCOMPARE(show.containerExtension, std::optional<QString>());

        // Each is stored and read back whole.
        for (const MediaRef &r : {live, vod, show})
            QVERIFY(m_repo->toggle(r));
        // The show comes before the movie although it was added last, since "series:77" sorts
        // before "vod:1234".
        QCOMPARE(m_repo->getAll(), (std::vector<MediaRef>{live, show, vod}));
    }
};

QTEST_GUILESS_MAIN(TestFavorites)
#include "tst_favorites.moc"
