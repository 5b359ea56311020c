// The General page in every state it can show: headline, ring colour, what sits inside the ring,
// the small loader and the IP and location card. With VELMO_GRAB_DIR set it also saves a picture
// of each state there.
#include "core/localization/app_localization.h"
#include "general/general_fixture.h"
#include "pages/general/general_content.h"
#include "pages/general/general_screen.h"
#include "pages/general/widgets/connection_indicator.h"
#include "support/accessibility_events.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
using core::AppLocalization;
using core::ConnectivityReading;
using domain::ServerConnectionStatus;

namespace {

// The expected ring colour; colorOf() turns it into the exact value the indicator must report.
enum class Ring { red, grey, green };
// The two exclude each other: showsEachState() checks the visibility of both, so exactly one may
// be inside the ring.
enum class Inside { caption, loader };
// `report` and `lastKnown` both show the card with its address; they differ in the caption, which
// only `lastKnown` has.
enum class Card { hidden, undefined, report, lastKnown };

// The colours are written out as opaque ARGB values instead of being read from the theme, so a
// changed palette fails the test.
QColor colorOf(Ring ring) {
    switch (ring) {
        case Ring::red:
            return QColor::fromRgba(0xFFC63031);
        case Ring::grey:
            return QColor::fromRgba(0xFF868686);
        case Ring::green:
            return QColor::fromRgba(0xFF26BF6A);
    }
    // Reached only by a value outside the enum; the result is an invalid QColor, which equals none
    // of the colours above.
    return {};
}

}  // namespace

class TestGeneralScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so the theme and the translations are in place when a
    // screen is built.
    void initTestCase();
    void init();
    void cleanup();
    void onlyTheMapBeforeTheFirstValue();
    void showsEachState_data();
    void showsEachState();
    void cardShowsTheLocation_data();
    void cardShowsTheLocation();
    void goneConnectionShowsTheLastReportAsSuch();
    void waitingShowsTheCountdownAndRetryNow();
    void headlineChangeIsAnnounced();

private:
    // Gives null when no child has that name. Tests that use the result directly, as with "ipRow",
    // rely on the page having built the row even while it is hidden.
    [[nodiscard]] QWidget* find(const QString& name) const {
        return _screen->findChild<QWidget*>(name);
    }
    // isVisibleTo() asks whether the widget would show if the screen did, so the answer doesn't
    // depend on the window itself being on display. A missing widget counts as not visible.
    [[nodiscard]] bool visible(const QString& name) const {
        QWidget* widget = find(name);
        return widget && widget->isVisibleTo(_screen.get());
    }
    // Searches below `parent` because both card rows name their label "value"; a search from the
    // screen could find the wrong one. No such label gives an empty string.
    [[nodiscard]] QString text(QWidget* parent, const QString& name) const {
        const auto* label = parent->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    void show(const domain::DeviceConnectionData& data);
    void grab(const QString& name);

    std::shared_ptr<test::FakeObserveConnectionData> _useCase;
    std::shared_ptr<pages::GeneralBloc> _bloc;
    std::unique_ptr<pages::GeneralScreen> _screen;
};

void TestGeneralScreen::initTestCase() {
    theme::installTheme(*qApp);
    AppLocalization::initialize();
}

// Qt Test calls this before each test function and before each data row, so every row starts with
// a new bloc that has seen no value and holds no last report.
void TestGeneralScreen::init() {
    _useCase = std::make_shared<test::FakeObserveConnectionData>();
    _bloc = pages::GeneralBloc::create(_useCase);
    _screen = std::make_unique<pages::GeneralScreen>(_bloc);
    // A fixed size keeps geometry checks and saved pictures comparable between runs.
    _screen->resize(886, 660);
    _screen->show();
}

// The screen goes first, so no widget is left to react while the bloc closes and stops listening
// to the use case.
void TestGeneralScreen::cleanup() {
    _screen.reset();
    _bloc->close();
}

// Feeds one value through the use case and the bloc to the page. The wait matters for the first
// value, which makes the content appear; once the content is visible it passes at once, so some
// tests poll for the text they expect.
void TestGeneralScreen::show(const domain::DeviceConnectionData& data) {
    _useCase->values.add(data);
    QTRY_VERIFY(_screen->content()->isVisible());
    // Layout changes are posted, not done at once. Delivering them here lets a test read positions
    // and sizes straight after show().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Does nothing unless the variable names a folder, so ordinary runs save no files and skip the
// wait.
void TestGeneralScreen::grab(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMO_GRAB_DIR");
    if (!folder.isEmpty()) {
        // Lets the event loop run for a moment, so pending layout and paint work is done before
        // the picture is taken.
        QTest::qWait(50);
        _screen->grab().save(folder + u"/general-"_s + name + u".png"_s);
    }
}

void TestGeneralScreen::onlyTheMapBeforeTheFirstValue() {
    // init() has built the page but nothing has been added to the use case, so the bloc's state
    // holds no connection data yet.
    QVERIFY(!_screen->content()->isVisibleTo(_screen.get()));
    grab(u"empty"_s);
}

// Each row streams its values in the order of these columns and with exactly these types;
// showsEachState() fetches them by the same names. Headlines are translation keys, not the shown
// text.
void TestGeneralScreen::showsEachState_data() {
    QTest::addColumn<ConnectivityReading>("reading");
    QTest::addColumn<ServerConnectionStatus>("status");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<Ring>("ring");
    QTest::addColumn<Inside>("inside");
    QTest::addColumn<bool>("smallLoader");
    QTest::addColumn<Card>("card");

    using R = ConnectivityReading;
    using S = ServerConnectionStatus;
    // Without a network this headline wins whatever the server status is, as the five offline rows
    // show.
    const QString offline = u"generalScreen.internetConnectionNone"_s;
    // An attempt under way keeps the small loader even offline; the next two rows, which have no
    // attempt running, hide it.
    QTest::newRow("offline-connecting") << R::none << S::connecting << false << offline << Ring::red
                                        << Inside::caption << true << Card::hidden;
    QTest::newRow("offline-waiting") << R::none << S::waitingToRetry << false << offline
                                     << Ring::red << Inside::caption << false << Card::hidden;
    QTest::newRow("offline-disconnected") << R::none << S::disconnected << false << offline
                                          << Ring::red << Inside::caption << false << Card::hidden;
    // Connected but still without a report: the loader moves inside the ring and the small one by
    // the headline is off. The ring stays red because there is no network, while the "loading" row
    // has grey.
    QTest::newRow("offline-connected-loading")
        << R::none << S::connected << false << offline << Ring::red << Inside::loader << false
        << Card::hidden;
    // A report that came with a connection the network has left is no longer current.
    QTest::newRow("offline-connected-report")
        << R::none << S::connected << true << offline << Ring::red << Inside::caption << false
        << Card::lastKnown;
    QTest::newRow("disconnected") << R::wifi << S::disconnected << false
                                  << u"generalScreen.noServerConnection"_s << Ring::red
                                  << Inside::caption << false << Card::hidden;
    QTest::newRow("connecting") << R::ethernet << S::connecting << false
                                << u"generalScreen.connectingToTheServer"_s << Ring::red
                                << Inside::caption << true << Card::hidden;
    // With a network, waiting looks just like connecting: same headline, same small loader. Only
    // the retry line, checked in its own test, tells them apart.
    QTest::newRow("waiting") << R::wifi << S::waitingToRetry << false
                             << u"generalScreen.connectingToTheServer"_s << Ring::red
                             << Inside::caption << true << Card::hidden;
    // Grey is the step between red and green: the server is connected but its report hasn't come.
    // The next row adds the report and gets the green ring, the caption and the card.
    QTest::newRow("loading") << R::wifi << S::connected << false
                             << u"generalScreen.connectedToTheServer"_s << Ring::grey
                             << Inside::loader << false << Card::hidden;
    QTest::newRow("connected") << R::wifi << S::connected << true
                               << u"generalScreen.connectedToTheServer"_s << Ring::green
                               << Inside::caption << false << Card::report;
}

void TestGeneralScreen::showsEachState() {
    QFETCH(ConnectivityReading, reading);
    QFETCH(ServerConnectionStatus, status);
    QFETCH(bool, report);
    QFETCH(QString, headline);
    QFETCH(Ring, ring);
    QFETCH(Inside, inside);
    QFETCH(bool, smallLoader);
    QFETCH(Card, card);

    // The row's bool becomes either the Berlin report or an empty optional, which is how the page
    // sees a report that hasn't arrived.
    show(test::connectionPicture(reading, status,
                                 report ? std::optional(test::berlinReport()) : std::nullopt));

    QCOMPARE(text(_screen.get(), u"connectionStatusTitle"_s), AppLocalization::translate(headline));
    QCOMPARE(visible(u"connectionStatusLoader"_s), smallLoader);
    const auto* indicator = _screen->findChild<pages::ConnectionIndicator*>();
    QCOMPARE(indicator->ringColor(), colorOf(ring));
    // The widget is 48 pixels wider and higher than its disc, so a check against the diameter
    // alone would fail.
    QCOMPARE(indicator->size(),
             QSize(pages::ConnectionIndicator::diameter, pages::ConnectionIndicator::diameter) +
                 QSize(48, 48));
    QCOMPARE(visible(u"connectionIndicatorLoader"_s), inside == Inside::loader);
    QCOMPARE(visible(u"connectionIndicatorCaption"_s), inside == Inside::caption);
    // The text is compared even when the loader hides the caption. It follows the network alone:
    // "loading" and "connected" expect the same words although only one shows them.
    QCOMPARE(text(_screen.get(), u"connectionIndicatorCaption"_s),
             AppLocalization::translate(reading == ConnectivityReading::none
                                            ? u"generalScreen.internedNotConnected"_s
                                            : u"generalScreen.internedConnected"_s));

    QCOMPARE(visible(u"connectionDataCard"_s), card != Card::hidden);
    QWidget* ipRow = find(u"ipRow"_s);
    if (card == Card::undefined) {
        QVERIFY(ipRow->findChild<QWidget*>(u"undefinedText"_s)->isVisibleTo(ipRow));
        QVERIFY(!ipRow->findChild<QWidget*>(u"value"_s)->isVisibleTo(ipRow));
        QVERIFY(!visible(u"countryFlag"_s));
    } else if (card == Card::report || card == Card::lastKnown) {
        QCOMPARE(text(ipRow, u"value"_s), u"198.51.100.4"_s);
        QVERIFY(ipRow->findChild<QWidget*>(u"value"_s)->isVisibleTo(ipRow));
    }
    // The caption is what marks an address as no longer current, so it must be absent for a fresh
    // report and for a hidden card alike.
    QCOMPARE(visible(u"connectionDataCaption"_s), card == Card::lastKnown);
    // The headline and the caption under the disc never say the same.
    QVERIFY(text(_screen.get(), u"connectionStatusTitle"_s) !=
            text(_screen.get(), u"connectionIndicatorCaption"_s));
    // The row's tag becomes part of the file name: "offline-waiting" is saved as
    // general-offline-waiting.png.
    grab(QString::fromLatin1(QTest::currentDataTag()));
}

// An empty `shown` means the row must fall back to its undefined text. The flag has a column of
// its own because a place can be named without having a flag.
void TestGeneralScreen::cardShowsTheLocation_data() {
    QTest::addColumn<domain::Location>("location");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("flag");

    QTest::newRow("city and country")
        << domain::Location{u"Berlin"_s, u"Germany"_s, u"DE"_s} << u"Berlin, Germany"_s << true;
    // A missing city leaves no stray comma, and a lower-case code still finds its flag.
    QTest::newRow("country only") << domain::Location{std::nullopt, u"France"_s, u"fr"_s}
                                  << u"France"_s << true;
    // A code without a flag hides only the flag; the names are still shown.
    QTest::newRow("unknown flag") << domain::Location{u"Atlantis"_s, u"Nowhere"_s, u"QQ"_s}
                                  << u"Atlantis, Nowhere"_s << false;
    // The backend's words are shown as typed, never rendered as markup.
    QTest::newRow("markup in the city") << domain::Location{u"<b>Palma</b>"_s, u"Spain"_s, u"ES"_s}
                                        << u"<b>Palma</b>, Spain"_s << true;
    QTest::newRow("no location") << domain::Location{} << QString() << false;
    // A code alone names no place, so neither text nor flag appears even though "DE" has a flag in
    // the first row.
    QTest::newRow("only a code") << domain::Location{std::nullopt, std::nullopt, u"DE"_s}
                                 << QString() << false;
}

void TestGeneralScreen::cardShowsTheLocation() {
    QFETCH(domain::Location, location);
    QFETCH(QString, shown);
    QFETCH(bool, flag);
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connected,
                                 domain::ConnectionData{u"198.51.100.4"_s, location}));
    QWidget* row = find(u"locationRow"_s);
    // Exactly one of the two labels may be visible: the place, or the undefined text in its stead.
    QCOMPARE(row->findChild<QWidget*>(u"value"_s)->isVisibleTo(row), !shown.isEmpty());
    QCOMPARE(row->findChild<QWidget*>(u"undefinedText"_s)->isVisibleTo(row), shown.isEmpty());
    if (!shown.isEmpty()) {
        QCOMPARE(text(row, u"value"_s), shown);
        // Every character takes its room: rendered markup would be narrower than its source.
        const auto* value = row->findChild<QLabel*>(u"value"_s);
        QVERIFY(value->sizeHint().width() >= value->fontMetrics().horizontalAdvance(shown));
    }
    QWidget* flagWidget = row->findChild<QWidget*>(u"countryFlag"_s);
    QCOMPARE(flagWidget->isVisibleTo(row), flag);
    // The ratio is checked by multiplying, which avoids rounding: a flag of 24 by 16 gives 48 on
    // both sides.
    if (flag) {
        // In the flags' own 3:2 shape, clear of the city on its right.
        QCOMPARE(flagWidget->width() * 2, flagWidget->height() * 3);
        // QRect::right() is the last pixel inside, so right() + 1 is the first one past it. For a
        // label at 0 with width 80 that is 80, and the flag must start at 81 or later.
        QVERIFY(flagWidget->x() > row->findChild<QWidget*>(u"value"_s)->geometry().right() + 1);
    }
}

void TestGeneralScreen::goneConnectionShowsTheLastReportAsSuch() {
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connected,
                                 test::berlinReport()));
    QVERIFY(!visible(u"connectionDataCaption"_s));
    // Read once, while the report is current. The captions below must show this same time, so a
    // later value that moved it would be noticed once the minute differs.
    const auto seen = _bloc->state().lastKnown->at.toLocalTime().time().toString(u"HH:mm"_s);

    // None of the three carries a report, so the address on the card can only come from the
    // state's lastKnown. They cover a lost network, a dropped server and a new attempt.
    for (const auto& gone :
         {test::connectionPicture(ConnectivityReading::none,
                                  ServerConnectionStatus::waitingToRetry),
          test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::disconnected),
          test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connecting)}) {
        show(gone);
        QVERIFY(visible(u"connectionDataCard"_s));
        QCOMPARE(text(find(u"ipRow"_s), u"value"_s), u"198.51.100.4"_s);
        QVERIFY(visible(u"connectionDataCaption"_s));
        QCOMPARE(text(_screen.get(), u"connectionDataCaption"_s), u"Last known, "_s + seen);
    }
    grab(u"last-known"_s);

    // A fresh report is current again.
    auto fresh = test::berlinReport();
    // A different address proves that the card took the new report instead of keeping the old one.
    fresh.ip = u"203.0.113.9"_s;
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connected,
                                 fresh));
    QTRY_COMPARE(text(find(u"ipRow"_s), u"value"_s), u"203.0.113.9"_s);
    QVERIFY(!visible(u"connectionDataCaption"_s));
}

void TestGeneralScreen::waitingShowsTheCountdownAndRetryNow() {
    class CountingRetry final : public domain::UseCase<void> {
    public:
        void execute(const domain::NoParams&) override { ++calls; }
        int calls = 0;
    };
    auto retry = std::make_shared<CountingRetry>();
    // init() built the bloc without a retry use case, so both are replaced here, in the order
    // cleanup() uses: screen first, then bloc. The new bloc listens to the same fake, so show()
    // goes on working.
    _screen.reset();
    _bloc->close();
    _bloc = pages::GeneralBloc::create(_useCase, retry);
    _screen = std::make_unique<pages::GeneralScreen>(_bloc);
    _screen->resize(886, 660);
    _screen->show();

    auto waiting =
        test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::waitingToRetry);
    // connectionPicture() sets no countdown; the 3 must come out as "Retrying in 3 s".
    waiting.retryInSeconds = 3;
    show(waiting);
    QVERIFY(visible(u"retryLine"_s));
    QCOMPARE(text(_screen.get(), u"retryCountdown"_s), u"Retrying in 3 s"_s);
    grab(u"waiting-countdown"_s);
    auto* link = _screen->findChild<QLabel*>(u"retryNowLink"_s);
    // Stands for a click on the link, without having to find its place inside the label. The call
    // count is polled because the retry may run only later.
    Q_EMIT link->linkActivated(u"#retry"_s);
    QTRY_COMPARE(retry->calls, 1);

    waiting.retryInSeconds = 2;
    show(waiting);
    QTRY_COMPARE(text(_screen.get(), u"retryCountdown"_s), u"Retrying in 2 s"_s);

    // No countdown while connecting, nor without a network to try on.
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connecting));
    QVERIFY(!visible(u"retryLine"_s));
    // `waiting` still has its 2 seconds, so the missing network alone must hide the line.
    waiting.connectivity = ConnectivityReading::none;
    show(waiting);
    QVERIFY(!visible(u"retryLine"_s));
}

// A screen reader learns of a new headline (its accessible name changes) once per change, not on
// every repaint of the same state.
void TestGeneralScreen::headlineChangeIsAnnounced() {
    // Starts recording before the first value, so the first headline is counted as one change.
    test::AccessibilityEvents events;
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connecting));
    auto* title = _screen->findChild<QLabel*>(u"connectionStatusTitle"_s);
    QCOMPARE(events.count(title, QAccessible::NameChanged), 1);
    QCOMPARE(title->accessibleName(), title->text());

    // The bloc makes a new state even of an equal value, so the page does get an update here; the
    // count has to stay at 1 all the same.
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connecting));
    QCOMPARE(events.count(title, QAccessible::NameChanged), 1);
    show(test::connectionPicture(ConnectivityReading::wifi, ServerConnectionStatus::connected,
                                 test::berlinReport()));
    QCOMPARE(events.count(title, QAccessible::NameChanged), 2);
    QCOMPARE(title->accessibleName(),
             AppLocalization::translate(u"generalScreen.connectedToTheServer"_s));
}

QTEST_MAIN(TestGeneralScreen)
#include "test_general_screen.moc"
