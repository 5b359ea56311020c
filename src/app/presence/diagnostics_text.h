// The diagnostics report of this run, as the IT desk gets it from the menu: version and system,
// the services this build talks to and how, whether the credential store works, and the log.
#pragma once

#include <QString>

#include <optional>

namespace velmo::core {
class AppConfig;
}

namespace velmo::app {

// `credentialStoreAvailable` is unknown until the store has been opened.
[[nodiscard]] QString diagnosticsText(const core::AppConfig& config,
                                      std::optional<bool> credentialStoreAvailable);

}  // namespace velmo::app
