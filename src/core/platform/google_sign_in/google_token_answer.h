// Reading Google's answer to the authorization-code exchange: the access token the sign-in needs,
// and the profile from the ID token when there is a readable one.
#pragma once

#include "core/platform/google_sign_in/google_desktop_sign_in.h"

#include <QByteArrayView>

namespace velmo::core {

// Throws std::runtime_error when the answer is not a JSON object or carries no access token.
[[nodiscard]] GoogleAccount readGoogleTokenAnswer(QByteArrayView body);

}  // namespace velmo::core
