// The update chain above the updater: the order of the updater calls, updates off with an empty
// feed base, set-up and check failures that never reach the start sequence, and the
// registrations.
#include "core/auto_update/app_auto_update_helper.h"
#include "core/auto_update/app_auto_update_repository_impl.h"
#include "core/auto_update/app_update_di.h"
#include "core/auto_update/sparkle_auto_update_provider_impl.h"
#include "core/auto_update/use_case/check_update_use_case.h"
#include "core/auto_update/use_case/is_auto_update_supported_use_case.h"
#include "core/auto_update/use_case/setup_auto_update_use_case.h"
#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

// Runs the update chain from the use cases through repository and provider down to a fake updater
// that records its calls. Chain wires these layers for one feed base, and the tests enter at
// different heights: the provider lets a failure through, while the repository turns it into a
// warning and finishes normally. The last test gets the same parts from the global service locator
// instead.
class RecordingUpdater final : public NativeUpdater {
public:
    QStringList calls;
    bool failCheck = false;

    QCoro::Task<void> setFeedUrl(const QString& feedUrl) override {
        calls << u"feed "_s + feedUrl;
        co_return;
    }
    QCoro::Task<void> setScheduledCheckInterval(std::chrono::seconds interval) override {
        // Written as a count of seconds, so one hour reads "interval 3600".
        calls << u"interval "_s + QString::number(interval.count());
        co_return;
    }
    QCoro::Task<void> checkForUpdatesInForeground() override {
        // Recorded before the failure check, so a failing check still leaves its trace.
        calls << u"check"_s;
        if (failCheck) {
            throw std::runtime_error("updater gone");
        }
        co_return;
    }
};

struct Chain {
    // Members are initialized in declaration order: the provider takes the updater and the
    // repository takes the provider, so this order must stay.
    std::shared_ptr<RecordingUpdater> updater = std::make_shared<RecordingUpdater>();
    std::shared_ptr<SparkleAutoUpdateProviderImpl> provider;
    std::shared_ptr<AppAutoUpdateRepositoryImpl> repository;

    explicit Chain(const QString& feedBaseUrl)
        : provider(std::make_shared<SparkleAutoUpdateProviderImpl>(feedBaseUrl, updater)),
          repository(std::make_shared<AppAutoUpdateRepositoryImpl>(provider)) {}
};

}  // namespace

class TestAutoUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startSequenceSetsFeedThenIntervalThenChecks() {
        Chain chain(u"http://127.0.0.1:8787/updates/"_s);
        QVERIFY(IsAutoUpdateSupportedUseCase(chain.repository).execute(noParams));
        QVERIFY(!test::await(SetupAutoUpdateUseCase(chain.repository).execute(noParams)).error);
        QVERIFY(!test::await(CheckUpdateUseCase(chain.repository).execute(noParams)).error);
        // The base is used as given, so its trailing slash stays and two slashes precede the feed
        // path. No polling is needed, since each call was awaited down to the updater.
        QCOMPARE(chain.updater->calls,
                 (QStringList{u"feed http://127.0.0.1:8787/updates//"_s +
                                  AppAutoUpdateHelper::feedFilePath(currentOperatingSystem()),
                              u"interval 3600"_s, u"check"_s}));
    }

    void emptyFeedBaseTurnsUpdatesOff() {
        // Braces are needed: with parentheses this line would declare a function.
        Chain chain{QString()};
        QVERIFY(!test::await(chain.repository->setUpAutoUpdate()).error);
        QVERIFY(!test::await(chain.repository->checkUpdate()).error);
        QVERIFY(chain.updater->calls.isEmpty());
    }

    void providerPassesFailuresOn() {
        // The bracket of the IPv6 host is never closed, which makes the URL invalid. The empty
        // call list shows that the updater isn't touched before the address is checked.
        Chain chain(u"http://[::1/updates"_s);
        const auto outcome = test::await(chain.provider->setUpAutoUpdate());
        QCOMPARE(test::errorMessage(outcome.error), u"Provided Url is not valid"_s);
        QVERIFY(chain.updater->calls.isEmpty());
    }

    void repositoryLogsFailuresSoTheStartGoesOn() {
        Chain chain(u"http://[::1/updates"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             "Automatic updates could not be set up: Provided Url is not valid");
        QVERIFY(test::await(chain.repository->setUpAutoUpdate()).finished);

        // A valid base lets the check get as far as the updater, whose exception text then ends
        // the warning.
        Chain failing(u"https://updates.example.com"_s);
        failing.updater->failCheck = true;
        QTest::ignoreMessage(QtWarningMsg, "Update check could not start: updater gone");
        const auto outcome = test::await(failing.repository->checkUpdate());
        QVERIFY(outcome.finished && !outcome.error);
    }

    void registersProviderRepositoryAndUseCaseFactories() {
        auto& locator = getIt();
        // Clears whatever an earlier user of the global locator registered. The reset at the end
        // does the same for later ones, but is skipped if a check fails.
        locator.reset();
        locator.pushNewScope(u"preAuth"_s, [] {
            auto config = std::make_shared<AppConfig>();
            config->updateFeedBaseUrl = u"https://updates.example.com/velmo"_s;
            // Registered ahead of the update parts, which take the feed base from it.
            getIt().registerSingleton<AppConfig>(config);
            AppUpdateDI::setup();
        });
        QCOMPARE(locator.get<AutoUpdateProvider>()->feedBaseUrl(),
                 u"https://updates.example.com/velmo"_s);
        // Two lookups give the same repository, whereas each lookup of a use case builds a new
        // object.
        QCOMPARE(locator.get<AppAutoUpdateRepository>(), locator.get<AppAutoUpdateRepository>());
        QVERIFY(locator.get<CheckUpdateUseCase>() != locator.get<CheckUpdateUseCase>());
        QVERIFY(locator.get<SetupAutoUpdateUseCase>() != locator.get<SetupAutoUpdateUseCase>());
        QVERIFY(locator.get<IsAutoUpdateSupportedUseCase>()->execute(noParams));
        locator.reset();
    }
};

QTEST_GUILESS_MAIN(TestAutoUpdate)
#include "test_auto_update.moc"
