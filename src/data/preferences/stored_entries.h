// Readers of the entries the program keeps between runs. Anything running with the employee's
// rights can change those, so they are read as outside input.
#pragma once

#include "domain/user/models/user.h"
#include "protocol/authorization_client.h"

#include <QByteArrayView>

namespace velmo::data {

// Throws core::FormatException unless the text is a JSON object with non-empty text members
// "access" and "refresh".
[[nodiscard]] protocol::authorization::AuthSession readStoredSession(QByteArrayView text);

// Throws std::invalid_argument unless the text is a JSON object that reads as a user.
[[nodiscard]] domain::User readStoredUser(QByteArrayView text);

}  // namespace velmo::data
