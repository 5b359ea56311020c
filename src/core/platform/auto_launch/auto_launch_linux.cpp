// Start at log-in on Linux: the XDG autostart entry.
#include "core/platform/auto_launch/auto_launch_registration.h"
#include "core/platform/auto_launch/linux/xdg_autostart_registration.h"

namespace velmo::core {

std::shared_ptr<AutoLaunchRegistration> createPlatformAutoLaunchRegistration() {
    return std::make_shared<XdgAutostartRegistration>();
}

}  // namespace velmo::core
