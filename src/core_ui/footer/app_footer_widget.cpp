#include "core_ui/footer/app_footer_widget.h"

#include "ui_kit/components/app_label.h"

#include "core/async/tasks.h"
#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"
#include "ui_kit/components/bottom_bar.h"
#include "ui_kit/components/service_item.h"

#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> fulfil(AppFooterWidget::AppInfoSource source,
                         std::shared_ptr<QPromise<std::optional<core::AppInfo>>> promise) {
    try {
        auto read = source();
        auto info = co_await std::move(read);
        promise->addResult(std::optional<core::AppInfo>(std::move(info)));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

}  // namespace

AppFooterWidget::AppFooterWidget(QWidget* parent, AppInfoSource source)
    : QWidget(parent), _source(std::move(source)) {
    setObjectName(u"appFooter"_s);
    if (!_source) {
        _source = [] { return core::PackageInfoManager::getAppInfo(); };
    }
    _version = new ui_kit::ServiceItemFutureContent<core::AppInfo>(
        core::AppLocalization::translate("common.version"), readAppInfo(),
        [](const core::AppInfo& info) {
            auto* value = ui_kit::plainTextLabel(versionText(info));
            value->setObjectName(u"versionValue"_s);
            value->setFont(theme::styles::body.font());
            QPalette palette = value->palette();
            palette.setColor(QPalette::WindowText, theme::colors().primaryInterface());
            value->setPalette(palette);
            return value;
        });
    _version->setObjectName(u"versionLabel"_s);
    auto* support = new ui_kit::ServiceItem(core::AppLocalization::translate("common.support"));
    support->setObjectName(u"supportItem"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui_kit::BottomBar(_version, support, this));
}

QString AppFooterWidget::versionText(const core::AppInfo& info) {
    return info.version + u" ("_s + info.buildNumber + u')';
}

QFuture<std::optional<core::AppInfo>> AppFooterWidget::readAppInfo() {
    auto promise = std::make_shared<QPromise<std::optional<core::AppInfo>>>();
    promise->start();
    auto future = promise->future();
    core::runDetached(fulfil(_source, promise), "footer version");
    return future;
}

}  // namespace velmo::core_ui
