// The application exceptions: every failure that reaches a page is one of these, naming its
// failure by a translation key.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace velmo::core {

class AppException : public std::exception {
public:
    AppException() = default;
    explicit AppException(std::optional<QString> message, std::optional<QString> messageKey = {},
                          std::optional<QString> details = {})
        : _message(std::move(message)),
          _messageKey(std::move(messageKey)),
          _details(std::move(details)) {}

    [[nodiscard]] const std::optional<QString>& message() const { return _message; }
    [[nodiscard]] const std::optional<QString>& messageKey() const { return _messageKey; }
    [[nodiscard]] const std::optional<QString>& details() const { return _details; }

    // The message, else the key, else "errors.unknownException".
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override;
    // Throws this exception as its own class, so a handler holding a base reference keeps it.
    [[noreturn]] virtual void raise() const { throw *this; }

protected:
    struct KeyOnly {};
    AppException(KeyOnly, QString messageKey, std::optional<QString> details = {})
        : _messageKey(std::move(messageKey)), _details(std::move(details)) {}

private:
    std::optional<QString> _message;
    std::optional<QString> _messageKey;
    std::optional<QString> _details;
    mutable QByteArray _what;
};

#define VELMO_KEYED_EXCEPTION(Name, key)                          \
    class Name final : public AppException {                      \
    public:                                                       \
        Name() : AppException(KeyOnly{}, QStringLiteral(key)) {}  \
        [[noreturn]] void raise() const override { throw *this; } \
    }

VELMO_KEYED_EXCEPTION(NoInternetException, "errors.noInternet");
VELMO_KEYED_EXCEPTION(AppSocketException, "errors.notAbleToConnectToServer");
VELMO_KEYED_EXCEPTION(UnauthorizedException, "errors.unauthorized");
VELMO_KEYED_EXCEPTION(InternalServerException, "errors.internalError");
VELMO_KEYED_EXCEPTION(BadGatewayException, "errors.serverNotResponding");
VELMO_KEYED_EXCEPTION(UserNotFoundException, "errors.userNotFound");
VELMO_KEYED_EXCEPTION(DeviceSessionNotCreatedException, "errors.deviceSessionNotCreated");
VELMO_KEYED_EXCEPTION(DeviceSessionNotFoundException, "errors.deviceSessionNotFound");
VELMO_KEYED_EXCEPTION(GoogleUserEmptyException, "errors.googleUserIsEmpty");
VELMO_KEYED_EXCEPTION(SerialNumberExtractionException, "errors.failedToGetSerialNumber");
VELMO_KEYED_EXCEPTION(UserDataSaveException, "errors.failedToSaveUserData");
// The network's proxy wants credentials that the program does not have.
VELMO_KEYED_EXCEPTION(ProxyAuthenticationException, "errors.proxyAuthenticationRequired");
// A server asked for the employee's Windows sign-in, which the program never gives.
VELMO_KEYED_EXCEPTION(WindowsSignInRefusedException, "errors.windowsSignInRefused");

#undef VELMO_KEYED_EXCEPTION

// A call over a native platform channel failed; details: the native failure's message.
class AppPlatformException final : public AppException {
public:
    explicit AppPlatformException(std::optional<QString> details = {})
        : AppException(KeyOnly{}, QStringLiteral("errors.platformException"), std::move(details)) {}
    [[noreturn]] void raise() const override { throw *this; }
};

// The server's certificate failed validation, so nothing was sent; details: the host and what is
// wrong with its certificate.
class UntrustedCertificateException final : public AppException {
public:
    explicit UntrustedCertificateException(std::optional<QString> details = {})
        : AppException(KeyOnly{}, QStringLiteral("errors.untrustedCertificate"),
                       std::move(details)) {}
    [[noreturn]] void raise() const override { throw *this; }
};

// A failure that no rule recognises; details: the failure's own text form.
class UnknownAppException final : public AppException {
public:
    explicit UnknownAppException(std::optional<QString> details = {})
        : AppException(KeyOnly{}, QStringLiteral("errors.unknownException"), std::move(details)) {}
    [[noreturn]] void raise() const override { throw *this; }
};

// The raw failure of a native platform channel: a code and an optional message. The error handler
// turns it into AppPlatformException.
class PlatformChannelException final : public std::exception {
public:
    PlatformChannelException(QString code, std::optional<QString> message = {})
        : _code(std::move(code)), _message(std::move(message)) {}
    [[nodiscard]] const QString& code() const { return _code; }
    [[nodiscard]] const std::optional<QString>& message() const { return _message; }
    [[nodiscard]] const char* what() const noexcept override { return "PlatformException"; }

private:
    QString _code;
    std::optional<QString> _message;
};

}  // namespace velmo::core
