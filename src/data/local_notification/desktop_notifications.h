// The operating system's desktop notifications, as far as the program uses them: set-up under
// the program's name. The application registers the platform's implementation before sign-in
// (a factory), so this layer needs no widgets.
#pragma once

#include <QCoroTask>
#include <QString>

namespace velmo::data {

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Throws std::runtime_error when the facility refuses.
    virtual QCoro::Task<void> setUp(const QString& appName) = 0;
};

}  // namespace velmo::data
