// The home page's state: starts on General with the side bar expanded and the stored user,
// follows the user stream until closed, and signs out before going to the sign-in page.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "page_fakes.h"
#include "pages/home/bloc/home_bloc.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// Tests HomeBloc without any widgets, over fakes made anew by init before each test. makeBloc
// joins them: a user pushed into _users reaches the bloc through its stream, while sign-out and
// navigation write to one shared log, which shows their order. State changes may arrive through
// the event loop, so tests wait with QTRY or spin the loop before they compare. Each test closes
// its bloc at the end.
domain::User user(const QString& firstName) {
    domain::User value;
    value.hrmId = 7;
    value.firstName = firstName;
    value.lastName = u"Example"_s;
    value.email = u"ann@example.com"_s;
    return value;
}

}  // namespace

class TestHomeBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<test::CallLog> _log;
    std::shared_ptr<test::FakeUserRepository> _users;
    std::shared_ptr<test::FakeNavigation> _navigation;
    std::shared_ptr<core::AppScopes> _scopes;

    // Reading and observing the user share _users, so the starting user and later pushes come from
    // one source. The auth fake shares _log with the navigation fake.
    std::shared_ptr<pages::HomeBloc> makeBloc() {
        auto repository = std::make_shared<test::FakeAuthRepository>(_log);
        return pages::HomeBloc::create(
            _navigation, std::make_shared<domain::GetCurrentUserUseCase>(_users),
            std::make_shared<domain::LogOutUseCase>(repository, _navigation, _scopes),
            std::make_shared<domain::ObserveUserUseCase>(_users));
    }

private Q_SLOTS:
    void init() {
        _log = std::make_shared<test::CallLog>();
        _users = std::make_shared<test::FakeUserRepository>(user(u"Ann"_s));
        _navigation = std::make_shared<test::FakeNavigation>(_log);
        // No scopes at all: the log-out use case needs the object, but there is nothing for it to
        // tear down.
        _scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{}, core::getIt());
    }

    void startsOnGeneralExpandedWithTheStoredUser() {
        auto bloc = makeBloc();
        QCOMPARE(bloc->state().tabIndex, 0);
        QVERIFY(bloc->state().isMenuExpanded);
        QCOMPARE(bloc->state().user, user(u"Ann"_s));
        bloc->close();
    }

    void eventsChangeOnlyTheirField() {
        auto bloc = makeBloc();
        int states = 0;
        auto subscription = bloc->stream().listen([&](const pages::HomeState&) { ++states; });
        // Lets states already on their way arrive first, so the count below covers only this
        // test's own events.
        test::spinEventLoop(2);
        const int before = states;
        bloc->changeTab(1);
        bloc->menuExpandedChanged(false);
        _users->push(user(u"Bea"_s));
        QTRY_COMPARE(bloc->state().user.firstName, u"Bea"_s);
        QCOMPARE(bloc->state().tabIndex, 1);
        QVERIFY(!bloc->state().isMenuExpanded);
        // Choosing the same tab again still emits: every state rebuilds the page.
        bloc->changeTab(1);
        // Four events, four states: tab 1, menu collapsed, user Bea, and tab 1 again.
        QTRY_COMPARE(states, before + 4);
        QCOMPARE(bloc->state().tabIndex, 1);
        bloc->close();
    }

    void closeEndsTheUserSubscription() {
        auto bloc = makeBloc();
        QVERIFY(_users->hasListeners());
        bloc->close();
        QVERIFY(!_users->hasListeners());
        // Pushed after the close, so the name must still be Ann once the loop has run.
        _users->push(user(u"Bea"_s));
        test::spinEventLoop(2);
        QCOMPARE(bloc->state().user.firstName, u"Ann"_s);
    }

    void logOutSignsOutThenShowsTheSignInPage() {
        auto bloc = makeBloc();
        bloc->logOut();
        // The sign-out use case installs the sign-in page too; the home page's own follows.
        QTRY_COMPARE(_log->calls, (QStringList{u"logOut"_s, u"signInPage"_s, u"signInPage"_s}));
        bloc->close();
    }
};

QTEST_MAIN(TestHomeBloc)
#include "test_home_bloc.moc"
