// When a stored session should and can be renewed, from its tokens' claims and a fixed clock.
#include "data/session/helper/session_lifetime_helper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// Builds tokens with chosen claims, fixes the time, and checks what `SessionLifeTimeHelper`
// concludes from the two. The access token supplies the lifetime, from `iat` to `exp`, and the
// time left; the refresh token supplies only its own expiry. All times are counted from the
// constant `issued`, so results do not depend on the day of the run. The helper reads both tokens
// in its constructor, which is why bad tokens are expected to throw there.
class FixedClock final : public core::SystemClock {
public:
    explicit FixedClock(TimePoint now) : _now(now) {}
    TimePoint now() const override { return _now; }

private:
    TimePoint _now;
};

// Forms the three dot-separated parts of a JWT, with the claims in unpadded base64url as the
// format requires. The last part is fixed text and no real signature, so the helper has to work
// from the claims without verifying one.
QString token(const QJsonObject& claims) {
    return u"eyJhbGciOiJIUzI1NiJ9."_s +
           QString::fromLatin1(
               QJsonDocument(claims)
                   .toJson(QJsonDocument::Compact)
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           u".sig"_s;
}

constexpr qint64 issued = 1'800'000'000;

}  // namespace

class TestSessionLifeTimeHelper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshDecision_data() {
        QTest::addColumn<qint64>("lifetimeSeconds");
        // Microseconds let a row fall between two whole seconds; a negative value means the access
        // token has already expired.
        QTest::addColumn<qint64>("remainingMicros");
        QTest::addColumn<qint64>("refreshLeftSeconds");
        QTest::addColumn<bool>("shouldRefresh");
        QTest::addColumn<bool>("canRefresh");
        // A tenth of 300 s is 30 s, and 29 is below it, so a refresh is due. In the next row 30 is
        // not below 30, so the limit itself does not count.
        QTest::newRow("300 s, 29 s left") << 300LL << 29'000'000LL << 86400LL << true << true;
        QTest::newRow("300 s, 30 s left: a tenth is not yet enough")
            << 300LL << 30'000'000LL << 86400LL << false << true;
        QTest::newRow("100 s, 9.9 s left counts as 9")
            << 100LL << 9'900'000LL << 86400LL << true << true;
        QTest::newRow("expired an hour ago, refresh valid a day")
            << 300LL << -3'600'000'000LL << 86400LL << true << true;
        QTest::newRow("both expired") << 300LL << -3'600'000'000LL << -1LL << true << false;
        // The refresh token's `exp` equals the clock's time, and that already counts as expired:
        // it must lie strictly later to be usable.
        QTest::newRow("refresh token expires right now")
            << 300LL << 1'000'000LL << 0LL << true << false;
    }
    void refreshDecision() {
        QFETCH(qint64, lifetimeSeconds);
        QFETCH(qint64, remainingMicros);
        QFETCH(qint64, refreshLeftSeconds);
        QFETCH(bool, shouldRefresh);
        QFETCH(bool, canRefresh);
        const qint64 expiry = issued + lifetimeSeconds;
        // The clock is set back from the expiry: with a lifetime of 300 s and 29 s left, it stands
        // at `issued` + 271 s.
        const FixedClock clock(core::Clock::TimePoint(seconds(expiry)) -
                               microseconds(remainingMicros));
        const auto now = duration_cast<seconds>(clock.now().time_since_epoch()).count();
        const SessionLifeTimeHelper helper(token({{u"iat"_s, issued}, {u"exp"_s, expiry}}),
                                           token({{u"exp"_s, now + refreshLeftSeconds}}), clock);
        QCOMPARE(helper.shouldRefresh(), shouldRefresh);
        QCOMPARE(helper.canRefresh(), canRefresh);
    }

    void realExpiryIsTruncatedAndIssueMustBeWhole() {
        const FixedClock clock{core::Clock::TimePoint(seconds(issued))};
        // The fractions are dropped: `exp` becomes `issued` + 60, which gives a lifetime of 60 s,
        // and the refresh expiry becomes `issued` + 3600.
        const SessionLifeTimeHelper helper(token({{u"iat"_s, issued}, {u"exp"_s, issued + 60.9}}),
                                           token({{u"exp"_s, issued + 3600.5}}), clock);
        QCOMPARE(helper.tokenExpirationTime(), microseconds(seconds(60)));
        QCOMPARE(helper.refreshTokenExpireDate(), core::Clock::TimePoint(seconds(issued + 3600)));

        // Only the fraction in `iat` is at fault here. The refresh token has expired by this
        // clock, but the rows above show that expiry alone does not make the constructor throw.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            SessionLifeTimeHelper(token({{u"iat"_s, issued + 0.5}, {u"exp"_s, issued + 60}}),
                                  token({{u"exp"_s, issued}}), clock));
    }

    void unreadableTokensAreRefused_data() {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        // Each row pairs this token with one bad one, so the exception can be traced to a single
        // defect.
        const QString good = token({{u"iat"_s, issued}, {u"exp"_s, issued + 60}});
        QTest::newRow("not a token") << u"opaque"_s << good;
        QTest::newRow("no exp") << token({{u"iat"_s, issued}}) << good;
        QTest::newRow("exp as text") << token({{u"iat"_s, issued}, {u"exp"_s, u"soon"_s}}) << good;
        QTest::newRow("refresh without exp") << good << token({{u"sub"_s, u"x"_s}});
        // A valid JSON number, but far beyond a 64-bit count of seconds; converting it unchecked
        // would be undefined behaviour in C++.
        QTest::newRow("absurd exp") << token({{u"iat"_s, issued}, {u"exp"_s, 1e300}}) << good;
    }
    void unreadableTokensAreRefused() {
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        const FixedClock clock{core::Clock::TimePoint(seconds(issued))};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 SessionLifeTimeHelper(access, refresh, clock));
    }
};

QTEST_GUILESS_MAIN(TestSessionLifeTimeHelper)
#include "test_session_lifetime_helper.moc"
