#include "data/exception/error_handler.h"

#include "core/diagnostics/diagnostics_log.h"
#include "core/exception/format_exception.h"
#include "core/network/network_access.h"
#include "data/api_core/http_client_exception.h"
#include "protocol/velmo_be_client.h"
#include "rpc/rpc_exceptions.h"

using namespace Qt::StringLiterals;

namespace velmo::data {

namespace {

using core::AppException;

std::shared_ptr<const AppException> byStatus(std::optional<int> status) {
    if (status == 401 || status == 403) {
        return std::make_shared<core::UnauthorizedException>();
    }
    if (status == 500) {
        return std::make_shared<core::InternalServerException>();
    }
    if (status == 502) {
        return std::make_shared<core::BadGatewayException>();
    }
    return nullptr;
}

std::shared_ptr<const AppException> parseServerException(const protocol::ServerException& error) {
    switch (error.errorType()) {
        case protocol::ServerExceptionType::userNotFound:
            return std::make_shared<core::UserNotFoundException>();
        case protocol::ServerExceptionType::deviceSessionNotCreated:
            return std::make_shared<core::DeviceSessionNotCreatedException>();
        case protocol::ServerExceptionType::deviceSessionNotFound:
            return std::make_shared<core::DeviceSessionNotFoundException>();
        case protocol::ServerExceptionType::internal:
            return std::make_shared<core::InternalServerException>();
        case protocol::ServerExceptionType::userAlreadyExists:
            break;
    }
    return std::make_shared<AppException>(error.message());
}

// The HTTP status a failure carries, if any.
std::optional<int> statusOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientException& failure) {
        return failure.statusCode();
    } catch (const rpc::RpcClientException& failure) {
        return failure.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

std::shared_ptr<const AppException> unknown(QString details) {
    return std::make_shared<core::UnknownAppException>(std::move(details));
}

}  // namespace

ErrorHandler::ErrorHandler(
    std::shared_ptr<core::InternetConnectionManager> internetConnectionManager)
    : _internetConnectionManager(std::move(internetConnectionManager)) {}

std::shared_ptr<const AppException> ErrorHandler::map(std::exception_ptr error) const {
    if (!_internetConnectionManager->hasInternet()) {
        return std::make_shared<core::NoInternetException>();
    }
    try {
        std::rethrow_exception(std::move(error));
    } catch (const core::PlatformChannelException& failure) {
        return std::make_shared<core::AppPlatformException>(failure.message().value_or(QString()));
    } catch (const HttpClientException& failure) {
        if (auto mapped = byStatus(failure.statusCode())) {
            return mapped;
        }
        return unknown(failure.toString());
    } catch (const rpc::RpcClientException& failure) {
        if (auto mapped = byStatus(failure.statusCode())) {
            return mapped;
        }
        // The full text form carries the response body, which is never shown.
        return unknown(failure.logSummary());
    } catch (const core::CertificateFailure& failure) {
        return std::make_shared<core::UntrustedCertificateException>(failure.description());
    } catch (const core::ProxyAuthenticationFailure&) {
        return std::make_shared<core::ProxyAuthenticationException>();
    } catch (const core::WindowsSignInRefused&) {
        return std::make_shared<core::WindowsSignInRefusedException>();
    } catch (const rpc::SocketException&) {
        return std::make_shared<core::AppSocketException>();
    } catch (const protocol::ServerException& failure) {
        return parseServerException(failure);
    } catch (const rpc::RpcFailure& failure) {
        return unknown(failure.logSummary());
    } catch (const core::FormatException& failure) {
        return unknown(failure.toString());
    } catch (const AppException& failure) {
        return unknown(failure.toString());
    } catch (const std::exception& failure) {
        return unknown(QString::fromUtf8(failure.what()));
    } catch (...) {
        return unknown(u"Unknown failure"_s);
    }
}

void ErrorHandler::handleError(std::exception_ptr error) const {
    const auto status = statusOf(error);
    const auto mapped = map(std::move(error));
    // Its kind and status only: the message may quote a server's answer.
    core::DiagnosticsLog::instance().recordError(
        mapped->messageKey().value_or(QStringLiteral("errors.unknownException")), status);
    if (!_layerHandlers.empty()) {
        // Only the most recently added handler is consulted.
        const auto handler = _layerHandlers.back();
        handler->proceedError(*mapped);
    }
    mapped->raise();
    Q_UNREACHABLE();  // raise() always throws; a virtual call hides that
}

void ErrorHandler::addLayerHandler(std::shared_ptr<LayerErrorHandler> handler) {
    _layerHandlers.push_back(std::move(handler));
}

}  // namespace velmo::data
