// The one reader of JSON from outside the program (answers, tokens, stored entries, the deployment
// file), and its writer. It refuses what QJsonDocument lets through (a member name given twice,
// text after the value, malformed UTF-8) and keeps what the wire needs: key order (requests and
// contract objects are written in a fixed order) and the difference between 1 and 1.0 (an integer
// field must hold a JSON integer). Values are QCborValue trees: Integer for numbers written
// without fraction or exponent that fit 64 bits, Double for all others.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

namespace velmo::core {

using JsonValue = QCborValue;
using JsonObject = QCborMap;
using JsonArray = QCborArray;

// Deeper documents are refused rather than risking the stack.
inline constexpr int maxJsonDepth = 256;

// Strict RFC 8259 parsing of UTF-8 text, in time linear in its length. Throws FormatException on
// malformed UTF-8, bad syntax, trailing text, a member name given twice in one object, nesting
// beyond maxJsonDepth or a number out of the range of a double.
[[nodiscard]] JsonValue parseJson(QByteArrayView text);

// The same strict reading for code written against Qt's JSON classes: the object `text` holds.
// Numbers keep their kind, as QJsonDocument gives them: a QJsonValue holds 5 as an integer and 5.0
// as a real (isDouble() is true for both). Throws FormatException where parseJson does, and for a
// value that is not an object.
[[nodiscard]] QJsonObject parseJsonObject(QByteArrayView text);

namespace detail {
class JsonParser;
class KeySet;
}  // namespace detail

// Walks JSON text value by value, so that a decoder builds its own values straight from the text
// without a tree in between. As strict as parseJson, in the same linear time: whatever is skipped
// or read as a tree is checked whole. Every method throws FormatException at text that does not
// fit; the reader must not be used after that.
//
//     reader.enterObject();
//     while (reader.nextMember()) {
//         if (reader.key() == "id") { id = reader.readValue(); } else { reader.skipValue(); }
//     }
//     reader.finish();
class JsonReader {
public:
    enum class Token { object, array, string, number, boolean, null };

    // `text` must outlive the reader.
    explicit JsonReader(QByteArrayView text);
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // The kind of the next value.
    [[nodiscard]] Token peek() const;
    // Consumes a null and says whether there was one.
    bool skipNull();

    // At '{': enters the object. nextMember() then moves to each member in turn, and says false
    // after the last one, having left the object. The member's value must be read or skipped
    // before the next call.
    void enterObject();
    bool nextMember();
    // The current member's name, as UTF-8, valid while the reader lives.
    [[nodiscard]] std::string_view key() const { return _key; }

    // At '[': enters the array; nextElement() as nextMember() without names.
    void enterArray();
    bool nextElement();

    // The next value, which must be a string.
    [[nodiscard]] QString readString();
    // The next value of any kind, whole.
    [[nodiscard]] JsonValue readValue();
    void skipValue();
    // The next value's text, checked whole as by skipValue, for a reader of its own to read once
    // the rest of the document has told how; a view into this reader's text.
    [[nodiscard]] QByteArrayView readRaw();
    // Checks that the document ends after the value read.
    void finish();

private:
    struct Open {
        char close;
        bool first;
    };
    void enter(char open);
    bool next(char close);

    std::unique_ptr<detail::JsonParser> _parser;
    std::vector<Open> _open;
    // The names met in each open object, one set per depth, reused.
    std::vector<detail::KeySet> _keys;
    std::string_view _key;
};

// Compact JSON text; object keys in insertion order. Non-finite reals are written as null.
[[nodiscard]] QByteArray writeJson(const JsonValue& value);

}  // namespace velmo::core
