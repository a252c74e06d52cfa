// Typing a channel number: the digit-entry state (digits, the wait, Enter, Back, the fifth
// digit), and which channel a number means in a list with duplicates, gaps and locked
// categories.
#include "data/models/ChannelNumbers.h"
#include "state/player/ChannelNumberEntry.h"

#include <QSignalSpy>
#include <QtTest>

// Checks digit entry, the reading of a number from text and the lookup of a number in a channel
// list, mostly from tables. Qt Test runs a slot once per row of the _data slot with the same name,
// and QFETCH reads the columns by the names and types declared there. The entry rows replay steps
// on a fresh ChannelNumberEntry and end the wait by hand with expire(), so they need no real time.
// One separate slot lets the real timer run, which the table never does.
class TestChannelNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each step is a key ("5", "Enter", "Back", "Up", "held 5") or "wait" (the time is up);
    // after all of them: the box's text, the numbers entered so far and whether the last key was taken.
    void entry_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entered"); // numbers, space-separated
        // When the last step is "wait" no key is sent, so this then tells whether a wait was
        // running just before it was ended.
        QTest::addColumn<bool>("lastTaken");

        QTest::newRow("one digit shows with the place of the next") << QStringList{"1"} << "1_" << "" << true;
        QTest::newRow("two digits") << QStringList{"1", "2"} << "12_" << "" << true;
        QTest::newRow("the wait ends it") << QStringList{"1", "2", "wait"} << "" << "12" << true;
        QTest::newRow("Enter ends it at once") << QStringList{"1", "0", "1", "Enter"} << "" << "101" << true;
        QTest::newRow("Back drops it") << QStringList{"1", "2", "Back"} << "" << "" << true;
        QTest::newRow("Escape drops it too") << QStringList{"7", "Escape"} << "" << "" << true;
        // Neither Enter nor a wait follows here: the fifth digit alone reports 12345 and empties
        // the box.
        QTest::newRow("the fifth digit ends it") << QStringList{"1", "2", "3", "4", "5"} << "" << "12345" << true;
        // The signal carries an int, so the typed 007 comes out as 7.
        QTest::newRow("leading zeros") << QStringList{"0", "0", "7", "Enter"} << "" << "7" << true;
        // Both numbers come from the same entry object. If the first left its digit behind, the
        // second would be 49 instead of 9.
        QTest::newRow("a new number after one ended")
            << QStringList{"4", "wait", "9", "Enter"} << "" << "4 9" << true;
        QTest::newRow("Enter with nothing typed is not taken") << QStringList{"Enter"} << "" << "" << false;
        QTest::newRow("Back with nothing typed is not taken") << QStringList{"Back"} << "" << "" << false;
        // The two results are independent: Up is refused, yet the 3 typed before it stays in the
        // box.
        QTest::newRow("other keys are not taken and keep the digits") << QStringList{"3", "Up"} << "3_" << "" << false;
        QTest::newRow("a held digit adds nothing") << QStringList{"3", "held 3"} << "3_" << "" << false;
        QTest::newRow("the wait with nothing typed") << QStringList{"wait"} << "" << "" << false;
    }
    void entry()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, box);
        QFETCH(QString, entered);
        QFETCH(bool, lastTaken);

        ChannelNumberEntry entry;
        QStringList numbers;
        // Collects the numbers in the order they are emitted, so a number reported twice would
        // show as "12 12" and fail the row.
        connect(&entry, &ChannelNumberEntry::entered, this, [&numbers](int n) { numbers << QString::number(n); });
        bool taken = false;
        for (const QString &step : steps) {
            if (step == QLatin1String("wait")) {
                // Has to be read before expire(): ending the wait clears it, and the row "the wait
                // ends it" would then see false.
                taken = entry.waiting();
                entry.expire();
                continue;
            }
            const bool held = step.startsWith(QLatin1String("held "));
            // "held " is five characters long, so mid(5) turns "held 3" into "3", which goes
            // through the same mapping as a plain press.
            const QString name = held ? step.mid(5) : step;
            // A new key name in the table needs its own branch below; a name without one is sent
            // as key 0.
            int key = 0;
            // Qt's digit keys have consecutive codes, so "5" gives Qt::Key_0 + 5, which is
            // Qt::Key_5. The size check keeps longer names out.
            if (name.size() == 1 && name[0].isDigit())
                key = Qt::Key_0 + name[0].digitValue();
            else if (name == QLatin1String("Enter"))
                key = Qt::Key_Return;
            else if (name == QLatin1String("Back"))
                key = Qt::Key_Back;
            else if (name == QLatin1String("Escape"))
                key = Qt::Key_Escape;
            else if (name == QLatin1String("Up"))
                key = Qt::Key_Up;
            taken = entry.handleKey(key, held);
        }
        QCOMPARE(entry.text(), box);
        QCOMPARE(entry.active(), !box.isEmpty());
        QCOMPARE(entry.waiting(), !box.isEmpty()); // the wait runs exactly while digits show
        QCOMPARE(numbers.join(QLatin1Char(' ')), entered);
        QCOMPARE(taken, lastTaken);
    }

    // The real timer ends a number by itself (a short wait, so the test does not idle).
    void theTimerEndsANumber()
    {
        ChannelNumberEntry entry;
        // Set before the first digit, because that digit starts the wait.
        entry.setTimeoutMs(20);
        // The spy must exist before the digit is pressed, or an early signal would go unrecorded.
        QSignalSpy entered(&entry, &ChannelNumberEntry::entered);
        QVERIFY(entry.pressDigit(4));
        // Returns as soon as the signal arrives; the 5000 ms are only the limit after which the
        // test fails.
        QVERIFY(entered.wait(5000));
        QCOMPARE(entered.first().first().toInt(), 4);
        QVERIFY(!entry.active());
    }

    void digitKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("digit");
        QTest::newRow("0") << int(Qt::Key_0) << 0;
        QTest::newRow("9") << int(Qt::Key_9) << 9;
        QTest::newRow("a letter") << int(Qt::Key_A) << -1;
        // Slash and colon have the codes right next to 0 and 9, so these two rows catch a range
        // check that is off by one.
        QTest::newRow("a sign before 0") << int(Qt::Key_Slash) << -1;
        QTest::newRow("a sign after 9") << int(Qt::Key_Colon) << -1;
    }
    void digitKeys()
    {
        QFETCH(int, key);
        QFETCH(int, digit);
        QCOMPARE(ChannelNumberEntry::digitOfKey(key), digit);
    }

    // Which channel a number reaches, in a list "id:number:category".
    void lookUp_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("found"); // the channel's id, empty: "No channel"

        // Number 101 belongs to a and c, 3 to d and e, 7 to b alone, and 8 to none. The rows below
        // rest on this order.
        const QStringList list{"a:101:news", "b:7:kids", "c:101:kids", "d:3:adult", "e:3:news"};
        QTest::newRow("a number") << list << QStringList() << 7 << "b";
        QTest::newRow("a duplicate: the first in list order") << list << QStringList() << 101 << "a";
        // Locking news skips a, and the search goes on to c in kids instead of giving up at the
        // first match.
        QTest::newRow("a duplicate whose first is locked: the next") << list << QStringList{"news"} << 101 << "c";
        QTest::newRow("the only one is locked") << list << QStringList{"kids"} << 7 << "";
        QTest::newRow("a locked first, an open second") << list << QStringList{"adult"} << 3 << "e";
        QTest::newRow("a gap") << list << QStringList() << 8 << "";
        // fromText gives 0 for text that is no usable number, and here 0 reaches no channel.
        QTest::newRow("zero") << list << QStringList() << 0 << "";
        QTest::newRow("an empty list") << QStringList() << QStringList() << 1 << "";
    }
    void lookUp()
    {
        QFETCH(QStringList, channels);
        QFETCH(QStringList, locked);
        QFETCH(int, number);
        QFETCH(QString, found);

        std::vector<LiveChannel> list;
        for (const QString &spec : channels) {
            // A spec needs both colons, because the three parts are read without a check.
            const QStringList parts = spec.split(QLatin1Char(':'));
            LiveChannel c;
            c.streamId = parts[0];
            c.number = parts[1].toInt();
            c.categoryId = parts[2];
            list.push_back(c);
        }
        const qsizetype index =
            ChannelNumbers::indexOf(list, number, [&locked](const QString &category) { return locked.contains(category); });
        // A negative index means no channel. It becomes a null QString, which compares equal to
        // the empty text in the table.
        QCOMPARE(index >= 0 ? list[size_t(index)].streamId : QString(), found);
    }

    void numbersFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << "101" << 101;
        QTest::newRow("blanks around") << " 7 " << 7;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("a fraction") << "2.5" << 0;
        // The whole text has to be a number: "12a" does not count as 12, nor "2.5" as 2.
        QTest::newRow("letters") << "12a" << 0;
        QTest::newRow("the highest") << "99999" << 99999;
        QTest::newRow("beyond five digits") << "100000" << 0;
        // Twenty digits do not fit even a 64-bit integer; the result must be 0, not a wrapped or
        // cut value.
        QTest::newRow("far beyond") << "99999999999999999999" << 0;
    }
    void numbersFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        // Kept in a variable because the string_view only points into these bytes and does not own
        // them.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(ChannelNumbers::fromText(std::string_view(utf8.constData(), size_t(utf8.size()))), number);
    }
};

// A QCoreApplication is enough here: its event loop runs the entry's timer, and nothing is drawn.
QTEST_GUILESS_MAIN(TestChannelNumbers)
#include "tst_channel_numbers.moc"
