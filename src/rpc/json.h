// JSON text to and from values that keep what the wire needs: key order (requests and contract
// objects are written in a fixed order) and the difference between 1 and 1.0 (an integer field
// must hold a JSON integer). QJsonDocument keeps neither, so values are QCborValue trees: Integer
// for numbers written without fraction or exponent that fit 64 bits, Double for all others.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

namespace velmo::rpc {

using JsonValue = QCborValue;
using JsonObject = QCborMap;
using JsonArray = QCborArray;

// Deeper documents are refused rather than risking the stack.
inline constexpr int maxJsonDepth = 256;

// Strict RFC 8259 parsing of UTF-8 text, in time linear in its length. Throws FormatException on
// malformed UTF-8, bad syntax, trailing text, a member name given twice in one object, nesting
// beyond maxJsonDepth or a number out of the range of a double.
[[nodiscard]] JsonValue parseJson(QByteArrayView text);

// Compact JSON text; object keys in insertion order. Non-finite reals are written as null.
[[nodiscard]] QByteArray writeJson(const JsonValue& value);

}  // namespace velmo::rpc
