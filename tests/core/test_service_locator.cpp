// The scoped locator and the program's scopes: registration kinds, readiness order, scope hiding,
// disposal on pop, and onReady only once everything is ready.
#include "core/async/tasks.h"
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <utility>

using namespace velmo::core;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The id tells two objects of this type apart in the test on hidden scopes; the empty types below
// matter only as keys for registration.
struct Service {
    virtual ~Service() = default;
    int id = 0;
};
struct OtherService : Service {};
struct Store {};
struct Client {};
struct Repository {};

// Passed by name, make<T> serves as a builder that the locator calls later; called on the spot, it
// supplies the finished object that registerSingleton takes.
template <class T>
std::shared_ptr<T> make() {
    return std::make_shared<T>();
}

}  // namespace

// Every test makes its own locator, so no registration or scope passes from one to the next.
class TestServiceLocator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void factoryGivesNewObjectsSingletonsTheSameOne() {
        ServiceLocator locator;
        int lazyBuilt = 0;
        locator.registerFactory<Service>(make<Service>);
        locator.registerLazySingleton<Store>([&] {
            ++lazyBuilt;
            return make<Store>();
        });
        locator.registerSingleton<Client>(make<Client>());
        // Both temporaries live until the comparison is done, so the second object cannot reuse
        // the address of the first.
        QVERIFY(locator.get<Service>() != locator.get<Service>());
        // Registration alone must not run the builder. The two get calls below then run it once
        // between them.
        QCOMPARE(lazyBuilt, 0);
        QCOMPARE(locator.get<Store>(), locator.get<Store>());
        QCOMPARE(lazyBuilt, 1);
        QCOMPARE(locator.get<Client>(), locator.get<Client>());
    }

    void unknownTypeFailsClearly() {
        ServiceLocator locator;
        try {
            (void)locator.get<Service>();
            QFAIL("expected a failure");
        } catch (const LocatorError& error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(u"not registered"_s));
        }
    }

    void upperScopeHidesLowerAndPopDisposesAndReveals() {
        ServiceLocator locator;
        auto base = make<Service>();
        base->id = 1;
        locator.registerSingleton<Service>(base);
        int disposed = 0;
        // What the callback registers belongs to the new scope, which is why popping that scope
        // takes both registrations away.
        locator.pushNewScope(u"auth"_s, [&] {
            auto upper = make<Service>();
            upper->id = 2;
            // The disposer adds the id, so the 2 expected below means the upper service was
            // disposed once and the base one, with id 1, was left alone. Disposing both would give
            // 3.
            locator.registerSingleton<Service>(upper, [&](Service& s) { disposed += s.id; });
            locator.registerLazySingleton<Store>(make<Store>, [&](Store&) { disposed += 100; });
        });
        QCOMPARE(locator.get<Service>()->id, 2);
        // Popping is asynchronous, since disposal may take time, so it is awaited before the
        // results are checked.
        VELMO_AWAIT_SUCCESS(locator.popScope());
        QCOMPARE(disposed, 2);  // the lazy singleton was never created, so nothing to dispose
        QCOMPARE(locator.get<Service>()->id, 1);
        QVERIFY(!locator.isRegistered<Store>());
        QVERIFY_THROWS_EXCEPTION(LocatorError, (void)locator.get<Store>());
    }

    void dependentSingletonsWaitAndFollowOneTurnPerLevel() {
        ServiceLocator locator;
        QStringList order;
        // Store becomes ready only after the delay, so both dependents below are registered while
        // their dependency is still missing.
        locator.registerSingletonAsync<Store>([&order]() -> QCoro::Task<std::shared_ptr<Store>> {
            co_await delay(30ms);
            order << u"store"_s;
            co_return make<Store>();
        });
        // The first template argument is the type being registered and the rest are what it waits
        // for. Repository is registered before Client, which it needs, so registration order
        // cannot produce the expected result.
        locator.registerSingletonWithDependencies<Repository, Client, Store>([&] {
            (void)locator.get<Client>();  // built from both dependencies
            order << u"repository"_s;
            return make<Repository>();
        });
        locator.registerSingletonWithDependencies<Client, Store>([&] {
            (void)locator.get<Store>();
            order << u"client"_s;
            return make<Client>();
        });

        QVERIFY(!locator.allReadySync());
        // get does not wait: for a type that is registered but not ready it throws, just as for an
        // unknown one.
        QVERIFY_THROWS_EXCEPTION(LocatorError, (void)locator.get<Store>());
        QVERIFY_THROWS_EXCEPTION(LocatorError, (void)locator.get<Client>());

        const auto ready = velmo::test::await(locator.allReady());
        QVERIFY(ready.finished && !ready.error);
        // Store completes first, which lets Client be built, and only then does Repository have
        // both of its dependencies.
        QCOMPARE(order, (QStringList{u"store"_s, u"client"_s, u"repository"_s}));
        QVERIFY(locator.get<Repository>());
    }

    void dependentIsBuiltInALaterTurnThanItsDependencyBecameReady() {
        ServiceLocator locator;
        locator.registerSingleton<Store>(make<Store>());
        // Store is ready already, so nothing but the rule of building in a later turn holds Client
        // back. QTRY_VERIFY runs the event loop that gives it that turn.
        locator.registerSingletonWithDependencies<Client, Store>(make<Client>);
        QVERIFY(!locator.isReady<Client>());  // not inside the registration call
        QTRY_VERIFY(locator.isReady<Client>());
    }

    void failedAsyncConstructorFailsAllReady() {
        ServiceLocator locator;
        locator.registerSingletonAsync<Store>([]() -> QCoro::Task<std::shared_ptr<Store>> {
            co_await delay(1ms);
            throw std::runtime_error("store unavailable");
        });
        // await hands the exception back in ready.error instead of letting it escape, so the
        // message thrown by the builder can be compared.
        const auto ready = velmo::test::await(locator.allReady());
        QVERIFY(ready.finished);
        QCOMPARE(velmo::test::errorMessage(ready.error), u"store unavailable"_s);
    }

    // A registration announces itself again before the announcement that ended the wait is
    // delivered: the second one must find no coroutine to resume (it once resumed one that had
    // already finished).
    void readinessAnnouncedTwiceEndsTheWaitOnce() {
        ServiceLocator locator;
        locator.registerSingletonAsync<Store>([]() -> QCoro::Task<std::shared_ptr<Store>> {
            co_await delay(1ms);
            co_return make<Store>();
        });
        bool echoed = false;
        QObject::connect(&locator, &ServiceLocator::readinessChanged, &locator, [&] {
            // exchange sets the flag before the nested emit. The handler runs directly inside the
            // signal, so with the flag set afterwards it would call itself without end.
            if (!std::exchange(echoed, true)) {
                Q_EMIT locator.readinessChanged();
            }
        });
        {
            const auto ready = velmo::test::await(locator.allReady());
            QVERIFY(ready.finished && !ready.error);
        }
        QVERIFY(echoed);
        // Delivers the calls still queued for the locator now, after the wait and its result are
        // gone, so that a leftover wake-up would show itself within this test.
        QCoreApplication::sendPostedEvents(&locator, QEvent::MetaCall);
    }

    void unknownScopeTypeIsRefused() {
        ServiceLocator locator;
        // Only preAuth is described, so the push of auth below has no entry to find.
        auto scopes = std::make_shared<AppScopes>(
            std::vector<AppScope>{{AppScopeType::preAuth, [] {}, {}}}, locator);
        try {
            scopes->pushScope(AppScopeType::auth);
            QFAIL("expected a failure");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"Scope not found"_s);
        }
        QCOMPARE(toString(AppScopeType::auth), u"AppScopeType.auth"_s);
    }

    void onReadyRunsOnlyAfterEveryServiceOfEveryScopeIsReady() {
        ServiceLocator locator;
        int readyCalls = 0;
        bool storeReadyAtOnReady = false;
        auto scopes = std::make_shared<AppScopes>(
            std::vector<AppScope>{
                {AppScopeType::preAuth,
                 [&] {
                     // Store sits in the lower scope and Client in the upper one, so the upper
                     // scope's onReady has to wait for a service it did not register itself.
                     locator.registerSingletonAsync<Store>(
                         []() -> QCoro::Task<std::shared_ptr<Store>> {
                             co_await delay(40ms);
                             co_return make<Store>();
                         });
                 },
                 {}},
                {AppScopeType::auth,
                 [&] { locator.registerSingletonWithDependencies<Client, Store>(make<Client>); },
                 [&] {
                     ++readyCalls;
                     // Recorded inside the callback, because a check after the wait would say
                     // nothing about the moment at which onReady ran.
                     storeReadyAtOnReady = locator.isReady<Store>() && locator.isReady<Client>();
                 }},
            },
            locator);
        scopes->initDI();
        // initDI registers the scopes object itself, so services can reach it through the locator.
        QCOMPARE(locator.get<AppScopes>(), scopes);
        scopes->pushPreAuth();
        scopes->pushAuth();
        QCOMPARE(readyCalls, 0);  // pushScope returns before readiness
        QTRY_COMPARE(readyCalls, 1);
        QVERIFY(storeReadyAtOnReady);
    }

    void scopePoppedBeforeReadyNeverRunsOnReady() {
        ServiceLocator locator;
        int readyCalls = 0;
        bool built = false;
        auto scopes = std::make_shared<AppScopes>(
            std::vector<AppScope>{{AppScopeType::auth,
                                   [&] {
                                       locator.registerSingletonAsync<Store>(
                                           [&built]() -> QCoro::Task<std::shared_ptr<Store>> {
                                               co_await delay(30ms);
                                               built = true;
                                               co_return make<Store>();
                                           });
                                   },
                                   [&] { ++readyCalls; }}},
            locator);
        scopes->pushAuth();
        // The pop comes while Store is still within its 30 ms delay, so the scope goes away before
        // it could become ready.
        VELMO_AWAIT_SUCCESS(scopes->popScope());
        // The wait is needed for lifetime as well: the coroutine writes to the local variable
        // built, which must still exist then.
        QTRY_VERIFY(built);  // the popped scope's service finishes starting
        // Gives a late onReady the chance to run and be counted before the zero is checked.
        velmo::test::spinEventLoop(2);
        QCOMPARE(readyCalls, 0);
        // The base scope counts as one, so 1 means nothing pushed is left.
        QCOMPARE(locator.scopeCount(), 1);
    }

    void scopeThatCannotStartRunsOnFailedInsteadOfOnReady() {
        ServiceLocator locator;
        int ready = 0;
        int failed = 0;
        auto scopes = std::make_shared<AppScopes>(
            std::vector<AppScope>{{AppScopeType::auth,
                                   [&] {
                                       locator.registerSingletonWithDependencies<Client, Store>(
                                           []() -> std::shared_ptr<Client> {
                                               throw std::invalid_argument("no stored user");
                                           });
                                   },
                                   [&] { ++ready; }, [&] { ++failed; }}},
            locator);
        // Registered in the base scope before the push, so the dependency is met and the Client
        // builder really runs and throws. The failure arrives through the fourth callback, not out
        // of pushAuth.
        locator.registerSingleton<Store>(make<Store>());
        scopes->pushAuth();
        QTRY_COMPARE(failed, 1);
        QCOMPARE(ready, 0);
    }

    void aScopeAlreadyOnTopIsNotPushedAgain() {
        ServiceLocator locator;
        int built = 0;
        int ready = 0;
        auto scopes = std::make_shared<AppScopes>(
            std::vector<AppScope>{{AppScopeType::preAuth, [] {}, {}},
                                  {AppScopeType::auth, [&] { ++built; }, [&] { ++ready; }}},
            locator);
        QVERIFY(scopes->pushPreAuth());
        QVERIFY(scopes->pushAuth());
        // The return value tells whether a scope was pushed. A refused push runs neither callback
        // again, so built and ready stay at 1.
        QVERIFY(!scopes->pushAuth());  // two sign-ins completing: one signed-in scope
        QTRY_COMPARE(ready, 1);
        QCOMPARE(built, 1);
        // The base scope, preAuth and one auth.
        QCOMPARE(locator.scopeCount(), 3);
        VELMO_AWAIT_SUCCESS(scopes->popScope(AppScopeType::auth));
        QVERIFY(scopes->topScopeType() == AppScopeType::preAuth);
        QVERIFY(scopes->pushAuth());  // and the next sign-in pushes it anew
        QCOMPARE(built, 2);
        QTRY_COMPARE(ready, 2);
    }

    void signingInOutAndInAgainBuildsFreshServicesAndDisposesOnce() {
        ServiceLocator locator;
        int disposed = 0;
        auto scopes = std::make_shared<AppScopes>(
            std::vector<AppScope>{{AppScopeType::auth,
                                   [&] {
                                       locator.registerSingletonWithDependencies<Client, Store>(
                                           make<Client>, [&](Client&) { ++disposed; });
                                   },
                                   {}}},
            locator);
        // Store belongs to the base scope, so it survives the pop and is there for the second
        // Client.
        locator.registerSingleton<Store>(make<Store>());
        scopes->pushAuth();
        QTRY_VERIFY(locator.isReady<Client>());
        // Holding the first Client keeps its memory in use, so the second cannot get the same
        // address and the comparison below is meaningful.
        const auto first = locator.get<Client>();
        VELMO_AWAIT_SUCCESS(scopes->popScope());
        QCOMPARE(disposed, 1);
        QVERIFY(!locator.isRegistered<Client>());
        QVERIFY(locator.isRegistered<Store>());
        scopes->pushAuth();
        QTRY_VERIFY(locator.isReady<Client>());
        QVERIFY(locator.get<Client>() != first);
        // Still 1: the old Client was not disposed a second time, and the new one is in use.
        QCOMPARE(disposed, 1);
    }
};

// An application object without a GUI is enough, as the delays and queued calls need an event loop
// but no display.
QTEST_GUILESS_MAIN(TestServiceLocator)
#include "test_service_locator.moc"
