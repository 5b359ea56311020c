// The Windows way to the system browser: the shell opens the address, and no other user of the
// computer can read the arguments of the employee's programs.
#include "core/platform/google_sign_in/google_desktop_sign_in.h"

#include <QDesktopServices>

namespace velmo::core {

namespace {

class ShellBrowserLauncher final : public BrowserLauncher {
public:
    [[nodiscard]] bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

std::shared_ptr<BrowserLauncher> makeSystemBrowserLauncher() {
    return std::make_shared<ShellBrowserLauncher>();
}

}  // namespace velmo::core
