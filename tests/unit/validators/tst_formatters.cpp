/*
 * Checks the texts shown to users for durations, clock times, dates and counts. One table serves
 * all the functions: a row names the function, carries its arguments as variants and gives the
 * expected text, and format() picks the call from the name. initTestCase() runs before the rows
 * and sets a German default locale, under which they must still come out in English.
 */
#include "core/utils/Formatters.h"

#include <QLocale>
#include <QtTest>

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The texts must not follow the user's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void format_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");

        // Only the time matters to these rows; the date is arbitrary.
        const auto at = [](int h, int m) { return QVariant(QDateTime(QDate(2026, 6, 1), QTime(h, m), Qt::LocalTime)); };

        // Negative input is shown as zero, without a minus sign.
        QTest::newRow("duration negative") << "duration" << QVariantList{-5} << "0:00";
        QTest::newRow("duration zero") << "duration" << QVariantList{0} << "0:00";
        QTest::newRow("duration 59 s") << "duration" << QVariantList{59} << "0:59";
        QTest::newRow("duration 125 s") << "duration" << QVariantList{125} << "2:05";
        QTest::newRow("duration 3599 s") << "duration" << QVariantList{3599} << "59:59";
        QTest::newRow("duration 1 h") << "duration" << QVariantList{3600} << "1:00:00";
        // 3725 s is 1 h, 2 min and 5 s. Minutes get two digits only once hours are shown: 125 s is
        // 2:05, but here it is 1:02:05.
        QTest::newRow("duration 3725 s") << "duration" << QVariantList{3725} << "1:02:05";
        QTest::newRow("duration 10 h") << "duration" << QVariantList{36000} << "10:00:00";
        // Hours are the largest unit and do not roll over into days.
        QTest::newRow("duration 100 h") << "duration" << QVariantList{360000} << "100:00:00";

        // Hours 0 and 12 both show as 12, and only AM or PM tells them apart. Unlike a duration,
        // the hour has two digits.
        QTest::newRow("clock12 midnight") << "clock12" << QVariantList{at(0, 5)} << "12:05 AM";
        QTest::newRow("clock12 morning") << "clock12" << QVariantList{at(9, 30)} << "09:30 AM";
        QTest::newRow("clock12 before noon") << "clock12" << QVariantList{at(11, 59)} << "11:59 AM";
        QTest::newRow("clock12 noon") << "clock12" << QVariantList{at(12, 0)} << "12:00 PM";
        QTest::newRow("clock12 afternoon") << "clock12" << QVariantList{at(13, 7)} << "01:07 PM";
        QTest::newRow("clock12 last minute") << "clock12" << QVariantList{at(23, 59)} << "11:59 PM";

        QTest::newRow("date March") << "calendarDate" << QVariantList{QDate(2027, 3, 5)} << "5 Mar 2027";
        // German shortens this month to Dez, so a formatter that followed the default locale would
        // fail here.
        QTest::newRow("date December") << "calendarDate" << QVariantList{QDate(2024, 12, 31)} << "31 Dec 2024";
        // Late in the evening the local day must be kept. Going through UTC would give 2 Sep
        // anywhere west of Greenwich.
        QTest::newRow("date of a date-time")
            << "calendarDate" << QVariantList{QDateTime(QDate(2025, 9, 1), QTime(23, 0), Qt::LocalTime)} << "1 Sep 2025";

        QTest::newRow("plural one") << "pluralize" << QVariantList{1, "channel"} << "1 channel";
        // Zero takes the plural, and without a given form the plural is the word plus s.
        QTest::newRow("plural zero") << "pluralize" << QVariantList{0, "movie"} << "0 movies";
        QTest::newRow("plural given form") << "pluralize" << QVariantList{3, "series", "series"} << "3 series";
        // The given plural is ignored for a count of one.
        QTest::newRow("plural one with given form") << "pluralize" << QVariantList{1, "category", "categories"}
                                                    << "1 category";
        QTest::newRow("plural many with given form") << "pluralize" << QVariantList{12, "category", "categories"}
                                                     << "12 categories";
        // No thousands separators, which the German locale would write as dots.
        QTest::newRow("plural large count") << "pluralize" << QVariantList{1234567, "item"} << "1234567 items";
    }

    void format()
    {
        QFETCH(QString, function);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);

        QString actual;
        if (function == QLatin1String("duration")) {
            actual = Formatters::duration(args.at(0).toLongLong());
        } else if (function == QLatin1String("clock12")) {
            actual = Formatters::clock12(args.at(0).toDateTime());
        } else if (function == QLatin1String("calendarDate")) {
            // toDate() would also convert a date-time without complaint, so the stored type has to
            // be asked to reach the right overload.
            actual = args.at(0).metaType().id() == QMetaType::QDate ? Formatters::calendarDate(args.at(0).toDate())
                                                                    : Formatters::calendarDate(args.at(0).toDateTime());
        } else {
            actual = args.size() > 2
                         ? Formatters::pluralize(args.at(0).toLongLong(), args.at(1).toString(), args.at(2).toString())
                         : Formatters::pluralize(args.at(0).toLongLong(), args.at(1).toString());
        }
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
