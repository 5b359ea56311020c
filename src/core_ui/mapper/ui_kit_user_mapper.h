// The signed-in employee as the UI kit's user item shows it.
#pragma once

#include "domain/user/models/user.h"
#include "ui_kit/components/user_info.h"

namespace velmo::core_ui {

class UiKitUserMapper final {
public:
    // Full name, job title, and the small picture (else the large one).
    [[nodiscard]] static ui_kit::User userToUlKit(const domain::User& user) {
        return ui_kit::User{
            user.fullName(), user.jobTitle,
            user.linkProfilePictureMini ? user.linkProfilePictureMini : user.linkProfilePicture};
    }
};

}  // namespace velmo::core_ui
