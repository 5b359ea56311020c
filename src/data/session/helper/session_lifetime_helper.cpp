#include "data/session/helper/session_lifetime_helper.h"

#include "core/utilities/jwt.h"

#include <QJsonObject>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmo::data {

using namespace Qt::StringLiterals;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::seconds;

namespace {

// Seconds since the epoch. "exp" may be a real number and is truncated; "iat" must be whole.
// (QJsonValue cannot tell 5 from 5.0, so an integral real counts as whole.)
SessionLifeTimeHelper::TimePoint instant(const QJsonObject& claims, const QString& name,
                                         bool mustBeWhole) {
    const auto value = claims.value(name);
    if (!value.isDouble()) {
        throw std::invalid_argument("Token claim \"" + name.toStdString() + "\" is missing");
    }
    const double number = value.toDouble();
    constexpr double limit = 1e12;  // far beyond any real date; keeps the arithmetic in range
    if (!std::isfinite(number) || std::abs(number) > limit) {
        throw std::invalid_argument("Token claim \"" + name.toStdString() + "\" is out of range");
    }
    if (mustBeWhole && std::trunc(number) != number) {
        throw std::invalid_argument("Token claim \"" + name.toStdString() + "\" is not whole");
    }
    return SessionLifeTimeHelper::TimePoint(seconds(static_cast<qint64>(std::trunc(number))));
}

}  // namespace

SessionLifeTimeHelper::SessionLifeTimeHelper(const QString& accessToken,
                                             const QString& refreshToken, const core::Clock& clock)
    : _clock(clock) {
    const auto access = core::decodeJwtPayload(accessToken);
    const auto refresh = core::decodeJwtPayload(refreshToken);
    _accessIssued = instant(access, u"iat"_s, true);
    _accessExpiry = instant(access, u"exp"_s, false);
    _refreshExpiry = instant(refresh, u"exp"_s, false);
}

microseconds SessionLifeTimeHelper::accessTokenLifeTime() const {
    return _clock.now() - _accessIssued;
}

microseconds SessionLifeTimeHelper::remainingAccessTokenTime() const {
    return _accessExpiry - _clock.now();
}

microseconds SessionLifeTimeHelper::tokenExpirationTime() const {
    return accessTokenLifeTime() + remainingAccessTokenTime();
}

bool SessionLifeTimeHelper::shouldRefresh() const {
    // Whole seconds truncate toward zero; the tenth is a real number.
    const auto lifetime = duration_cast<seconds>(tokenExpirationTime()).count();
    const auto remaining = duration_cast<seconds>(remainingAccessTokenTime()).count();
    return static_cast<double>(lifetime) * 0.1 > static_cast<double>(remaining);
}

bool SessionLifeTimeHelper::canRefresh() const {
    return _refreshExpiry > _clock.now();
}

}  // namespace velmo::data
