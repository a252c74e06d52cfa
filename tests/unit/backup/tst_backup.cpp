/*
 * Runs backup export and import against stores in temporary folders and checks the text, the
 * stored data and the passwords. A test builds one or more Installations, fills a source, turns it
 * into JSON text with exportOf and imports that text, or a handwritten one, into a target. The
 * result is compared through snapshot for accounts, favorites and settings and through passwordOf
 * for the keyring, because a snapshot holds no passwords. Failures arrive inside futures and are
 * unpacked by the helpers. Tests of a refused import record the state first and expect to find it
 * unchanged afterwards.
 */
#include "core/json/JsonVariant.h"
#include "core/utils/LanguageCodes.h"
#include "core/utils/IsoDateTime.h"
#include "data/models/RecordFields.h"
#include "data/services/BackupService.h"
#include "data/services/SecureStorageService.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/local/PlayerSettingsNotifier.h"

#include "support/KeyringFaults.h"
#include "support/TestFutures.h"

#include <qt6keychain/keychain.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

// These ids sort in the order they are declared: Newest, Home, Playlist, Lost. The test that
// refuses one password write relies on that order to know which passwords were already replaced.
const QString idNewest = QStringLiteral("00000000-0000-4000-8000-000000000000");
const QString idHome = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString idPlaylist = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString idLost = QStringLiteral("33333333-3333-4333-8333-333333333333");

// Builds the moment in local time, which matches the export format: its timestamps carry no zone
// suffix.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Source type 0 is an Xtream account, 1 a playlist. The password is not part of the record; it
// goes to the keyring separately under the same id.
Profile xtream(const QString &id, const QString &name, const QString &server, const QString &user, const QDateTime &created)
{
    Profile p;
    p.id = id;
    p.name = name;
    p.sourceTypeIndex = 0;
    p.serverUrl = server;
    p.username = user;
    p.createdAt = created;
    return p;
}

MediaRef ref(const QString &id, ContentKind kind, const QString &name)
{
    MediaRef r;
    r.id = id;
    r.kind = kind;
    r.name = name;
    return r;
}

// One installation: a store in a folder of its own and a keyring service of its own.
struct Installation {
    // Declared first so that it is destroyed last: the folder is removed only after the services
    // that work in it are gone.
    QTemporaryDir dir;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<SecureStorageService> secure;
    std::unique_ptr<BackupService> backup;

    Installation()
    {
        storage = std::make_unique<StorageService>(dir.path());
        storage->init();
        // A fresh UUID in the service name keeps the keyring entries of two installations apart,
        // even though the tests use the same account ids in both.
        secure = std::make_unique<SecureStorageService>(QStringLiteral("Telvora-test-") +
                                                        QUuid::createUuid().toString(QUuid::Id128));
        // The backup service is built on the two stores above, so it must come after them here and
        // go before them on destruction, which the member order ensures.
        backup = std::make_unique<BackupService>(*storage, *secure);
    }

    // What the stores hold, in a comparable form.
    QVariantMap snapshot() const
    {
        // Reads the export form of the stores rather than the typed records, so members that the
        // record types do not know take part in the comparison too.
        const StorageService::Export e = storage->exportAll();
        QVariantMap settings;
        for (const auto &[key, value] : e.settings) {
            // A list of texts comes back from a backup as a list of values (the same texts).
            settings.insert(key, value.metaType().id() == QMetaType::QStringList ? QVariant(value.toList()) : value);
        }
        return {{"profiles", e.profiles}, {"favorites", e.favorites}, {"settings", settings}};
    }
};

std::optional<QString> passwordOf(Installation &inst, const QString &id)
{
    // There are two levels of optional: the outer one is empty when the keyring call gave no
    // result, the inner one when no password is stored. The marker text keeps a keyring failure
    // from passing as "no password".
    return outcome(inst.secure->getPassword(id)).value_or(std::optional<QString>(QStringLiteral("<keyring failed>")));
}

// The failure of an import that is expected to fail, or null when it succeeded.
std::exception_ptr importFailure(Installation &inst, const QString &text)
{
    // An import that does not finish yields a runtime_error. That is neither null nor a type the
    // tests expect, so a hang cannot pass for the refusal a test is waiting for.
    QFuture<int> f = inst.backup->importFromJsonString(text);
    if (!awaitFinished(f))
        return std::make_exception_ptr(std::runtime_error("the import did not finish"));
    return failureOf(f);
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot with the rows of its "_data" twin.
// Tests share no state, because the stores live in Installation objects local to the test.
class TestBackup : public QObject {
    Q_OBJECT

private:
    // The store every export test starts from: three Xtream accounts (one whose password was
    // lost), one playlist account, favorites of all kinds and the settings a user would have.
    void fill(Installation &inst)
    {
        // The exported text of this store is compared character by character with export.json, so
        // a changed value here needs the same change in that fixture.
        StorageService &s = *inst.storage;
        // The 123 milliseconds put a fractional second into a stored time, so the round trip would
        // notice if times were cut to whole seconds.
        Profile home = xtream(idHome, "Home", "http://tv.example.com:8080", "alice", at(2026, 1, 2, 10, 0, 0, 123));
        home.lastUsedAt = at(2026, 1, 5, 8, 30);
        home.avatarColorHex = QStringLiteral("#FF8800");
        home.expiresAt = at(2027, 1, 1);
        Profile newest = xtream(idNewest, "Newest", "http://d.example.com", "dave", at(2026, 3, 1));
        newest.lastUsedAt = at(2026, 3, 1);
        // No password is saved for this account below and it has no last use, which gives the
        // export an account without a credential and with an unset time.
        Profile lost = xtream(idLost, "Lost password", "https://b.example.com", "bob", at(2025, 12, 1, 9));
        Profile playlist;
        playlist.id = idPlaylist;
        playlist.name = QStringLiteral("My Playlist");
        playlist.sourceTypeIndex = 1;
        playlist.m3uUrl = QStringLiteral("https://example.com/playlist.m3u8");
        playlist.epgUrl = QStringLiteral("https://example.com/epg.xml");
        playlist.createdAt = at(2026, 2, 1, 12);
        playlist.lastUsedAt = at(2026, 2, 1, 12);
        for (const Profile &p : {home, newest, lost, playlist})
            s.saveProfile(p);

        MediaRef news = ref("10", ContentKind::Live, "News 10");
        news.imageUrl = QStringLiteral("http://img.example.com/10.png");
        news.categoryId = QStringLiteral("3");
        MediaRef nine = ref("9", ContentKind::Live, "Nine");
        nine.directUrl = QStringLiteral("http://pl.example.com/9.ts");
        MediaRef show = ref("7", ContentKind::Series, "Show");
        show.imageUrl = QStringLiteral("http://img.example.com/s7.jpg");
        show.categoryId = QStringLiteral("20");
        show.rating = 8.25;
        // Quotes, a dash outside ASCII and an accented letter make the name depend on correct JSON
        // escaping and UTF-8 handling.
        MediaRef film = ref("42", ContentKind::Vod, QString::fromUtf8("Film \"Quoted\" – é"));
        film.categoryId = QStringLiteral("11");
        film.rating = 7.5;
        film.containerExtension = QStringLiteral("mkv");
        for (const MediaRef &r : {film, show, nine, news})
            s.addFavorite(r);

        s.setActiveProfileId(idHome);
        // The settings cover a number, booleans and a list of texts. The list is the one that
        // changes its type on the way through a backup, which snapshot evens out.
        s.setSetting(SettingsKeys::playerBufferSeconds, qint64(30));
        s.setSetting(SettingsKeys::playerHwDecode, true);
        s.setSetting(SettingsKeys::parentalEnabled, true);
        s.setSetting(SettingsKeys::parentalLockedCategories, QStringList{"5", "12"});

        // A failed QVERIFY returns from fill only, not from the test that called it; the test is
        // still recorded as failed.
        QVERIFY(done(inst.secure->savePassword(idHome, QStringLiteral("pa ss&word \"q\""))));
        QVERIFY(done(inst.secure->savePassword(idNewest, QStringLiteral("d-pass"))));
        // A password left behind by a playlist account must not be exported.
        QVERIFY(done(inst.secure->savePassword(idPlaylist, QStringLiteral("stray"))));
    }

    QString exportOf(Installation &inst)
    {
        // A failed export becomes an empty text. The import refuses that as invalid JSON, so the
        // error still shows up in tests that pass the text straight on.
        return outcome(inst.backup->exportToJsonString()).value_or(QString());
    }

private slots:
    // Checks the one value that changes with each run on its own, replaces it with a fixed mark
    // and then compares the whole text, including indentation and member order, with the fixture.
    void exportHasTheFileLayout()
    {
        Installation inst;
        fill(inst);
        // Taken before the export so that the written time can be checked against a lower and an
        // upper bound.
        const QDateTime before = QDateTime::currentDateTime();
        QString text = exportOf(inst);
        QVERIFY(!text.isEmpty());

        static const QRegularExpression exportedAt(QStringLiteral("\"exportedAt\": \"([^\"]*)\""));
        const QRegularExpressionMatch m = exportedAt.match(text);
        QVERIFY(m.hasMatch());
        // The pattern asks for a fraction of at least one digit and for nothing after it, so a "Z"
        // or an offset such as "+01:00" would fail.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d+$"))
                     .match(m.captured(1)).hasMatch(),
                 qPrintable(m.captured(1)));
        const auto moment = IsoDateTime::parse(m.captured(1));
        // The lower bound has one millisecond of slack: with a start at 12:00:00.500, a written
        // 12:00:00.499 still passes.
        QVERIFY(moment && *moment >= before.addMSecs(-1) && *moment <= QDateTime::currentDateTime());
        // Only the captured value is replaced, so the member's name, quotes and place in the file
        // are still compared.
        text.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("@EXPORTED_AT@"));

        // BACKUP_FIXTURES has to expand to a string literal, since it is joined to the file name
        // at compile time.
        QFile fixture(QStringLiteral(BACKUP_FIXTURES "/export.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QString expected = QString::fromUtf8(fixture.readAll());
        // The exported text has no newline at its end, while a text file usually does, so one is
        // removed from the fixture before comparing.
        if (expected.endsWith(QLatin1Char('\n')))
            expected.chop(1);
        QCOMPARE(text, expected);
    }

    void roundTripIntoAnEmptyInstallation()
    {
        Installation source;
        fill(source);
        const QString text = exportOf(source);

        Installation target;
        // The result counts passwords, not accounts: the file has four accounts, but only Home and
        // Newest have a password in it.
        QCOMPARE(outcome(target.backup->importFromJsonString(text)), std::optional<int>(2));

        // The snapshot compares the stored values as they are, the next two checks the records as
        // they are read back. A value that is stored correctly but read wrongly would show only in
        // the latter.
        QCOMPARE(target.snapshot(), source.snapshot());
        QCOMPARE(target.storage->getProfiles(), source.storage->getProfiles());
        QCOMPARE(target.storage->getFavorites(), source.storage->getFavorites());
        QCOMPARE(target.storage->getActiveProfileId(), std::optional<QString>(idHome));
        // The fallback 15 differs from the expected 30, so a setting that was not imported cannot
        // pass by its default.
        QCOMPARE(target.storage->getInt(SettingsKeys::playerBufferSeconds, 15), qint64(30));
        QCOMPARE(target.storage->getBool(SettingsKeys::parentalEnabled, false), true);
        QCOMPARE(target.storage->getTextList(SettingsKeys::parentalLockedCategories, {}), QStringList({"5", "12"}));
        QCOMPARE(passwordOf(target, idHome), std::optional<QString>(QStringLiteral("pa ss&word \"q\"")));
        QCOMPARE(passwordOf(target, idNewest), std::optional<QString>(QStringLiteral("d-pass")));
        QCOMPARE(passwordOf(target, idLost), std::optional<QString>());
        // The source keyring does hold "stray" for this account. It must be absent here because
        // the export leaves out passwords of playlist accounts.
        QCOMPARE(passwordOf(target, idPlaylist), std::optional<QString>());

        // Exporting the restored installation gives the same file again.
        const auto withoutTime = [](QString t) {
            return t.remove(QRegularExpression(QStringLiteral("\"exportedAt\": \"[^\"]*\"")));
        };
        // The export time differs between the two runs, so it is cut out of both. Comparing the
        // text rather than the parsed data also catches a changed order or number format.
        QCOMPARE(withoutTime(exportOf(target)), withoutTime(text));
    }

    // An account's own user agent and a favorite's stream headers go into the file and come back;
    // a file written before either existed (the fixture) still imports, without them.
    void userAgentAndStreamHeadersTravel()
    {
        Installation source;
        Profile playlist;
        playlist.id = idPlaylist;
        playlist.name = QStringLiteral("Protected");
        playlist.sourceTypeIndex = 1;
        playlist.m3uUrl = QStringLiteral("https://example.com/playlist.m3u8");
        playlist.createdAt = at(2026, 2, 1, 12);
        playlist.userAgent = QStringLiteral("Kodi/20.2 (X11, Linux)");
        source.storage->saveProfile(playlist);
        MediaRef channel = ref("m3u_3", ContentKind::Live, "Referrer only");
        channel.directUrl = QStringLiteral("https://cdn.example.com/3.m3u8");
        // The favorite carries a single header, so the comparison below also shows that no other
        // header was added on the way.
        channel.headers = StreamHeaders().with(StreamHeaders::Referer, QStringLiteral("https://site.example/"));
        source.storage->addFavorite(channel);
        const QString text = exportOf(source);
        QVERIFY(text.contains(QLatin1String("\"userAgent\": \"Kodi/20.2 (X11, Linux)\"")));

        Installation target;
        QVERIFY(outcome(target.backup->importFromJsonString(text)));
        QCOMPARE(target.storage->getProfiles(), std::vector<Profile>{playlist});
        QCOMPARE(target.storage->getFavorites().front().headers, channel.headers);

        // A hand-edited file cannot put a line break into the requests of an account.
        QString hostile = text;
        // The doubled backslashes put the JSON escapes \r\n into the file, not real line breaks.
        // The text therefore stays valid JSON, and the break appears only once the value is
        // parsed.
        hostile.replace(QLatin1String("Kodi/20.2 (X11, Linux)"), QLatin1String("Kodi\\r\\nX-Evil: 1"));
        Installation edited;
        QVERIFY(outcome(edited.backup->importFromJsonString(hostile)));
        // The user agent is dropped whole instead of being shortened to the part before the break,
        // and the account itself is still imported.
        QCOMPARE(edited.storage->getProfiles().front().userAgent, std::optional<QString>());

        QFile fixture(QStringLiteral(BACKUP_FIXTURES "/export.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        Installation old;
        QVERIFY(outcome(old.backup->importFromJsonString(QString::fromUtf8(fixture.readAll()))));
        QCOMPARE(old.storage->getProfiles().size(), size_t(4));
        for (const Profile &p : old.storage->getProfiles())
            QCOMPARE(p.userAgent, std::optional<QString>());
        for (const MediaRef &r : old.storage->getFavorites())
            QVERIFY(r.headers.isEmpty());
    }

    void importingTwiceEqualsImportingOnce()
    {
        Installation source;
        fill(source);
        const QString text = exportOf(source);

        Installation once;
        QCOMPARE(outcome(once.backup->importFromJsonString(text)), std::optional<int>(2));
        Installation twice;
        // The second import reports 2 again although nothing changes, so the number tells how many
        // passwords were written, not how many were new.
        QCOMPARE(outcome(twice.backup->importFromJsonString(text)), std::optional<int>(2));
        QCOMPARE(outcome(twice.backup->importFromJsonString(text)), std::optional<int>(2));

        QCOMPARE(twice.snapshot(), once.snapshot());
        QCOMPARE(passwordOf(twice, idHome), passwordOf(once, idHome));
    }

    void importMergesIntoWhatIsStored()
    {
        Installation source;
        fill(source);
        const QString text = exportOf(source);

        Installation target;
        Profile other = xtream(QStringLiteral("44444444-4444-4444-8444-444444444444"), "Other", "http://o", "olga",
                               at(2024, 5, 5));
        // Has the id of Home but otherwise different data, so the import has to replace it. The
        // account above has an id the file does not know and has to stay.
        Profile oldHome = xtream(idHome, "Old name", "http://old", "old", at(2020, 1, 1));
        target.storage->saveProfile(other);
        target.storage->saveProfile(oldHome);
        target.storage->addFavorite(ref("1", ContentKind::Live, "Kept"));
        target.storage->setSetting(SettingsKeys::playerBufferSeconds, qint64(99));
        target.storage->setSetting(SettingsKeys::playerAutoNextEpisode, false);
        QVERIFY(done(target.secure->savePassword(other.id, QStringLiteral("olga-pass"))));
        QVERIFY(done(target.secure->savePassword(idHome, QStringLiteral("old-pass"))));

        QCOMPARE(outcome(target.backup->importFromJsonString(text)), std::optional<int>(2));

        const std::vector<Profile> profiles = target.storage->getProfiles();
        // Four accounts come from the file and "Other" was there before. Home is matched by id and
        // replaced; if it were added instead, there would be six.
        QCOMPARE(profiles.size(), size_t(5));
        // Compares the whole record, so this also fails if the import changed a field of the
        // account it should leave alone.
        QVERIFY(std::find(profiles.begin(), profiles.end(), other) != profiles.end());
        const auto home = std::find_if(profiles.begin(), profiles.end(), [](const Profile &p) { return p.id == idHome; });
        QVERIFY(home != profiles.end());
        QCOMPARE(home->name, QStringLiteral("Home"));
        QVERIFY(target.storage->isFavorite(QStringLiteral("live:1")));
        // One favorite was kept and four were added: live:1 plus the film, the show and the two
        // channels.
        QCOMPARE(target.storage->getFavorites().size(), size_t(5));
        QCOMPARE(target.storage->getInt(SettingsKeys::playerBufferSeconds, 15), qint64(30));
        // The file has no such setting, so the stored false must survive. The fallback is true,
        // which would reveal a lost value.
        QCOMPARE(target.storage->getBool(SettingsKeys::playerAutoNextEpisode, true), false);
        QCOMPARE(passwordOf(target, other.id), std::optional<QString>(QStringLiteral("olga-pass")));
        QCOMPARE(passwordOf(target, idHome), std::optional<QString>(QStringLiteral("pa ss&word \"q\"")));
    }

    // The preferred languages, the series' tracks and the last channel travel in a backup; a backup from before
    // them still imports and leaves their defaults.
    void trackPreferencesTravelAndOldBackupsKeepTheDefaults()
    {
        Installation source;
        PlayerSettingsNotifier settings(*source.storage);
        // The two-letter "de" goes in, and "deu" is expected after the import. "fra" already has
        // three letters and stays as it is.
        QCOMPARE(settings.setAudioLanguage(QStringLiteral("de")), QString());
        QCOMPARE(settings.setSubtitleLanguage(QStringLiteral("fra")), QString());
        QCOMPARE(settings.setStartWithLastChannel(true), QString());
        settings.setLastChannel(QStringLiteral("acc"), QStringLiteral("1001"));
        // The true selects the subtitle track of the series, which is why the check after the
        // import looks at tracks->subtitle.
        settings.rememberSeriesTrack(QStringLiteral("acc"), QStringLiteral("42"), true,
                                     SeriesTrackMemory::Choice{QStringLiteral("eng"), QStringLiteral("English"), false});
        const QString text = exportOf(source);

        Installation target;
        QVERIFY(outcome(target.backup->importFromJsonString(text)));
        const PlayerSettings read = PlayerSettingsNotifier::read(*target.storage);
        QCOMPARE(read.audioLanguage, QStringLiteral("deu"));
        QCOMPARE(read.subtitleLanguage, QStringLiteral("fra"));
        QVERIFY(read.startWithLastChannel);
        // A new notifier is created on the target's store, so what it returns can only come from
        // the imported data and not from the notifier that set it.
        const auto last = PlayerSettingsNotifier(*target.storage).lastChannel();
        QVERIFY(last);
        QCOMPARE(last->streamId, QStringLiteral("1001"));
        const auto tracks = PlayerSettingsNotifier(*target.storage).seriesTracks(QStringLiteral("acc"), QStringLiteral("42"));
        QVERIFY(tracks && tracks->subtitle);
        QCOMPARE(tracks->subtitle->title, QStringLiteral("English"));

        QFile fixture(QStringLiteral(BACKUP_FIXTURES "/export.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        Installation old;
        QVERIFY(outcome(old.backup->importFromJsonString(QString::fromUtf8(fixture.readAll()))));
        const PlayerSettings defaults = PlayerSettingsNotifier::read(*old.storage);
        // The default audio language follows the system, so it is compared with systemCode() and
        // not with a fixed code that would hold on some machines only.
        QCOMPARE(defaults.audioLanguage, LanguageCodes::systemCode());
        QCOMPARE(defaults.subtitleLanguage, QString());
        QVERIFY(!defaults.startWithLastChannel);
        QVERIFY(!PlayerSettingsNotifier(*old.storage).lastChannel());
        QVERIFY(!PlayerSettingsNotifier(*old.storage).seriesTracks(QStringLiteral("acc"), QStringLiteral("42")));
    }

    void textThatIsNoBackupChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: the parser's own message

        const QString notBackup = BackupService::notABackupMessage;
        // The object inside the array looks like part of a backup and names a password for "x".
        // The test checks afterwards that this password was not stored.
        QTest::newRow("array") << QStringLiteral("[{\"credentials\":{\"x\":\"y\"}}]") << notBackup;
        QTest::newRow("empty array") << QStringLiteral("[]") << notBackup;
        QTest::newRow("string") << QStringLiteral("\"backup\"") << notBackup;
        QTest::newRow("number") << QStringLiteral("1") << notBackup;
        QTest::newRow("null") << QStringLiteral("null") << notBackup;
        // Having a "version" does not make an object a backup; this one has none of the members an
        // import reads.
        QTest::newRow("another program's object")
            << QStringLiteral("{\"name\":\"app\",\"accounts\":[{\"id\":\"x\"}],\"version\":1}") << notBackup;
        QTest::newRow("empty object") << QStringLiteral("{}") << notBackup;
        QTest::newRow("empty text") << QString() << QString();
        QTest::newRow("cut short") << QStringLiteral("{\"profiles\": [") << QString();
        QTest::newRow("not JSON") << QStringLiteral("profiles=1") << QString();
    }

    void textThatIsNoBackupChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Installation inst;
        // The store starts out filled, so an import that cleared or replaced anything before
        // noticing the bad text would show in the snapshot.
        fill(inst);
        const QVariantMap before = inst.snapshot();

        const std::exception_ptr failure = importFailure(inst, text);
        // Must come before the rethrow: std::rethrow_exception with a null pointer is undefined
        // behaviour.
        QVERIFY(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const JsonFormatException &e) {
            // Both kinds of refusal have the same exception type and differ only in the message.
            // For the parser's message just the beginning is compared, as the rest depends on
            // where the parsing stopped.
            if (message.isEmpty())
                QVERIFY2(e.message().startsWith(QLatin1String("Not valid JSON: ")), qPrintable(e.message()));
            else
                QCOMPARE(e.message(), message);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(inst.snapshot(), before);
        QCOMPARE(passwordOf(inst, QStringLiteral("x")), std::optional<QString>());
    }

    void oddMembersAreSkippedOrKeptAsTheyAre()
    {
        Installation inst;
        // Entries that cannot be used stand between or before good ones, so the test shows that
        // skipping one does not end the list. The version 7 differs from the 1 an export writes
        // and does not stop the import.
        const QString text = QStringLiteral(R"({
          "profiles": [
            5, "text", null,
            {"name": "no id", "sourceTypeIndex": 0, "createdAt": "2026-01-01T00:00:00"},
            {"id": null, "name": "null id", "sourceTypeIndex": 0, "createdAt": "2026-01-01T00:00:00"},
            {"id": "no-created-at", "name": "broken", "sourceTypeIndex": 0},
            {"id": "bad-type", "name": "broken", "sourceTypeIndex": "0", "createdAt": "2026-01-01T00:00:00"},
            {"id": "good", "name": "Good", "sourceTypeIndex": 1, "m3uUrl": "u", "createdAt": "2026-01-01T00:00:00",
             "note": "kept as it is"}
          ],
          "favorites": [
            {"id": "1", "name": "no kind"},
            {"id": "2", "kind": null, "name": "null kind"},
            {"kind": 0, "name": "no id"},
            [1, 2],
            {"id": "3", "kind": 1, "name": "Movie", "rating": 6, "extra": true},
            {"id": "4", "kind": 0, "name": "Channel"}
          ],
          "settings": {"parental_pin_hash": "abc", "player_buffer_seconds": 20, "custom": {"a": [1]}},
          "credentials": {"numeric": 1234, "text": "pw", "object": {"a": 1}},
          "version": 7
        })");
        // Three credentials are stored, although none of their ids belongs to an account that was
        // imported.
        QCOMPARE(outcome(inst.backup->importFromJsonString(text)), std::optional<int>(3));

        // Only the account that reads back is stored, whole, so the list can always be read.
        const std::vector<Profile> profiles = inst.storage->getProfiles();
        // Eight entries leave one account. Entries that are not objects, lack a usable id or a
        // creation time, or give the source type as a text are passed over.
        QCOMPARE(profiles.size(), size_t(1));
        QCOMPARE(profiles.front().id, QStringLiteral("good"));
        // A member the program does not know stays in the stored account. Favorites behave
        // differently: they are rebuilt in a fixed form, as checked further down.
        QCOMPARE(inst.storage->exportAll().profiles.front().toMap().value("note").toString(),
                 QStringLiteral("kept as it is"));

        // Favorites without "id" or "kind" are skipped; the rest take the eight-member form.
        const std::vector<MediaRef> favorites = inst.storage->getFavorites();
        QCOMPARE(favorites.size(), size_t(2));
        // The channel comes first although the file lists it after the movie, so the order of the
        // file is not the order of this list.
        QCOMPARE(favorites.at(0).favoriteKey(), QStringLiteral("live:4"));
        QCOMPARE(favorites.at(1).favoriteKey(), QStringLiteral("vod:3"));
        // The file has the integer 6; it must be read as a real number and not be lost because of
        // its type.
        QCOMPARE(favorites.at(1).rating, 6.0);
        // The movie came with five members and the channel with three, so the stored form is not a
        // copy of the object in the file.
        QCOMPARE(inst.storage->exportAll().favorites.at(1).toMap().keys().size(), 8);

        // The PIN hash is left out of the import, while the settings next to it are stored, even
        // an unknown one with nested values.
        QVERIFY(!inst.storage->getRawSetting(SettingsKeys::parentalPinHash).isValid());
        QCOMPARE(inst.storage->getInt(SettingsKeys::playerBufferSeconds, 15), qint64(20));
        QCOMPARE(inst.storage->getRawSetting(QStringLiteral("custom")).toMap().value("a").toList().size(), 1);

        // A credential that is not a text is stored as its JSON text: the number 1234 as "1234",
        // the object in compact form without spaces.
        QCOMPARE(passwordOf(inst, QStringLiteral("numeric")), std::optional<QString>(QStringLiteral("1234")));
        QCOMPARE(passwordOf(inst, QStringLiteral("text")), std::optional<QString>(QStringLiteral("pw")));
        QCOMPARE(passwordOf(inst, QStringLiteral("object")), std::optional<QString>(QStringLiteral("{\"a\":1}")));
    }

    void wrongTypedMembersAreIgnored()
    {
        Installation inst;
        const QString text = QStringLiteral(
            R"({"profiles": {"id": "x"}, "favorites": "none", "settings": [1], "credentials": ["pw"]})");
        // Unlike an empty object, this one counts as a backup because it has the expected names.
        // Each value has the wrong type, so nothing is imported and the call still succeeds.
        QCOMPARE(outcome(inst.backup->importFromJsonString(text)), std::optional<int>(0));
        QCOMPARE(inst.snapshot(), Installation().snapshot());
    }

    void unreadableFavoriteRefusesTheWholeFile()
    {
        Installation inst;
        fill(inst);
        const QVariantMap before = inst.snapshot();
        // A favorite without a kind is merely skipped, but kind 9 is present and unreadable, and
        // that refuses the file. It stands between two good favorites, next to an account, a
        // setting and a password that would all be importable.
        const QString text = QStringLiteral(R"({
          "profiles": [{"id": "p", "name": "P", "sourceTypeIndex": 0, "username": "u",
                        "createdAt": "2026-01-01T00:00:00"}],
          "favorites": [{"id": "1", "kind": 0, "name": "first"}, {"id": "2", "kind": 9, "name": "bad kind"},
                        {"id": "3", "kind": 0, "name": "after"}],
          "settings": {"player_buffer_seconds": 20},
          "credentials": {"p": "pw"}
        })");
        const std::exception_ptr failure = importFailure(inst, text);
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, std::rethrow_exception(failure));

        // Nothing changed: no account without its password, no favorite, no setting.
        QCOMPARE(inst.snapshot(), before);
        QCOMPARE(passwordOf(inst, QStringLiteral("p")), std::optional<QString>());
    }

    void keyringFailureLeavesTheBoxesUntouched()
    {
        Installation source;
        fill(source);
        const QString text = exportOf(source);

        Installation target;
        const QVariantMap before = target.snapshot();
        // A keyring that never answers.
        target.secure->setJobTimeout(std::chrono::milliseconds(200));
        // Frees the job without starting it, so the job neither succeeds nor reports an error.
        target.secure->setJobStarter([](QKeychain::Job *job) { job->deleteLater(); });
        const std::exception_ptr failure = importFailure(target, text);
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, std::rethrow_exception(failure));
        QCOMPARE(target.snapshot(), before);
    }

    // The file names three passwords, written in account id order (Newest, Home, Lost): the
    // target holds its own passwords for Newest and Home and none for Lost. Whichever write the
    // keyring refuses, the import fails and every password and box is as it was before.
    void refusedPasswordWritePutsBackWhatWasWritten_data()
    {
        QTest::addColumn<int>("refusedWrite");
        QTest::newRow("first write") << 1;
        QTest::newRow("second write") << 2;
        QTest::newRow("third write, after two replaced passwords") << 3;
    }

    void refusedPasswordWritePutsBackWhatWasWritten()
    {
        QFETCH(int, refusedWrite);
        Installation source;
        fill(source);
        // Gives the third account a password in the source, so the file leads to three writes and
        // a refusal can hit the first, the middle or the last.
        QVERIFY(done(source.secure->savePassword(idLost, QStringLiteral("found again"))));
        const QString text = exportOf(source);
        QVERIFY(text.contains(idLost));

        Installation target;
        target.storage->saveProfile(xtream(idHome, "Mine", "http://mine.example.com", "me", at(2025, 5, 5)));
        QVERIFY(done(target.secure->savePassword(idNewest, QStringLiteral("my newest"))));
        QVERIFY(done(target.secure->savePassword(idHome, QStringLiteral("my home"))));
        // Makes sure there is no entry for Lost. Putting things back then means leaving none
        // behind, not writing an old value.
        QVERIFY(done(target.secure->deletePassword(idLost)));
        const QVariantMap before = target.snapshot();

        // Set only after the target has saved its own passwords, so those writes succeed and the
        // counting starts with the import. With 3, Newest and Home have been replaced when the
        // write for Lost is refused, and both must return to their old values.
        target.secure->setJobStarter(KeyringFaults::refuseWrite(refusedWrite));
        const std::exception_ptr failure = importFailure(target, text);
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, std::rethrow_exception(failure));

        // Takes the fault out before the passwords are read, so the checks and the deletions below
        // work on the keyring in the usual way.
        target.secure->setJobStarter({});
        QCOMPARE(passwordOf(target, idNewest), std::optional<QString>(QStringLiteral("my newest")));
        QCOMPARE(passwordOf(target, idHome), std::optional<QString>(QStringLiteral("my home")));
        QCOMPARE(passwordOf(target, idLost), std::optional<QString>());
        QCOMPARE(target.snapshot(), before);
        for (const QString &id : {idNewest, idHome, idLost})
            QVERIFY(done(target.secure->deletePassword(id)));
    }

    // The passwords and the accounts are in when the favorites box cannot be written (a full
    // disk, here a file-size limit): the accounts box and every password are put back.
    void failedBoxWritePutsBackTheAccountsAndThePasswords()
    {
        Installation source;
        fill(source);
        // The name alone has 40000 characters, well over the 16384 bytes allowed below, so the
        // favorites cannot be written while the accounts still fit.
        MediaRef huge = ref("99", ContentKind::Vod, QString(40000, QLatin1Char('x')));
        source.storage->addFavorite(huge);
        const QString text = exportOf(source);

        Installation target;
        target.storage->saveProfile(xtream(idHome, "Mine", "http://mine.example.com", "me", at(2025, 5, 5)));
        target.storage->addFavorite(ref("1", ContentKind::Live, "Mine too"));
        QVERIFY(done(target.secure->savePassword(idHome, QStringLiteral("my home"))));
        QVERIFY(done(target.secure->deletePassword(idNewest)));
        const QVariantMap before = target.snapshot();

        // By default this signal ends the process when a write goes over the limit. Ignored, the
        // write fails with an error that the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        small.rlim_cur = 16384; // room for the accounts, not for the favorite
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const std::exception_ptr failure = importFailure(target, text);
        // The limit applies to the whole process, so it is lifted right after the import and
        // before the result is checked. A failed check returns from the test and would otherwise
        // leave later writes limited.
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &saved) == 0);
        QVERIFY(failure);

        QCOMPARE(target.snapshot(), before);
        QCOMPARE(passwordOf(target, idHome), std::optional<QString>(QStringLiteral("my home")));
        // The target had no password for Newest, so undoing the import means deleting the one it
        // wrote.
        QCOMPARE(passwordOf(target, idNewest), std::optional<QString>());
        // Reopened, as after a restart: the files say the same.
        target.storage.reset();
        target.storage = std::make_unique<StorageService>(target.dir.path());
        target.storage->init();
        QCOMPARE(target.snapshot(), before);
        for (const QString &id : {idHome, idNewest})
            QVERIFY(done(target.secure->deletePassword(id)));
    }

    void accountOfAnUnknownSourceTypeIsSkipped_data()
    {
        // The number is kept as text and placed into the JSON as written, so the rows can hold
        // values that do not fit an int.
        QTest::addColumn<QString>("sourceType");
        QTest::addColumn<bool>("stored");
        QTest::newRow("Xtream Codes") << "0" << true;
        QTest::newRow("playlist") << "1" << true;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("negative") << "-1" << false;
        // 4294967297 is 2 to the power of 32 plus 1. Cut to 32 bits it would become 1 and pass for
        // a playlist account.
        QTest::newRow("beyond 32 bits, 1 in its low bits") << "4294967297" << false;
        // Cut to an integer, 1.5 would become 1 and be accepted, so the value has to be checked
        // before it is converted.
        QTest::newRow("real") << "1.5" << false;
    }

    void accountOfAnUnknownSourceTypeIsSkipped()
    {
        QFETCH(QString, sourceType);
        QFETCH(bool, stored);
        Installation inst;
        // The second account is valid in each row, so an unknown type must cost only the account
        // that has it.
        const QString text = QStringLiteral(R"({"profiles": [
            {"id": "odd", "name": "Odd", "sourceTypeIndex": %1, "m3uUrl": "u", "createdAt": "2026-01-01T00:00:00"},
            {"id": "good", "name": "Good", "sourceTypeIndex": 1, "m3uUrl": "u", "createdAt": "2026-01-01T00:00:00"}
          ], "favorites": [{"id": "4", "kind": 0, "name": "Channel"}]})").arg(sourceType);
        QCOMPARE(outcome(inst.backup->importFromJsonString(text)), std::optional<int>(0));
        QStringList ids;
        for (const Profile &p : inst.storage->getProfiles())
            ids << p.id;
        // Sorted because the test is about which accounts are stored, not about their order.
        ids.sort();
        QCOMPARE(ids, stored ? QStringList({"good", "odd"}) : QStringList({"good"}));
        // Skipping an account must not stop the favorites from being imported.
        QVERIFY(inst.storage->isFavorite(QStringLiteral("live:4")));
    }

    void playlistOnlyInstallation()
    {
        Installation inst;
        Profile playlist;
        playlist.id = idPlaylist;
        playlist.name = QStringLiteral("List");
        playlist.sourceTypeIndex = 1;
        playlist.m3uUrl = QStringLiteral("https://example.com/a.m3u");
        playlist.createdAt = at(2026, 1, 1);
        inst.storage->saveProfile(playlist);

        const QString text = exportOf(inst);
        const QVariantMap root = JsonVariant::parse(text).toMap();
        QCOMPARE(root.value("credentials").toMap(), QVariantMap());
        // Checked in the text because parsing would hide the layout: an empty object is written as
        // {} on one line, with another member after it.
        QVERIFY(text.contains(QStringLiteral("\"credentials\": {},")));
        // The mark is set even though this file contains no password, so it does not depend on the
        // content.
        QCOMPARE(root.value("containsSecrets"), QVariant(true));
        QCOMPARE(root.value("version"), QVariant(qint64(1)));

        Installation target;
        QCOMPARE(outcome(target.backup->importFromJsonString(text)), std::optional<int>(0));
        QCOMPARE(target.storage->getProfiles(), inst.storage->getProfiles());
    }

    void emptyInstallationExports()
    {
        Installation inst;
        const QVariantMap root = JsonVariant::parse(exportOf(inst)).toMap();
        // QVariantMap returns its keys sorted, so this checks which members exist. Their order in
        // the file is covered by the comparison with the fixture.
        QCOMPARE(root.keys(), QStringList({"containsSecrets", "credentials", "exportedAt", "favorites", "profiles",
                                           "settings", "version"}));
        QCOMPARE(root.value("profiles").toList(), QVariantList());
        // A store that was only initialized exports no settings; defaults are supplied on reading
        // and do not appear in the file.
        QCOMPARE(root.value("settings").toMap(), QVariantMap());
    }
};

// Creates a core application without a GUI, which provides the event loop that futures and keyring
// jobs need and runs without a display. The include after it brings in the meta-object code,
// needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
