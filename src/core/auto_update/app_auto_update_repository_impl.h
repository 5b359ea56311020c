// Updates are off when the feed base address is empty. A failing set-up or check is logged and
// swallowed here: the start sequence must reach its decision whatever the feed does.
#pragma once

#include "core/auto_update/app_auto_update_repository.h"
#include "core/auto_update/updater.h"

#include <memory>

namespace velmo::core {

class AppAutoUpdateRepositoryImpl final : public AppAutoUpdateRepository {
public:
    explicit AppAutoUpdateRepositoryImpl(std::shared_ptr<Updater> updater);

    // Our appcast updater runs on every desktop platform.
    [[nodiscard]] bool isAutoUpdateSupported() const override { return true; }
    QCoro::Task<void> setUpAutoUpdate() override;
    QCoro::Task<void> checkUpdate() override;

private:
    [[nodiscard]] bool _shouldUseAutoUpdate() const;

    std::shared_ptr<Updater> _updater;
};

}  // namespace velmo::core
