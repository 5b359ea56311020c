// The program's own package information, as main() sets it on the application object.
#pragma once

#include <QCoroTask>
#include <QString>

namespace velmo::core {

struct AppInfo {
    QString appName;
    QString version;
    QString buildNumber;

    bool operator==(const AppInfo&) const = default;
};

class PackageInfoManager final {
public:
    // Name, version and the "buildNumber" property of the application object. Throws
    // std::runtime_error when there is no application object to read them from.
    [[nodiscard]] static QCoro::Task<AppInfo> getAppInfo();
};

}  // namespace velmo::core
