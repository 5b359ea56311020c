#include "data/user/user_mapper.h"

namespace velmo::data {

namespace {

template <class T, class Read>
std::optional<QString> maybe(const std::optional<T>& value, Read read) {
    if (!value) {
        return std::nullopt;
    }
    return read(*value);
}

}  // namespace

domain::User UserMapper::fromEntity(const protocol::employee::User& wire) {
    domain::User user;
    user.hrmId = wire.hrmId();
    user.id = wire.id();
    user.email = wire.email();
    user.firstName = wire.firstNameEn();
    user.lastName = wire.lastNameEn();
    user.jobTitle = maybe(wire.jobPosition(), [](const auto& v) { return v.translation(); });
    user.department = maybe(wire.department(), [](const auto& v) { return v.name(); });
    user.unit = maybe(wire.unit(), [](const auto& v) { return v.name(); });
    user.division = maybe(wire.division(), [](const auto& v) { return v.name(); });
    user.formatOfWork = maybe(wire.workFormat(), [](const auto& v) { return v.translation(); });
    user.officeAddress = maybe(wire.office(), [](const auto& v) { return v.address(); });
    user.linkProfilePicture = wire.linkProfilePicture();
    user.linkProfilePictureMini = wire.linkProfilePictureMini();
    return user;
}

}  // namespace velmo::data
