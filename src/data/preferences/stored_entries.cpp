#include "data/preferences/stored_entries.h"

#include "core/exception/format_exception.h"
#include "core/utilities/json.h"

#include <stdexcept>

namespace velmo::data {

using namespace Qt::StringLiterals;

protocol::authorization::AuthSession readStoredSession(QByteArrayView text) {
    const auto json = core::parseJson(text);
    if (!json.isMap()) {
        throw core::FormatException(u"The stored session is not an object"_s);
    }
    const auto map = json.toMap();
    const auto access = map.value(u"access"_s);
    const auto refresh = map.value(u"refresh"_s);
    if (!access.isString() || !refresh.isString() || access.toString().isEmpty() ||
        refresh.toString().isEmpty()) {
        throw core::FormatException(u"The stored session lacks its tokens"_s);
    }
    return protocol::authorization::AuthSession(access.toString(), refresh.toString());
}

domain::User readStoredUser(QByteArrayView text) {
    QJsonObject object;
    try {
        object = core::parseJsonObject(text);
    } catch (const core::FormatException&) {
        throw std::invalid_argument("The stored user is not a JSON object");
    }
    return domain::User::fromJson(object);
}

}  // namespace velmo::data
