/*
 * Checks that the QStrings a TextArena cuts from shared blocks read, hash, grow and die like
 * strings with memory of their own. The tests make texts with fromUtf8, fromLatin1 and withNumber,
 * then change some, destroy the arena, drop most of the texts, hand one to another thread or fill
 * several blocks. The last test looks at the other end: what a list model and the variant maps
 * give out must lie in different memory, so it compares data pointers as well as contents.
 */
#include "data/models/TextArena.h"
#include "data/services/XtreamService.h"
#include "state/core/RecordRoles.h"

#include <QHash>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

// Texts that share one block must still behave as independent QStrings.
class TestTextArena : public QObject {
    Q_OBJECT

private slots:
    void textsAreOrdinaryStrings();
    void changingATextLeavesItsNeighboursAlone();
    void textsOutliveTheArenaAndEachOther();
    void largeTextsAndManyBlocks();
    void screensGetCopiesOfTheirOwn();
};

void TestTextArena::textsAreOrdinaryStrings()
{
    TextArena arena;
    const QString ascii = arena.fromUtf8("http://host/live/1.ts");
    // Characters of two, three and four bytes. The 17 bytes become 10 UTF-16 units, the last
    // character taking two, so a length taken from the byte count would be wrong.
    const QString accents = arena.fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xba");
    // The byte 0xff cannot occur in UTF-8 and turns into U+FFFD, while its neighbours stay. The
    // literal is split because B would otherwise be read as another hex digit of the escape.
    const QString broken = arena.fromUtf8("A\xff" "B");
    // Alone, 0xe9 would be broken UTF-8; read as Latin-1, each byte is the character of the same
    // number.
    const QString latin1 = arena.fromLatin1("Caf\xe9");
    const QString id = arena.withNumber("m3u_", 1234567);
    // With an empty prefix the text is the number alone, minus sign included.
    const QString negative = arena.withNumber({}, -42);
    QCOMPARE(ascii, QStringLiteral("http://host/live/1.ts"));
    QCOMPARE(accents, QStringLiteral("Café 日本 📺"));
    QCOMPARE(broken, QStringLiteral("A\uFFFDB"));
    QCOMPARE(latin1, QStringLiteral("Café"));
    QCOMPARE(id, QStringLiteral("m3u_1234567"));
    QCOMPARE(negative, QStringLiteral("-42"));
    QVERIFY(arena.fromUtf8({}).isEmpty());
    // Zero-terminated like any QString, and hashed and compared by content.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(ascii.utf16())), ascii);
    // length() counts up to the first zero. Without a terminator after the text it could run on
    // into whatever lies next in the block.
    QCOMPARE(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(id.utf16())), size_t(id.size()));
    // Equal hashes let a text from the arena find a key that was made from an ordinary string.
    QCOMPARE(qHash(id), qHash(QStringLiteral("m3u_1234567")));
    QCOMPARE(ascii.toUtf8(), QByteArray("http://host/live/1.ts"));
}

void TestTextArena::changingATextLeavesItsNeighboursAlone()
{
    TextArena arena;
    QString first = arena.fromUtf8("first");
    const QString second = arena.fromUtf8("second");
    QString third = arena.fromUtf8("third");
    // The longer text does not fit where "first" lay, so it has to move to memory of its own
    // instead of running over "second".
    first.append(QStringLiteral(" and more text than there was room for"));
    first[0] = u'F';
    third.prepend(QStringLiteral(">>"));
    // The replacement is as long as what it replaces, a change that could be made in place.
    third.replace(QStringLiteral("ird"), QStringLiteral("IRD"));
    QCOMPARE(first, QStringLiteral("First and more text than there was room for"));
    QCOMPARE(second, QStringLiteral("second"));
    QCOMPARE(third, QStringLiteral(">>thIRD"));
    // The copy starts out sharing its characters with second. Cutting it to three and giving back
    // spare room must not reach the original.
    QString copy = second;
    copy.resize(3);
    copy.squeeze();
    QCOMPARE(copy, QStringLiteral("sec"));
    QCOMPARE(second, QStringLiteral("second"));
}

void TestTextArena::textsOutliveTheArenaAndEachOther()
{
    std::vector<QString> kept;
    {
        auto arena = std::make_unique<TextArena>(1 << 20);
        std::vector<QString> all;
        for (int i = 0; i < 1000; ++i)
            all.push_back(arena->withNumber("item ", i));
        // Keeps copies of items 0, 100 and so on up to 900. The other 990 texts go when the block
        // ends, after the arena itself.
        for (int i = 0; i < 1000; i += 100)
            kept.push_back(all[size_t(i)]);
        arena.reset();
    }
    // Only a few texts are left holding the block; the last one alone still reads right.
    QCOMPARE(kept.size(), size_t(10));
    for (size_t k = 0; k < kept.size(); ++k)
        QCOMPARE(kept[k], QStringLiteral("item %1").arg(k * 100));
    // Copied before clear(), so from then on this one text is the last holder of the memory.
    QString last = kept.back();
    kept.clear();
    QCOMPARE(last, QStringLiteral("item 900"));
    // Being the only holder must not lead the string to treat the shared block as its own spare
    // room or to free it wrongly when it grows.
    last += QStringLiteral("!");
    QCOMPARE(last, QStringLiteral("item 900!"));

    // Texts handed to another thread keep reading right there.
    TextArena arena;
    const QString shared = arena.fromUtf8("handed over");
    QString seen;
    // The lambda captures shared by value, so the thread has its own hold on the text. It captures
    // seen by reference, which is read here only after wait() has returned.
    std::unique_ptr<QThread> thread(QThread::create([&seen, shared] { seen = shared + QStringLiteral(" and read"); }));
    thread->start();
    QVERIFY(thread->wait(10000));
    QCOMPARE(seen, QStringLiteral("handed over and read"));
}

void TestTextArena::largeTextsAndManyBlocks()
{
    TextArena arena(16);
    // 3 << 20 is 3,145,728 bytes, against the 16 the arena was made with.
    const QByteArray big(3 << 20, 'x');                 // larger than any default block
    const QString huge = arena.fromUtf8(std::string_view(big.constData(), size_t(big.size())));
    QCOMPARE(huge.size(), big.size());
    QVERIFY(huge.startsWith(QStringLiteral("xxx")));
    QStringList many;
    for (int i = 0; i < 200000; ++i)                     // several blocks
        many << arena.withNumber("channel-", i);
    // Steps of 9973 check 21 texts, from 0 to 199460, spread over the whole run.
    for (int i = 0; i < 200000; i += 9973)
        QCOMPARE(many[i], QStringLiteral("channel-%1").arg(i));
    // Counted again after 200,000 more texts. None of them contains an x, so one written over the
    // large text would lower the count.
    QCOMPARE(huge.count(QLatin1Char('x')), big.size());
}

// A text the script engine holds until its next collection must not keep a replaced list's
// blocks alive: what models and maps hand to QML never shares a block.
void TestTextArena::screensGetCopiesOfTheirOwn()
{
    const auto items = std::make_shared<const std::vector<VodItem>>(XtreamLists::vodStreams(QByteArray(
        R"([{"stream_id": 7, "name": "Heat", "stream_icon": "http://img/7.jpg", "category_id": "3"},
            {"stream_id": 8, "name": "", "category_id": "3"}])")));
    QCOMPARE(items->size(), size_t(2));
    const VodItem &movie = items->front();
    VodItemListModel model;
    model.setItems(items);
    const QHash<int, QByteArray> roles = model.roleNames();
    // Looks a role up by its name, as QML does. toString() turns a missing value into an empty
    // text, so a test for absence has to ask the QVariant itself, as the last posterUrl check
    // does.
    const auto shown = [&](int row, const char *name) {
        return model.data(model.index(row), roles.key(QByteArray(name))).toString();
    };
    const QString name = shown(0, "name");
    const QString poster = shown(0, "posterUrl");
    const QString id = toVariantMap(movie).value(QStringLiteral("streamId")).toString();
    QCOMPARE(name, movie.name);
    QCOMPARE(poster, *movie.posterUrl);
    QCOMPARE(id, movie.streamId);
    // Equal pointers would mean shared memory. constData() is used because it reads the address
    // without making the string detach first.
    QVERIFY(name.constData() != movie.name.constData());
    QVERIFY(poster.constData() != movie.posterUrl->constData());
    QVERIFY(id.constData() != movie.streamId.constData());
    QCOMPARE(shown(1, "name"), QString());
    QVERIFY(!model.data(model.index(1), roles.key("posterUrl")).isValid());

    // Nested maps too: a playlist channel's headers.
    TextArena arena;
    LiveChannel channel;
    channel.name = arena.fromUtf8("News");
    // The text sits one map deeper than the name does, so copying only the outer values would
    // leave this one in the arena's block.
    channel.headers = StreamHeaders().with(StreamHeaders::UserAgent, arena.fromUtf8("Box/1.0"));
    const QString agent =
        toVariantMap(channel).value(QStringLiteral("headers")).toMap().value(QStringLiteral("User-Agent")).toString();
    QCOMPARE(agent, QStringLiteral("Box/1.0"));
    QVERIFY(agent.constData() != channel.headers.value(StreamHeaders::UserAgent).constData());
}

QTEST_GUILESS_MAIN(TestTextArena)
#include "tst_text_arena.moc"
