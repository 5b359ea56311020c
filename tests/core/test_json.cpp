// The strict JSON reader that all outside input goes through, and its writer.
#include "core/exception/format_exception.h"
#include "core/utilities/json.h"

#include <QTest>

// A slot with a _data twin runs once for each row of that table. The bodies stand outside the
// class under Q_MOC_RUN, so moc reads just these declarations.
class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void integersAndRealsStayApart_data();
    void integersAndRealsStayApart();
    void malformedTextFails_data();
    void malformedTextFails();
    void keepsKeyOrderAndEscapes();
    void refusesAMemberNameGivenTwice_data();
    void refusesAMemberNameGivenTwice();
    void readsLargeObjectsWhole();
    void readRawGivesAValuesTextChecked_data();
    void readRawGivesAValuesTextChecked();
};

#ifndef Q_MOC_RUN

using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

// Reads a value through JsonReader as a decoder does, entering every container, and gives it back
// as a tree, to hold the reader to the same text as parseJson.
JsonValue walk(JsonReader& reader) {
    // The token decides which calls may follow. Each branch consumes one whole value, so the
    // caller's loop finds the reader just behind it.
    switch (reader.peek()) {
        case JsonReader::Token::object: {
            JsonObject object;
            reader.enterObject();
            while (reader.nextMember()) {
                // The name is copied out before walk moves the reader on into nested objects with
                // names of their own. Written inside the insert call, it could be read after walk,
                // since the order of evaluating arguments is not fixed.
                const QString key = QString::fromUtf8(reader.key());
                object.insert(key, walk(reader));
            }
            return object;
        }
        case JsonReader::Token::array: {
            JsonArray array;
            reader.enterArray();
            while (reader.nextElement()) {
                array.append(walk(reader));
            }
            return array;
        }
        case JsonReader::Token::string:
            return reader.readString();
        default:
            // Numbers, true, false and null have nothing to enter, so the reader builds the value
            // itself.
            return reader.readValue();
    }
}

JsonValue readWhole(QByteArrayView text) {
    JsonReader reader(text);
    JsonValue value = walk(reader);
    // walk stops after one value. Text left behind it, as in the row "{} {}", is noticed only when
    // the reader is told that the document should end here.
    reader.finish();
    return value;
}

}  // namespace

void TestJson::integersAndRealsStayApart_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("integer");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("-0") << QByteArray("-0") << true;
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true;
    // The spelling decides, not the value: 1.0 and 1e0 both equal 1, yet a fraction or an exponent
    // makes them reals.
    QTest::newRow("1.0") << QByteArray("1.0") << false;
    QTest::newRow("1e0") << QByteArray("1e0") << false;
    // One more than the int64 maximum, 2^63 - 1. It is still accepted, but as a double.
    QTest::newRow("beyond int64") << QByteArray("9223372036854775808") << false;
}

void TestJson::integersAndRealsStayApart() {
    QFETCH(QByteArray, text);
    QFETCH(bool, integer);
    const JsonValue value = parseJson(text);
    QCOMPARE(value.isInteger(), integer);
    // Asked separately, so that a value claiming to be both kinds, or neither, fails too.
    QCOMPARE(value.isDouble(), !integer);
}

void TestJson::malformedTextFails_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated object") << QByteArray(R"({"a": [1, 2)");
    QTest::newRow("truncated string") << QByteArray(R"(["abc)");
    QTest::newRow("trailing text") << QByteArray("{} {}");
    QTest::newRow("single quotes") << QByteArray("{'a': 1}");
    QTest::newRow("leading zero") << QByteArray("01");
    QTest::newRow("bare minus") << QByteArray("-");
    QTest::newRow("NaN") << QByteArray("NaN");
    // Correct by the grammar, but above the largest double, about 1.8e308. It must be refused and
    // not turned into infinity.
    QTest::newRow("overflowing real") << QByteArray("1e400");
    // c3 announces a two-byte character, and 28 is not a continuation byte. This row and the next
    // two are ordinary literals because they need raw bytes, while the rows with JSON escapes use
    // R"()" to keep their backslashes.
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xc3\x28\"");
    // These two bytes would spell "/", which has a one-byte form; UTF-8 allows just the shortest.
    QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\xaf\"");
    QTest::newRow("encoded surrogate") << QByteArray("\"\xed\xa0\x80\"");
    QTest::newRow("lone low surrogate escape") << QByteArray(R"("\udc00")");
    QTest::newRow("bad escape") << QByteArray(R"("\x41")");
    QTest::newRow("control character") << QByteArray("\"a\tb\"");
    // One level more than allowed. keepsKeyOrderAndEscapes accepts exactly maxJsonDepth levels, so
    // together they fix the limit as inclusive.
    QTest::newRow("too deep") << QByteArray(QByteArray(maxJsonDepth + 1, '[') +
                                            QByteArray(maxJsonDepth + 1, ']'));
    QTest::newRow("comma before ]") << QByteArray("[1,]");
    QTest::newRow("comma before }") << QByteArray(R"({"a":1,})");
    QTest::newRow("no comma") << QByteArray(R"({"a":1 "b":2})");
    QTest::newRow("no colon") << QByteArray(R"({"a" 1})");
    QTest::newRow("closed by the other bracket") << QByteArray(R"({"a":[1}])");
    QTest::newRow("member name not a string") << QByteArray("{1:2}");
}

void TestJson::malformedTextFails() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(FormatException, (void)parseJson(text));
    // The same text goes through the streaming reader, so the two ways in cannot drift apart in
    // what they refuse.
    QVERIFY_THROWS_EXCEPTION(FormatException, (void)readWhole(text));
}

void TestJson::keepsKeyOrderAndEscapes() {
    const QByteArray text = R"({"z":1,"a":[true,false,null,-2.5],"m":"\"\\\n\u00e9\ud83d\ude00"})";
    const JsonValue value = parseJson(text);
    QCOMPARE(value.toMap().value("m"_L1).toString(), u"\"\\\n\u00e9\U0001F600"_s);
    QCOMPARE(writeJson(value),
             QByteArray(QByteArray(R"({"z":1,"a":[true,false,null,-2.5],"m":"\"\\\n)") +
                        "\xc3\xa9\xf0\x9f\x98\x80\"}"));
    // 2e1 comes back as 20.0 and not 20, because without the fraction it would be read as an
    // integer next time.
    QCOMPARE(writeJson(parseJson("[2e1, 1.5, 1e300]")), QByteArray("[20.0,1.5,1e+300]"));
    const QByteArray deepest = QByteArray(maxJsonDepth, '[') + QByteArray(maxJsonDepth, ']');
    QVERIFY(parseJson(deepest).isArray());
    QCOMPARE(readWhole(text), value);
    QCOMPARE(readWhole(" [ ] "), parseJson("[]"));
    QCOMPARE(readWhole(deepest), parseJson(deepest));
}

void TestJson::refusesAMemberNameGivenTwice_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("refused");
    // Holds k0 to k39 and ends in a comma, so it is not yet a document: a row must add one last
    // member and the closing brace.
    QByteArray many = "{";
    for (int i = 0; i < 40; ++i) {
        many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    }
    QTest::newRow("twice") << QByteArray(R"({"a":1,"b":2,"a":3})") << true;
    QTest::newRow("once plain, once escaped") << QByteArray(R"({"a":1,"\u0061":2})") << true;
    QTest::newRow("twice escaped") << QByteArray(R"({"\u00e9":1,"\u00e9":2})") << true;
    QTest::newRow("escaped and raw UTF-8") << QByteArray("{\"\\u00e9\":1,\"\xc3\xa9\":2}") << true;
    QTest::newRow("a large object's first key again") << QByteArray(many + R"("k0":0})") << true;
    QTest::newRow("a large object's keys once each") << QByteArray(many + R"("k40":0})") << false;
    // Names need to be unique only within one object; neither a sibling nor an object nested under
    // the same name counts.
    QTest::newRow("the same name in sibling objects")
        << QByteArray(R"([{"a":1},{"a":2},{"a":{"a":3}}])") << false;
    QTest::newRow("names differing in case") << QByteArray(R"({"a":1,"A":2})") << false;
}

void TestJson::refusesAMemberNameGivenTwice() {
    QFETCH(QByteArray, text);
    QFETCH(bool, refused);
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(FormatException, (void)parseJson(text));
        QVERIFY_THROWS_EXCEPTION(FormatException, (void)readWhole(text));
    } else {
        // Getting the text back also shows that no member was lost or moved.
        QCOMPARE(writeJson(parseJson(text)), QByteArray(text).replace(" ", ""));
        QCOMPARE(readWhole(text), parseJson(text));
    }
}

void TestJson::readsLargeObjectsWhole() {
    // Tens of thousands of keys (speed is measured by bench_json_object, not here).
    QByteArray text = "{";
    for (int i = 0; i < 40'000; ++i) {
        // Odd numbers give a negative integer and even ones a real, so key39999 holds -39999 and
        // key2 holds 2.5.
        text += (i > 0 ? "," : "") + ("\"key" + QByteArray::number(i) + "\":") +
                (i % 2 ? QByteArray::number(-i) : QByteArray::number(i) + ".5");
    }
    text += '}';
    const JsonObject object = parseJson(text).toMap();
    QCOMPARE(object.size(), 40'000);
    QCOMPARE(object.value("key39999"_L1).toInteger(), -39999);
    QCOMPARE(object.value("key2"_L1).toDouble(), 2.5);
    // The text was built without blanks and in the writer's own number format, so it must match
    // byte for byte.
    QCOMPARE(writeJson(object), text);
}

void TestJson::readRawGivesAValuesTextChecked_data() {
    QTest::addColumn<QByteArray>("text");
    // The text of member "x", or empty when the document is refused.
    QTest::addColumn<QByteArray>("raw");
    // Blanks inside the value are kept as written, while those after the colon and before the
    // comma are not part of it.
    QTest::newRow("a container, spaced")
        << QByteArray(R"({"x": [1, {"a": "b"}] , "y": 2})") << QByteArray(R"([1, {"a": "b"}])");
    QTest::newRow("a text with escapes")
        << QByteArray(R"({"x":"a\"b\u00e9"})") << QByteArray(R"("a\"b\u00e9")");
    QTest::newRow("a number before the end")
        << QByteArray("{\"x\": -1.5e3\n}") << QByteArray("-1.5e3");
    QTest::newRow("null") << QByteArray(R"({"y":1,"x":null})") << QByteArray("null");
    QTest::newRow("bad syntax inside") << QByteArray(R"({"x": [1,]})") << QByteArray();
    QTest::newRow("bad UTF-8 inside") << QByteArray("{\"x\": [\"\xc3\x28\"]}") << QByteArray();
    QTest::newRow("a name twice inside")
        << QByteArray(R"({"x": {"a": 1, "a": 2}})") << QByteArray();
    // The arrays alone would just fit, but the object around them adds a level. The depth of a raw
    // value therefore counts from the document's root.
    QTest::newRow("nested beyond the limit")
        << QByteArray("{\"x\": " + QByteArray(maxJsonDepth, '[') + QByteArray(maxJsonDepth, ']') +
                      '}')
        << QByteArray();
}

// A value kept for later is checked as strictly as one read at once, and read on its own gives
// the same value.
void TestJson::readRawGivesAValuesTextChecked() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, raw);
    const auto readX = [&] {
        JsonReader reader(text);
        reader.enterObject();
        QByteArray x;
        while (reader.nextMember()) {
            if (reader.key() == "x") {
                // Copied into x, which outlives the reader local to this lambda.
                x = reader.readRaw().toByteArray();
            } else {
                // A member's value must be consumed, wanted or not, before nextMember can go on.
                reader.skipValue();
            }
        }
        reader.finish();
        return x;
    };
    // No JSON value has an empty text, so empty can stand for a refusal.
    if (raw.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(FormatException, (void)readX());
        return;
    }
    QCOMPARE(readX(), raw);
    QCOMPARE(parseJson(raw), parseJson(text).toMap().value("x"_L1));
}

#endif

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
