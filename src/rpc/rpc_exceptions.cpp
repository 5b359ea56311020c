#include "rpc/rpc_exceptions.h"

using namespace Qt::StringLiterals;

namespace velmo::rpc {

const char* RpcFailure::what() const noexcept {
    _what = logSummary().toUtf8();
    return _what.constData();
}

QString RpcClientException::toString() const {
    return u"RpcClientException: "_s + _message.trimmed() + u", statusCode = "_s +
           QString::number(_statusCode);
}

QString RpcClientException::logSummary() const {
    return u"RpcClientException, statusCode = "_s + QString::number(_statusCode);
}

QString SocketException::toString() const {
    return u"SocketException: "_s + _message;
}

}  // namespace velmo::rpc
