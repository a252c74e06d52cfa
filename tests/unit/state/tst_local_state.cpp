/*
 * Tests the state kept on this machine: favourites, watch progress, player settings and parental
 * control. Each test gets its notifier from a fresh StateFixture's container, changes it, and
 * compares what it shows with the settings storage or the keyring beneath it. Tests that imitate
 * an earlier run write to storage before first asking for the notifier, which would otherwise
 * start from the defaults. The PIN is kept in the keyring and checked asynchronously, so the
 * parental tests wait on futures or spin the event loop, and end with disable() to take the PIN
 * out again.
 */
#include "core/utils/LanguageCodes.h"
#include "StateFixture.h"
#include "support/KeyringFaults.h"
#include "support/TestFutures.h"
#include "data/services/SecureStorageService.h"
#include "data/services/SettingsKeys.h"
#include "state/catalogue/BrowseElements.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/local/FavoritesNotifier.h"
#include "state/local/ParentalControlNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Position and duration are in seconds, and the key is built from the id: "1" becomes "vod:1", the
// form the lookups below use. The caller passes the time, so that a second save can be dated later
// than the first.
ContinueWatchingItem movieAt(const QString &id, qint64 position, qint64 duration, const QDateTime &when)
{
    ContinueWatchingItem item;
    item.key = ContinueWatchingItem::movieKey(id);
    item.kind = ContentKind::Vod;
    item.title = QStringLiteral("Movie ") + id;
    item.playbackId = id;
    item.positionSeconds = position;
    item.durationSeconds = duration;
    item.updatedAt = when;
    return item;
}

} // namespace

class TestLocalState : public QObject {
    Q_OBJECT

private:
    // QtTest runs init() and cleanup() around every data row as well as every plain test, so each
    // row starts with its own container and notifiers.
    std::unique_ptr<StateFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<StateFixture>(); }
    void cleanup() { f.reset(); }

    // The favourite is found by its key, kind and id together, and not by its other details: the
    // second toggle carries a different name and must still remove the entry.
    void favoriteToggledTwiceLeavesNothing()
    {
        auto &favorites = f->container->favorites();
        MediaRef movie;
        movie.id = QStringLiteral("42");
        movie.kind = ContentKind::Vod;
        movie.name = QStringLiteral("Film");
        QVERIFY(!favorites.isFavorite(QStringLiteral("vod:42")));
        favorites.toggle(movie);
        QVERIFY(favorites.isFavorite(QStringLiteral("vod:42")));
        QCOMPARE(favorites.count(), 1);
        movie.name = QStringLiteral("Renamed since"); // toggling removes whatever details were stored
        favorites.toggle(movie);
        QVERIFY(!favorites.isFavorite(QStringLiteral("vod:42")));
        QCOMPARE(favorites.count(), 0);
        // Asks the storage itself, since a removal made only in the notifier would pass the two
        // checks above.
        QVERIFY(!f->storage->isFavorite(QStringLiteral("vod:42")));
    }

    void isFavoriteElementFollowsToggles()
    {
        // The element is handed a key but no container, so the registration has to come first.
        f->container->registerWithQml();
        IsFavoriteStateElement element;
        element.setKey(QStringLiteral("live:7"));
        QCOMPARE(element.value(), false);
        // The map form of toggle() names the kind as text; "live" and "7" together must lead to
        // the key "live:7" that the element watches.
        QVariantMap channel{{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("kind"), QStringLiteral("live")},
                            {QStringLiteral("name"), QStringLiteral("Seven")}};
        QCOMPARE(f->container->favorites().toggle(channel), QString());
        // Nothing runs the event loop between the toggle and this read, so the new value must be
        // visible as soon as toggle() returns.
        QCOMPARE(element.value(), true);
        QCOMPARE(f->container->favorites().toggle(channel), QString());
        QCOMPARE(element.value(), false);
    }

    void progressAt45PercentIsListedAt93Removed()
    {
        auto &progress = f->container->continueWatching();
        const QDateTime now = QDateTime::currentDateTime();
        progress.saveProgress(movieAt(QStringLiteral("1"), 45 * 60, 100 * 60, now));
        QCOMPARE(progress.count(), 1);
        // 45 * 60 of 100 * 60 seconds is 2700 / 6000 = 0.45.
        QCOMPARE(progress.value().front().progress(), 0.45);
        // The periodic save does not rebuild the list.
        progress.saveProgressSilently(movieAt(QStringLiteral("2"), 10, 100, now));
        // Movie 2 is stored, as the next line shows, but the list still has only movie 1 in it.
        QCOMPARE(progress.count(), 1);
        QVERIFY(progress.progressFor(QStringLiteral("vod:2")).has_value());
        // 5580 of 6000 seconds is 0.93, which counts as watched: the save removes the entry
        // instead of updating it.
        progress.saveProgress(movieAt(QStringLiteral("1"), 93 * 60, 100 * 60, now.addSecs(1)));
        QVERIFY(!progress.progressFor(QStringLiteral("vod:1")).has_value());
        // The count is 1 as before, but for another item: this save rebuilt the list, which
        // dropped movie 1 and picked up the silently saved movie 2.
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.value().front().key, QStringLiteral("vod:2"));
        QCOMPARE(progress.clear(), QString());
        QCOMPARE(progress.count(), 0);
        // clear() must empty what is stored and not just the list, so a lookup by key finds
        // nothing either.
        QVERIFY(progress.progressForKey(QStringLiteral("vod:2")).isEmpty());
    }

    // Each row changes at most one setting, so the other columns show the defaults: 15 seconds,
    // aspect 0, next episode on, hardware decoding off. A stored value of the wrong type or out of
    // range must give the default too.
    void playerSettingsDefaultsAndFallback_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<bool>("autoNext");
        QTest::addColumn<bool>("hardware");
        QTest::newRow("nothing stored") << QString() << QVariant() << 15 << 0 << true << false;
        QTest::newRow("buffer 60") << SettingsKeys::playerBufferSeconds << QVariant(qint64(60)) << 60 << 0 << true << false;
        // Text is not converted to a number, even when it reads as one, so the buffer stays at 15.
        QTest::newRow("buffer as text") << SettingsKeys::playerBufferSeconds << QVariant(QStringLiteral("60")) << 15 << 0 << true << false;
        QTest::newRow("aspect fill") << SettingsKeys::playerDefaultAspect << QVariant(qint64(1)) << 15 << 1 << true << false;
        // 7 is a number but no known aspect, so the index falls back to 0.
        QTest::newRow("aspect 7") << SettingsKeys::playerDefaultAspect << QVariant(qint64(7)) << 15 << 0 << true << false;
        // If the number 0 were converted to a boolean, this would turn the setting off; it is
        // ignored and the default, true, stands.
        QTest::newRow("auto next as number") << SettingsKeys::playerAutoNextEpisode << QVariant(qint64(0)) << 15 << 0 << true << false;
        QTest::newRow("hardware on") << SettingsKeys::playerHwDecode << QVariant(true) << 15 << 0 << true << true;
    }

    void playerSettingsDefaultsAndFallback()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, buffer);
        QFETCH(int, aspect);
        QFETCH(bool, autoNext);
        QFETCH(bool, hardware);
        // The value has to be in storage before playerSettings() is called below, as it would be
        // at a real start.
        if (!key.isEmpty())
            f->storage->setSetting(key, stored);
        auto &settings = f->container->playerSettings();
        QCOMPARE(settings.bufferSeconds(), buffer);
        QCOMPARE(settings.aspectIndex(), aspect);
        QCOMPARE(settings.autoPlayNextEpisode(), autoNext);
        QCOMPARE(settings.preferHardwareDecoding(), hardware);
    }

    // Stored languages: codes in either form, and what an edited file may hold instead.
    void preferredLanguagesRead_data()
    {
        QTest::addColumn<QVariant>("audio");
        QTest::addColumn<QVariant>("subtitle");
        QTest::addColumn<QString>("audioShown");
        QTest::addColumn<QString>("subtitleShown");
        // The fallback depends on the machine running the test, so it is looked up and not written
        // into the rows.
        const QString system = LanguageCodes::systemCode();
        QTest::newRow("nothing stored: the system's language, no subtitles") << QVariant() << QVariant() << system << "";
        QTest::newRow("three letters") << QVariant(QStringLiteral("deu")) << QVariant(QStringLiteral("eng")) << "deu" << "eng";
        // Both forms end up as one three-letter code: "fr" becomes "fra", and "ger", the
        // bibliographic code for German, becomes "deu".
        QTest::newRow("two letters and the bibliographic form")
            << QVariant(QStringLiteral("fr")) << QVariant(QStringLiteral("ger")) << "fra" << "deu";
        // A QVariant holding an empty string is still valid, so this row does store a setting,
        // unlike the first one, and it must be read as "no subtitles".
        QTest::newRow("subtitles none") << QVariant(QStringLiteral("spa")) << QVariant(QString()) << "spa" << "";
        // The two settings fall back differently: audio to the system's language, subtitles to
        // none.
        QTest::newRow("unknown codes") << QVariant(QStringLiteral("xx")) << QVariant(QStringLiteral("klingon")) << system << "";
        QTest::newRow("not texts") << QVariant(qint64(3)) << QVariant(true) << system << "";
    }
    void preferredLanguagesRead()
    {
        QFETCH(QVariant, audio);
        QFETCH(QVariant, subtitle);
        QFETCH(QString, audioShown);
        QFETCH(QString, subtitleShown);
        if (audio.isValid())
            f->storage->setSetting(SettingsKeys::playerAudioLanguage, audio);
        if (subtitle.isValid())
            f->storage->setSetting(SettingsKeys::playerSubtitleLanguage, subtitle);
        // read() works from the storage alone, so no notifier is needed here.
        const PlayerSettings read = PlayerSettingsNotifier::read(*f->storage);
        QCOMPARE(read.audioLanguage, audioShown);
        QCOMPARE(read.subtitleLanguage, subtitleShown);
    }

    void preferredLanguagesAreWrittenThenShown()
    {
        auto &settings = f->container->playerSettings();
        QCOMPARE(settings.setAudioLanguage(QStringLiteral("it")), QString());
        QCOMPARE(settings.audioLanguage(), QStringLiteral("ita"));
        // The setter stores the normalised code: "it" went in, and both the notifier and the raw
        // setting hold "ita".
        QCOMPARE(f->storage->getRawSetting(SettingsKeys::playerAudioLanguage).toString(), QStringLiteral("ita"));
        QCOMPARE(settings.setSubtitleLanguage(QString()), QString());
        QCOMPARE(settings.subtitleLanguage(), QString());
        // An unknown code changes nothing.
        QVERIFY(!settings.setAudioLanguage(QStringLiteral("zz")).isEmpty());
        QCOMPARE(settings.audioLanguage(), QStringLiteral("ita"));
        QVERIFY(!settings.languages().isEmpty());
    }

    void playerSettingsAreWrittenThenShown()
    {
        auto &settings = f->container->playerSettings();
        QCOMPARE(settings.setBufferSeconds(60), QString());
        QCOMPARE(settings.bufferSeconds(), 60);
        QCOMPARE(settings.setAspect(1), QString());
        // The default passed here is 0, so a write that never happened would show as 0 and fail
        // the comparison.
        QCOMPARE(f->storage->getInt(SettingsKeys::playerDefaultAspect, 0), 1);
        QCOMPARE(PlayerSettingsNotifier::read(*f->storage).aspect, VideoAspect::Fill);
    }

    void parentalPinStoredBeforeStartIsFoundOnceTheKeyringAnswers()
    {
        // A PIN and a locked category from an earlier run.
        f->storage->setSetting(SettingsKeys::parentalEnabled, true);
        f->storage->setSetting(SettingsKeys::parentalLockedCategories, QStringList{QStringLiteral("5")});
        QVERIFY(done(f->container->secureStorageService().setParentalPin(QStringLiteral("2468"))));

        auto &parental = f->container->parentalControl();
        // The spy is attached before the event loop runs again, so that it sees the change made
        // when the PIN check is answered.
        QSignalSpy changed(&parental, &ParentalControlNotifier::changed);
        QTRY_VERIFY(parental.hasPin());
        QVERIFY(changed.count() >= 1); // screens watching the state are told
        QVERIFY(parental.enabled());
        QVERIFY(parental.isCategoryHidden(QStringLiteral("5")));
        QVERIFY(awaitFinished(parental.disable())); // leave the keyring clean
        QVERIFY(!parental.hasPin());
    }

    // A keyring that refuses its first calls (a cancelled unlock prompt) and then answers: the
    // PIN is unknown until a check succeeds, never "no PIN", and the lock holds meanwhile.
    void parentalPinUnknownUntilACheckIsAnswered_data()
    {
        QTest::addColumn<bool>("pinStored");
        QTest::addColumn<int>("refusals");
        QTest::newRow("PIN stored, start-up check refused") << true << 1;
        QTest::newRow("PIN stored, start-up check and one retry refused") << true << 2;
        QTest::newRow("no PIN, start-up check refused") << false << 1;
    }

    void parentalPinUnknownUntilACheckIsAnswered()
    {
        QFETCH(bool, pinStored);
        QFETCH(int, refusals);
        SecureStorageService &keyring = f->container->secureStorageService();
        f->storage->setSetting(SettingsKeys::parentalEnabled, true);
        f->storage->setSetting(SettingsKeys::parentalLockedCategories, QStringList{QStringLiteral("5")});
        if (pinStored)
            QVERIFY(done(keyring.setParentalPin(QStringLiteral("2468"))));
        // Set only after the PIN is stored; otherwise setParentalPin() would use up a refusal
        // meant for the checks.
        keyring.setJobStarter(KeyringFaults::refuseFirstJobs(refusals));

        auto &parental = f->container->parentalControl(); // its check is the first call
        // Attempt 1 is the check the notifier starts by itself; later attempts need checkPin().
        // With two refusals the loop therefore calls checkPin() once.
        for (int attempt = 1; attempt <= refusals; ++attempt) {
            if (attempt > 1)
                parental.checkPin();
            QTRY_VERIFY(!parental.checkingPin());
            QVERIFY2(!parental.pinKnown(), "a refused check is no answer");
            // hasPin() is false both for "no PIN" and for "not known yet"; only pinKnown() tells
            // them apart.
            QVERIFY(!parental.hasPin());
            QVERIFY(parental.enabled());
            QVERIFY(parental.isCategoryHidden(QStringLiteral("5")));
        }

        QSignalSpy changed(&parental, &ParentalControlNotifier::changed);
        // The refusals are used up by now, so this check gets an answer.
        parental.checkPin();
        QVERIFY(parental.checkingPin());
        parental.checkPin(); // one check at a time
        QTRY_VERIFY(parental.pinKnown());
        QVERIFY(!parental.checkingPin());
        QCOMPARE(parental.hasPin(), pinStored);
        QVERIFY(changed.count() >= 1);
        // Holds in the row without a PIN too: hiding depends on parental control being enabled,
        // not on a PIN being there.
        QVERIFY(parental.isCategoryHidden(QStringLiteral("5")));
        keyring.setJobStarter({});
        QVERIFY(awaitFinished(parental.disable())); // leave the keyring clean
        QVERIFY(parental.pinKnown());
    }

    void parentalDisableKeepsTheLockedSet()
    {
        auto &parental = f->container->parentalControl();
        // The start-up PIN check was queued first, so once a later call has answered, so has it.
        QVERIFY(awaitFinished(f->container->secureStorageService().hasParentalPin()));
        // Lets the notifier handle its own answer, which may still be queued when the later future
        // is already finished.
        QCoreApplication::processEvents();
        QVERIFY(!parental.hasPin()); // the keyring holds no PIN for this installation
        parental.setLockedCategories({QStringLiteral("5"), QStringLiteral("9")});
        QVERIFY(!parental.isCategoryHidden(QStringLiteral("5"))); // off: nothing hidden
        // Setting a PIN also switches parental control on, and the categories chosen while it was
        // off take effect.
        QVERIFY(awaitFinished(parental.setPin(QStringLiteral("0000"))));
        QVERIFY(parental.enabled());
        QVERIFY(parental.hasPin());
        QVERIFY(parental.isCategoryHidden(QStringLiteral("5")));
        QVERIFY(!parental.isCategoryHidden(QStringLiteral("3")));

        QVERIFY(awaitFinished(parental.disable()));
        QVERIFY(!parental.enabled());
        QVERIFY(!parental.hasPin());
        QVERIFY(!parental.isCategoryHidden(QStringLiteral("5")));
        // The locked categories survive disable(). They are compared as an ordered list, so "5"
        // has to come before "9".
        QCOMPARE(parental.lockedCategoryIdList(), (QStringList{QStringLiteral("5"), QStringLiteral("9")}));
        // Asks the keyring directly, because the notifier's own hasPin() could be false while the
        // PIN is still stored.
        auto hasPin = f->container->secureStorageService().hasParentalPin();
        QVERIFY(awaitFinished(hasPin));
        QCOMPARE(hasPin.result(), false);

        // No categories are set again here: a new PIN alone brings the kept set back into force.
        QVERIFY(awaitFinished(parental.setPin(QStringLiteral("1234"))));
        QVERIFY(parental.isCategoryHidden(QStringLiteral("9")));
        QVERIFY(awaitFinished(parental.disable())); // leave the keyring clean
    }
};

// Runs under a QCoreApplication: there is an event loop for the futures and timers, but no display
// is needed. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestLocalState)
#include "tst_local_state.moc"
