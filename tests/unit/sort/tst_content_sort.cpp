/*
 * Checks the ordering of film and series lists at two levels: the plain sorting functions, and the
 * list model that shows a source model in sorted order. Row literals become VodItem or SeriesItem
 * vectors through the helpers, and one data table runs against both kinds. The model tests then
 * follow a change of option, of source list and of source model, and compare what rows, reset
 * signals and source row numbers come out. The large-list test needs a running event loop, because
 * its order is worked out on another thread and arrives later.
 */
#include "state/catalogue/ContentSort.h"
#include "state/catalogue/ContentSortModel.h"
#include "state/core/RecordRoles.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// One row of a case: name, rating, date ("" for none; ISO text in UTC otherwise).
struct Row {
    QString name;
    double rating;
    QString date;
};

// The text carries no offset, so fromString reads it as local time. Setting the spec to UTC keeps
// the digits and changes their meaning, so "2024-01-01T08:00:00" is 08:00 UTC on a machine in any
// zone; a conversion with toUTC() would shift it by the local offset.
std::optional<QDateTime> dateOf(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    date.setTimeSpec(Qt::UTC);
    return date;
}

// Ids count from "1" in delivered order, so a row's id is its source row plus one. The model tests
// use that to tell which source row they got back.
std::vector<VodItem> movies(const QList<Row> &rows)
{
    std::vector<VodItem> items;
    int id = 0;
    for (const Row &row : rows) {
        VodItem item;
        item.streamId = QString::number(++id);
        item.name = row.name;
        item.rating = row.rating;
        item.added = dateOf(row.date);
        items.push_back(item);
    }
    return items;
}

// Same rows and ids as movies(), but the date goes into lastModified, so one table of cases can
// serve both record types.
std::vector<SeriesItem> series(const QList<Row> &rows)
{
    std::vector<SeriesItem> items;
    int id = 0;
    for (const Row &row : rows) {
        SeriesItem item;
        item.seriesId = QString::number(++id);
        item.name = row.name;
        item.rating = row.rating;
        item.lastModified = dateOf(row.date);
        items.push_back(item);
    }
    return items;
}

template <typename Item>
QStringList namesOf(const std::vector<Item> &items)
{
    QStringList names;
    for (const Item &item : items)
        names << item.name;
    return names;
}

} // namespace

// Lets a data column carry the list inside a QVariant. The macro specialises one of Qt's own
// templates, so it has to stand outside the anonymous namespace and ahead of the first use in
// addColumn.
Q_DECLARE_METATYPE(QList<Row>)

class TestContentSort : public QObject {
    Q_OBJECT

private slots:
    // Each case lists its rows in delivered order, and "expected" holds the names after sorting.
    // Column names and types must match the QFETCH lines in order(), which looks them up by name
    // at run time.
    void order_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("expected");

        const QList<Row> mixedCase = {{"gamma", 0, ""}, {"Beta", 0, ""}, {"alpha", 0, ""}};
        QTest::newRow("name ignores case") << "name" << mixedCase << QStringList{"alpha", "Beta", "gamma"};
        // A case-sensitive comparison would give ALPHA, Zebra, apple, zulu, since capitals have
        // lower code values than small letters.
        QTest::newRow("name: upper-case first letters do not come first")
            << "name" << QList<Row>{{"zulu", 0, ""}, {"Zebra", 0, ""}, {"ALPHA", 0, ""}, {"apple", 0, ""}}
            << QStringList{"ALPHA", "apple", "Zebra", "zulu"};
        // Lower-cased, "é" (U+00E9) is above every ASCII letter; "Ω" lower-cases to "ω" (U+03C9).
        QTest::newRow("name: non-ASCII by UTF-16 code units after lower-casing")
            << "name" << QList<Row>{{"Éclair", 0, ""}, {"zebra", 0, ""}, {"ΩMEGA", 0, ""}, {"eclair", 0, ""}}
            << QStringList{"eclair", "zebra", "Éclair", "ΩMEGA"};
        // U+1F600 is the surrogate pair D83D DE00; U+FF21 (fullwidth A, lower-cased U+FF41) is a
        // single unit above D83D: code units put the emoji first, code points would not.
        QTest::newRow("name: surrogate pairs compare as code units")
            << "name" << QList<Row>{{QString::fromUtf8("\xEF\xBC\xA1"), 0, ""}, {QString::fromUtf8("\xF0\x9F\x98\x80"), 0, ""}}
            << QStringList{QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\xA1")};
        // Once lower-cased, the two names agree over the first five letters, so length decides:
        // "alien" goes before "alien 2".
        QTest::newRow("name: a prefix comes first") << "name" << QList<Row>{{"Alien 2", 0, ""}, {"alien", 0, ""}}
                                                    << QStringList{"alien", "Alien 2"};

        const QList<Row> rated = {{"low", 5.5, ""}, {"none", 0, ""}, {"top", 9.1, ""}, {"mid", 7, ""}};
        QTest::newRow("rating: highest first, unrated last") << "rating" << rated
                                                             << QStringList{"top", "mid", "low", "none"};
        // Compared as text from the highest down, these would come out as 9.95, 2, 10.
        QTest::newRow("rating: decimals, not text")
            << "rating" << QList<Row>{{"ten", 10, ""}, {"nine", 9.95, ""}, {"two", 2, ""}}
            << QStringList{"ten", "nine", "two"};
        // NaN compares false with everything, which would break the strict ordering a sort relies
        // on. Taken as 0 it ties with "zero" and stays ahead of it, because it was delivered
        // first.
        QTest::newRow("rating: not a number counts as unrated")
            << "rating"
            << QList<Row>{{"nan", std::numeric_limits<double>::quiet_NaN(), ""}, {"one", 1, ""}, {"zero", 0, ""}}
            << QStringList{"one", "nan", "zero"};

        const QList<Row> dated = {{"old", 0, "2020-01-01T10:00:00"},
                                  {"undated", 0, ""},
                                  {"new", 0, "2024-06-30T08:00:00"},
                                  {"mid", 0, "2022-03-15T12:00:00"}};
        QTest::newRow("date: newest first, undated last") << "dateAdded" << dated
                                                          << QStringList{"new", "mid", "old", "undated"};
        // Delivered with the earlier time first, so comparing the day alone would leave the rows
        // as they were and fail.
        QTest::newRow("date: same day, later time first")
            << "dateAdded" << QList<Row>{{"morning", 0, "2024-01-01T08:00:00"}, {"evening", 0, "2024-01-01T20:00:00"}}
            << QStringList{"evening", "morning"};
        // A missing date sorts as time 0, 1 January 1970. July 1969 is a negative time, so it
        // falls below the undated row instead of above it.
        QTest::newRow("date: undated equals the epoch, before older dates")
            << "dateAdded" << QList<Row>{{"1969", 0, "1969-07-20T20:17:00"}, {"undated", 0, ""}, {"1970s", 0, "1975-01-01T00:00:00"}}
            << QStringList{"1970s", "undated", "1969"};

        // Names, ratings and dates would each put "a" first, so a sort by one of them shows up
        // here.
        QTest::newRow("playlist order keeps the delivered order")
            << "playlistOrder" << QList<Row>{{"b", 1, ""}, {"a", 9, "2024-01-01T00:00:00"}, {"c", 5, ""}}
            << QStringList{"b", "a", "c"};
        QTest::newRow("empty list") << "name" << QList<Row>{} << QStringList{};
    }

    // Movies sort by `added`, series by `lastModified`: both through the same table.
    void order()
    {
        QFETCH(QString, option);
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, expected);

        const auto parsed = ContentSort::fromKey(option);
        // QVERIFY leaves the function on failure, so the dereferences below are not reached with
        // an empty result.
        QVERIFY(parsed);
        const std::vector<VodItem> vod = movies(rows);
        const std::vector<SeriesItem> ser = series(rows);
        QCOMPARE(namesOf(ContentSort::sorted(vod, *parsed)), expected);
        QCOMPARE(namesOf(ContentSort::sorted(ser, *parsed)), expected);
        // The delivered lists are untouched.
        QCOMPARE(namesOf(vod), namesOf(movies(rows)));
    }

    // Three rows share the rating 7. After "c" with its 8 they must follow as b, a, d, just as
    // delivered; breaking ties by name would give a, b, d. This needs a stable sort.
    void equalKeysKeepTheDeliveredOrder()
    {
        const auto items = movies({{"b", 7, ""}, {"a", 7, ""}, {"c", 8, ""}, {"d", 7, ""}});
        QCOMPARE(namesOf(ContentSort::sorted(items, ContentSortOption::rating)),
                 (QStringList{"c", "b", "a", "d"}));
    }

    void labelsAndKeysInMenuOrder()
    {
        QCOMPARE(ContentSortInfo::options(), (QStringList{"playlistOrder", "name", "rating", "dateAdded"}));
        QCOMPARE(ContentSortInfo::label("playlistOrder"), QString("Order in playlist"));
        QCOMPARE(ContentSortInfo::label("name"), QString("By name"));
        QCOMPARE(ContentSortInfo::label("rating"), QString("By rating"));
        QCOMPARE(ContentSortInfo::label("dateAdded"), QString("Recently Added"));
        QCOMPARE(ContentSortInfo::defaultOption(), QString("dateAdded"));
        // Keys match by exact case: "name" is known, "Name" is not.
        QVERIFY(!ContentSort::fromKey("Name"));
    }

    // Newest first gives alpha (2023), gamma (2021), then the undated Beta. Row 0 therefore maps
    // to source row 2, and row 3, one past the end, maps to -1.
    void modelShowsTheSourceInSortedOrder()
    {
        VodItemListModel source;
        source.setItems(std::make_shared<const std::vector<VodItem>>(
            movies({{"gamma", 5, "2021-01-01T00:00:00"}, {"Beta", 9, ""}, {"alpha", 7, "2023-01-01T00:00:00"}})));
        ContentSortModel model;
        model.setSource(&source);
        QCOMPARE(model.sortOption(), QString("dateAdded"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.get(0).value("name").toString(), QString("alpha"));
        QCOMPARE(model.get(2).value("name").toString(), QString("Beta"));
        QCOMPARE(model.sourceRow(0), 2);
        QCOMPARE(model.sourceRow(3), -1);

        // The spy is created after setSource, so its count holds just the resets that the option
        // change causes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setSortOption("name");
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.get(1).value("name").toString(), QString("Beta"));
        // An unknown key falls back to playlistOrder, not to the default dateAdded, so gamma, the
        // first delivered row, is on top.
        model.setSortOption("no such option");
        QCOMPARE(model.sortOption(), QString("playlistOrder"));
        QCOMPARE(model.get(0).value("name").toString(), QString("gamma"));

        // A new list from the catalogue state replaces the order.
        source.setItems(std::make_shared<const std::vector<VodItem>>(movies({{"x", 1, ""}})));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.get(0).value("streamId").toString(), QString("1"));
    }

    // Here the option is set before there is a source, and must apply once one arrives: "a" with
    // rating 2 leads, and its id is "2". The channel model has three rows, yet the sorted model
    // shows none of them.
    void seriesModelAndNonCatalogueModels()
    {
        SeriesItemListModel source;
        source.setItems(std::make_shared<const std::vector<SeriesItem>>(series({{"b", 1, ""}, {"a", 2, ""}})));
        ContentSortModel model;
        model.setSortOption("rating");
        model.setSource(&source);
        QCOMPARE(model.get(0).value("seriesId").toString(), QString("2"));
        QCOMPARE(ContentSortInfo::sortedRows(&source, "name"), (QVariantList{1, 0}));

        // A model of another record holds no sortable items.
        LiveChannelListModel channels;
        channels.setItems(std::make_shared<const std::vector<LiveChannel>>(std::vector<LiveChannel>(3)));
        model.setSource(&channels);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(ContentSortInfo::sortedRows(&channels, "name").isEmpty());
    }

    // A catalogue-sized list is sorted on a worker; the model stays consistent meanwhile.
    void largeListSortsOnAWorker()
    {
        // Four times the limit puts the list well above the size that is still sorted in place.
        const int size = int(ContentSortModel::kSyncLimit) * 4;
        QList<Row> rows;
        rows.reserve(size);
        // Multiplying by 7919, a prime, and taking the remainder shuffles the numbers 0 to size -
        // 1 without repeats as long as size is not a multiple of 7919. The product has to fit in
        // an int, which holds for sizes up to about 271,000. Six padded digits make text order
        // equal number order. Ratings cycle through 0.0 to 9.6.
        for (int i = 0; i < size; ++i)
            rows.append({QStringLiteral("Movie %1").arg((i * 7919) % size, 6, 10, QLatin1Char('0')), double(i % 97) / 10, ""});
        VodItemListModel source;
        source.setItems(std::make_shared<const std::vector<VodItem>>(movies(rows)));

        ContentSortModel model;
        model.setSortOption("name");
        QSignalSpy sortingChanged(&model, &ContentSortModel::sortingChanged);
        model.setSource(&source);
        // A worker's result may arrive at any moment, even before setSource returns: only the
        // outcome is certain. The flag went on and off again, which a sort in place never does.
        QTRY_COMPARE(sortingChanged.count(), 2);
        QVERIFY(!model.sorting());
        QCOMPARE(model.rowCount(), size);
        QCOMPARE(model.get(0).value("name").toString(), QString("Movie 000000"));
        QCOMPARE(model.get(size - 1).value("name").toString(), QStringLiteral("Movie %1").arg(size - 1, 6, 10, QLatin1Char('0')));

        // Changing the option keeps the rows in place until the new order arrives; the last of
        // several quick changes wins, whatever order the workers finish in.
        model.setSortOption("rating");
        QCOMPARE(model.rowCount(), size);
        model.setSortOption("playlistOrder");
        model.setSortOption("name");
        // A late "name" or "playlistOrder" result would put the row made from i = 0 on top. Its
        // rating is 0.0, so the check for 9.6 below would catch it.
        model.setSortOption("rating");
        QTRY_VERIFY(!model.sorting());
        // Every worker has ended and every result it posted has been delivered: a stale one
        // must not have replaced the last order.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!model.sorting());
        QCOMPARE(model.sortOption(), QString("rating"));
        QCOMPARE(model.rowCount(), size);
        QCOMPARE(model.get(0).value("rating").toDouble(), 9.6);
        QCOMPARE(model.get(size - 1).value("rating").toDouble(), 0.0);
    }
};

// Creates a QCoreApplication, which gives the worker test its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestContentSort)
#include "tst_content_sort.moc"
