#include "core/exception/app_exception.h"

namespace velmo::core {

QString AppException::toString() const {
    if (_message) {
        return *_message;
    }
    if (_messageKey) {
        return *_messageKey;
    }
    return QStringLiteral("errors.unknownException");
}

const char* AppException::what() const noexcept {
    _what = toString().toUtf8();
    return _what.constData();
}

}  // namespace velmo::core
