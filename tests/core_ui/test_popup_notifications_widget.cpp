/*
 * Drives pop-up notifications through real widgets: a popup requested on the router or on the host
 * lands in the host's stack, is known there by the uuid the call returned, and is drawn by a card.
 * Some tests build a card straight from a notification and read its labels; others look only at
 * the notification made from an exception or a text. Table-driven slots fetch their rows by column
 * name from the slot with the same name plus _data. The translations installed at the start supply
 * the card texts that are expected later.
 */
#include "core/localization/app_localization.h"
#include "core_ui/popup/error_popup_notification.h"
#include "core_ui/popup/popup_notification_widget.h"
#include "core_ui/popup/popup_notifications_widget.h"
#include "navigation/app_router.h"
#include "popup_stack/popup_alert_item_widget.h"
#include "popup_stack/popups_animated_list.h"
#include "theme/app_theme.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

class PopupNotificationsWidgetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the test slots, so the expected card texts come from this small map and not
    // from the program's own translations.
    void initTestCase() {
        const auto translations = QJsonDocument::fromJson(R"({
            "errors": {"unknownException": "Something went wrong."},
            "popupNotification": {"title": {"error": "Error"}, "removeAllButton": "Close all"}
        })")
                                      .object();
        // Both arguments get the same map, so the results do not depend on which of the two a key
        // is looked up in.
        core::AppLocalization::install(translations, translations);
    }

    void routerShowPopupReachesTheHost() {
        navigation::AppRouter router;
        // The host wraps the widget the router builds, yet the popup is requested on the router,
        // so the item found below proves the link between the two.
        core_ui::PopupNotificationsWidget host(router.buildNavigator());
        host.resize(900, 600);
        host.show();
        const QString uuid = router.showPopup(std::make_shared<core_ui::ErrorPopupNotification>(
            u"popupNotification.title.error"_s, u"errors.unknownException"_s));
        QCOMPARE(host.stack()->items().length(), 1);
        QCOMPARE(host.stack()->items()[0].uuid, uuid);
        // Over the page area.
        QCOMPARE(host.stack()->child(), router.navigatorKey().stack.data());
    }

    void showPopupOutsideAHostFails() {
        QWidget stranger;
        // No host stands above this widget, so the static call has nowhere to put the popup and
        // must throw instead of losing it silently.
        QVERIFY_THROWS_EXCEPTION(
            std::logic_error,
            core_ui::PopupNotificationsWidget::showPopup(
                &stranger, std::make_shared<core_ui::ErrorPopupNotification>(u"t"_s, u"m"_s)));
    }

    void cardBody_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("details");
        QTest::addColumn<QString>("body");
        // The message is a key and gets translated. The details start like a key too, but are
        // expected unchanged on a second line.
        QTest::newRow("key with details")
            << u"errors.unknownException"_s << std::optional<QString>(u"errors.raw text"_s)
            << u"Something went wrong.\nerrors.raw text"_s;
        // Text that is not a key comes through as it is, and without details no line break is
        // added.
        QTest::newRow("backend text unchanged")
            << u"Device is blocked"_s << std::optional<QString>() << u"Device is blocked"_s;
    }

    void cardBody() {
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, details);
        QFETCH(QString, body);
        const core_ui::ErrorPopupNotification notification(u"popupNotification.title.error"_s,
                                                           message, details);
        core_ui::PopupNotificationWidget card(notification, [] {});
        QCOMPARE(card.titleLabel()->text(), u"Error"_s);
        QCOMPARE(card.bodyLabel()->text(), body);
        QVERIFY(card.closeControl());
    }

    void fromException_data() {
        QTest::addColumn<std::shared_ptr<core::AppException>>("exception");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("details");
        // QTest checks a streamed value against the column's type, so a pointer to a derived
        // exception is first converted to the base pointer.
        QTest::newRow("keyed") << std::shared_ptr<core::AppException>(
                                      std::make_shared<core::NoInternetException>())
                               << u"errors.noInternet"_s << std::optional<QString>();
        QTest::newRow("unknown with details")
            << std::shared_ptr<core::AppException>(
                   std::make_shared<core::UnknownAppException>(u"socket closed"_s))
            << u"errors.unknownException"_s << std::optional<QString>(u"socket closed"_s);
        // With both a message and a key set, the message is used and the key is dropped.
        QTest::newRow("backend message wins over key")
            << std::make_shared<core::AppException>(u"Device is blocked"_s, u"errors.x"_s)
            << u"Device is blocked"_s << std::optional<QString>();
        QTest::newRow("nothing set") << std::make_shared<core::AppException>()
                                     << u"errors.unknownException"_s << std::optional<QString>();
    }

    void fromException() {
        QFETCH(std::shared_ptr<core::AppException>, exception);
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, details);
        // The exception is passed as its base type, so the key and details of the derived ones
        // must be reachable through AppException.
        const auto notification = core_ui::ErrorPopupNotification::fromException(*exception);
        QCOMPARE(notification.title(), u"popupNotification.title.error"_s);
        QCOMPARE(notification.message(), message);
        QCOMPARE(notification.details(), details);
        QCOMPARE(notification.icon(), theme::icons::errorIcon);
    }

    void errorCardColours() {
        const auto notification = core_ui::ErrorPopupNotification::fromText(u"boom"_s);
        QCOMPARE(notification.title(), u"popupNotification.title.error"_s);
        QCOMPARE(notification.icon(), theme::icons::errorIcon);
        // rgba() packs a colour as 0xAARRGGBB: the leading FF is full opacity, and FFEDED is red
        // 255, green 237, blue 237.
        QCOMPARE(notification.getBackgroundColor(theme::colors()).rgba(), 0xFFFFEDEDu);
        QCOMPARE(notification.getBorderColor(theme::colors()).rgba(), 0xFFF4C7C7u);
    }

    void leavingCardHasNoCloseControl() {
        core_ui::PopupNotificationsWidget host(new QWidget());
        host.resize(900, 600);
        host.show();
        const QString uuid =
            host.showPopup(std::make_shared<core_ui::ErrorPopupNotification>(u"t"_s, u"m"_s));
        auto* live =
            qobject_cast<core_ui::PopupNotificationWidget*>(host.stack()->slotOf(uuid)->card());
        QVERIFY(live && live->closeControl());
        QTest::mouseClick(live->closeControl(), Qt::LeftButton);
        // The item leaves the stack's list of items before its slot leaves the animated list, so
        // empty items do not yet mean an empty screen.
        QTRY_VERIFY(host.stack()->items().isEmpty());
        // Read without a further wait, while the card is still on its way out and its slot still
        // exists.
        const auto slots = host.stack()->list()->slots();
        QCOMPARE(slots.size(), 1);
        auto* leaving = qobject_cast<core_ui::PopupNotificationWidget*>(slots.first()->card());
        QVERIFY(leaving && !leaving->closeControl());
    }
};

QTEST_MAIN(PopupNotificationsWidgetTest)
#include "test_popup_notifications_widget.moc"
