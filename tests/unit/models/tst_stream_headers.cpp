// A playlist's stream headers on the records that carry a stream to the player: what is kept,
// what is refused, and that records stored before headers existed still read.
#include "core/network/StreamHeaders.h"
#include "data/models/ContinueWatchingItem.h"
#include "data/models/LiveChannel.h"
#include "data/models/M3uEntry.h"
#include "data/models/MediaRef.h"
#include "data/models/PlayerRequest.h"
#include "data/models/VodItem.h"
#include "data/repositories/FavoritesRepository.h"
#include "state/core/RecordRoles.h"

#include <QtTest>

namespace {

// Builds the headers the record tests pass along. Each with() call returns a new object, so the
// calls chain. The user agent holds spaces, brackets and a comma, so a conversion that split or
// trimmed values would fail the comparisons below.
StreamHeaders protectedStream()
{
    return StreamHeaders()
        .with(StreamHeaders::UserAgent, QStringLiteral("Player/2.0 (X11, like Gecko)"))
        .with(StreamHeaders::Referer, QStringLiteral("https://site.example/"))
        .with(StreamHeaders::Cookie, QStringLiteral("session=abc"));
}

} // namespace

// QTest runs a slot once for each row of the slot with the same name and _data at its end. Slots
// without such a twin run once.
class TestStreamHeaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a map as a playlist or store might hold it and the map that must be left of
    // it. Names are matched without regard to case and come back in one spelling: "user-agent" and
    // "REFERER" turn into "User-Agent" and "Referer".
    void fromMapKeepsOnlySafeHeaders_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QVariantMap>("kept");
        QTest::newRow("the four, any case") << QVariantMap{{"user-agent", "UA"}, {"REFERER", "http://r/"},
                                                           {"Origin", "http://o"}, {"cookie", "a=1"}}
                                            << QVariantMap{{"User-Agent", "UA"}, {"Referer", "http://r/"},
                                                           {"Origin", "http://o"}, {"Cookie", "a=1"}};
        // A refused name costs only its own entry: Host and Authorization go, and the Referer in
        // the same map stays.
        QTest::newRow("other headers") << QVariantMap{{"Host", "evil"}, {"Authorization", "Basic x"}, {"Referer", "r"}}
                                       << QVariantMap{{"Referer", "r"}};
        // One bad character drops the whole value; it is not cut out or replaced. A line break
        // matters most, since the text after "\r\n" would go out as a header line of its own. With
        // the four values refused, the result is empty.
        QTest::newRow("line breaks, controls, DEL, C1")
            << QVariantMap{{"Cookie", "a=1\r\nX-Evil: 1"}, {"User-Agent", "U\tA"}, {"Referer", "r\x7f"},
                           {"Origin", QString(QChar(0x85))}}
            << QVariantMap{};
        // Values are not converted: 12 does not become "12", and a list holding one string is not
        // unwrapped. An empty string counts as no header.
        QTest::newRow("not text, empty") << QVariantMap{{"Cookie", 12}, {"Referer", QVariantList{"r"}}, {"Origin", ""}}
                                         << QVariantMap{};
        // The é is U+00E9, above the C1 controls that end at U+009F, so the control check must not
        // simply refuse what lies beyond ASCII.
        QTest::newRow("non-ASCII text is fine") << QVariantMap{{"User-Agent", QString::fromUtf8("Lecteur/1.0 (é)")}}
                                                << QVariantMap{{"User-Agent", QString::fromUtf8("Lecteur/1.0 (é)")}};
    }

    void fromMapKeepsOnlySafeHeaders()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QVariantMap, kept);
        const StreamHeaders headers = StreamHeaders::fromMap(map);
        QCOMPARE(headers.toMap(), kept);
        // isEmpty() has to agree with the map, also in the rows where each entry was refused.
        QCOMPARE(headers.isEmpty(), kept.isEmpty());
    }

    void aRefusedValueLeavesTheEarlierOne()
    {
        const StreamHeaders headers = StreamHeaders().with(StreamHeaders::Referer, QStringLiteral("http://ok/"));
        // A refused value neither replaces nor clears the header: with() gives back headers equal
        // to those it was called on.
        QCOMPARE(headers.with(StreamHeaders::Referer, QStringLiteral("http://x/\nX: 1")), headers);
        QCOMPARE(headers.with(StreamHeaders::Referer, QStringLiteral("http://new/")).value(StreamHeaders::Referer),
                 QStringLiteral("http://new/"));
        // Copies share nothing that a later change could reach.
        QCOMPARE(headers.value(StreamHeaders::Referer), QStringLiteral("http://ok/"));
    }

    void playlistRecordsCarryTheEntryHeaders()
    {
        M3uEntry entry;
        entry.id = QStringLiteral("m3u_1");
        entry.name = QStringLiteral("News");
        entry.groupTitle = QStringLiteral("G");
        entry.url = QStringLiteral("http://h/1.m3u8");
        entry.headers = protectedStream();
        QCOMPARE(LiveChannel::fromM3u(entry).headers, entry.headers);
        // The entry is used again under a movie address for the VOD record. There the headers are
        // read through a method, while the channel has them as a field.
        entry.url = QStringLiteral("http://h/movie/1.mkv");
        QCOMPARE(VodItem::fromM3u(entry).headers(), entry.headers);
    }

    // Follows the headers from a channel to its favorite, then through JSON and through the
    // variant map, so a step that forgets them is found on its own.
    void favoritesKeepTheHeaders()
    {
        LiveChannel channel;
        channel.streamId = QStringLiteral("m3u_4");
        channel.name = QStringLiteral("Protected");
        channel.categoryId = QStringLiteral("News");
        channel.directUrl = QStringLiteral("http://h/4.m3u8");
        channel.headers = protectedStream();
        const MediaRef ref = MediaRefs::fromLiveChannel(channel);
        QCOMPARE(ref.headers, channel.headers);
        // Stored and read back, and through the map screens pass records in.
        QCOMPARE(MediaRef::fromJson(ref.toJson()), ref);
        QCOMPARE(RecordFromVariant::mediaRef(toVariantMap(ref)).headers, channel.headers);
        QCOMPARE(RecordFromVariant::liveChannel(toVariantMap(channel)).headers, channel.headers);
    }

    void favoritesWithoutHeadersStoreTheOldShape()
    {
        MediaRef ref;
        ref.id = QStringLiteral("42");
        ref.name = QStringLiteral("Plain");
        // Without headers the key is left out altogether, not written as an empty map, so such a
        // favorite is stored just as it was before.
        QVERIFY(!ref.toJson().contains(QStringLiteral("headers")));
        // A favorite stored before headers were kept.
        const QVariantMap old{{"id", "42"},        {"kind", 0},         {"name", "Plain"},
                              {"imageUrl", QVariant()}, {"categoryId", "1"}, {"rating", 0.0},
                              {"directUrl", "http://h/42.ts"}, {"containerExtension", QVariant()}};
        // The missing key must give empty headers and leave the rest readable, which the address
        // checked below shows.
        const MediaRef read = MediaRef::fromJson(old);
        QVERIFY(read.headers.isEmpty());
        QCOMPARE(read.directUrl, std::optional<QString>(QStringLiteral("http://h/42.ts")));
        // A stored value someone edited to hold a line break is not read as a header.
        QVariantMap edited = old;
        // The rule for single headers holds on reading too: the Cookie with the line break goes
        // and the Referer beside it stays.
        edited.insert(QStringLiteral("headers"), QVariantMap{{"Cookie", "a\r\nX-Evil: 1"}, {"Referer", "http://r/"}});
        QCOMPARE(MediaRef::fromJson(edited).headers.toMap(), (QVariantMap{{"Referer", "http://r/"}}));
        // insert() replaces the map put in above. A value of the wrong type gives no headers, and
        // the favorite is still read.
        edited.insert(QStringLiteral("headers"), QStringLiteral("not a map"));
        QVERIFY(MediaRef::fromJson(edited).headers.isEmpty());
    }

    void continueWatchingKeepsTheHeaders()
    {
        ContinueWatchingItem item;
        item.key = QStringLiteral("vod:m3u_9");
        item.title = QStringLiteral("Film");
        item.playbackId = QStringLiteral("9");
        item.directUrl = QStringLiteral("http://h/movie/9.mkv");
        // A whole second, so a stored form that drops milliseconds would still compare equal after
        // the round trip.
        item.updatedAt = QDateTime(QDate(2026, 12, 1), QTime(20, 0));
        // Taken before the headers are set below, so this is the shape of an item without them.
        const QVariantMap plain = item.toJson();
        QVERIFY(!plain.contains(QStringLiteral("headers")));
        QVERIFY(ContinueWatchingItem::fromJson(plain).headers.isEmpty());

        item.headers = protectedStream();
        // Compares the whole item, not just its headers, so the new key must not disturb the other
        // fields either.
        QCOMPARE(ContinueWatchingItem::fromJson(item.toJson()), item);
        QCOMPARE(RecordFromVariant::continueWatchingItem(toVariantMap(item)).headers, item.headers);
    }

    void playerRequestFromAMapReadsTheHeaders()
    {
        // The headers arrive as a map nested under one key, next to plain text values.
        const PlayerRequest request = PlayerRequest::fromMap(
            {{"kind", "live"}, {"streamUrl", "http://h/1.m3u8"}, {"headers", QVariantMap{{"Referer", "http://r/"}}}});
        QCOMPARE(request.headers.toMap(), (QVariantMap{{"Referer", "http://r/"}}));
    }
};

QTEST_GUILESS_MAIN(TestStreamHeaders)
#include "tst_stream_headers.moc"
