// Updates as the start sequence sees them: whether they apply here, set up, check now. They are
// off when the feed base address is empty; a failing set-up or check is logged and swallowed,
// since the start sequence must reach its decision whatever the feed does.
#pragma once

#include "update/updater.h"

#include <QCoroTask>

#include <memory>

namespace velmo::update {

class AppAutoUpdateRepository {
public:
    virtual ~AppAutoUpdateRepository() = default;

    [[nodiscard]] virtual bool isAutoUpdateSupported() const = 0;
    virtual QCoro::Task<void> setUpAutoUpdate() = 0;
    virtual QCoro::Task<void> checkUpdate() = 0;
};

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

}  // namespace velmo::update
