#include "core/di/service_locator.h"

#include "core/async/next_emission.h"

#include <QTimer>

#include <algorithm>

namespace velmo::core {

ServiceLocator::ServiceLocator() {
    _scopes.push_back(Scope{QStringLiteral("base"), {}});
}

ServiceLocator::~ServiceLocator() = default;

ServiceLocator& ServiceLocator::instance() {
    static auto* locator = new ServiceLocator();  // lives for the whole process
    return *locator;
}

void ServiceLocator::add(std::shared_ptr<Entry> entry) {
    _scopes.back().entries.push_back(std::move(entry));
}

std::shared_ptr<ServiceLocator::Entry> ServiceLocator::find(std::type_index type) const {
    // The newest registration wins: scopes and entries are searched from the back.
    for (auto scope = _scopes.rbegin(); scope != _scopes.rend(); ++scope) {
        const auto entry =
            std::find_if(scope->entries.rbegin(), scope->entries.rend(),
                         [&](const auto& candidate) { return candidate->type == type; });
        if (entry != scope->entries.rend()) {
            return *entry;
        }
    }
    return nullptr;
}

std::shared_ptr<void> ServiceLocator::resolve(std::type_index type, const char* name) {
    const auto entry = find(type);
    if (!entry) {
        throw LocatorError(std::string("Type ") + name + " is not registered");
    }
    switch (entry->kind) {
        case Kind::Factory:
            return entry->construct();
        case Kind::Lazy:
            if (!entry->instance) {
                entry->instance = entry->construct();
            }
            return entry->instance;
        case Kind::Async:
        case Kind::WithDependencies:
            if (!entry->ready) {
                throw LocatorError(std::string("Type ") + name + " is not ready yet");
            }
            return entry->instance;
        case Kind::Singleton:
            break;
    }
    return entry->instance;
}

void ServiceLocator::startAsync(const std::shared_ptr<Entry>& entry,
                                std::function<QCoro::Task<std::shared_ptr<void>>()> construct) {
    [[maybe_unused]] auto detached =
        runAsync(QPointer<ServiceLocator>(this), entry, std::move(construct));
}

QCoro::Task<void> ServiceLocator::runAsync(
    QPointer<ServiceLocator> self, std::weak_ptr<Entry> weak,
    std::function<QCoro::Task<std::shared_ptr<void>>()> construct) {
    std::shared_ptr<void> instance;
    std::exception_ptr failure;
    try {
        instance = co_await construct();
    } catch (...) {
        failure = std::current_exception();
    }
    const auto entry = weak.lock();
    if (!self || !entry || entry->removed) {
        co_return;  // the scope was popped while the service was preparing
    }
    if (failure) {
        entry->failure = failure;
    } else {
        entry->instance = std::move(instance);
        entry->ready = true;
    }
    Q_EMIT self->readinessChanged();
    self->scheduleResolve();
}

void ServiceLocator::scheduleResolve() {
    if (_resolveScheduled) {
        return;
    }
    _resolveScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _resolveScheduled = false;
        resolvePending();
    });
}

void ServiceLocator::resolvePending() {
    // Only what was ready before this turn counts, so each level of the dependency chain is
    // created one turn after the level it waits for.
    std::vector<std::shared_ptr<Entry>> candidates;
    for (const auto& scope : _scopes) {
        for (const auto& entry : scope.entries) {
            if (entry->kind != Kind::WithDependencies || entry->ready || entry->failure) {
                continue;
            }
            const bool dependenciesReady =
                std::ranges::all_of(entry->dependencies, [this](std::type_index dependency) {
                    const auto found = find(dependency);
                    return found && found->ready;
                });
            if (dependenciesReady) {
                candidates.push_back(entry);
            }
        }
    }
    if (candidates.empty()) {
        return;
    }
    for (const auto& entry : candidates) {
        if (entry->removed) {
            continue;
        }
        try {
            entry->instance = entry->construct();
            entry->ready = true;
        } catch (...) {
            entry->failure = std::current_exception();
        }
    }
    Q_EMIT readinessChanged();
    scheduleResolve();
}

void ServiceLocator::pushNewScope(const QString& name, const std::function<void()>& init) {
    _scopes.push_back(Scope{name, {}});
    if (init) {
        init();
    }
    scheduleResolve();
}

QCoro::Task<void> ServiceLocator::popScope() {
    if (_scopes.size() <= 1) {
        throw LocatorError("The base scope cannot be popped");
    }
    Scope scope = std::move(_scopes.back());
    _scopes.pop_back();
    for (auto it = scope.entries.rbegin(); it != scope.entries.rend(); ++it) {
        const auto& entry = *it;
        entry->removed = true;
        if (entry->dispose && entry->instance) {
            entry->dispose(entry->instance.get());
        }
    }
    scope.entries.clear();
    Q_EMIT readinessChanged();
    co_return;
}

QString ServiceLocator::currentScopeName() const {
    return _scopes.back().name;
}

bool ServiceLocator::allReadySync() const {
    return std::ranges::all_of(_scopes, [](const Scope& scope) {
        return std::ranges::all_of(scope.entries, [](const auto& entry) { return entry->ready; });
    });
}

std::exception_ptr ServiceLocator::firstFailure() const {
    for (const auto& scope : _scopes) {
        for (const auto& entry : scope.entries) {
            if (entry->failure) {
                return entry->failure;
            }
        }
    }
    return nullptr;
}

QCoro::Task<void> ServiceLocator::allReady() {
    QPointer<ServiceLocator> self(this);
    while (self) {
        if (const auto failure = self->firstFailure()) {
            std::rethrow_exception(failure);
        }
        if (self->allReadySync()) {
            co_return;
        }
        // Registrations may announce themselves several times before this runs again.
        co_await NextEmission(self.data(), &ServiceLocator::readinessChanged);
    }
}

void ServiceLocator::reset() {
    while (_scopes.size() > 1) {
        for (const auto& entry : _scopes.back().entries) {
            entry->removed = true;
        }
        _scopes.pop_back();
    }
    for (const auto& entry : _scopes.front().entries) {
        entry->removed = true;
    }
    _scopes.front().entries.clear();
}

}  // namespace velmo::core
