// The program's two known dependency scopes and how they are pushed and popped.
#pragma once

#include "core/di/service_locator.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmo::core {

enum class AppScopeType { preAuth, auth };

[[nodiscard]] QString toString(AppScopeType type);

struct AppScope {
    AppScopeType type;
    // Registers the scope's services; runs inside the newly pushed scope.
    std::function<void()> init;
    // Runs once every service of the locator is ready after the push.
    std::function<void()> onReady;
    // Runs instead when a service of the locator fails to start.
    std::function<void()> onFailed = {};
};

class AppScopes final : public std::enable_shared_from_this<AppScopes> {
public:
    explicit AppScopes(std::vector<AppScope> scopes, ServiceLocator& locator = getIt());

    // Registers this instance in the current (base) scope.
    void initDI();

    // Pushes the first known scope of `type` and returns once its registrations have run;
    // its onReady follows when the whole locator is ready. Throws "Scope not found". A scope
    // already on top is not pushed again (two sign-ins never stack two signed-in scopes): false.
    bool pushScope(AppScopeType type);
    QCoro::Task<void> popScope();
    // Pops the top scope only if it is of `type`; the pre-authorisation scope under a signed-in
    // one is never popped by a late or repeated sign-out.
    QCoro::Task<void> popScope(AppScopeType type);
    [[nodiscard]] std::optional<AppScopeType> topScopeType() const;
    QCoro::Task<void> whenScopeReady();

    bool pushPreAuth() { return pushScope(AppScopeType::preAuth); }
    bool pushAuth() { return pushScope(AppScopeType::auth); }

    [[nodiscard]] const std::vector<AppScope>& scopes() const { return _scopes; }

private:
    static QCoro::Task<void> runOnReady(std::weak_ptr<bool> pushAlive, ServiceLocator* locator,
                                        std::function<void()> onReady,
                                        std::function<void()> onFailed);

    std::vector<AppScope> _scopes;
    ServiceLocator& _locator;
    // One flag per pushed scope; popping clears it so a late readiness never runs onReady.
    struct Pushed {
        AppScopeType type;
        std::shared_ptr<bool> alive;
    };
    std::vector<Pushed> _pushed;
};

}  // namespace velmo::core
