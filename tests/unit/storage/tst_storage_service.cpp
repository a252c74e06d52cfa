/*
 * Checks the storage service from the outside: what it saves, how it orders and filters lists, and
 * what it does with values it cannot read. Each test gets its own temporary folder and a service
 * that is already initialised. Many tests call reopen() between writing and checking, so the
 * answer comes from the files and not from the memory of the service that wrote them. One test
 * closes the service and writes to a box directly, to plant records the service would not write
 * itself.
 */
#include "data/models/RecordFields.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The fields outside the arguments are fixed or follow from them, so two calls with equal
// arguments give equal profiles and a test can change one field and compare whole records.
Profile profileCreatedAt(const QString &id, const QDateTime &createdAt)
{
    Profile p;
    p.id = id;
    p.name = QStringLiteral("Account ") + id;
    p.sourceTypeIndex = 0;
    p.serverUrl = QStringLiteral("http://example.test:8080");
    p.username = QStringLiteral("user");
    p.createdAt = createdAt;
    p.lastUsedAt = createdAt;
    return p;
}

// The kind and the id together make up the favorite key, such as "live:9", so the same id under
// another kind is another favorite.
MediaRef ref(ContentKind kind, const QString &id)
{
    MediaRef r;
    r.id = id;
    r.kind = kind;
    r.name = QStringLiteral("Item ") + id;
    return r;
}

ContinueWatchingItem progressItem(const QString &key, qint64 position, qint64 duration, const QDateTime &updatedAt)
{
    ContinueWatchingItem item;
    item.key = key;
    item.kind = ContentKind::Vod;
    item.title = key;
    // Takes all that follows the first colon: "vod:7" gives "7" and "series:3:31" gives "3:31".
    // The kind above stays Vod even for a series key, as these tests tell items apart by key.
    item.playbackId = key.section(QLatin1Char(':'), 1);
    item.positionSeconds = position;
    item.durationSeconds = duration;
    item.updatedAt = updatedAt;
    return item;
}

} // namespace

class TestStorageService : public QObject {
    Q_OBJECT

private:
    // Declared before the service so that it is destroyed after it; the folder must not be removed
    // while the service still has its boxes there.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_store;

    void reopen()
    {
        // The old service goes first, because a box refuses a second opener while the first one
        // holds it.
        m_store.reset();
        m_store = std::make_unique<StorageService>(m_dir->path());
        m_store->init();
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, and cleanup() afterwards, so no test
    // sees the records of another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<StorageService>(m_dir->path());
        m_store->init();
    }

    void cleanup()
    {
        // The service is closed before its folder is deleted.
        m_store.reset();
        m_dir.reset();
    }

    // The four box files must exist before anything is saved, so init() creates them. With nothing
    // stored, the getters hand back the default they are given, which makes the comparisons below
    // a check on the default constants as well.
    void firstStartIsEmptyWithDefaults()
    {
        for (const QString &name : {StorageService::profilesBox, StorageService::favoritesBox,
                                    StorageService::settingsBox, StorageService::continueWatchingBox})
            QVERIFY2(QFileInfo::exists(QDir(m_dir->path()).filePath(name + QStringLiteral(".box"))), qPrintable(name));
        QVERIFY(m_store->getProfiles().empty());
        QVERIFY(m_store->getFavorites().empty());
        QVERIFY(m_store->getContinueWatching().empty());
        QVERIFY(!m_store->getActiveProfileId());
        QCOMPARE(m_store->getBool(SettingsKeys::playerHwDecode, SettingsKeys::defaultPlayerHwDecode), false);
        QCOMPARE(m_store->getInt(SettingsKeys::playerDefaultAspect, SettingsKeys::defaultPlayerDefaultAspect), 0);
        QCOMPARE(m_store->getInt(SettingsKeys::playerBufferSeconds, SettingsKeys::defaultPlayerBufferSeconds), 15);
        QCOMPARE(m_store->getBool(SettingsKeys::playerAutoNextEpisode, SettingsKeys::defaultPlayerAutoNextEpisode), true);
        QCOMPARE(m_store->getBool(SettingsKeys::parentalEnabled, SettingsKeys::defaultParentalEnabled), false);
        QCOMPARE(m_store->getTextList(SettingsKeys::parentalLockedCategories, {}), QStringList());
    }

    // A second init() on an open service must not trip over the boxes it already holds, nor drop
    // what was written.
    void secondInitDoesNothing()
    {
        m_store->setSetting(SettingsKeys::playerBufferSeconds, 30);
        m_store->init();
        // The fallback differs from the stored value, so a lost setting would show up as 15.
        QCOMPARE(m_store->getInt(SettingsKeys::playerBufferSeconds, 15), 30);
    }

    // The ids are saved in the order b, c, a with dates of day 0, 2 and 1. The expected order c,
    // a, b therefore matches neither the order of saving nor the order of the ids.
    void profilesNewestFirstAndReplacedById()
    {
        const QDateTime base(QDate(2026, 3, 1), QTime(12, 0));
        m_store->saveProfile(profileCreatedAt(QStringLiteral("b"), base));
        m_store->saveProfile(profileCreatedAt(QStringLiteral("c"), base.addDays(2)));
        m_store->saveProfile(profileCreatedAt(QStringLiteral("a"), base.addDays(1)));
        // Saving under a known id replaces the record, so four saves leave three profiles. The
        // creation date is unchanged and b stays last.
        Profile renamed = profileCreatedAt(QStringLiteral("b"), base);
        renamed.name = QStringLiteral("Renamed");
        m_store->saveProfile(renamed);
        reopen();
        const auto profiles = m_store->getProfiles();
        QCOMPARE(profiles.size(), size_t(3));
        QCOMPARE(profiles[0].id, QStringLiteral("c"));
        QCOMPARE(profiles[1].id, QStringLiteral("a"));
        QCOMPARE(profiles[2].id, QStringLiteral("b"));
        QCOMPARE(profiles[2].name, QStringLiteral("Renamed"));
        QCOMPARE(profiles[2], renamed);
    }

    void profileMissingARequiredFieldFailsTheRead()
    {
        QVariantMap broken = profileCreatedAt(QStringLiteral("x"), QDateTime::currentDateTime()).toJson();
        broken.remove(QStringLiteral("createdAt"));
        m_store->saveProfile(profileCreatedAt(QStringLiteral("ok"), QDateTime::currentDateTime()));
        // Written behind the service's back, as an old or foreign build might have.
        m_store.reset();
        {
            // The box can be opened here because the service was dropped just before; its own
            // opening would be refused otherwise.
            auto raw = box::Box::open(m_dir->path(), StorageService::profilesBox);
            // A map that lacks a required field makes the whole read fail, while the value in the
            // next line is not a map at all and is passed over.
            raw->put(QStringLiteral("x"), broken);
            raw->put(QStringLiteral("not-a-map"), QStringLiteral("skipped"));
        }
        m_store = std::make_unique<StorageService>(m_dir->path());
        m_store->init();
        try {
            (void)m_store->getProfiles();
            QFAIL("a profile without createdAt must make the read fail");
        } catch (const RecordFormatException &e) {
            // Looking for the field name ties the failure to the removed field and not to some
            // other fault in the record.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("createdAt")), e.what());
        }
    }

    void activeProfileIdIsDeletedNotBlanked()
    {
        m_store->setActiveProfileId(QStringLiteral("abc"));
        QCOMPARE(m_store->getActiveProfileId().value_or(QString()), QStringLiteral("abc"));
        m_store->setActiveProfileId(std::nullopt);
        QVERIFY(!m_store->getActiveProfileId());
        // A blank entry could also read as no active profile, so the stored settings are searched
        // for the key itself.
        const auto exported = m_store->exportAll();
        for (const auto &[key, value] : exported.settings)
            QVERIFY(key != SettingsKeys::activeProfileId);
    }

    void favoritesInKeyCodeUnitOrder()
    {
        m_store->addFavorite(ref(ContentKind::Vod, QStringLiteral("5")));
        m_store->addFavorite(ref(ContentKind::Live, QStringLiteral("9")));
        m_store->addFavorite(ref(ContentKind::Series, QStringLiteral("1")));
        m_store->addFavorite(ref(ContentKind::Live, QStringLiteral("10")));
        m_store->addFavorite(ref(ContentKind::Live, QStringLiteral("9"))); // same key: replaced
        QStringList keys;
        for (const MediaRef &r : m_store->getFavorites())
            keys << r.favoriteKey();
        // Keys are compared character by character and not as numbers: "live:10" comes before
        // "live:9" because 1 sorts before 9. Five calls leave four entries, since live:9 was added
        // twice.
        QCOMPARE(keys, (QStringList{QStringLiteral("live:10"), QStringLiteral("live:9"), QStringLiteral("series:1"),
                                    QStringLiteral("vod:5")}));
        QVERIFY(m_store->isFavorite(QStringLiteral("vod:5")));
        QVERIFY(!m_store->isFavorite(QStringLiteral("live:5")));
        m_store->removeFavorite(QStringLiteral("vod:5"));
        reopen();
        QVERIFY(!m_store->isFavorite(QStringLiteral("vod:5")));
        QCOMPARE(m_store->getFavorites().size(), size_t(3));
    }

    // An item is listed up to and including 92 percent of its duration and counts as finished
    // above that, also when the position lies past the end. A duration of 0 means it is unknown,
    // so no share can be worked out and the item stays.
    void progressListRules_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("listed");
        QTest::newRow("half way") << qint64(50) << qint64(100) << true;
        QTest::newRow("exactly 92 percent") << qint64(92) << qint64(100) << true;
        QTest::newRow("93 percent") << qint64(93) << qint64(100) << false;
        QTest::newRow("unknown duration") << qint64(5000) << qint64(0) << true;
        QTest::newRow("past the end") << qint64(120) << qint64(100) << false;
    }

    void progressListRules()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(bool, listed);
        const QDateTime now = QDateTime::currentDateTime();
        // An earlier entry under the same key is removed when the item is nearly finished.
        m_store->saveProgress(progressItem(QStringLiteral("vod:7"), 10, 100, now.addSecs(-60)));
        m_store->saveProgress(progressItem(QStringLiteral("vod:7"), position, duration, now));
        reopen();
        // A listed item must replace the earlier one under the same key, giving 1 and not 2; a
        // finished one must leave nothing, not even the old position of 10 seconds.
        QCOMPARE(m_store->getContinueWatching().size(), size_t(listed ? 1 : 0));
        QCOMPARE(m_store->getProgress(QStringLiteral("vod:7")).has_value(), listed);
    }

    // The items are saved oldest, newest, middle, so the expected order differs both from the
    // order of saving and from the order of the keys.
    void progressMostRecentFirstAndClearable()
    {
        const QDateTime now = QDateTime::currentDateTime();
        m_store->saveProgress(progressItem(QStringLiteral("vod:1"), 10, 100, now.addSecs(-10)));
        m_store->saveProgress(progressItem(QStringLiteral("vod:2"), 10, 100, now));
        m_store->saveProgress(progressItem(QStringLiteral("series:3:31"), 10, 100, now.addSecs(-5)));
        const auto items = m_store->getContinueWatching();
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(items[0].key, QStringLiteral("vod:2"));
        QCOMPARE(items[1].key, QStringLiteral("series:3:31"));
        QCOMPARE(items[2].key, QStringLiteral("vod:1"));
        m_store->clearAllProgress();
        // Checked before and after the reopen: the first shows that the memory is empty, the
        // second that the file is too.
        QVERIFY(m_store->getContinueWatching().empty());
        reopen();
        QVERIFY(m_store->getContinueWatching().empty());
    }

    void settingOfAnotherTypeFailsTheRead()
    {
        m_store->setSetting(SettingsKeys::playerBufferSeconds, QStringLiteral("fifteen"));
        // A value of the wrong type raises an error; returning the fallback of 15 would hide it.
        QVERIFY_THROWS_EXCEPTION(SettingTypeException, m_store->getInt(SettingsKeys::playerBufferSeconds, 15));
        m_store->setSetting(SettingsKeys::playerHwDecode, QVariant());
        // A stored null counts as not set. The call passes true although the default constant is
        // false, so the result can be traced to the argument.
        QCOMPARE(m_store->getBool(SettingsKeys::playerHwDecode, true), true);
    }

    // The same list may be stored as a text list or as a list of any values, and both must read as
    // text. The reopen after each write makes the reader meet the type that the file gives back.
    void lockedCategoriesReadFromEitherListType()
    {
        m_store->setSetting(SettingsKeys::parentalLockedCategories, QStringList{QStringLiteral("3"), QStringLiteral("8")});
        reopen();
        QCOMPARE(m_store->getTextList(SettingsKeys::parentalLockedCategories, {}),
                 (QStringList{QStringLiteral("3"), QStringLiteral("8")}));
        m_store->setSetting(SettingsKeys::parentalLockedCategories,
                            QVariantList{QStringLiteral("3"), QStringLiteral("8")});
        reopen();
        QCOMPARE(m_store->getTextList(SettingsKeys::parentalLockedCategories, {}),
                 (QStringList{QStringLiteral("3"), QStringLiteral("8")}));
    }

    void importMergesAndSkipsWhatCannotBeRead()
    {
        const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5));
        // Saved before the import and absent from the backup, so it shows that importing adds to
        // the existing profiles and does not replace them.
        m_store->saveProfile(profileCreatedAt(QStringLiteral("keep"), created));
        // Has an id, but a number for its name and no creation date. Stored as it is, it would
        // make later reads of the profile list fail.
        QVariantMap unreadable{{QStringLiteral("id"), QStringLiteral("bad")}, {QStringLiteral("name"), 5}};
        const QVariantMap backup{
            {QStringLiteral("profiles"),
             QVariantList{profileCreatedAt(QStringLiteral("new"), created).toJson(), unreadable,
                          QVariantMap{{QStringLiteral("name"), QStringLiteral("no id")}}, QStringLiteral("junk")}},
            {QStringLiteral("favorites"),
             QVariantList{ref(ContentKind::Live, QStringLiteral("1")).toJson(),
                          QVariantMap{{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("name"), QStringLiteral("no kind")}}}},
            {QStringLiteral("settings"),
             QVariantMap{{SettingsKeys::playerBufferSeconds, qint64(30)},
                         {SettingsKeys::parentalPinHash, QStringLiteral("never stored")}}},
        };
        const auto result = m_store->importAll(backup);
        // Of the four entries one is imported, and of the three unusable ones just one counts as
        // skipped. The favorite without a kind is left out, and of the two settings the PIN hash
        // is not taken over.
        QCOMPARE(result.profiles, 1);
        QCOMPARE(result.skippedProfiles, 1);
        QCOMPARE(result.favorites, 1);
        QCOMPARE(result.settings, 1);
        reopen();
        QCOMPARE(m_store->getProfiles().size(), size_t(2)); // the list stays readable
        QCOMPARE(m_store->getFavorites().size(), size_t(1));
        QCOMPARE(m_store->getInt(SettingsKeys::playerBufferSeconds, 15), 30);
        // Read raw, so the check does not depend on a fallback or a type conversion: nothing may
        // be stored under this key.
        QVERIFY(m_store->getRawSetting(SettingsKeys::parentalPinHash).isNull());
    }
};

QTEST_GUILESS_MAIN(TestStorageService)
#include "tst_storage_service.moc"
