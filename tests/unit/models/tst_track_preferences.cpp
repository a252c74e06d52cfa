// The preferred track languages (ISO 639 codes as Qt knows them, in the forms streams use) and
// the per-series track memory (by language and title, the most recent 500 series).
#include "core/utils/LanguageCodes.h"
#include "data/models/SeriesTrackMemory.h"

#include <QtTest>

using SeriesTrackMemory::Choice;

// The first tests cover the code conversions. The rest cover the memory, a plain vector of entries
// kept from the oldest to the most recent.
class TestTrackPreferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a code as it might be typed or stored, then the one form it is kept in, the
    // list for mpv and the English name. Empty text in these three marks a code that cannot be
    // used.
    void languageCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("mpv");
        QTest::addColumn<QString>("name");
        // The mpv list holds the two-letter code and then both three-letter ones, so a track is
        // matched whichever form its stream uses.
        QTest::newRow("two letters") << "de" << "deu" << "de,deu,ger" << "German";
        QTest::newRow("terminological") << "fra" << "fra" << "fr,fra,fre" << "French";
        // The other three-letter form leads to the same result: "ger" is kept as "deu", so one
        // language is not stored under two codes.
        QTest::newRow("bibliographic") << "ger" << "deu" << "de,deu,ger" << "German";
        // Both three-letter forms are "eng" here, and the list names it once.
        QTest::newRow("one form only") << "eng" << "eng" << "en,eng" << "English";
        QTest::newRow("upper case and blanks") << " EN " << "eng" << "en,eng" << "English";
        QTest::newRow("empty") << "" << "" << "" << "";
        QTest::newRow("unknown") << "xx" << "" << "" << "";
        // A language's name is not accepted in place of its code.
        QTest::newRow("too long") << "english" << "" << "" << "";
    }
    void languageCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, normalized);
        QFETCH(QString, mpv);
        QFETCH(QString, name);
        QCOMPARE(LanguageCodes::normalized(code), normalized);
        QCOMPARE(LanguageCodes::mpvList(code), mpv);
        QCOMPARE(LanguageCodes::nameOf(code), name);
    }

    void theChoicesAreNamedAndSorted()
    {
        const auto &choices = LanguageCodes::choices();
        QVERIFY(choices.size() > 100);
        // Compares neighbours, starting from the second. Equal names are allowed, and case is
        // ignored as a reader of the list would.
        for (size_t i = 1; i < choices.size(); ++i)
            QVERIFY(QString::compare(choices[i - 1].name, choices[i].name, Qt::CaseInsensitive) <= 0);
        const auto english = std::find_if(choices.begin(), choices.end(),
                                          [](const auto &c) { return c.code == QLatin1String("eng"); });
        // A failed QVERIFY returns from the test, so the iterator is not read when nothing was
        // found.
        QVERIFY(english != choices.end());
        QCOMPARE(english->name, QStringLiteral("English"));
        for (const auto &c : choices)
            QCOMPARE(LanguageCodes::normalized(c.code), c.code); // every choice can be stored and read back
    }

    void memoryKeepsTheLatestChoicePerSeries()
    {
        std::vector<SeriesTrackMemory::Entry> entries;
        const QString a = SeriesTrackMemory::keyFor(QStringLiteral("acc"), QStringLiteral("1"));
        const QString b = SeriesTrackMemory::keyFor(QStringLiteral("acc"), QStringLiteral("2"));
        // The same series number under another account. Its key must differ, or two accounts would
        // share their choices.
        const QString otherAccount = SeriesTrackMemory::keyFor(QStringLiteral("other"), QStringLiteral("1"));
        // The flag picks the track: false for audio, true for subtitles. Series a is set three
        // times, and its second audio choice replaces "deu" with "fra" while the subtitle choice
        // made in between stays.
        SeriesTrackMemory::remember(entries, a, false, Choice{QStringLiteral("deu"), QStringLiteral("Deutsch")});
        SeriesTrackMemory::remember(entries, b, true, Choice{{}, {}, true});
        SeriesTrackMemory::remember(entries, a, true, Choice{QStringLiteral("eng"), {}});
        SeriesTrackMemory::remember(entries, a, false, Choice{QStringLiteral("fra"), QStringLiteral("Français")});

        // Through the store's form and back.
        const auto read = SeriesTrackMemory::fromVariant(SeriesTrackMemory::toVariant(entries));
        QCOMPARE(read.size(), size_t(2));
        QCOMPARE(read.back().key, a); // the most recent last
        // The result points into read and is null when the key is absent, so it is checked before
        // use and is good only while read lives unchanged.
        const auto *forA = SeriesTrackMemory::find(read, a);
        QVERIFY(forA && forA->audio && forA->subtitle);
        QCOMPARE(*forA->audio, (Choice{QStringLiteral("fra"), QStringLiteral("Français")}));
        QCOMPARE(forA->subtitle->language, QStringLiteral("eng"));
        const auto *forB = SeriesTrackMemory::find(read, b);
        // Subtitles switched off are a choice of their own, distinct from no choice, which is what
        // the audio of b shows.
        QVERIFY(forB && !forB->audio && forB->subtitle && forB->subtitle->off);
        QVERIFY(!SeriesTrackMemory::find(read, otherAccount));
    }

    void theOldestSeriesGoBeyondTheLimit()
    {
        std::vector<SeriesTrackMemory::Entry> entries;
        // Three more series than fit: the keys 0, 1 and 2 drop out and 3 becomes the oldest one
        // left.
        for (size_t i = 0; i < SeriesTrackMemory::kLimit + 3; ++i)
            SeriesTrackMemory::remember(entries, QString::number(i), false, Choice{QStringLiteral("eng"), {}});
        QCOMPARE(entries.size(), SeriesTrackMemory::kLimit);
        QVERIFY(!SeriesTrackMemory::find(entries, QStringLiteral("2")));
        QVERIFY(SeriesTrackMemory::find(entries, QStringLiteral("3")));
        // Choosing again in an old series makes it the newest: it outlives the next one added.
        SeriesTrackMemory::remember(entries, QStringLiteral("3"), true, Choice{QStringLiteral("eng"), {}});
        // The list is full, so one new series pushes out one old one. That is now 4, because 3
        // moved to the end just above.
        SeriesTrackMemory::remember(entries, QStringLiteral("new"), false, Choice{QStringLiteral("eng"), {}});
        QVERIFY(SeriesTrackMemory::find(entries, QStringLiteral("3")));
        QVERIFY(!SeriesTrackMemory::find(entries, QStringLiteral("4")));
    }

    // What an edited or damaged store may hold.
    void storedShapes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("entries");
        // A key and one audio track with its language and title are enough for an entry to count.
        const QVariantMap good{{"key", "k"}, {"audio", QVariantMap{{"language", "eng"}, {"title", "English"}}}};
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("not a list") << QVariant(QStringLiteral("x")) << 0;
        QTest::newRow("one entry") << QVariant(QVariantList{good}) << 1;
        // In order: a number, an entry with an empty key, one with no track, one whose audio map
        // is empty, and the good one. The bad items are passed over without losing the good one
        // behind them.
        QTest::newRow("items that are not entries")
            << QVariant(QVariantList{QVariant(3), QVariantMap{{"key", ""}, {"audio", good["audio"]}},
                                     QVariantMap{{"key", "n"}}, QVariantMap{{"key", "e"}, {"audio", QVariantMap{}}},
                                     good})
            << 1;
        QTest::newRow("a key twice counts once") << QVariant(QVariantList{good, good}) << 1;
    }
    void storedShapes()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, entries);
        QCOMPARE(int(SeriesTrackMemory::fromVariant(stored).size()), entries);
    }
};

QTEST_GUILESS_MAIN(TestTrackPreferences)
#include "tst_track_preferences.moc"
