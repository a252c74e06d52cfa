/*
 * Checks the UTF-8 text that JsonWriter::toUtf8 makes from QVariant trees: layout, key order,
 * number forms, escapes and refusal of a type it cannot write. The scalar rows pin exact bytes on
 * one line, while the round trip feeds the indented text to JsonVariant::parse and looks at the
 * types that come back. The two belong together: the fraction kept in "0.0" lets a double return
 * as a double.
 */
#include "core/json/JsonVariant.h"
#include "core/json/JsonWriter.h"

#include <QDateTime>
#include <QtTest>

#include <cmath>
#include <limits>

class TestJsonWriter : public QObject {
    Q_OBJECT

private slots:
    void indentedLayoutAndKeyOrder()
    {
        // QVariantMap sorts its keys, so the order written here is lost. Without a KeyOrder the
        // root would come out as alpha, list, names, zeta.
        const QVariantMap root{
            {"zeta", true},
            {"list", QVariantList{qint64(1), QVariantMap{{"b", 2}, {"a", QVariant()}, {"extra", "x"}}, QVariantList()}},
            {"alpha", QVariantMap()},
            {"names", QStringList{"x", "y"}},
        };
        // Listed keys that exist come first and the others follow by name. "missing" is in no
        // object and prints nothing; "extra" is unlisted and lands after "b" and "a".
        const JsonWriter::KeyOrder order{
            {QString(), {"zeta", "list"}},            // the root: these two first, the rest by name
            {"list/*", {"b", "a", "missing"}},        // every object inside "list"
        };
        const QByteArray expected = "{\n"
                                    "  \"zeta\": true,\n"
                                    "  \"list\": [\n"
                                    "    1,\n"
                                    "    {\n"
                                    "      \"b\": 2,\n"
                                    "      \"a\": null,\n"
                                    "      \"extra\": \"x\"\n"
                                    "    },\n"
                                    "    []\n"
                                    "  ],\n"
                                    "  \"alpha\": {},\n"
                                    "  \"names\": [\n"
                                    "    \"x\",\n"
                                    "    \"y\"\n"
                                    "  ]\n"
                                    "}";
        QCOMPARE(JsonWriter::toUtf8(root, order), expected);
        // Indent 0 means one line without spaces, and an empty order leaves plain name order.
        QCOMPARE(JsonWriter::toUtf8(QVariantMap{{"b", 1}, {"a", QVariantList{1, 2}}}, {}, 0),
                 QByteArray(R"({"a":[1,2],"b":1})"));
    }

    void scalars_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("null") << QVariant() << QByteArray("null");
        QTest::newRow("int") << QVariant(-3) << QByteArray("-3");
        // This is 2^53 + 1, which a double cannot hold; a detour through double would print a last
        // digit of 2.
        QTest::newRow("qint64") << QVariant(qint64(9007199254740993LL)) << QByteArray("9007199254740993");
        QTest::newRow("double zero keeps its fraction") << QVariant(0.0) << QByteArray("0.0");
        QTest::newRow("integral double") << QVariant(8.0) << QByteArray("8.0");
        QTest::newRow("fraction") << QVariant(7.5) << QByteArray("7.5");
        QTest::newRow("shortest round trip") << QVariant(0.1) << QByteArray("0.1");
        QTest::newRow("large double") << QVariant(1e21) << QByteArray("1e+21");
        // JSON has no form for NaN or infinity, so both become null.
        QTest::newRow("NaN") << QVariant(std::nan("")) << QByteArray("null");
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << QByteArray("null");
        QTest::newRow("booleans") << QVariant(QVariantList{true, false}) << QByteArray("[true,false]");
        // A null QString is still a valid QVariant of text type; null is for the invalid QVariant.
        QTest::newRow("null text is a text") << QVariant(QString()) << QByteArray("\"\"");
        QTest::newRow("escapes") << QVariant(QStringLiteral("q\"b\\n\nt\tc\x01 /"))
                                 << QByteArray("\"q\\\"b\\\\n\\nt\\tc\\u0001 /\"");
        QTest::newRow("non-ASCII as UTF-8") << QVariant(QString::fromUtf8("é😀"))
                                            << QByteArray("\"\xc3\xa9\xf0\x9f\x98\x80\"");
    }

    void scalars()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(JsonWriter::toUtf8(value, {}, 0), expected);
    }

    void roundTripThroughTheParserKeepsTypes()
    {
        const QVariantMap tree{
            {"rating", 0.0}, {"kind", qint64(2)}, {"name", QString::fromUtf8("Ünïcode \"quoted\"\n")},
            {"none", QVariant()}, {"flags", QVariantList{true, 1.5, qint64(-4)}},
        };
        const QVariant back = JsonVariant::parse(JsonWriter::toUtf8(tree));
        const QVariantMap map = back.toMap();
        QCOMPARE(map.keys(), tree.keys());
        QCOMPARE(map.value("rating").metaType().id(), int(QMetaType::Double));
        QCOMPARE(map.value("kind").metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(map.value("name").toString(), tree.value("name").toString());
        // A missing key would also give an invalid value, but the key comparison above has shown
        // that "none" is there.
        QVERIFY(!map.value("none").isValid());
        QCOMPARE(map.value("flags").toList().at(1).toDouble(), 1.5);
    }

    void unsupportedValueIsRefused()
    {
        // QVariant can turn a date into text, so a fallback to toString() would hide the
        // unsupported type.
        QVERIFY_THROWS_EXCEPTION(JsonWriteException,
                                 JsonWriter::toUtf8(QVariantMap{{"when", QDateTime::currentDateTime()}}));
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_json_writer.moc"
