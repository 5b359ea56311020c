/*
 * Passes set-up and checks on to the provider when a feed base address is configured, and
 * otherwise completes without doing anything. Standard exceptions from the provider end here as
 * warnings, so a caller awaiting either operation simply carries on.
 */
#include "core/auto_update/app_auto_update_repository_impl.h"

#include "core/utilities/log_text.h"

#include <QDebug>

#include <exception>

namespace velmo::core {

AppAutoUpdateRepositoryImpl::AppAutoUpdateRepositoryImpl(
    std::shared_ptr<AutoUpdateProvider> provider)
    : _provider(std::move(provider)) {}

bool AppAutoUpdateRepositoryImpl::_shouldUseAutoUpdate() const {
    return !_provider->feedBaseUrl().isEmpty();
}

QCoro::Task<void> AppAutoUpdateRepositoryImpl::setUpAutoUpdate() {
    if (!_shouldUseAutoUpdate()) {
        co_return;
    }
    try {
        // The await has to stay inside the try block, because a failure stored in the task is
        // rethrown at the point where it is awaited.
        co_await _provider->setUpAutoUpdate();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Automatic updates could not be set up:"
                             << logSafe(QString::fromUtf8(error.what()), limits::loggedFailure);
    }
}

QCoro::Task<void> AppAutoUpdateRepositoryImpl::checkUpdate() {
    if (!_shouldUseAutoUpdate()) {
        co_return;
    }
    try {
        co_await _provider->checkUpdate();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Update check could not start:"
                             << logSafe(QString::fromUtf8(error.what()), limits::loggedFailure);
    }
}

}  // namespace velmo::core
