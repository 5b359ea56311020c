// The scoped service locator: a stack of scopes holding registrations keyed by interface type.
// Registration kinds: instance, lazy, factory, asynchronous, and with dependencies (created once
// every listed type is ready). Popping a scope runs its disposal actions and forgets it.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace velmo::core {

class LocatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServiceLocator final : public QObject {
    Q_OBJECT

public:
    template <class T>
    using Constructor = std::function<std::shared_ptr<T>()>;
    template <class T>
    using AsyncConstructor = std::function<QCoro::Task<std::shared_ptr<T>>()>;
    template <class T>
    using Disposer = std::function<void(T&)>;

    ServiceLocator();
    ~ServiceLocator() override;

    // The one locator of the program.
    static ServiceLocator& instance();

    template <class T>
    void registerSingleton(std::shared_ptr<T> instance, Disposer<T> dispose = {}) {
        auto entry = makeEntry<T>(Kind::Singleton, std::move(dispose));
        entry->instance = std::move(instance);
        entry->ready = true;
        add(std::move(entry));
    }

    template <class T>
    void registerLazySingleton(Constructor<T> construct, Disposer<T> dispose = {}) {
        auto entry = makeEntry<T>(Kind::Lazy, std::move(dispose));
        entry->construct = [construct] { return std::shared_ptr<void>(construct()); };
        entry->ready = true;
        add(std::move(entry));
    }

    template <class T>
    void registerFactory(Constructor<T> construct) {
        auto entry = makeEntry<T>(Kind::Factory, {});
        entry->construct = [construct] { return std::shared_ptr<void>(construct()); };
        entry->ready = true;
        add(std::move(entry));
    }

    // Ready when the constructor's task completes; requesting it earlier fails.
    template <class T>
    void registerSingletonAsync(AsyncConstructor<T> construct, Disposer<T> dispose = {}) {
        auto entry = makeEntry<T>(Kind::Async, std::move(dispose));
        add(entry);
        startAsync(entry, [construct]() -> QCoro::Task<std::shared_ptr<void>> {
            co_return std::shared_ptr<void>(co_await construct());
        });
    }

    // Created in a later turn of the event loop than the readiness of its last dependency.
    template <class T, class... Dependencies>
    void registerSingletonWithDependencies(Constructor<T> construct, Disposer<T> dispose = {}) {
        auto entry = makeEntry<T>(Kind::WithDependencies, std::move(dispose));
        entry->dependencies = {std::type_index(typeid(Dependencies))...};
        entry->construct = [construct] { return std::shared_ptr<void>(construct()); };
        add(std::move(entry));
        scheduleResolve();
    }

    // The instance visible for T: the top-most scope's registration wins.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> get() {
        return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T)), typeid(T).name()));
    }

    template <class T>
    [[nodiscard]] bool isRegistered() const {
        return find(std::type_index(typeid(T))) != nullptr;
    }

    template <class T>
    [[nodiscard]] bool isReady() const {
        const auto entry = find(std::type_index(typeid(T)));
        return entry && entry->ready;
    }

    void pushNewScope(const QString& name, const std::function<void()>& init);
    // Runs the disposal actions of the top scope (newest registration first) and forgets it.
    QCoro::Task<void> popScope();
    [[nodiscard]] int scopeCount() const { return static_cast<int>(_scopes.size()); }
    [[nodiscard]] QString currentScopeName() const;

    // True when every asynchronous singleton and singleton with dependencies is ready.
    [[nodiscard]] bool allReadySync() const;
    // Completes when allReadySync() holds; fails if an asynchronous constructor failed.
    QCoro::Task<void> allReady();

    // Drops every scope and registration (tests).
    void reset();

Q_SIGNALS:
    void readinessChanged();

private:
    enum class Kind { Singleton, Lazy, Factory, Async, WithDependencies };

    struct Entry {
        std::type_index type;
        const char* typeName;
        Kind kind;
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> construct;
        std::function<void(void*)> dispose;
        std::vector<std::type_index> dependencies;
        std::exception_ptr failure;
        bool ready = false;
        bool removed = false;
    };

    struct Scope {
        QString name;
        std::vector<std::shared_ptr<Entry>> entries;
    };

    template <class T>
    static std::shared_ptr<Entry> makeEntry(Kind kind, Disposer<T> dispose) {
        auto entry = std::make_shared<Entry>(Entry{
            std::type_index(typeid(T)), typeid(T).name(), kind, nullptr, {}, {}, {}, nullptr});
        if (dispose) {
            entry->dispose = [dispose](void* instance) { dispose(*static_cast<T*>(instance)); };
        }
        return entry;
    }

    void add(std::shared_ptr<Entry> entry);
    void startAsync(const std::shared_ptr<Entry>& entry,
                    std::function<QCoro::Task<std::shared_ptr<void>>()> construct);
    static QCoro::Task<void> runAsync(
        QPointer<ServiceLocator> self, std::weak_ptr<Entry> weak,
        std::function<QCoro::Task<std::shared_ptr<void>>()> construct);
    [[nodiscard]] std::shared_ptr<Entry> find(std::type_index type) const;
    std::shared_ptr<void> resolve(std::type_index type, const char* name);
    void scheduleResolve();
    void resolvePending();
    [[nodiscard]] std::exception_ptr firstFailure() const;

    std::vector<Scope> _scopes;
    bool _resolveScheduled = false;
};

// The program's locator, reachable from everywhere.
inline ServiceLocator& getIt() {
    return ServiceLocator::instance();
}

}  // namespace velmo::core
