#include "core/di/scope/app_scopes.h"

#include "core/async/tasks.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_text.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace velmo::core {

QString toString(AppScopeType type) {
    switch (type) {
        case AppScopeType::preAuth:
            return QStringLiteral("AppScopeType.preAuth");
        case AppScopeType::auth:
            return QStringLiteral("AppScopeType.auth");
    }
    return {};
}

AppScopes::AppScopes(std::vector<AppScope> scopes, ServiceLocator& locator)
    : _scopes(std::move(scopes)), _locator(locator) {}

void AppScopes::initDI() {
    _locator.registerSingleton<AppScopes>(shared_from_this());
}

bool AppScopes::pushScope(AppScopeType type) {
    const auto found =
        std::ranges::find_if(_scopes, [type](const AppScope& scope) { return scope.type == type; });
    if (found == _scopes.end()) {
        throw std::runtime_error("Scope not found");
    }
    if (topScopeType() == type) {
        qCWarning(lcApp).noquote()
            << "Not pushing" << toString(type) << "again: it is already on top";
        return false;
    }
    const AppScope scope = *found;
    _locator.pushNewScope(toString(type), scope.init);
    auto alive = std::make_shared<bool>(true);
    _pushed.push_back({type, alive});
    if (scope.onReady || scope.onFailed) {
        [[maybe_unused]] auto detached =
            runOnReady(alive, &_locator, scope.onReady, scope.onFailed);
    }
    return true;
}

QCoro::Task<void> AppScopes::runOnReady(std::weak_ptr<bool> pushAlive, ServiceLocator* locator,
                                        std::function<void()> onReady,
                                        std::function<void()> onFailed) {
    try {
        co_await delay(
            std::chrono::milliseconds{0});  // readiness is never reported inside the push
        co_await locator->allReady();
    } catch (const std::exception& error) {
        qCWarning(lcApp).noquote()
            << "A service of the scope failed to start:"
            << logSafe(QString::fromUtf8(error.what()), limits::loggedFailure);
        const auto alive = pushAlive.lock();
        if (alive && *alive && onFailed) {
            onFailed();
        }
        co_return;
    }
    const auto alive = pushAlive.lock();
    if (alive && *alive && onReady) {
        onReady();
    }
}

QCoro::Task<void> AppScopes::popScope() {
    if (!_pushed.empty()) {
        *_pushed.back().alive = false;
        _pushed.pop_back();
    }
    co_await _locator.popScope();
}

QCoro::Task<void> AppScopes::popScope(AppScopeType type) {
    if (topScopeType() != type) {
        co_return;
    }
    co_await popScope();
}

std::optional<AppScopeType> AppScopes::topScopeType() const {
    if (_pushed.empty()) {
        return std::nullopt;
    }
    return _pushed.back().type;
}

QCoro::Task<void> AppScopes::whenScopeReady() {
    return _locator.allReady();
}

}  // namespace velmo::core
