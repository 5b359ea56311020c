/*
 * Turns JSON text into JsonValue trees, reads it piece by piece, and writes trees back as text.
 * For a tree, JsonParser checks the text and emits CBOR into one buffer in the same pass, then Qt
 * decodes that buffer. JsonReader drives the same parser step by step: its position is the
 * parser's, and it adds a stack of open containers with one set of seen names per level. Text that
 * breaks the grammar, repeats a name within an object or nests too deeply ends in a
 * FormatException with the byte offset. Writing is a separate recursive walk over the finished
 * tree.
 */
#include "core/utilities/json.h"

#include "core/exception/format_exception.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmo::core {

namespace detail {

// The keys of one object, to refuse a name given twice: a short list searched in order, a
// hash set once the object grows.
class KeySet {
public:
    void clear() {
        _few.clear();
        _many.reset();
    }

    // False when the key is already there. Only the view is stored, so the characters behind it
    // must outlive the set or its next clear().
    bool insert(std::string_view key) {
        if (_many) {
            return _many->insert(key).second;
        }
        if (std::find(_few.begin(), _few.end(), key) != _few.end()) {
            return false;
        }
        _few.push_back(key);
        // The 17th distinct key builds the hash set from all 17; from then on `_few` is neither
        // searched nor extended.
        if (_few.size() > fewKeys) {
            _many =
                std::make_unique<std::unordered_set<std::string_view>>(_few.begin(), _few.end());
        }
        return true;
    }

private:
    static constexpr std::size_t fewKeys = 16;
    std::vector<std::string_view> _few;
    std::unique_ptr<std::unordered_set<std::string_view>> _many;
};

// Reads JSON text and writes the same value as CBOR, which QCborValue then reads in one linear
// pass. Building a QCborMap member by member would search the map on every insert, which is
// quadratic in the number of keys. JsonReader walks the text with the same scanner.
class JsonParser {
public:
    // Keeps pointers into the caller's text without copying it, so that text must outlive the
    // parser and the views it returns.
    explicit JsonParser(QByteArrayView text)
        : _p(text.data()), _begin(text.data()), _end(text.data() + text.size()) {}

    JsonValue parseDocument() {
        // A first guess at the CBOR size. The output can outgrow it, as 1.5 takes three characters
        // of JSON but nine bytes of CBOR, and the buffer then grows.
        _out.reserve(_end - _begin + 16);
        skipSpace();
        JsonValue value = parseTree(0);
        finish();
        return value;
    }

    // One value at the current position, as a tree; `depth` counts the containers around it.
    JsonValue parseTree(int depth) {
        _out.truncate(0);  // keeps the capacity
        parseValue(depth);
        QCborParserError error;
        JsonValue value = QCborValue::fromCbor(_out, &error);
        if (error.error != QCborError::NoError) {
            fail("Unreadable JSON value");
        }
        return value;
    }

    void finish() {
        skipSpace();
        if (_p != _end) {
            fail("Unexpected text after the JSON value");
        }
    }

private:
    // JsonReader moves `_p` and calls the scanning functions itself.
    friend class ::velmo::core::JsonReader;

    // The offset is in bytes and comes from `_p`, so a caller that wants the error to point
    // elsewhere moves `_p` first.
    [[noreturn]] void fail(const char* what) const {
        throw FormatException(QString::fromLatin1(what) + u" at offset "_s +
                              QString::number(_p - _begin));
    }

    void skipSpace() {
        while (_p != _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) {
            ++_p;
        }
    }

    // Moves `_p` only on a full match. What follows the literal is not looked at: in "truex" the x
    // is left for the next step to refuse.
    bool consume(const char* literal) {
        const char* q = _p;
        for (; *literal != '\0'; ++literal, ++q) {
            if (q == _end || *q != *literal) {
                return false;
            }
        }
        _p = q;
        return true;
    }

    // ----- CBOR output (RFC 8949) -----

    void writeHead(quint8 major, quint64 argument) {
        // The top three bits hold the major type. An argument below 24 fits in the low five bits;
        // a larger one is announced by 24 to 27 and follows in 1, 2, 4 or 8 bytes, highest first.
        // A text of 5 bytes starts with 65 in hex, one of 300 bytes with 79 01 2C.
        const auto type = static_cast<char>(major << 5);
        if (argument < 24) {
            _out += static_cast<char>(type | static_cast<char>(argument));
            return;
        }
        int bytes = 8;
        char info = 27;
        if (argument <= 0xFF) {
            bytes = 1;
            info = 24;
        } else if (argument <= 0xFFFF) {
            bytes = 2;
            info = 25;
        } else if (argument <= 0xFFFFFFFF) {
            bytes = 4;
            info = 26;
        }
        _out += static_cast<char>(type | info);
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
            _out += static_cast<char>((argument >> shift) & 0xFF);
        }
    }

    void writeText(std::string_view utf8) {
        writeHead(3, utf8.size());
        _out.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    void writeInteger(qint64 value) {
        if (value >= 0) {
            writeHead(0, static_cast<quint64>(value));
        } else {
            // CBOR stores a negative n as -1 - n, so -500 is written as 499. Adding 1 before
            // negating keeps the smallest qint64 from overflowing.
            writeHead(1, static_cast<quint64>(-(value + 1)));
        }
    }

    void writeDouble(double value) {
        _out += static_cast<char>(0xFB);
        const auto bits = std::bit_cast<quint64>(value);
        for (int shift = 56; shift >= 0; shift -= 8) {
            _out += static_cast<char>((bits >> shift) & 0xFF);
        }
    }

    static constexpr char cborFalse = static_cast<char>(0xF4);
    static constexpr char cborTrue = static_cast<char>(0xF5);
    static constexpr char cborNull = static_cast<char>(0xF6);
    // The indefinite forms need no count up front, so elements are written as they are read and
    // cborBreak ends the container.
    static constexpr char cborIndefiniteArray = static_cast<char>(0x9F);
    static constexpr char cborIndefiniteMap = static_cast<char>(0xBF);
    static constexpr char cborBreak = static_cast<char>(0xFF);

    // ----- JSON input (RFC 8259) -----

    void parseValue(int depth) {
        if (_p == _end) {
            fail("Unexpected end of JSON text");
        }
        // The first character settles the kind of value. A misspelt literal such as "nul" breaks
        // out of the switch and fails below, with `_p` still at its start.
        switch (*_p) {
            case '{':
                parseObject(depth + 1);
                return;
            case '[':
                parseArray(depth + 1);
                return;
            case '"':
                writeText(parseString());
                return;
            case 't':
                if (consume("true")) {
                    _out += cborTrue;
                    return;
                }
                break;
            case 'f':
                if (consume("false")) {
                    _out += cborFalse;
                    return;
                }
                break;
            case 'n':
                if (consume("null")) {
                    _out += cborNull;
                    return;
                }
                break;
            default:
                if (*_p == '-' || (*_p >= '0' && *_p <= '9')) {
                    parseNumber();
                    return;
                }
        }
        fail("Unexpected character");
    }

    void parseObject(int depth) {
        // `depth` already counts this object, so maxJsonDepth nested containers pass and one more
        // fails. The test comes before any recursion and so bounds the stack.
        if (depth > maxJsonDepth) {
            fail("JSON nested too deeply");
        }
        ++_p;
        _out += cborIndefiniteMap;
        skipSpace();
        // An empty object is finished here, so the loop can insist on a member each time round.
        // That is also what refuses a trailing comma: in {"a":1,} the name is missing after the
        // comma.
        if (_p != _end && *_p == '}') {
            ++_p;
            _out += cborBreak;
            return;
        }
        // A fresh set for each object, so a nested object may reuse the names of the one around
        // it.
        KeySet keys;
        while (true) {
            skipSpace();
            writeText(parseMemberName(keys));
            parseValue(depth);
            skipSpace();
            if (_p != _end && *_p == ',') {
                ++_p;
                continue;
            }
            if (_p != _end && *_p == '}') {
                ++_p;
                _out += cborBreak;
                return;
            }
            fail("Expected ',' or '}'");
        }
    }

    void parseArray(int depth) {
        if (depth > maxJsonDepth) {
            fail("JSON nested too deeply");
        }
        ++_p;
        _out += cborIndefiniteArray;
        skipSpace();
        // Only an empty array may close here. After a comma the loop calls parseValue directly, so
        // the ] in [1,] is refused as an unexpected character.
        if (_p != _end && *_p == ']') {
            ++_p;
            _out += cborBreak;
            return;
        }
        while (true) {
            skipSpace();
            parseValue(depth);
            skipSpace();
            if (_p != _end && *_p == ',') {
                ++_p;
                continue;
            }
            if (_p != _end && *_p == ']') {
                ++_p;
                _out += cborBreak;
                return;
            }
            fail("Expected ',' or ']'");
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // Expects `_p` just after the u and moves past the four digits only when all are valid. The
    // digits 20AC give 0x20AC.
    char32_t parseHex4() {
        if (_end - _p < 4) {
            fail("Truncated \\u escape");
        }
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(_p[i]);
            if (digit < 0) {
                fail("Invalid \\u escape");
            }
            value = value * 16 + static_cast<char32_t>(digit);
        }
        _p += 4;
        return value;
    }

    // `cp` must be a valid code point and no surrogate; the callers check that. U+20AC falls in
    // the three-byte range and becomes E2 82 AC.
    static void appendUtf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Copies one UTF-8 sequence starting at _p after validating it (no overlongs, no surrogates).
    void copyUtf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(*_p);
        int length = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead bytes C0 and C1 could only start overlong forms and F5 upwards only values past
        // U+10FFFF, so they fall through to the error, as does a stray continuation byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            min = 0x10000;
        } else {
            fail("Malformed UTF-8");
        }
        if (_end - _p < length) {
            fail("Malformed UTF-8");
        }
        for (int i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(_p[i]);
            if ((c & 0xC0) != 0x80) {
                fail("Malformed UTF-8");
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Catches what the lead byte alone cannot tell: E0 80 80 decodes to 0, below the 0x800 a
        // three-byte form must reach, and ED A0 80 decodes to the surrogate D800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fail("Malformed UTF-8");
        }
        out.append(_p, length);
        _p += length;
    }

    // The string's UTF-8 text: a view of the input when it has no escapes and only ASCII (most
    // keys and values), else of the scratch buffer, valid until the next string is read.
    std::string_view parseString() {
        ++_p;
        // The quick path: as long as the characters are plain ASCII nothing is copied, and
        // reaching the closing quote returns a view of the input.
        const char* runStart = _p;
        while (_p != _end && *_p != '"' && *_p != '\\' && static_cast<unsigned char>(*_p) >= 0x20 &&
               static_cast<unsigned char>(*_p) < 0x80) {
            ++_p;
        }
        if (_p != _end && *_p == '"') {
            ++_p;
            // `_p` is already past the closing quote, hence the 1 taken off the length.
            return {runStart, static_cast<std::size_t>(_p - runStart - 1)};
        }
        // Something other than a closing quote ended the run. The part read so far moves to the
        // scratch buffer and the loop goes on from `_p`; the end of the text and control
        // characters are reported there too.
        _scratch.assign(runStart, _p - runStart);
        while (true) {
            if (_p == _end) {
                fail("Unterminated string");
            }
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return _scratch;
            }
            if (c < 0x20) {
                fail("Control character in string");
            }
            if (c == '\\') {
                ++_p;
                if (_p == _end) {
                    fail("Unterminated string");
                }
                const char e = *_p++;
                switch (e) {
                    case '"':
                        _scratch += '"';
                        break;
                    case '\\':
                        _scratch += '\\';
                        break;
                    case '/':
                        _scratch += '/';
                        break;
                    case 'b':
                        _scratch += '\b';
                        break;
                    case 'f':
                        _scratch += '\f';
                        break;
                    case 'n':
                        _scratch += '\n';
                        break;
                    case 'r':
                        _scratch += '\r';
                        break;
                    case 't':
                        _scratch += '\t';
                        break;
                    case 'u': {
                        char32_t cp = parseHex4();
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (_end - _p < 6 || _p[0] != '\\' || _p[1] != 'u') {
                                fail("Unpaired surrogate escape");
                            }
                            _p += 2;
                            const char32_t low = parseHex4();
                            if (low < 0xDC00 || low > 0xDFFF) {
                                fail("Unpaired surrogate escape");
                            }
                            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D <<
                            // 10) + 0x200 = 0x1F600.
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("Unpaired surrogate escape");
                        }
                        appendUtf8(_scratch, cp);
                        break;
                    }
                    default:
                        fail("Invalid escape");
                }
            } else if (c < 0x80) {
                _scratch += static_cast<char>(c);
                ++_p;
            } else {
                copyUtf8(_scratch);
            }
        }
    }

    // `integral` tells which of the two values holds the number; the other stays 0.
    struct Number {
        bool integral = false;
        qint64 integer = 0;
        double real = 0;
    };

    void parseNumber() {
        const Number number = lexNumber();
        if (number.integral) {
            writeInteger(number.integer);
        } else {
            writeDouble(number.real);
        }
    }

    // Walks the JSON grammar first and converts afterwards, because from_chars alone would accept
    // forms JSON forbids, such as 01 or inf. `_p` must not be at the end on entry, as it is read
    // at once.
    Number lexNumber() {
        const char* start = _p;
        bool integral = true;
        if (*_p == '-') {
            ++_p;
        }
        if (_p == _end) {
            fail("Invalid number");
        }
        // After a leading 0 no further digit is taken: 012 yields 0 and leaves `_p` on the 1,
        // which the next step refuses as a missing separator or as extra text.
        if (*_p == '0') {
            ++_p;
        } else if (*_p >= '1' && *_p <= '9') {
            while (_p != _end && *_p >= '0' && *_p <= '9') {
                ++_p;
            }
        } else {
            fail("Invalid number");
        }
        if (_p != _end && *_p == '.') {
            // A fraction or an exponent makes the number a real even when its value is whole, so
            // 1e3 is the real 1000.
            integral = false;
            ++_p;
            if (_p == _end || *_p < '0' || *_p > '9') {
                fail("Invalid number");
            }
            while (_p != _end && *_p >= '0' && *_p <= '9') {
                ++_p;
            }
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            integral = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) {
                ++_p;
            }
            if (_p == _end || *_p < '0' || *_p > '9') {
                fail("Invalid number");
            }
            while (_p != _end && *_p >= '0' && *_p <= '9') {
                ++_p;
            }
        }
        if (integral) {
            // 9223372036854775807 still fits; one more makes from_chars report an overflow, and
            // the same characters are then converted as a double below.
            qint64 value = 0;
            const auto [ptr, ec] = std::from_chars(start, _p, value);
            if (ec == std::errc() && ptr == _p) {
                return {.integral = true, .integer = value};
            }
            // Beyond 64 bits: kept as a real, so an integer field refuses it.
        }
        double value = 0;
        const auto [ptr, ec] = std::from_chars(start, _p, value);
        // A number too large for a double, such as 1e400, is refused and not turned into infinity.
        if (ec != std::errc() || ptr != _p || !std::isfinite(value)) {
            fail("Number out of range");
        }
        return {.real = value};
    }

    // Reads a member name at _p and records it in `keys`; the name stays valid while the parser
    // lives.
    std::string_view parseMemberName(KeySet& keys) {
        if (_p == _end || *_p != '"') {
            fail("Expected a member name");
        }
        // Remembered so that the error for a repeated name points at its opening quote and not
        // behind it.
        const char* keyStart = _p;
        std::string_view key = parseString();
        if (key.data() == _scratch.data()) {
            // Decoded text lives in the scratch buffer until the next string: keep a copy.
            key = _decodedKeys.emplace_back(key);
        }
        if (!keys.insert(key)) {
            _p = keyStart;
            fail("Duplicate member name");
        }
        skipSpace();
        if (_p == _end || *_p != ':') {
            fail("Expected ':'");
        }
        // Leaves `_p` on the first character of the member's value, where parseValue and the
        // JsonReader functions expect it.
        ++_p;
        skipSpace();
        return key;
    }

    // The next character to read. It runs from `_begin` up to `_end`, and `_end` itself is never
    // read, so each look at `*_p` needs the end test before it.
    const char* _p;
    const char* _begin;
    const char* _end;
    // The CBOR of the tree being built; parseTree empties it for each value, so one reader can
    // build many trees with one buffer.
    QByteArray _out;
    // Text of the last string that needed decoding; the next such string overwrites it.
    std::string _scratch;
    // Stable homes for keys that had to be decoded (a deque never moves its elements).
    std::deque<std::string> _decodedKeys;
};

}  // namespace detail

namespace {

// Works on UTF-8 bytes. Those of a non-ASCII character are all 0x80 or above, so they match no
// case and pass through unescaped.
void writeString(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Appends to `out` and calls itself for nested values, so the recursion is as deep as the tree. A
// kind with no case of its own is written as null.
void write(QByteArray& out, const JsonValue& value) {
    switch (value.type()) {
        case QCborValue::Integer:
            out += QByteArray::number(value.toInteger());
            break;
        case QCborValue::Double: {
            const double d = value.toDouble();
            // JSON has no notation for NaN or infinity.
            if (!std::isfinite(d)) {
                out += "null";
            } else {
                // The fewest digits that still read back as the same double.
                QByteArray number = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
                // A real stays a real when read back: 20.0, not 20.
                if (!number.contains('.') && !number.contains('e')) {
                    number += ".0";
                }
                out += number;
            }
            break;
        }
        case QCborValue::String:
            writeString(out, value.toString());
            break;
        case QCborValue::True:
            out += "true";
            break;
        case QCborValue::False:
            out += "false";
            break;
        case QCborValue::Array: {
            out += '[';
            bool first = true;
            for (const auto& element : value.toArray()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                write(out, element);
            }
            out += ']';
            break;
        }
        case QCborValue::Map: {
            out += '{';
            bool first = true;
            const QCborMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!first) {
                    out += ',';
                }
                first = false;
                writeString(out, it.key().toString());
                out += ':';
                write(out, it.value());
            }
            out += '}';
            break;
        }
        default:
            out += "null";
    }
}

}  // namespace

JsonValue parseJson(QByteArrayView text) {
    return detail::JsonParser(text).parseDocument();
}

QJsonObject parseJsonObject(QByteArrayView text) {
    const JsonValue value = parseJson(text);
    // Valid JSON of another kind, such as an array or a number, is an error here as well.
    if (!value.isMap()) {
        throw FormatException(u"Expected a JSON object"_s);
    }
    return value.toMap().toJsonObject();
}

JsonReader::JsonReader(QByteArrayView text) : _parser(std::make_unique<detail::JsonParser>(text)) {
    // Sets up the rule the reader's functions keep: between calls `_p` stands on a character that
    // matters or at the end, never on white space. They can therefore test `*_p` directly, and
    // each one skips the space after what it consumed.
    _parser->skipSpace();
}

// Defined here because unique_ptr needs the complete JsonParser to delete it.
JsonReader::~JsonReader() = default;

// Judges by the first character alone and moves nothing: "txt" is announced as a boolean, and only
// reading it fails.
JsonReader::Token JsonReader::peek() const {
    detail::JsonParser& p = *_parser;
    if (p._p == p._end) {
        p.fail("Unexpected end of JSON text");
    }
    switch (*p._p) {
        case '{':
            return Token::object;
        case '[':
            return Token::array;
        case '"':
            return Token::string;
        case 't':
        case 'f':
            return Token::boolean;
        case 'n':
            return Token::null;
        default:
            if (*p._p == '-' || (*p._p >= '0' && *p._p <= '9')) {
                return Token::number;
            }
            p.fail("Unexpected character");
    }
}

// Anything but a full null, a misspelt one included, gives false with the position unchanged, so
// the read that follows reports it.
bool JsonReader::skipNull() {
    detail::JsonParser& p = *_parser;
    if (p._p != p._end && *p._p == 'n' && p.consume("null")) {
        p.skipSpace();
        return true;
    }
    return false;
}

void JsonReader::enter(char open) {
    detail::JsonParser& p = *_parser;
    if (p._p == p._end || *p._p != open) {
        p.fail(open == '{' ? "Expected an object" : "Expected an array");
    }
    // `_open` does not count the new container yet, so at most maxJsonDepth can be open, the same
    // limit as in the tree parser.
    if (static_cast<int>(_open.size()) >= maxJsonDepth) {
        p.fail("JSON nested too deeply");
    }
    ++p._p;
    p.skipSpace();
    // `_keys` holds one set per nesting level and grows only when a level is reached for the first
    // time. Siblings reuse the set of their level, hence the clear() below.
    if (_open.size() == _keys.size()) {
        _keys.emplace_back();
    }
    _keys[_open.size()].clear();
    _open.push_back({.close = open == '{' ? '}' : ']', .first = true});
}

void JsonReader::enterObject() {
    enter('{');
}

void JsonReader::enterArray() {
    enter('[');
}

// Moves to the next entry, or past the closing character. For [1,2] the first call returns true at
// 1, the second steps over the comma to 2, and the third meets the ], drops the level and returns
// false. The entry itself must be read between two calls, or the separator test fails.
bool JsonReader::next(char close) {
    detail::JsonParser& p = *_parser;
    if (_open.empty() || _open.back().close != close) {
        p.fail("Not inside a container of that kind");
    }
    Open& open = _open.back();
    const bool atClose = p._p != p._end && *p._p == close;
    if (open.first) {
        open.first = false;
    } else if (!atClose) {
        if (p._p == p._end || *p._p != ',') {
            p.fail(close == '}' ? "Expected ',' or '}'" : "Expected ',' or ']'");
        }
        // A close straight after the comma is not accepted: true is returned and reading the entry
        // then fails on it.
        ++p._p;
        p.skipSpace();
        return true;
    }
    if (atClose) {
        ++p._p;
        p.skipSpace();
        // `open` refers to the element removed here and must not be used afterwards.
        _open.pop_back();
        return false;
    }
    return true;
}

bool JsonReader::nextMember() {
    if (!next('}')) {
        return false;
    }
    // The object's own level is the last open one, so its set sits at the index one below the
    // count.
    _key = _parser->parseMemberName(_keys[_open.size() - 1]);
    return true;
}

bool JsonReader::nextElement() {
    return next(']');
}

QString JsonReader::readString() {
    detail::JsonParser& p = *_parser;
    if (p._p == p._end || *p._p != '"') {
        p.fail("Expected a string");
    }
    const std::string_view utf8 = p.parseString();
    p.skipSpace();
    // Copied into a QString at once, since the view may lie in the scratch buffer that the next
    // string overwrites.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

JsonValue JsonReader::readValue() {
    detail::JsonParser& p = *_parser;
    JsonValue value;
    // Numbers, strings and booleans are built directly; only the rest takes the way through CBOR.
    switch (peek()) {
        case Token::number: {
            const auto number = p.lexNumber();
            value = number.integral ? JsonValue(number.integer) : JsonValue(number.real);
            break;
        }
        case Token::string:
            // readString has already skipped the space after the string.
            return readString();
        case Token::boolean:
            if (p.consume("true")) {
                value = JsonValue(true);
            } else if (p.consume("false")) {
                value = JsonValue(false);
            } else {
                p.fail("Unexpected character");
            }
            break;
        // The containers already open are the starting depth of the tree, so both ways of reading
        // share one nesting limit.
        default:
            // Containers, and anything else to be refused with the tree parser's message.
            value = p.parseTree(static_cast<int>(_open.size()));
    }
    p.skipSpace();
    return value;
}

// Reads the value in full and drops it, so malformed text or a repeated name inside a skipped
// value still fails.
void JsonReader::skipValue() {
    (void)readValue();
}

// The value exactly as written in the input, checked by skipValue on the way. The view points into
// the caller's text and lives no longer than that.
QByteArrayView JsonReader::readRaw() {
    const char* const start = _parser->_p;
    skipValue();
    // Without the space after it: a value never ends in space.
    const char* end = _parser->_p;
    while (end != start &&
           (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) {
        --end;
    }
    return {start, end - start};
}

void JsonReader::finish() {
    // Each container entered must have been read until nextMember or nextElement returned false;
    // only then may the text end.
    if (!_open.empty()) {
        _parser->fail("Unexpected end of JSON text");
    }
    _parser->finish();
}

QByteArray writeJson(const JsonValue& value) {
    QByteArray out;
    write(out, value);
    return out;
}

}  // namespace velmo::core
