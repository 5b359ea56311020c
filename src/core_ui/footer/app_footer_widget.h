// The footer under every page: the program's version at the start, the support item at the end.
#pragma once

#include "core/managers/package_info_manager.h"
#include "ui_kit/components/service_item_future_content.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmo::core_ui {

class AppFooterWidget final : public QWidget {
    Q_OBJECT

public:
    using AppInfoSource = std::function<QCoro::Task<core::AppInfo>()>;

    // Reads the version through PackageInfoManager unless given another source (tests).
    explicit AppFooterWidget(QWidget* parent = nullptr, AppInfoSource source = {});

    [[nodiscard]] ui_kit::ServiceItemFutureContent<core::AppInfo>* versionItem() const {
        return _version;
    }
    // "1.2.0 (15)"
    [[nodiscard]] static QString versionText(const core::AppInfo& info);

private:
    [[nodiscard]] QFuture<std::optional<core::AppInfo>> readAppInfo();

    AppInfoSource _source;
    ui_kit::ServiceItemFutureContent<core::AppInfo>* _version;
};

}  // namespace velmo::core_ui
