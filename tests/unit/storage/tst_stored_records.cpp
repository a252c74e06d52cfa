/*
 * Checks how stored records are written to and read from their text and map forms. Moments go
 * through IsoDateTime as local text, and Profile, MediaRef and ContinueWatchingItem go through
 * toJson into a QVariantMap and back through fromJson, where equality with the starting record
 * proves that nothing was lost. Further cases change or omit map members to pin down which have
 * defaults and which make fromJson throw RecordFormatException. The tests share no state, so they
 * can run in any order; several are driven by tables of rows.
 */
#include "core/utils/IsoDateTime.h"
#include "data/models/ContinueWatchingItem.h"
#include "data/models/MediaRef.h"
#include "data/models/Profile.h"
#include "data/models/RecordFields.h"

#include <QTimeZone>
#include <QtTest>

class TestStoredRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dateTimeTextIsLocalWithSixFractionDigitsAndNoZone()
    {
        // QTime holds whole milliseconds, so 123 ms is padded with zeros to .123000 rather than
        // gaining real microseconds. Local time keeps the expected text the same in whatever zone
        // the test runs.
        const QDateTime moment(QDate(2026, 12, 14), QTime(13, 2, 59, 123), Qt::LocalTime);
        QCOMPARE(IsoDateTime::toLocalText(moment), QStringLiteral("2026-12-14T13:02:59.123000"));
    }

    void dateTimeReaderAcceptsIsoForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate d(2026, 12, 14);
        // Digits finer than a millisecond are cut: .123456 has to read as 123 ms.
        QTest::newRow("six fraction digits") << "2026-12-14T13:02:59.123456" << QDateTime(d, QTime(13, 2, 59, 123));
        QTest::newRow("no fraction") << "2026-12-14T13:02:59" << QDateTime(d, QTime(13, 2, 59));
        // The digits are a decimal fraction of a second, so .5 means 500 ms and not 5 ms.
        QTest::newRow("blank separator") << "2026-12-14 13:02:59.5" << QDateTime(d, QTime(13, 2, 59, 500));
        QTest::newRow("minutes only") << "2026-12-14T13:02" << QDateTime(d, QTime(13, 2));
        // A text without a time means local midnight at the start of that day.
        QTest::newRow("date only") << "2026-12-14" << QDateTime(d, QTime(0, 0));
        QTest::newRow("UTC") << "2026-12-14T13:02:59Z"
                             << QDateTime(d, QTime(13, 2, 59), Qt::UTC).toLocalTime();
        // The offset is subtracted to reach UTC: 13:02:59 at +02:00 is 11:02:59 UTC, which is then
        // expressed in local time.
        QTest::newRow("offset") << "2026-12-14T13:02:59+02:00"
                                << QDateTime(d, QTime(11, 2, 59), Qt::UTC).toLocalTime();
    }

    void dateTimeReaderAcceptsIsoForms()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = IsoDateTime::parse(text);
        QVERIFY(parsed.has_value());
        // Epoch milliseconds compare the moment alone, whichever time specification the parsed
        // value carries.
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void dateTimeReaderRefusesOtherTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        // The shape of this text is right and only the calendar refuses it, so a check of the
        // pattern is not enough; the next row does the same for the hour.
        QTest::newRow("impossible date") << "2026-02-30T10:00:00";
        QTest::newRow("impossible time") << "2026-02-10T25:00:00";
    }

    void dateTimeReaderRefusesOtherTexts()
    {
        QFETCH(QString, text);
        QVERIFY(!IsoDateTime::parse(text).has_value());
    }

    void profileRoundTripsWithItsElevenKeys()
    {
        Profile p;
        p.id = QStringLiteral("0b8f2a4e-8c1e-4f57-9d1a-3c2b1a0f9e8d");
        p.name = QStringLiteral("Living room");
        p.sourceTypeIndex = 1;
        p.m3uUrl = QStringLiteral("https://example.com/playlist.m3u8");
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0, 250));
        p.lastUsedAt = p.createdAt.addDays(3);
        p.avatarColorHex = QStringLiteral("#1E88E5");
        const QVariantMap json = p.toJson();
        // The count and the loop work together: the loop proves that no listed key is missing, the
        // count that nothing else was written. The optional user agent and panel zone are unset
        // here.
        QCOMPARE(json.keys().size(), 11);
        for (const QString &key : Profile::jsonKeys())
            QVERIFY2(json.contains(key), qPrintable(key));
        // value() also returns a null variant for a key that is absent, so this line checks only
        // the value; presence is left to the loop above.
        QVERIFY(json.value(QStringLiteral("epgUrl")).isNull());
        QVERIFY(json.value(QStringLiteral("expiresAt")).isNull());
        QCOMPARE(json.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2026-01-01T08:00:00.250000"));
        // The 250 ms in createdAt must survive the trip through text, or the records would differ
        // here.
        QCOMPARE(Profile::fromJson(json), p);
    }

    void profileUserAgentIsOptional()
    {
        Profile p;
        p.id = QStringLiteral("a");
        p.name = QStringLiteral("n");
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
        p.userAgent = QStringLiteral("Kodi/20.2 (X11, Linux)");
        QVariantMap json = p.toJson();
        QCOMPARE(json.value(QStringLiteral("userAgent")).toString(), *p.userAgent);
        QCOMPARE(Profile::fromJson(json), p);
        // Saved before the field existed, or edited to hold what no request may carry.
        json.remove(QStringLiteral("userAgent"));
        QCOMPARE(Profile::fromJson(json).userAgent, std::optional<QString>());
        json.insert(QStringLiteral("userAgent"), QStringLiteral("Kodi\r\nX-Evil: 1"));
        QCOMPARE(Profile::fromJson(json).userAgent, std::optional<QString>());
        // A number is not turned into the text "42"; a member of the wrong type reads as no user
        // agent, and the profile itself is still accepted.
        json.insert(QStringLiteral("userAgent"), 42);
        QCOMPARE(Profile::fromJson(json).userAgent, std::optional<QString>());
    }

    void profilePanelTimeZoneIsOptional_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no member, as before the field existed
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("absent") << QVariant() << "";
        QTest::newRow("known zone") << QVariant(QStringLiteral("Europe/London")) << "Europe/London";
        QTest::newRow("padded") << QVariant(QStringLiteral(" America/New_York ")) << "America/New_York";
        QTest::newRow("unknown zone") << QVariant(QStringLiteral("Mars/Olympus")) << "";
        QTest::newRow("not a text") << QVariant(3600) << "";
        QTest::newRow("empty") << QVariant(QString()) << "";
    }
    void profilePanelTimeZoneIsOptional()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        Profile p;
        p.id = QStringLiteral("a");
        p.name = QStringLiteral("n");
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
        QVariantMap json = p.toJson();
        // An unset zone writes no member at all, whereas an unset epgUrl is listed as null.
        // Writing it as null would change the key count checked in the round trip.
        QVERIFY(!json.contains(QStringLiteral("panelTimeZone")));
        if (stored.isValid())
            json.insert(QStringLiteral("panelTimeZone"), stored);
        const Profile read = Profile::fromJson(json);
        // value_or folds "none" into an empty text, which is how the rows spell it.
        QCOMPARE(read.panelTimeZone.value_or(QString()), expected);
        // Without an accepted zone, panelZone() falls back to UTC, so an unknown name such as
        // Mars/Olympus gives UTC rather than an invalid zone.
        QCOMPARE(read.panelZone(), expected.isEmpty() ? QTimeZone::utc() : QTimeZone(expected.toUtf8()));
        // What was read is written back the same way.
        QCOMPARE(Profile::fromJson(read.toJson()), read);
    }

    void profileFromJsonRules_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<bool>("ok");
        // A null variant in a row is a marker for the test body, which removes that key from the
        // complete record.
        const QVariant null;
        QTest::newRow("complete") << QVariantMap{} << true;
        QTest::newRow("id missing") << QVariantMap{{"id", null}} << false;
        QTest::newRow("id not text") << QVariantMap{{"id", 12}} << false;
        QTest::newRow("name missing") << QVariantMap{{"name", null}} << false;
        QTest::newRow("createdAt missing") << QVariantMap{{"createdAt", null}} << false;
        QTest::newRow("createdAt garbage") << QVariantMap{{"createdAt", "soon"}} << false;
        QTest::newRow("sourceTypeIndex as text") << QVariantMap{{"sourceTypeIndex", "0"}} << false;
        // Being numerically whole is not enough: 0.0 is refused, while the qint64 zero of the base
        // record is accepted.
        QTest::newRow("sourceTypeIndex as double") << QVariantMap{{"sourceTypeIndex", 0.0}} << false;
        QTest::newRow("serverUrl null") << QVariantMap{{"serverUrl", null}} << true;
        QTest::newRow("lastUsedAt null") << QVariantMap{{"lastUsedAt", null}} << true;
    }

    void profileFromJsonRules()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(bool, ok);
        // A record that reads without error; a row then changes one member, so a failure points at
        // that member alone.
        QVariantMap json{{"id", "a"},          {"name", "n"},     {"sourceTypeIndex", qint64(0)},
                         {"serverUrl", "http://s"}, {"username", "u"}, {"createdAt", "2026-01-01T00:00:00.000000"},
                         {"lastUsedAt", "2026-01-02T00:00:00.000000"}};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isNull())
                json.remove(it.key());
            else
                json.insert(it.key(), it.value());
        }
        if (ok) {
            const Profile p = Profile::fromJson(json);
            // With serverUrl removed, value() gives an invalid variant whose text is empty, so the
            // same comparison also covers the default.
            QCOMPARE(p.serverUrl, json.value("serverUrl").toString());
        } else {
            // Passes only if exactly this exception type arrives; returning normally or throwing
            // something else fails the row.
            QVERIFY_THROWS_EXCEPTION(RecordFormatException, Profile::fromJson(json));
        }
    }

    void mediaRefKeysAndDefaults()
    {
        MediaRef channel;
        channel.id = QStringLiteral("42");
        channel.kind = ContentKind::Live;
        // The kind is part of the key, so a live channel, a film and a series that share id 42
        // stay three separate favourites.
        QCOMPARE(channel.favoriteKey(), QStringLiteral("live:42"));
        channel.kind = ContentKind::Vod;
        QCOMPARE(channel.favoriteKey(), QStringLiteral("vod:42"));
        channel.kind = ContentKind::Series;
        QCOMPARE(channel.favoriteKey(), QStringLiteral("series:42"));

        // Holds only some of the members, to show the defaults: the category becomes empty, the
        // image stays unset, and the integer rating 8 is accepted as 8.0.
        const MediaRef read = MediaRef::fromJson({{"id", "7"}, {"kind", qint64(1)}, {"name", "Film"}, {"rating", qint64(8)}});
        QCOMPARE(read.kind, ContentKind::Vod);
        QCOMPARE(read.categoryId, QString());
        QCOMPARE(read.rating, 8.0);
        QVERIFY(!read.imageUrl);
        QCOMPARE(MediaRef::fromJson(read.toJson()), read);
        // Writing is complete even where reading was sparse: four members went in and eight keys
        // come out.
        QCOMPARE(read.toJson().keys().size(), 8);
        // The kind has no default, and a number such as 9 that stands for no kind is refused
        // rather than replaced.
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, MediaRef::fromJson({{"id", "7"}, {"name", "Film"}}));
        QVERIFY_THROWS_EXCEPTION(RecordFormatException,
                                 MediaRef::fromJson({{"id", "7"}, {"kind", qint64(9)}, {"name", "Film"}}));
    }

    void continueWatchingDerivedValues_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("nearlyFinished");
        // Progress is position divided by duration, kept within 0 and 1: 150 of 100 gives 1.0, not
        // 1.5, and a duration of 0 gives 0.0 instead of a division by zero. The neighbouring rows
        // place the nearly-finished limit above 0.92 and no higher than 0.93.
        QTest::newRow("start") << qint64(0) << qint64(100) << 0.0 << false;
        QTest::newRow("92 percent") << qint64(92) << qint64(100) << 0.92 << false;
        QTest::newRow("93 percent") << qint64(93) << qint64(100) << 0.93 << true;
        QTest::newRow("unknown duration") << qint64(40) << qint64(0) << 0.0 << false;
        QTest::newRow("beyond the end") << qint64(150) << qint64(100) << 1.0 << true;
    }

    void continueWatchingDerivedValues()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(double, progress);
        QFETCH(bool, nearlyFinished);
        ContinueWatchingItem item;
        item.positionSeconds = position;
        item.durationSeconds = duration;
        QCOMPARE(item.progress(), progress);
        QCOMPARE(item.isNearlyFinished(), nearlyFinished);
    }

    void continueWatchingRoundTripAndDefaults()
    {
        ContinueWatchingItem item;
        item.key = ContinueWatchingItem::episodeKey(QStringLiteral("12"), QStringLiteral("345"));
        item.kind = ContentKind::Series;
        item.title = QStringLiteral("Show");
        item.subtitle = QStringLiteral("S1 E2 · Pilot");
        item.playbackId = QStringLiteral("345");
        item.containerExtension = QStringLiteral("mkv");
        item.positionSeconds = 61;
        item.durationSeconds = 1800;
        item.updatedAt = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 10));
        item.seriesId = QStringLiteral("12");
        item.season = 1;
        item.episodeNum = 2;
        QCOMPARE(item.key, QStringLiteral("series:12:345"));
        QCOMPARE(item.toJson().keys().size(), 14);
        QCOMPARE(ContinueWatchingItem::fromJson(item.toJson()), item);

        // The smallest record that these tests read with success; the checks below show what fills
        // the gaps.
        const auto sparse = ContinueWatchingItem::fromJson(
            {{"key", "vod:1"}, {"kind", qint64(1)}, {"title", "T"}, {"playbackId", "1"},
             {"updatedAt", "2026-05-06T07:08:09"}});
        QCOMPARE(sparse.containerExtension, QStringLiteral("mp4"));
        QCOMPARE(sparse.directUrl, QString());
        QCOMPARE(sparse.positionSeconds, 0);
        QVERIFY(!sparse.season);
        // Here playbackId and updatedAt are both gone, and the record is refused instead of being
        // filled with defaults.
        QVERIFY_THROWS_EXCEPTION(RecordFormatException,
                                 ContinueWatchingItem::fromJson({{"key", "vod:1"}, {"kind", qint64(1)}, {"title", "T"}}));
    }
};

// Runs under QCoreApplication, so no display is needed. The class is declared in a source file, so
// its moc output has to be included after it or its meta-object code would be missing at link
// time.
QTEST_GUILESS_MAIN(TestStoredRecords)
#include "tst_stored_records.moc"
