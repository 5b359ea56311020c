// The backend's employee record as the program's flat User (English names).
#pragma once

#include "domain/user/models/user.h"
#include "protocol/employee_client.h"

namespace velmo::data {

struct UserMapper {
    [[nodiscard]] static domain::User fromEntity(const protocol::employee::User& wire);
};

}  // namespace velmo::data
