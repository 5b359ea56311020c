// The update provider over an appcast (Sparkle format) updater.
#pragma once

#include "core/auto_update/auto_update_provider.h"
#include "core/auto_update/native_updater.h"

#include <chrono>
#include <memory>

namespace velmo::core {

class SparkleAutoUpdateProviderImpl final : public AutoUpdateProvider {
public:
    static constexpr std::chrono::seconds checkInterval{3600};

    SparkleAutoUpdateProviderImpl(QString feedBaseUrl, std::shared_ptr<NativeUpdater> updater);

    [[nodiscard]] QString feedBaseUrl() const override { return _feedBaseUrl; }
    // The feed address first, then the hourly check interval.
    QCoro::Task<void> setUpAutoUpdate() override;
    QCoro::Task<void> checkUpdate() override;

private:
    QString _feedBaseUrl;
    std::shared_ptr<NativeUpdater> _updater;
};

}  // namespace velmo::core
