// Desktop settings that each platform reads its own way: platform_windows.cpp or
// platform_linux.cpp answers.
#pragma once

#include <QByteArray>

#include <functional>

namespace velmo::core {

// Whether the taskbar (where the tray icon sits) is light: Windows says so in the user's theme
// settings; Linux panels count as dark unless VELMO_TRAY_THEME=light.
[[nodiscard]] bool taskbarIsLight();

// Reads the proxy variables (http_proxy, no_proxy ...) where they configure the system's proxy
// (Linux); empty where the system has its own settings, which Qt reads (Windows).
[[nodiscard]] std::function<QByteArray(const char* name)> proxyVariables();

}  // namespace velmo::core
