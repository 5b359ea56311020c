/*
 * Parses JSON text into a value tree and writes such a tree back as compact UTF-8 text. The parser
 * is a recursive descent over one byte cursor: each parse step starts at the first byte of its
 * item and leaves the cursor just after it, and any error throws with the current offset. Integers
 * and reals stay distinct in both directions. The writer walks the tree recursively and appends to
 * one shared buffer.
 */
#include "rpc/json.h"

#include "rpc/rpc_exceptions.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

namespace {

// Holds three pointers into the caller's bytes and copies none of them up front, so the input must
// outlive the parser. The end pointer is compared before a byte is read, since the input need not
// end in a zero byte.
class Parser {
public:
    explicit Parser(QByteArrayView text)
        : _p(text.data()), _begin(text.data()), _end(text.data() + text.size()) {}

    // White space may surround the one value, but anything else after it is an error: "1 2" fails
    // at offset 2.
    JsonValue parseDocument() {
        skipSpace();
        JsonValue value = parseValue(0);
        skipSpace();
        if (_p != _end) {
            fail("Unexpected text after the JSON value");
        }
        return value;
    }

private:
    // The offset counts bytes, not characters, and tells where the cursor stood, which can be
    // after the start of the faulty item.
    [[noreturn]] void fail(const char* what) const {
        throw FormatException(QString::fromLatin1(what) + u" at offset "_s +
                              QString::number(_p - _begin));
    }

    void skipSpace() {
        while (_p != _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) {
            ++_p;
        }
    }

    // Moves the cursor only when the whole literal matches, so a failure is reported at its first
    // letter.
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

    // Depth is the number of containers around this value. It grows only for objects and arrays,
    // so the outermost container has depth 1. White space is skipped by the callers.
    JsonValue parseValue(int depth) {
        if (_p == _end) {
            fail("Unexpected end of JSON text");
        }
        switch (*_p) {
            case '{':
                return parseObject(depth + 1);
            case '[':
                return parseArray(depth + 1);
            case '"': {
                const ParsedString text = parseString();
                return text.isAscii ? JsonValue(text.ascii) : JsonValue(text.text);
            }
            case 't':
                if (consume("true")) {
                    return JsonValue(true);
                }
                break;
            case 'f':
                if (consume("false")) {
                    return JsonValue(false);
                }
                break;
            case 'n':
                if (consume("null")) {
                    return JsonValue(nullptr);
                }
                break;
            default:
                if (*_p == '-' || (*_p >= '0' && *_p <= '9')) {
                    return parseNumber();
                }
        }
        // Misspelt literals such as "trux" break out of the switch and arrive here too.
        fail("Unexpected character");
    }

    JsonValue parseObject(int depth) {
        // Each level uses a stack frame, so the limit keeps deeply nested input from exhausting
        // the stack. A depth equal to maxJsonDepth is still accepted.
        if (depth > maxJsonDepth) {
            fail("JSON nested too deeply");
        }
        ++_p;
        JsonObject object;
        skipSpace();
        if (_p != _end && *_p == '}') {
            ++_p;
            return object;
        }
        while (true) {
            skipSpace();
            // After a comma a name must follow, so a trailing comma as in {"a":1,} is refused
            // here; the closing brace of an empty object was handled before the loop.
            if (_p == _end || *_p != '"') {
                fail("Expected a member name");
            }
            const ParsedString key = parseString();
            skipSpace();
            if (_p == _end || *_p != ':') {
                fail("Expected ':'");
            }
            ++_p;
            skipSpace();
            JsonValue value = parseValue(depth);
            // Duplicate names: the last one wins, as in most JSON readers.
            if (key.isAscii) {
                object.insert(key.ascii, std::move(value));
            } else {
                object.insert(key.text, std::move(value));
            }
            skipSpace();
            if (_p != _end && *_p == ',') {
                ++_p;
                continue;
            }
            if (_p != _end && *_p == '}') {
                ++_p;
                return object;
            }
            fail("Expected ',' or '}'");
        }
    }

    JsonValue parseArray(int depth) {
        if (depth > maxJsonDepth) {
            fail("JSON nested too deeply");
        }
        ++_p;
        JsonArray array;
        skipSpace();
        if (_p != _end && *_p == ']') {
            ++_p;
            return array;
        }
        while (true) {
            skipSpace();
            // A trailing comma as in [1,] ends here as well, because parseValue does not accept a
            // closing bracket.
            array.append(parseValue(depth));
            skipSpace();
            if (_p != _end && *_p == ',') {
                ++_p;
                continue;
            }
            if (_p != _end && *_p == ']') {
                ++_p;
                return array;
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

    // Reads four hex digits and moves past them only once all are valid: 20ac gives 0x20AC. The
    // result can be half of a surrogate pair, which parseString sorts out.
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

    // Encodes one code point in one to four bytes: U+00E9 becomes C3 A9 and U+20AC becomes E2 82
    // AC. Surrogates must be ruled out by the caller.
    static void appendUtf8(QByteArray& out, char32_t cp) {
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
    void copyUtf8(QByteArray& out) {
        const auto lead = static_cast<unsigned char>(*_p);
        int length = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so neither
        // range is accepted as a lead byte.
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
        // Checked before the loop, which would otherwise read past the end when a sequence is cut
        // short.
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
        // min is the lowest code point that needs this length. E0 80 80 decodes to 0, which is
        // below 0x800 and therefore refused as overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fail("Malformed UTF-8");
        }
        out.append(_p, length);
        _p += length;
    }

    // ASCII text without escapes stays a view of the input: most keys and values are like that,
    // and the value tree copies it anyway.
    struct ParsedString {
        QLatin1StringView ascii;
        QString text;
        bool isAscii = false;
    };

    // Expects the cursor on the opening quote and leaves it after the closing one. isAscii tells
    // which of the two text fields is filled; the other stays empty.
    ParsedString parseString() {
        ++_p;
        const char* runStart = _p;
        // Fast path: plain ASCII without escapes.
        while (_p != _end && *_p != '"' && *_p != '\\' && static_cast<unsigned char>(*_p) >= 0x20 &&
               static_cast<unsigned char>(*_p) < 0x80) {
            ++_p;
        }
        if (_p != _end && *_p == '"') {
            ++_p;
            // The cursor is already past the closing quote, hence the extra 1; an empty string
            // gives length 0.
            return {QLatin1StringView(runStart, _p - runStart - 1), {}, true};
        }
        // Slow path: validated UTF-8 bytes, converted once at the end.
        QByteArray out(runStart, _p - runStart);
        // Goes on from the byte that stopped the fast path; the plain run before it is already in
        // the buffer and is not scanned again.
        while (true) {
            if (_p == _end) {
                fail("Unterminated string");
            }
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return {{}, QString::fromUtf8(out), false};
            }
            // JSON requires control characters to be escaped, so a raw line break or tab inside a
            // string is refused.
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
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        char32_t cp = parseHex4();
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            // A high surrogate must be followed at once by a second escape, which
                            // takes six bytes: a backslash, the letter u and four digits.
                            if (_end - _p < 6 || _p[0] != '\\' || _p[1] != 'u') {
                                fail("Unpaired surrogate escape");
                            }
                            _p += 2;
                            const char32_t low = parseHex4();
                            if (low < 0xDC00 || low > 0xDFFF) {
                                fail("Unpaired surrogate escape");
                            }
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("Unpaired surrogate escape");
                        }
                        appendUtf8(out, cp);
                        break;
                    }
                    default:
                        fail("Invalid escape");
                }
            } else if (c < 0x80) {
                out += static_cast<char>(c);
                ++_p;
            } else {
                copyUtf8(out);
            }
        }
    }

    // Checks the JSON number grammar by hand before converting, since from_chars is less strict
    // and would accept a form such as 01.
    JsonValue parseNumber() {
        const char* start = _p;
        bool integral = true;
        if (*_p == '-') {
            ++_p;
        }
        if (_p == _end) {
            fail("Invalid number");
        }
        // A leading zero stands alone. In 01 the number ends after the 0, and the caller then
        // fails on the 1.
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
            // A fraction or an exponent makes the number real even when its value is whole, as
            // with 1.0 or 1e3.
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
            qint64 value = 0;
            // from_chars does not depend on the locale. 9223372036854775807 still fits; one more
            // is out of range and falls through to the real conversion.
            const auto [ptr, ec] = std::from_chars(start, _p, value);
            if (ec == std::errc() && ptr == _p) {
                return JsonValue(value);
            }
            // Beyond 64 bits: kept as a real, so an integer field refuses it.
        }
        double value = 0;
        const auto [ptr, ec] = std::from_chars(start, _p, value);
        // A number too large for a double, such as 1e400, is refused instead of turning into
        // infinity.
        if (ec != std::errc() || ptr != _p || !std::isfinite(value)) {
            fail("Number out of range");
        }
        return JsonValue(value);
    }

    const char* _p;
    const char* _begin;
    const char* _end;
};

// Escapes only what JSON requires: quotes, backslashes and control characters. Other text goes out
// as plain UTF-8, whose multi-byte sequences contain only bytes from 0x80 up and so cannot match a
// case below.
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

void write(QByteArray& out, const JsonValue& value) {
    switch (value.type()) {
        case QCborValue::Integer:
            out += QByteArray::number(value.toInteger());
            break;
        case QCborValue::Double: {
            const double d = value.toDouble();
            // JSON has no form for infinity or NaN, so both are written as null and do not come
            // back as reals.
            if (!std::isfinite(d)) {
                out += "null";
            } else {
                // The shortest digits that read back as the same double: 0.1 stays 0.1. A form
                // with an exponent, such as 1e+21, already counts as real and gets no suffix.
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
            // Held in a local so that both iterators belong to one map that lives through the
            // loop.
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
        // Covers null and undefined, and also types JSON cannot express, such as byte arrays.
        default:
            out += "null";
    }
}

}  // namespace

// Throws FormatException for malformed text, including empty text.
JsonValue parseJson(QByteArrayView text) {
    return Parser(text).parseDocument();
}

// Adds no white space or line breaks; members appear in the order the map holds them.
QByteArray writeJson(const JsonValue& value) {
    QByteArray out;
    write(out, value);
    return out;
}

}  // namespace velmo::rpc
