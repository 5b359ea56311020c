// Browser sign-in over a real loopback listener: the browser is scripted, the token endpoint is
// a fixture server that checks the PKCE verifier against the challenge the browser saw. One
// attempt at a time: a new one, cancel() or the facility's end closes the running one's listener.
#include "core/async/cancellation.h"
#include "core/platform/google_sign_in/google_desktop_sign_in.h"
#include "core/platform/google_sign_in/google_token_answer.h"
#include "core/platform/google_sign_in/loopback_redirect_listener.h"
#include "support/fixture_servers.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

using namespace velmo::core;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

// Plays the employee in the browser: answers each opened consent page with the given redirect.
class ScriptedBrowser final : public BrowserLauncher {
public:
    enum class Answer { approve, deny, wrongStateThenApprove, redirectThenFlood, nothing };

    bool open(const QUrl& url) override {
        opened << url;
        if (!canOpen) {
            return false;
        }
        const QUrlQuery query(url);
        const QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        const QString state = query.queryItemValue(u"state"_s, QUrl::FullyDecoded);
        challenges << query.queryItemValue(u"code_challenge"_s);
        switch (answer) {
            case Answer::approve:
                follow(redirect, {{u"code"_s, u"good-code"_s}, {u"state"_s, state}});
                break;
            case Answer::deny:
                follow(redirect, {{u"error"_s, u"access_denied"_s}, {u"state"_s, state}});
                break;
            case Answer::wrongStateThenApprove:
                follow(redirect, {{u"code"_s, u"forged"_s}, {u"state"_s, u"forged"_s}});
                follow(redirect, {{u"code"_s, u"good-code"_s}, {u"state"_s, state}});
                break;
            case Answer::redirectThenFlood:
                redirectThenFlood(redirect, state);
                break;
            case Answer::nothing:
                pending.append({redirect, state});
                break;
        }
        return true;
    }

    // The redirect is sent, then a local process opens a listener's worth of idle connections,
    // all before the program's event loop runs again.
    void redirectThenFlood(const QUrl& redirect, const QString& state) {
        const auto connectTo = [&redirect] {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
            socket->waitForConnected(5000);
            return socket;
        };
        raw = connectTo();
        raw->write("GET /?code=good-code&state=" + QUrl::toPercentEncoding(state) +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(raw->waitForBytesWritten(5000));
        for (qsizetype i = 0; i < LoopbackRedirectListener::maxWaitingConnections; ++i) {
            flood.push_back(connectTo());
        }
    }

    void follow(QUrl redirect, const QList<QPair<QString, QString>>& items) {
        QUrlQuery query;
        query.setQueryItems(items);
        redirect.setQuery(query);
        auto* reply = network.get(QNetworkRequest(redirect));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            pages << reply->readAll();
            reply->deleteLater();
        });
    }

    Answer answer = Answer::approve;
    bool canOpen = true;
    QList<QUrl> opened;
    QStringList challenges;
    QList<QByteArray> pages;
    QList<QPair<QUrl, QString>> pending;
    QNetworkAccessManager network;
    std::unique_ptr<QTcpSocket> raw;  // the browser's connection, for redirectThenFlood
    std::vector<std::unique_ptr<QTcpSocket>> flood;
};

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const OperationCancelledException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Whether something still accepts connections at the redirect address.
bool listens(const QUrl& redirect) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
    return socket.waitForConnected(2000);
}

QByteArray idToken() {
    const QByteArray claims =
        "{\"sub\":\"1001\",\"email\":\"anna@corvane.example\",\"name\":\"Anna Berg\"}";
    return "eyJhbGciOiJSUzI1NiJ9." +
           claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + ".sig";
}

}  // namespace

class TestGoogleDesktopSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureHttpServer> _tokens;
    std::shared_ptr<ScriptedBrowser> _browser;
    std::unique_ptr<GoogleDesktopSignIn> _signIn;

private Q_SLOTS:
    void init() {
        _browser = std::make_shared<ScriptedBrowser>();
        _tokens = std::make_unique<FixtureHttpServer>();
        for (int i = 0; i < 2; ++i) {
            _tokens->respond({200,
                              "{\"access_token\":\"ya29.token\",\"expires_in\":3599,"
                              "\"token_type\":\"Bearer\",\"id_token\":\"" +
                                  idToken() + "\"}"});
        }
        GoogleSignInConfig config;
        config.clientId = u"client-1"_s;
        config.authorizationEndpoint = QUrl(u"https://accounts.example/o/oauth2/v2/auth"_s);
        config.tokenEndpoint = QUrl(_tokens->baseUrl()).resolved(QUrl(u"/token"_s));
        _signIn = std::make_unique<GoogleDesktopSignIn>(config, _browser);
    }

    // Every code sent to the token endpoint is the approved one, with the verifier whose
    // challenge the browser saw.
    void cleanup() {
        for (const auto& request : _tokens->requests()) {
            const QUrlQuery form(QString::fromUtf8(request.body));
            QCOMPARE(form.queryItemValue(u"code"_s), u"good-code"_s);
            QCOMPARE(form.queryItemValue(u"grant_type"_s), u"authorization_code"_s);
            QCOMPARE(form.queryItemValue(u"client_id"_s), u"client-1"_s);
            QVERIFY(_browser->challenges.contains(
                GoogleDesktopSignIn::codeChallenge(form.queryItemValue(u"code_verifier"_s))));
        }
    }

    void approvedSignInYieldsTheAccountAndItsToken() {
        const auto outcome = await(_signIn->signIn());
        QVERIFY2(!outcome.error, qPrintable(errorMessage(outcome.error)));
        QVERIFY(outcome.value && *outcome.value);
        const auto& account = **outcome.value;
        QCOMPARE(account.accessToken, u"ya29.token"_s);
        QCOMPARE(account.email, u"anna@corvane.example"_s);
        QCOMPARE(account.displayName, u"Anna Berg"_s);
        QCOMPARE(_signIn->currentUser()->email, account.email);

        const QUrlQuery sent(_browser->opened.first());
        QCOMPARE(sent.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
        QCOMPARE(sent.queryItemValue(u"response_type"_s), u"code"_s);
        QVERIFY(sent.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded)
                    .startsWith(u"http://127.0.0.1:"_s));
        QVERIFY(sent.queryItemValue(u"scope"_s, QUrl::FullyDecoded).contains(u"email"_s));
        QTRY_VERIFY(!_browser->pages.isEmpty());
        QVERIFY(_browser->pages.first().contains("close this tab"));

        VELMO_AWAIT_SUCCESS(_signIn->signOut());
        QVERIFY(!_signIn->currentUser());
    }

    void denialInTheBrowserGivesNoAccount() {
        _browser->answer = ScriptedBrowser::Answer::deny;
        const auto outcome = await(_signIn->signIn());
        QVERIFY(!outcome.error);
        QVERIFY(outcome.value && !*outcome.value);
        QCOMPARE(_tokens->requests().size(), 0);
    }

    void answerWithAnotherStateIsIgnored() {
        _browser->answer = ScriptedBrowser::Answer::wrongStateThenApprove;
        const auto outcome = await(_signIn->signIn());
        QVERIFY(!outcome.error);
        QVERIFY(outcome.value && *outcome.value);
        QCOMPARE(_tokens->requests().size(), 1);  // the forged code never reached Google
    }

    void aNewAttemptClosesTheRunningOnesListenerAtOnce() {
        _browser->answer = ScriptedBrowser::Answer::nothing;
        auto first = std::make_shared<Outcome<std::optional<GoogleAccount>>>();
        [[maybe_unused]] auto running = capture(_signIn->signIn(), first);
        QTRY_COMPARE(_browser->pending.size(), 1);

        _browser->answer = ScriptedBrowser::Answer::approve;
        const auto second = await(_signIn->signIn());
        QVERIFY(second.value && *second.value);
        QVERIFY(first->finished);
        QVERIFY(isCancellation(first->error));
        QVERIFY(!listens(_browser->pending.first().first));
    }

    void anAttemptEndsAtOnceWhenCalledOff_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("the sign-in facility goes (the program closes)") << true;
    }

    void anAttemptEndsAtOnceWhenCalledOff() {
        QFETCH(bool, destroyed);
        _browser->answer = ScriptedBrowser::Answer::nothing;
        auto attempt = std::make_shared<Outcome<std::optional<GoogleAccount>>>();
        [[maybe_unused]] auto running = capture(_signIn->signIn(), attempt);
        QTRY_COMPARE(_browser->pending.size(), 1);
        if (destroyed) {
            _signIn.reset();
        } else {
            _signIn->cancel();
        }
        QVERIFY(!listens(_browser->pending.first().first));  // closed at once
        QTRY_VERIFY(attempt->finished);                      // without waiting for the browser
        QVERIFY(isCancellation(attempt->error));
    }

    void anUnansweredListenerClosesItselfInTime() {
        GoogleSignInConfig config;
        config.clientId = u"client-1"_s;
        config.authorizationEndpoint = QUrl(u"https://accounts.example/auth"_s);
        config.tokenEndpoint = QUrl(_tokens->baseUrl());
        config.attemptLifetime = std::chrono::milliseconds(100);
        GoogleDesktopSignIn signIn(config, _browser);
        _browser->answer = ScriptedBrowser::Answer::nothing;
        const auto outcome = await(signIn.signIn());
        QVERIFY(outcome.finished);
        QVERIFY(isCancellation(outcome.error));
        QVERIFY(!listens(_browser->pending.first().first));
    }

    // No browser came up: the attempt waits on, and its link, opened in any browser, finishes it.
    void aBrowserThatDoesNotComeUpLeavesTheLinkToFinishWith() {
        QVERIFY(!_signIn->signInLink());
        _browser->canOpen = false;
        QTest::ignoreMessage(QtWarningMsg,
                             "Google sign-in: the system browser could not be opened");
        auto attempt = std::make_shared<Outcome<std::optional<GoogleAccount>>>();
        [[maybe_unused]] auto running = capture(_signIn->signIn(), attempt);
        QTRY_COMPARE(_browser->opened.size(), 1);
        spinEventLoop(5);
        QVERIFY(!attempt->finished);
        const auto link = _signIn->signInLink();
        QVERIFY(link);
        QCOMPARE(*link, _browser->opened.first());

        // The employee pastes it into a browser, which approves.
        _browser->canOpen = true;
        QVERIFY(_browser->open(*link));
        QTRY_VERIFY(attempt->finished);
        QVERIFY(attempt->value && *attempt->value);
        QTRY_VERIFY(!_signIn->signInLink());  // gone with its attempt
    }

    // The redirect arrives and, before the program has read it, a local process opens as many
    // idle connections as the listener holds: the redirect is served first, at once.
    void aFloodRightAfterTheRedirectDoesNotDropIt() {
        _browser->answer = ScriptedBrowser::Answer::redirectThenFlood;
        const auto outcome = await(_signIn->signIn());
        QVERIFY2(!outcome.error, qPrintable(errorMessage(outcome.error)));
        QVERIFY(outcome.value && *outcome.value);
        QCOMPARE(_browser->flood.size(), size_t(LoopbackRedirectListener::maxWaitingConnections));
        QTcpSocket& browser = *_browser->raw;
        QTRY_VERIFY(browser.bytesAvailable() > 0 ||
                    browser.state() == QAbstractSocket::UnconnectedState);
        QVERIFY(browser.readAll().startsWith("HTTP/1.1 200"));
    }

    // A flood of connections that say nothing: none goes within its first second, then only the
    // oldest go, as many as the newer ones need, so at most sixteen are held and the browser's
    // redirect, queued behind forty of them, is served within two seconds.
    void aFloodOfIdleConnectionsDelaysTheRedirectAndNeverDropsIt() {
        const auto clock = std::make_shared<ManualClock>();
        LoopbackRedirectListener listener(u"state-1"_s, clock);
        QVERIFY(listener.listen(std::chrono::seconds(30)));
        const QUrl uri(listener.redirectUri());
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        const auto open = [&flood] {
            return std::count_if(flood.begin(), flood.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        for (int i = 0; i < 40; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->connectToHost(QHostAddress::LocalHost, quint16(uri.port()));
            QVERIFY(flood.back()->waitForConnected(5000));
        }
        QTcpSocket browser;
        browser.connectToHost(QHostAddress::LocalHost, quint16(uri.port()));
        QVERIFY(browser.waitForConnected(5000));
        browser.write("GET /?state=state-1&code=c0de HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(browser.waitForBytesWritten(5000));
        spinEventLoop(5);
        clock->advance(std::chrono::milliseconds(999));
        spinEventLoop(5);
        QCOMPARE(open(), 40);
        QCOMPARE(listener.ending(), LoopbackRedirectListener::Ending::pending);

        // The first sixteen have had their second: they make room for the next sixteen.
        clock->advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(open(), 24);
        QCOMPARE(flood.at(16)->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(listener.ending(), LoopbackRedirectListener::Ending::pending);

        // A second later the rest of the queue, the browser last, needs nine more.
        clock->advance(LoopbackRedirectListener::idleGrace);
        QTRY_COMPARE(listener.ending(), LoopbackRedirectListener::Ending::redirected);
        QCOMPARE(listener.result()->code, std::optional(u"c0de"_s));
        QTRY_VERIFY(browser.bytesAvailable() > 0);
        QVERIFY(browser.readAll().startsWith("HTTP/1.1 200"));
        QTRY_COMPARE(open(), 15);
        QCOMPARE(flood.back()->state(), QAbstractSocket::ConnectedState);  // the newest stay
        QCOMPARE(flood.at(24)->state(), QAbstractSocket::UnconnectedState);
    }

    void tokenEndpointRefusalIsAFailure() {
        Outcome<std::optional<GoogleAccount>> outcome;
        auto refusing = std::make_unique<FixtureHttpServer>();
        refusing->respond({400, "{\"error\":\"invalid_grant\",\"secret\":\"do-not-log\"}"});
        GoogleSignInConfig config;
        config.clientId = u"client-1"_s;
        config.authorizationEndpoint = QUrl(u"https://accounts.example/auth"_s);
        config.tokenEndpoint = QUrl(refusing->baseUrl());
        GoogleDesktopSignIn signIn(config, _browser);
        outcome = await(signIn.signIn());
        const QString message = errorMessage(outcome.error);
        QVERIFY2(message.contains(u"400"_s), qPrintable(message));
        QVERIFY(!message.contains(u"do-not-log"_s));  // bodies never reach failure texts
    }

    // What the sign-in gets from an answer it cannot use: a failure that names the problem,
    // whether the text is not JSON at all or JSON that only QJsonDocument would have read.
    void unusableTokenAnswersAreFailures_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        const QString notAnObject = u"Google sign-in: the token answer is not a JSON object"_s;
        QTest::newRow("cut short") << QByteArray("{\"access_token\":\"ya29.") << notAnObject;
        QTest::newRow("an array") << QByteArray("[\"ya29.token\"]") << notAnObject;
        QTest::newRow("no access token")
            << QByteArray("{\"token_type\":\"Bearer\"}")
            << u"Google sign-in: the token answer has no access token"_s;
        for (const auto& [name, answer] :
             strictReaderRefusals("{\"access_token\":\"ya29.token\",\"expires_in\":3599}",
                                  "\"access_token\":\"ya29.other\"")) {
            QTest::newRow(name.constData()) << answer << notAnObject;
        }
    }
    void unusableTokenAnswersAreFailures() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        try {
            (void)readGoogleTokenAnswer(answer);
            QFAIL("the answer was read");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), failure);
        }
    }

    void challengeIsTheSha256OfTheVerifier() {
        // RFC 7636, appendix B.
        QCOMPARE(
            GoogleDesktopSignIn::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
            u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
        const auto verifier = GoogleDesktopSignIn::makeCodeVerifier();
        QVERIFY(verifier.size() >= 43 && verifier.size() <= 128);
        QVERIFY(verifier != GoogleDesktopSignIn::makeCodeVerifier());
    }
};

QTEST_GUILESS_MAIN(TestGoogleDesktopSignIn)
#include "test_google_desktop_sign_in.moc"
