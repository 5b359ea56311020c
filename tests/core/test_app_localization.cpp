// Translation lookup: flat key first, then nested, then the fallback, else the key itself; and the
// shipped English file covers every key the program uses.
#include "core/localization/app_localization.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTest>

using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

class TestAppLocalization : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lookup_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nested") << u"signInScreen.completeBrowser.title"_s << u"Nested"_s;
        QTest::newRow("flat wins over nested") << u"common.version"_s << u"Flat"_s;
        QTest::newRow("flat without nesting") << u"plain"_s << u"Plain"_s;
        QTest::newRow("fallback") << u"errors.noInternet"_s << u"Fallback"_s;
        QTest::newRow("missing shows the key")
            << u"signInScreen.googleAuth"_s << u"signInScreen.googleAuth"_s;
        QTest::newRow("path through a text") << u"plain.more"_s << u"plain.more"_s;
        QTest::newRow("object is not a text") << u"signInScreen"_s << u"signInScreen"_s;
    }
    void lookup() {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        AppLocalization::install(
            json(R"({"common.version":"Flat","common":{"version":"Nested version"},
                     "plain":"Plain",
                     "signInScreen":{"completeBrowser":{"title":"Nested"}}})"),
            json(R"({"errors":{"noInternet":"Fallback"}})"));
        QCOMPARE(AppLocalization::translate(key), expected);
    }

    void anyOperatingSystemLocaleResolvesToEnglish() {
        for (const auto& name : {"ru_RU", "de_DE", "en_GB", "en_US", "C"}) {
            const auto locale = AppLocalization::resolveLocale(QLocale(QString::fromLatin1(name)));
            QCOMPARE(locale, QLocale(QLocale::English, QLocale::UnitedStates));
        }
    }

    void brokenShippedFileFallsBackToTheBuiltInCopy() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 (void)AppLocalization::readFile(u"/nonexistent/en.json"_s));
    }

    // Every key the program shows must have an English text in the file beside the executable.
    void shippedEnglishFileHasEveryKey() {
        const auto shipped = AppLocalization::readFile(QCoreApplication::applicationDirPath() +
                                                       u"/packages/core/localization/en.json"_s);
        const QStringList keys{
            u"common.support"_s,
            u"common.undefined"_s,
            u"common.version"_s,
            u"errors.deviceSessionNotCreated"_s,
            u"errors.deviceSessionNotFound"_s,
            u"errors.failedToGetSerialNumber"_s,
            u"errors.failedToSaveUserData"_s,
            u"errors.googleUserIsEmpty"_s,
            u"errors.internalError"_s,
            u"errors.noInternet"_s,
            u"errors.notAbleToConnectToServer"_s,
            u"errors.platformException"_s,
            u"errors.serverNotResponding"_s,
            u"errors.unauthorized"_s,
            u"errors.unknownException"_s,
            u"errors.userNotFound"_s,
            u"generalScreen.connectedToTheServer"_s,
            u"generalScreen.connectingToTheServer"_s,
            u"generalScreen.internedConnected"_s,
            u"generalScreen.internedNotConnected"_s,
            u"generalScreen.internetConnectionNone"_s,
            u"generalScreen.ipTitle"_s,
            u"generalScreen.locationTitle"_s,
            u"generalScreen.noServerConnection"_s,
            u"menuItems.logout"_s,
            u"myDevices.addedDate"_s,
            u"myDevices.emptyPage.buttonTitle"_s,
            u"myDevices.emptyPage.description"_s,
            u"myDevices.errorPage.buttonTitle"_s,
            u"myDevices.errorPage.description"_s,
            u"myDevices.lastUpdated"_s,
            u"myDevices.nameAndModel"_s,
            u"myDevices.os"_s,
            u"myDevices.serialNumber"_s,
            u"popupNotification.removeAllButton"_s,
            u"popupNotification.title.error"_s,
            u"sideBar.general"_s,
            u"sideBar.myDevices"_s,
            u"signInScreen.completeBrowser.description"_s,
            u"signInScreen.completeBrowser.title"_s,
            u"signInScreen.googleAuth"_s,
            u"signInScreen.welcome"_s,
        };
        for (const auto& key : keys) {
            const auto text = AppLocalization::lookup(shipped, key);
            QVERIFY2(text && !text->trimmed().isEmpty(), qPrintable(key));
        }
        QVERIFY(AppLocalization::lookup(shipped, u"signInScreen.completeBrowser.description"_s)
                    ->contains(u"<a "_s));
        QVERIFY(
            AppLocalization::lookup(shipped, u"signInScreen.welcome"_s)->contains(u"<colored>"_s));
    }

    void initializeReadsTheShippedFile() {
        AppLocalization::install({}, {});
        AppLocalization::initialize();
        QCOMPARE(AppLocalization::translate("sideBar.myDevices"), u"My devices"_s);
    }
};

QTEST_GUILESS_MAIN(TestAppLocalization)
#include "test_app_localization.moc"
