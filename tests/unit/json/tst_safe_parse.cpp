/*
 * Checks how loosely typed JSON is read: what each reader returns for every kind of value, which
 * texts the parser accepts, and how big arrays are decoded in pieces. The table tests take their
 * rows from the slot with the same name plus "_data"; most wrap a small JSON text through probe(),
 * so that a missing key can be tested like a value. The big-array tests share bigArray(), whose
 * elements are numbered from 0, so a lost, repeated or swapped element shows up as a wrong id.
 */
#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"

#include <QtTest>

using SafeParse::Document;
using SafeParse::Value;

namespace {

// The value of "v" in {"v": <json>}, or an absent value when `json` is null.
struct Probe {
    // A simdjson element points into its parsed document, so the document travels with the value
    // and has to live as long as it.
    Document document;
    Value value;
};

// A null byte array means the key is missing, while the four letters null give a key that is
// present with a JSON null. The readers are tested on both.
Probe probe(const QByteArray &json)
{
    Probe p;
    if (json.isNull()) {
        p.document = Document::parse("{}");
        p.value = p.document.root()["v"];
    } else {
        p.document = Document::parse("{\"v\": " + json + "}");
        p.value = p.document.root()["v"];
    }
    return p;
}

const QByteArray kAbsent; // null: the key is missing

// A top-level array of `count` objects {"id": i, "name": "Café i"} with `separator` between
// elements and, by `trap`, texts that look like element boundaries ("text") or nested objects
// in the middle third ("nested").
QByteArray bigArray(int count, const QByteArray &separator, const QString &trap)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += separator;
        // The é is written as a JSON escape, so reading the name back also checks that escapes are
        // decoded in every piece.
        json += "{\"id\": " + QByteArray::number(i) + ", \"name\": \"Caf\\u00e9 " + QByteArray::number(i) + "\"";
        // The text holds both spellings of a boundary, with and without a blank. Its last
        // characters and its own closing quote even form the same bytes as a real boundary, brace,
        // comma, blank, brace, quote, so those bytes alone prove nothing.
        if (trap == u"text")
            json += ", \"plot\": \"a}, {b},{\\\"c\\\": 1}, {\"";
        // With 150000 elements this covers 50001 to 99999, which includes the middle of the bytes,
        // where a cut in two would be looked for.
        if (trap == u"nested" && i > count / 3 && i < 2 * count / 3)
            json += ", \"seasons\": [{\"n\": 1}, {\"n\": 2},\n {\"n\": [{}, {}]}]";
        json += "}";
    }
    json += "]";
    return json;
}

// An invalid QVariant stands for "no text" and differs from one that holds an empty string.
QVariant none() { return QVariant(); }

} // namespace

class TestSafeParse : public QObject {
    Q_OBJECT

private slots:
    void readers_data();
    void readers();
    void numberText_data();
    void numberText();
    void maybeBase64_data();
    void maybeBase64();
    void epochSeconds_data();
    void epochSeconds();
    void epochBeyondRangeThrows();
    void repeatedKeyReadsTheLastOne();
    void documentRejectsWhatIsNotJson_data();
    void documentRejectsWhatIsNotJson();
    void documentKeepsEveryTopLevelType();
    void hugeIntegersReadAsRealsAndNothingElseChanges_data();
    void hugeIntegersReadAsRealsAndNothingElseChanges();
    void bigArraysDecodeInPartsInOrder_data();
    void bigArraysDecodeInPartsInOrder();
    void bigBrokenArrayStillFails();
    void bigArraysDecodeRunByRunInOrder_data();
    void bigArraysDecodeRunByRunInOrder();
    void runByRunRefusesWhatItCannotDecode();
};

// The json column is raw JSON: 12 is a number there, while a text needs its own escaped quotes.
// The expected column holds the type that the named reader returns.
void TestSafeParse::readers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("expected");

    // string(value, fallback "FB")
    QTest::newRow("string absent") << "string" << kAbsent << QVariant(QStringLiteral("FB"));
    QTest::newRow("string null") << "string" << QByteArray("null") << QVariant(QStringLiteral("FB"));
    // The fallback replaces an absent or null value; an empty text counts as an answer and is
    // kept.
    QTest::newRow("string empty stays empty") << "string" << QByteArray("\"\"") << QVariant(QString(""));
    QTest::newRow("string not trimmed") << "string" << QByteArray("\" a \"") << QVariant(QStringLiteral(" a "));
    QTest::newRow("string integer") << "string" << QByteArray("12") << QVariant(QStringLiteral("12"));
    QTest::newRow("string real") << "string" << QByteArray("4.5") << QVariant(QStringLiteral("4.5"));
    // The ".0" stays, so a real 12.0 and an integer 12 give different texts.
    QTest::newRow("string whole real") << "string" << QByteArray("12.0") << QVariant(QStringLiteral("12.0"));
    QTest::newRow("string true") << "string" << QByteArray("true") << QVariant(QStringLiteral("true"));
    // Lists are written with a comma and a blank between items and without quotes around texts, so
    // the result is not JSON again.
    QTest::newRow("string list") << "string" << QByteArray("[1,\"a\"]") << QVariant(QStringLiteral("[1, a]"));
    QTest::newRow("string escapes and non-ASCII") << "string" << QByteArray("\"\\u00e9t\\u00e9 \\/ \xe6\x97\xa5\"")
                                                  << QVariant(QStringLiteral("été / 日"));

    // stringOrNull
    QTest::newRow("stringOrNull absent") << "stringOrNull" << kAbsent << none();
    QTest::newRow("stringOrNull null") << "stringOrNull" << QByteArray("null") << none();
    // Unlike string(), this reader treats an empty text as none. Blanks are not trimmed first, so
    // a text of two blanks still counts.
    QTest::newRow("stringOrNull empty") << "stringOrNull" << QByteArray("\"\"") << none();
    QTest::newRow("stringOrNull blanks kept") << "stringOrNull" << QByteArray("\"  \"") << QVariant(QStringLiteral("  "));
    QTest::newRow("stringOrNull number") << "stringOrNull" << QByteArray("0") << QVariant(QStringLiteral("0"));
    QTest::newRow("stringOrNull false") << "stringOrNull" << QByteArray("false") << QVariant(QStringLiteral("false"));

    // intVal
    QTest::newRow("intVal absent") << "intVal" << kAbsent << QVariant(qint64(0));
    // This reader is called without a fallback, so a missing value and a real 0 cannot be told
    // apart by its result.
    QTest::newRow("intVal null") << "intVal" << QByteArray("null") << QVariant(qint64(0));
    QTest::newRow("intVal integer") << "intVal" << QByteArray("-42") << QVariant(qint64(-42));
    // Truncation goes towards zero: -7.9 gives -7, not -8.
    QTest::newRow("intVal real truncated") << "intVal" << QByteArray("-7.9") << QVariant(qint64(-7));
    QTest::newRow("intVal true") << "intVal" << QByteArray("true") << QVariant(qint64(1));
    QTest::newRow("intVal false") << "intVal" << QByteArray("false") << QVariant(qint64(0));
    QTest::newRow("intVal text trimmed") << "intVal" << QByteArray("\" 12 \"") << QVariant(qint64(12));
    QTest::newRow("intVal text signed") << "intVal" << QByteArray("\"-3\"") << QVariant(qint64(-3));
    QTest::newRow("intVal text hex") << "intVal" << QByteArray("\"0x1F\"") << QVariant(qint64(31));
    // A text has to be a whole integer. The fraction is not cut off as it is for a JSON real, so
    // "12.5" gives 0 and not 12.
    QTest::newRow("intVal text real is 0") << "intVal" << QByteArray("\"12.5\"") << QVariant(qint64(0));
    QTest::newRow("intVal text letters") << "intVal" << QByteArray("\"abc\"") << QVariant(qint64(0));
    // The number is above the 64-bit limit of 9223372036854775807 and gives 0; it is neither
    // clamped nor wrapped.
    QTest::newRow("intVal text overflow") << "intVal" << QByteArray("\"99999999999999999999\"") << QVariant(qint64(0));
    QTest::newRow("intVal object") << "intVal" << QByteArray("{}") << QVariant(qint64(0));

    // doubleVal(value, fallback -1)
    QTest::newRow("doubleVal absent") << "doubleVal" << kAbsent << QVariant(-1.0);
    // The fallback is -1 so that a failed read cannot be mistaken for 0.
    QTest::newRow("doubleVal null") << "doubleVal" << QByteArray("null") << QVariant(-1.0);
    QTest::newRow("doubleVal real") << "doubleVal" << QByteArray("7.5") << QVariant(7.5);
    QTest::newRow("doubleVal integer") << "doubleVal" << QByteArray("8") << QVariant(8.0);
    QTest::newRow("doubleVal text") << "doubleVal" << QByteArray("\" 7.5 \"") << QVariant(7.5);
    QTest::newRow("doubleVal text exponent") << "doubleVal" << QByteArray("\"1e3\"") << QVariant(1000.0);
    QTest::newRow("doubleVal text leading dot") << "doubleVal" << QByteArray("\".5\"") << QVariant(0.5);
    QTest::newRow("doubleVal empty text") << "doubleVal" << QByteArray("\"\"") << QVariant(-1.0);
    QTest::newRow("doubleVal letters") << "doubleVal" << QByteArray("\"n/a\"") << QVariant(-1.0);
    // Common C conversions accept "inf" and hexadecimal, so both need an explicit refusal here.
    // intVal differs: it does read hexadecimal text.
    QTest::newRow("doubleVal inf is no number") << "doubleVal" << QByteArray("\"inf\"") << QVariant(-1.0);
    QTest::newRow("doubleVal hex is no number") << "doubleVal" << QByteArray("\"0x10\"") << QVariant(-1.0);
    QTest::newRow("doubleVal boolean") << "doubleVal" << QByteArray("true") << QVariant(-1.0);

    // boolVal
    QTest::newRow("boolVal absent") << "boolVal" << kAbsent << QVariant(false);
    QTest::newRow("boolVal true") << "boolVal" << QByteArray("true") << QVariant(true);
    QTest::newRow("boolVal 1") << "boolVal" << QByteArray("1") << QVariant(true);
    // The JSON type decides what counts as true: the integer 2 does, the real 1.0 does not, and as
    // text "1" does but "2" does not.
    QTest::newRow("boolVal 2") << "boolVal" << QByteArray("2") << QVariant(true);
    QTest::newRow("boolVal 0") << "boolVal" << QByteArray("0") << QVariant(false);
    QTest::newRow("boolVal real 1.0") << "boolVal" << QByteArray("1.0") << QVariant(false);
    QTest::newRow("boolVal YES") << "boolVal" << QByteArray("\"YES\"") << QVariant(true);
    QTest::newRow("boolVal padded true") << "boolVal" << QByteArray("\"  true \"") << QVariant(true);
    QTest::newRow("boolVal text 1") << "boolVal" << QByteArray("\"1\"") << QVariant(true);
    QTest::newRow("boolVal text 2") << "boolVal" << QByteArray("\"2\"") << QVariant(false);
    QTest::newRow("boolVal no") << "boolVal" << QByteArray("\"no\"") << QVariant(false);
    QTest::newRow("boolVal empty") << "boolVal" << QByteArray("\"\"") << QVariant(false);
    QTest::newRow("boolVal list") << "boolVal" << QByteArray("[1]") << QVariant(false);
}

// Picks the reader by its name in the row. The fallbacks "FB" and -1.0 are fixed here and have to
// agree with the expected values in the table.
void TestSafeParse::readers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);
    const Probe p = probe(json);
    // Stays invalid when no branch matches, so a misspelt reader name fails its row unless the row
    // expects none().
    QVariant actual;
    if (reader == u"string") {
        actual = SafeParse::string(p.value, QStringLiteral("FB"));
    } else if (reader == u"stringOrNull") {
        const auto text = SafeParse::stringOrNull(p.value);
        // The optional is mapped to an invalid QVariant so that it can be compared with none().
        actual = text ? QVariant(*text) : QVariant();
    } else if (reader == u"intVal") {
        actual = SafeParse::intVal(p.value);
    } else if (reader == u"doubleVal") {
        actual = SafeParse::doubleVal(p.value, -1.0);
    } else if (reader == u"boolVal") {
        actual = SafeParse::boolVal(p.value);
    }
    QCOMPARE(actual, expected);
}

void TestSafeParse::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fraction") << 4.5 << "4.5";
    QTest::newRow("whole") << 12.0 << "12.0";
    QTest::newRow("negative") << -0.25 << "-0.25";
    // Plain digits are used up to here, still with ".0"; at 1e21 the exponent form has already
    // begun.
    QTest::newRow("large whole") << 1e20 << "100000000000000000000.0";
    QTest::newRow("exponent above 1e21") << 1e21 << "1e+21";
    // The switch for small numbers lies between this row and the next: 0.000001 is written out,
    // 1.5e-7 is not.
    QTest::newRow("small") << 0.000001 << "0.000001";
    QTest::newRow("tiny") << 1.5e-7 << "1.5e-7";
    // The shortest digits that read back as the same double are wanted, not the longer exact value
    // of the binary number.
    QTest::newRow("shortest digits") << 0.1 << "0.1";
}

void TestSafeParse::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(SafeParse::numberText(value), expected);
}

// Plain titles and base64 titles arrive in the same field, so a text is decoded only when its
// alphabet, length, padding and decoded characters all fit. Otherwise the input comes back
// unchanged.
void TestSafeParse::maybeBase64_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absent") << kAbsent << "";
    QTest::newRow("empty") << QByteArray("\"\"") << "";
    QTest::newRow("base64 of UTF-8") << QByteArray("\"ZmFrZSBwcm9ncmFtbWU=\"") << "fake programme";
    QTest::newRow("non-ASCII text") << QByteArray("\"TmFjaHJpY2h0ZW4gw7xiZXIgS8O2bG4=\"") << "Nachrichten über Köln";
    // 19 characters leave 3 after four groups of 4, so one padding sign is missing and can be
    // supplied.
    QTest::newRow("padding missing") << QByteArray("\"ZmFrZSBwcm9ncmFtbWU\"") << "fake programme";
    // The underscore takes the place of the slash, value 63, in the url-safe alphabet; the four
    // characters give three bytes of 0x3F, a question mark each.
    QTest::newRow("url-safe alphabet") << QByteArray("\"Pz8_\"") << "???";
    QTest::newRow("percent-escaped padding") << QByteArray("\"SGk%3D\"") << "Hi";
    QTest::newRow("surrounding blanks trimmed") << QByteArray("\"  SGk=  \"") << "Hi";
    // All four letters belong to the alphabet and the length fits, but they decode to the bytes 35
    // EC 2C. EC must be followed by a continuation byte and 2C is none, so this is not UTF-8 and
    // the word stays.
    QTest::newRow("plain four letters stay") << QByteArray("\"News\"") << "News";
    QTest::newRow("plain title with blank stays") << QByteArray("\"Evening News\"") << "Evening News";
    QTest::newRow("outside alphabet stays") << QByteArray("\"Sport!\"") << "Sport!";
    // Decodes to the bytes 0, 1 and 2, which are valid UTF-8 but not readable text, so the UTF-8
    // check alone is not enough.
    QTest::newRow("decodes to control characters stays") << QByteArray("\"AAEC\"") << "AAEC";
    // Five characters leave one over, and its 6 bits cannot fill a byte.
    QTest::newRow("length 1 mod 4 stays") << QByteArray("\"abcde\"") << "abcde";
    // Three data characters need exactly one padding sign; two make the length 5.
    QTest::newRow("wrong padding stays") << QByteArray("\"SGk==\"") << "SGk==";
    QTest::newRow("padding inside stays") << QByteArray("\"SG=k\"") << "SG=k";
    // Blanks are trimmed only for the attempt to decode; when that fails, the original comes back
    // with its blanks.
    QTest::newRow("untrimmed input returned when not base64") << QByteArray("\" Sport! \"") << " Sport! ";
    // "1234" is base64 of three bytes that are not UTF-8: the text form stays.
    QTest::newRow("number") << QByteArray("1234") << "1234";
}

void TestSafeParse::maybeBase64()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const Probe p = probe(json);
    QCOMPARE(SafeParse::maybeBase64(p.value), expected);
}

void TestSafeParse::epochSeconds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected"); // -1: none

    QTest::newRow("text") << QByteArray("\"1700000000\"") << qint64(1700000000);
    QTest::newRow("number") << QByteArray("1700000000") << qint64(1700000000);
    QTest::newRow("text with blanks") << QByteArray("\" 1700000000 \"") << qint64(1700000000);
    // Zero and negative numbers mean that no time is given, which leaves -1 free to mark "none" in
    // the expected column.
    QTest::newRow("zero") << QByteArray("0") << qint64(-1);
    QTest::newRow("negative") << QByteArray("\"-5\"") << qint64(-1);
    QTest::newRow("letters") << QByteArray("\"soon\"") << qint64(-1);
    QTest::newRow("empty") << QByteArray("\"\"") << qint64(-1);
    QTest::newRow("null") << QByteArray("null") << qint64(-1);
    QTest::newRow("absent") << kAbsent << qint64(-1);
    // A real is refused even when it is whole, although intVal would truncate it.
    QTest::newRow("real") << QByteArray("1700000000.0") << qint64(-1);
    QTest::newRow("beyond 64 bits") << QByteArray("\"99999999999999999999\"") << qint64(-1);
}

void TestSafeParse::epochSeconds()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    const Probe p = probe(json);
    const auto moment = SafeParse::epochSeconds(p.value);
    if (expected < 0) {
        QVERIFY(!moment);
        return;
    }
    QVERIFY(moment);
    QCOMPARE(moment->toSecsSinceEpoch(), expected);
    // The calendar check is fixed, so it holds only while every row with a result uses 1700000000.
    // A row with another moment would need its own expected date.
    QCOMPARE(moment->toUTC(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
}

// The limit is 100000000 days on either side of the epoch, times 86400 seconds: 8640000000000.
// That value is still accepted. The larger one fits into 64 bits, yet it throws instead of giving
// none, so callers have to expect both outcomes.
void TestSafeParse::epochBeyondRangeThrows()
{
    const Probe p = probe("\"9000000000000\"");
    QVERIFY_THROWS_EXCEPTION(EpochRangeError, SafeParse::epochSeconds(p.value));
    const Probe edge = probe("\"8640000000000\"");
    QVERIFY(SafeParse::epochSeconds(edge.value).has_value());
}

void TestSafeParse::repeatedKeyReadsTheLastOne()
{
    // A plain simdjson key lookup returns the first match, so reading the last one depends on the
    // lookup in Value.
    const Document document = Document::parse(R"({"name": "first", "name": "second"})");
    QCOMPARE(SafeParse::string(document.root()["name"]), QStringLiteral("second"));
    QVERIFY(document.root()["other"].isAbsent());
    QVERIFY(document.root()["name"]["x"].isAbsent()); // members of a text are absent
}

void TestSafeParse::documentRejectsWhatIsNotJson_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("invalidUtf8");
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("blank") << QByteArray("  \n") << false;
    QTest::newRow("html") << QByteArray("<html>nope</html>") << false;
    // The object is complete but the list is never closed.
    QTest::newRow("truncated") << QByteArray("[{\"a\": 1}") << false;
    // A valid start is not enough; anything but blanks after the value is an error.
    QTest::newRow("trailing garbage") << QByteArray("{} x") << false;
    // The byte C3 opens a two-byte character, but 28 is no continuation byte.
    QTest::newRow("broken UTF-8") << QByteArray("[\"\xc3\x28\"]") << true;
}

void TestSafeParse::documentRejectsWhatIsNotJson()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, invalidUtf8);
    // Caught by hand because the test needs the error object: its flag tells broken bytes from
    // broken syntax.
    try {
        (void)Document::parse(text);
        QFAIL("not JSON, yet parsed");
    } catch (const SafeParse::JsonSyntaxError &error) {
        QCOMPARE(error.invalidUtf8(), invalidUtf8);
    }
}

void TestSafeParse::documentKeepsEveryTopLevelType()
{
    QVERIFY(Document::parse("null").root().isNull());
    QVERIFY(Document::parse("[]").root().isArray());
    QVERIFY(Document::parse("{}").root().isObject());
    QCOMPARE(SafeParse::string(Document::parse("\"x\"").root()), QStringLiteral("x"));
    QCOMPARE(SafeParse::intVal(Document::parse("7").root()), qint64(7));
    // Integers beyond 64 bits are still JSON.
    QCOMPARE(SafeParse::doubleVal(Document::parse("123456789012345678901234567890").root()), 1.2345678901234568e29);
    // A copy outlives the original and stays readable.
    Document copy;
    {
        const Document original = Document::parse(R"({"k": "v"})");
        copy = original;
    }
    QCOMPARE(SafeParse::string(copy.root()["k"]), QStringLiteral("v"));
    // A document that has parsed nothing still has a root, and it reads as null.
    QVERIFY(Document().root().isNull());
}

void TestSafeParse::hugeIntegersReadAsRealsAndNothingElseChanges_data()
{
    // A reply with an integer beyond 64 bits, and the value at `index` of its array read back:
    // a real is compared with doubleVal, a text with string.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("expected");
    // These 30 digits fit no 64-bit integer. They are put beside ordinary values so that each row
    // also shows whether handling the huge one disturbs its neighbours.
    const QByteArray huge = "123456789012345678901234567890";
    QTest::newRow("the huge integer") << "[" + huge + ", 1]" << 0 << QVariant(1.2345678901234568e29);
    QTest::newRow("negative huge integer") << "[-" + huge + "]" << 0 << QVariant(-1.2345678901234568e29);
    // This is 2 to the power 64, the first integer above the unsigned range.
    QTest::newRow("just past the unsigned limit") << QByteArray("[18446744073709551616]") << 0
                                                  << QVariant(18446744073709551616.0);
    // Compared as text because a double would hide the difference: read as a real, this would come
    // out as 18446744073709551616.0.
    QTest::newRow("the unsigned limit stays an integer")
        << "[18446744073709551615, " + huge + "]" << 0 << QVariant(QStringLiteral("18446744073709551615"));
    QTest::newRow("the signed limit stays an integer")
        << "[-9223372036854775808, " + huge + "]" << 0 << QVariant(QStringLiteral("-9223372036854775808"));
    // A long run of digits after a decimal point belongs to a real already and must not be treated
    // as a huge integer.
    QTest::newRow("long fraction") << "[" + huge + ", 1.123456789012345678901234]" << 1
                                   << QVariant(1.123456789012345678901234);
    QTest::newRow("long fraction before it") << "[0.000000000000000000000000001, " + huge + "]" << 0
                                             << QVariant(1e-27);
    // The exponent has many digits but its value is 3, so the result is 2.5 times 1000.
    QTest::newRow("long exponent") << "[" + huge + ", 2.5E+00000000000000000000003]" << 1 << QVariant(2500.0);
    QTest::newRow("long negative exponent") << "[" + huge + ", 1e-000000000000000000000001]" << 1 << QVariant(0.1);
    // The escaped quote does not end the text. Taking it for the end would make the second run of
    // digits look like a number outside any text.
    QTest::newRow("digits in a text") << "[" + huge + ", \"98765432109876543210987 \\\" 12345678901234567890123\"]" << 1
                                      << QVariant(QStringLiteral("98765432109876543210987 \" 12345678901234567890123"));
    QTest::newRow("member of an object") << "[{\"a\": 0.5, \"b\": " + huge + "}, 7]" << 1 << QVariant(7.0);
}

void TestSafeParse::hugeIntegersReadAsRealsAndNothingElseChanges()
{
    QFETCH(QByteArray, json);
    QFETCH(int, index);
    QFETCH(QVariant, expected);
    // Declared outside the try block because the array and the value below still point into it.
    Document document;
    try {
        document = Document::parse(json);
    } catch (const SafeParse::JsonSyntaxError &error) {
        QFAIL(error.what());
    }
    const simdjson::dom::array array = document.root().array();
    // Checked first because value_unsafe() skips the error check that an index out of range would
    // need.
    QVERIFY(size_t(index) < array.size());
    const Value value(array.at(size_t(index)).value_unsafe());
    // The type of the expected value picks the reader: text where exact digits matter, double
    // elsewhere.
    if (expected.metaType().id() == QMetaType::QString)
        QCOMPARE(SafeParse::string(value), expected.toString());
    else
        QCOMPARE(SafeParse::doubleVal(value, -1.0), expected.toDouble());
}

void TestSafeParse::bigArraysDecodeInPartsInOrder_data()
{
    QTest::addColumn<QByteArray>("separator"); // between elements
    QTest::addColumn<QString>("trap");          // what sits around the middle
    QTest::addColumn<bool>("split");            // whether it can be cut in two
    QTest::newRow("compact") << QByteArray(",") << "none" << true;
    QTest::newRow("pretty-printed") << QByteArray(",\n    ") << "none" << true;
    QTest::newRow("element boundary look-alike inside texts") << QByteArray(",") << "text" << true;
    // The first cut found lies inside an element: decoded whole instead.
    QTest::newRow("nested objects across the middle") << QByteArray(",") << "nested" << false;
}

void TestSafeParse::bigArraysDecodeInPartsInOrder()
{
    QFETCH(QByteArray, separator);
    QFETCH(QString, trap);
    QFETCH(bool, split);
    const int count = 150000;
    const QByteArray json = bigArray(count, separator, trap);
    // Makes sure the input stays big enough to be worth cutting. The limit is 4194304 bytes;
    // compact elements of about 40 bytes each give roughly 6 million.
    QVERIFY(json.size() > (4 << 20));

    const std::vector<Document> parts = Document::parseArrayInParts(json);
    QCOMPARE(parts.size(), size_t(split ? 2 : 1));
    // Runs on across the parts, so the second part has to begin with the id right after the last
    // one of the first.
    int next = 0;
    for (const Document &part : parts) {
        for (const simdjson::dom::element element : part.root().array()) {
            const Value item(element);
            QCOMPARE(SafeParse::intVal(item["id"]), qint64(next));
            QCOMPARE(SafeParse::string(item["name"]), QStringLiteral("Café %1").arg(next));
            ++next;
        }
    }
    // Catches elements lost at the end, which the comparisons inside the loop cannot see.
    QCOMPARE(next, count);
}

// The faults sit at the very end of the text, so an error found in the last part has to reach the
// caller even when everything before it parses.
void TestSafeParse::bigBrokenArrayStillFails()
{
    QByteArray json = "[";
    for (int i = 0; i < 150000; ++i)
        json += QByteArray(i ? "," : "") + "{\"id\": " + QByteArray::number(i) + ", \"name\": \"channel\"}";
    QVERIFY_THROWS_EXCEPTION(SafeParse::JsonSyntaxError, Document::parseArrayInParts(json)); // no closing bracket
    json += "] trailing";
    QVERIFY_THROWS_EXCEPTION(SafeParse::JsonSyntaxError, Document::parseArrayInParts(json));
    // Takes off the blank and the eight letters of "trailing" but leaves the bracket, so the same
    // array is now complete and splits in two.
    json.chop(9);
    QCOMPARE(Document::parseArrayInParts(json).size(), size_t(2));
    // Not an array: one document.
    QCOMPARE(Document::parseArrayInParts("{\"list\": " + json + "}").size(), size_t(1));
}

void TestSafeParse::bigArraysDecodeRunByRunInOrder_data()
{
    // The same rows serve here, but `split` now says whether the call succeeds at all, since this
    // function refuses where the other falls back to one document.
    bigArraysDecodeInPartsInOrder_data();
}

void TestSafeParse::bigArraysDecodeRunByRunInOrder()
{
    QFETCH(QByteArray, separator);
    QFETCH(QString, trap);
    QFETCH(bool, split);
    const int count = 150000;
    const QByteArray json = bigArray(count, separator, trap);

    // What each worker saw, in its order; a worker writes only its own list.
    std::vector<std::vector<qint64>> ids(2);
    // One counter per worker as well, so the callback needs no lock.
    std::vector<int> runs(2, 0);
    const bool decoded = Document::forEachArrayRun(json, 2, [&](int worker, const Value &run) {
        ++runs[size_t(worker)];
        for (const simdjson::dom::element element : run.array()) {
            const Value item(element);
            ids[size_t(worker)].push_back(SafeParse::intVal(item["id"]));
            // Throws because a QtTest macro would only leave the lambda. An exception makes the
            // whole call return false, which fails the comparison below in rows that expect
            // success.
            if (SafeParse::string(item["name"]) != QStringLiteral("Café %1").arg(ids[size_t(worker)].back()))
                throw std::runtime_error("a name was not read back");
        }
    });
    // A false cut inside an element is never taken for a boundary: it is refused instead.
    QCOMPARE(decoded, split);
    if (!decoded)
        return;
    // More than one run per worker shows that the array was handed out piece by piece, not as two
    // large halves.
    QVERIFY(runs[0] > 1 && runs[1] > 1);
    // The lists are joined without sorting: worker 0 has to hold the front of the array and worker
    // 1 the rest, each in order.
    std::vector<qint64> all = ids[0];
    all.insert(all.end(), ids[1].begin(), ids[1].end());
    QCOMPARE(all.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        QCOMPARE(all[size_t(i)], qint64(i));
}

// Every refusal is a plain false, whatever the reason, so a caller learns only that it has to
// decode the text another way. The callback may already have seen some runs by then.
void TestSafeParse::runByRunRefusesWhatItCannotDecode()
{
    const auto each = [](int, const Value &) {};
    // A null trap name matches neither trap, so the elements are plain.
    QByteArray json = bigArray(150000, ",", QString());
    QVERIFY(!Document::forEachArrayRun(json.left(json.size() - 1), 2, each)); // no closing bracket
    QVERIFY(!Document::forEachArrayRun(json + " trailing", 2, each));
    QVERIFY(!Document::forEachArrayRun("{\"list\": " + json + "}", 2, each)); // not an array
    QVERIFY(!Document::forEachArrayRun(bigArray(1000, ",", QString()), 2, each)); // small: decoded whole
    // An exception from one worker's callback is turned into false and does not escape to the
    // caller.
    QVERIFY(!Document::forEachArrayRun(json, 2, [](int worker, const Value &) {
        if (worker == 1)
            throw std::runtime_error("a record cannot be read");
    }));
    QByteArray broken = json;
    // FF occurs nowhere in UTF-8. It is placed just past the middle, well away from both ends of
    // the text.
    broken[broken.size() / 2 + 100] = '\xff'; // not UTF-8
    QVERIFY(!Document::forEachArrayRun(broken, 2, each));
    // The unchanged array is accepted last, so the refusals above come from each change and not
    // from the data itself.
    QVERIFY(Document::forEachArrayRun(json, 2, each));
}

QTEST_GUILESS_MAIN(TestSafeParse)
#include "tst_safe_parse.moc"
