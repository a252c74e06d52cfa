/*
 * Pins down which Qt value a JSON text parses to, and that malformed text is refused with a
 * JsonFormatException. Both tests are table driven: the function ending in _data adds the rows,
 * and the test of the same name runs once for each row. Results are compared with sameTree()
 * because the stored type matters as much as the value: 42 has to be a qint64 and 1.0 a double.
 * Valid input goes through parse() both as bytes and as text.
 */
#include "core/json/JsonVariant.h"

#include <QtTest>

namespace {

// Equality that also checks the stored type, recursively (QVariant's == converts numbers).
bool sameTree(const QVariant &a, const QVariant &b)
{
    // JSON null is an invalid QVariant, so two invalid values match, while null against a real
    // value does not.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // Equal key lists make sure each lookup below finds its entry. Otherwise a missing key
        // would give an invalid value and pass for null, making {"b":null} equal to {}.
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            if (!sameTree(it.value(), mb.value(it.key())))
                return false;
        }
        return true;
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        // Checked first, so that the index below is valid for both lists.
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameTree(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    return a == b;
}

} // namespace

class TestJsonVariant : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("integer is qint64") << QByteArray("42") << QVariant(qint64(42));
        QTest::newRow("negative integer") << QByteArray("-7") << QVariant(qint64(-7));
        QTest::newRow("largest signed 64-bit") << QByteArray("9223372036854775807")
                                               << QVariant(qint64(9223372036854775807LL));
        // This is 2^64 - 1, above the qint64 maximum of the previous row. It must neither wrap to
        // a negative number nor be refused, and as a double it rounds to 2^64.
        QTest::newRow("beyond signed 64-bit is double") << QByteArray("18446744073709551615")
                                                        << QVariant(18446744073709551615.0);
        QTest::newRow("fraction is double") << QByteArray("7.5") << QVariant(7.5);
        QTest::newRow("integral fraction is double") << QByteArray("1.0") << QVariant(1.0);
        QTest::newRow("exponent is double") << QByteArray("1e3") << QVariant(1000.0);
        QTest::newRow("null is invalid") << QByteArray(" null ") << QVariant();
        QTest::newRow("booleans") << QByteArray("[true,false]") << QVariant(QVariantList{true, false});
        QTest::newRow("escapes and non-ASCII")
            << QByteArray("\"a\\\"b\\\\c\\n\\u00e9\\ud83d\\ude00 \xc3\xbc\"")
            << QVariant(QString::fromUtf8("a\"b\\c\n\u00e9\U0001F600 \u00fc"));
        QTest::newRow("nested")
            << QByteArray(R"({"a":[1,{"b":null}],"c":{},"d":[]})")
            << QVariant(QVariantMap{{"a", QVariantList{qint64(1), QVariantMap{{"b", QVariant()}}}},
                                    {"c", QVariantMap()},
                                    {"d", QVariantList()}});
        QTest::newRow("repeated member keeps the last") << QByteArray(R"({"k":1,"k":2})")
                                                        << QVariant(QVariantMap{{"k", qint64(2)}});
    }

    void parse()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        const QVariant actual = JsonVariant::parse(json);
        QVERIFY2(sameTree(actual, expected), qPrintable(QString::fromUtf8(json)));
        // The text form gives the same tree.
        QVERIFY(sameTree(JsonVariant::parse(QString::fromUtf8(json)), expected));
    }

    void notJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("blanks") << QByteArray("   ");
        QTest::newRow("unclosed object") << QByteArray(R"({"a":1)");
        QTest::newRow("trailing comma") << QByteArray("[1,2,]");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("bare word") << QByteArray("nul");
        QTest::newRow("two values") << QByteArray("{} {}");
        // The bytes ff and fe do not occur in valid UTF-8, so the input is refused and not patched
        // with replacement characters.
        QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\xfe\"");
    }

    void notJson()
    {
        QFETCH(QByteArray, text);
        try {
            (void)JsonVariant::parse(text);
            // Reached only when parse() returns normally. An exception of another type is not
            // caught below and fails the test too.
            QFAIL("parsed");
        } catch (const JsonFormatException &e) {
            QVERIFY2(e.message().startsWith(QLatin1String("Not valid JSON: ")), qPrintable(e.message()));
            // The prefix is 16 characters long, so some reason has to follow it.
            QVERIFY(e.message().size() > 16);
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonVariant)
#include "tst_json_variant.moc"
