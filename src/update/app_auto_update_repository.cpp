#include "update/app_auto_update_repository.h"

#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"

#include <QDebug>

#include <exception>

namespace velmo::update {

AppAutoUpdateRepositoryImpl::AppAutoUpdateRepositoryImpl(std::shared_ptr<Updater> updater)
    : _updater(std::move(updater)) {}

bool AppAutoUpdateRepositoryImpl::_shouldUseAutoUpdate() const {
    return !_updater->feedBaseUrl().isEmpty();
}

QCoro::Task<void> AppAutoUpdateRepositoryImpl::setUpAutoUpdate() {
    if (!_shouldUseAutoUpdate()) {
        co_return;
    }
    try {
        _updater->setUp();
    } catch (const std::exception& error) {
        qCWarning(lcUpdate).noquote()
            << "Automatic updates could not be set up:"
            << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
    }
}

QCoro::Task<void> AppAutoUpdateRepositoryImpl::checkUpdate() {
    if (!_shouldUseAutoUpdate()) {
        co_return;
    }
    try {
        _updater->checkInForeground();
    } catch (const std::exception& error) {
        qCWarning(lcUpdate).noquote()
            << "Update check could not start:"
            << core::logSafe(QString::fromUtf8(error.what()), core::limits::loggedFailure);
    }
}

}  // namespace velmo::update
