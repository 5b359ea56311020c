// The update window: both versions and the notes link; "Install" downloads with a progress bar
// and can be cancelled; a verified installer is offered as "Install and restart", which starts
// it and quits; a failure says why and offers "Try again"; a critical release says it can wait
// only until the next start; closing the window mid-download leaves no file; a second offer
// reuses the open window.
#include "core/localization/app_localization.h"
#include "core_ui/update/update_dialog_prompt.h"
#include "support/release_server.h"
#include "theme/app_theme.h"
#include "ui_kit/accessibility/accessibility.h"
#include "ui_kit/components/app_progress_bar.h"
#include "ui_kit/components/app_text_button.h"
#include "ui_kit/components/app_text_link.h"
#include "update/updater.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(velmo::core_ui::UpdateDialog::View)

using namespace velmo;
using namespace velmo::core_ui;
using namespace Qt::StringLiterals;
using core::AppLocalization;

namespace {

// The server answers under this path and offer() builds the download address from it, so the two
// cannot drift apart.
const QString installerPath = u"/velmo-setup-1.3.0.run"_s;

// The real updater's downloads; the installs only counted.
class CountingInstallation final : public update::UpdateInstallation {
public:
    explicit CountingInstallation(std::shared_ptr<update::Updater> updater)
        : _updater(std::move(updater)) {}
    // Counts refused calls as well, so a value of 0 proves that install() was not even asked for.
    int installs = 0;
    // Set to false, it makes install() refuse a download that is ready, as when an installer
    // cannot be started.
    bool installWorks = true;

    // Hands out the real updater's download, so the transfer, the signature check and the files on
    // disk are real; only install() below is replaced.
    update::ReleaseDownload* download(const update::AppcastRelease& release,
                                      QObject* parent) override {
        return _updater->download(release, parent);
    }
    // Fills the error and returns false unless the download is ready. On success it returns before
    // the hand-over is complete, so callers have to wait for what follows it.
    bool install(update::ReleaseDownload& download, QString* error) override {
        ++installs;
        if (!installWorks || download.state() != update::ReleaseDownload::State::ready) {
            *error = u"refused"_s;
            return false;
        }
        // Started: the installer opens its file at the second look.
        download.setOpenedProbe([looks = 0](qint64) mutable { return ++looks == 2; });
        // The probe is in place before the hand-over begins. Its counter goes from 0 to 1 at the
        // first call, which answers false, and to 2 at the second, which answers true, so the
        // hand-over cannot complete at the first look.
        download.handOver(1);
        return true;
    }

private:
    std::shared_ptr<update::Updater> _updater;
};

}  // namespace

// Each test gets its own server, download folder, updater and prompt from init(). The key and the
// installer bytes are shared: the updater knows the public half of the key, and offer() signs
// those bytes with it.
class TestUpdateDialog : public QObject {
    Q_OBJECT

    QList<QUrl> _opened;
    // Raised by the prompt's quit callback, so a quit can be observed without ending the test run.
    int _quits = 0;
    std::unique_ptr<UpdateDialogPrompt> _prompt;
    std::unique_ptr<test::ReleaseServer> _server;
    std::unique_ptr<QTemporaryDir> _downloads;
    test::SigningKey _key;
    std::shared_ptr<update::Updater> _updater;
    std::shared_ptr<CountingInstallation> _installation;
    // 64 * 1000 is 64,000 bytes, which the progress text shows as "64.0 kB".
    const QByteArray _installer = QByteArray(64 * 1000, 'v');

    // Builds a release as a feed would describe it, over a running version of 1.2.0. Length and
    // signature are those of _installer, whatever the server is told to answer, so a test can
    // serve other bytes and provoke a mismatch. Needs the server from init() for the address.
    update::UpdateOffer offer(const QString& version, const QString& notes = {}) {
        update::AppcastRelease release;
        release.title = u"Velmo "_s + version;
        release.version = release.displayVersion = version;
        // Without notes the address is empty, and the dialog is then expected to hide its link.
        release.releaseNotesUrl = QUrl(notes);
        release.downloadUrl = QUrl(_server->url(installerPath));
        release.length = _installer.size();
        _key.signRelease(release, _installer);
        return {release, u"1.2.0"_s, _installation};
    }

    // Returns null when no dialog was opened or it did not appear in time, so callers check the
    // pointer before they use it.
    UpdateDialog* show(const update::UpdateOffer& offer) {
        _prompt->showUpdate(offer);
        auto* dialog = _prompt->dialog();
        if (!dialog || !QTest::qWaitForWindowExposed(dialog)) {
            return nullptr;
        }
        return dialog;
    }

    static ui_kit::AppTextButton* button(UpdateDialog* dialog, const QString& name) {
        return dialog->findChild<ui_kit::AppTextButton*>(name);
    }
    // Reads the label without a null check, so the name has to be that of a QLabel in the dialog.
    static QString text(UpdateDialog* dialog, const QString& name) {
        return dialog->findChild<QLabel*>(name)->text();
    }

private Q_SLOTS:
    void initTestCase() {
        theme::installTheme(*qApp);
        AppLocalization::initialize();
    }

    // Runs before each test. The order follows the needs: the updater takes the folder's path, the
    // installation takes the updater, and offer() later uses the server and the installation.
    void init() {
        _opened.clear();
        _quits = 0;
        _server = std::make_unique<test::ReleaseServer>();
        _server->answer(installerPath, {200, _installer});
        _downloads = std::make_unique<QTemporaryDir>();
        _updater = std::make_shared<update::Updater>(QString(), _key.publicKeyBase64(), nullptr);
        // Keeps downloads inside the temporary folder, so a test can list it and see what was left
        // behind.
        _updater->setDownloadFolderRoot(_downloads->path());
        _installation = std::make_shared<CountingInstallation>(_updater);
        // The first callback records the address and reports success instead of opening a browser;
        // the last one only counts.
        _prompt = std::make_unique<UpdateDialogPrompt>(
            [this](const QUrl& url) {
                _opened << url;
                return true;
            },
            nullptr, [this] { ++_quits; });
    }

    // Takes things down in the opposite direction: the dialog goes first, while the updater,
    // server and folder it may still be using exist, and the folder goes last. Deleting a null
    // dialog does nothing, so a test in which none is open passes through here too.
    void cleanup() {
        delete _prompt->dialog();
        _prompt.reset();
        _installation.reset();
        _updater.reset();
        _server.reset();
        _downloads.reset();
    }

    void showsBothVersionsAndTheNotes() {
        auto* dialog = show(offer(u"1.3.0"_s, u"https://updates.example.com/notes.html"_s));
        QVERIFY(dialog);
        QCOMPARE(text(dialog, u"newVersion"_s), u"1.3.0"_s);
        QCOMPARE(text(dialog, u"currentVersion"_s), u"1.2.0"_s);
        QCOMPARE(dialog->windowTitle(), AppLocalization::translate("updateDialog.title"));
        QVERIFY(!dialog->findChild<ui_kit::AppProgressBar*>()->isVisible());

        auto* notes = dialog->findChild<ui_kit::AppTextLink*>(u"releaseNotesLink"_s);
        QVERIFY(notes->isVisible());
        // Where it leads is said before it is followed.
        QCOMPARE(notes->findChild<QLabel*>()->text(), u"See what's new on updates.example.com"_s);
        QCOMPARE(notes->accessibleName(), notes->findChild<QLabel*>()->text());
        // The click travels through the prompt's first callback, which appends to _opened.
        // Following the link must not close the offer.
        QTest::mouseClick(notes, Qt::LeftButton);
        QCOMPARE(_opened, QList<QUrl>{QUrl(u"https://updates.example.com/notes.html"_s)});
        QVERIFY(dialog->isVisible());
    }

    void installDownloadsThenInstallsAndQuits() {
        auto* dialog = show(offer(u"1.3.0"_s));
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<ui_kit::AppTextLink*>(u"releaseNotesLink"_s)->isVisible());
        QCOMPARE(button(dialog, u"installButton"_s)->label(),
                 AppLocalization::translate("updateDialog.install"));
        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        // Compared without waiting: the click itself has to change the stage, before a single byte
        // has arrived.
        QCOMPARE(dialog->stage(), UpdateDialog::Stage::downloading);
        QTest::keyClick(dialog, Qt::Key_Return);  // Enter never cancels a download
        QCOMPARE(dialog->stage(), UpdateDialog::Stage::downloading);
        QVERIFY(dialog->findChild<ui_kit::AppProgressBar*>()->isVisible());
        QVERIFY(!button(dialog, u"installButton"_s)->isVisible());
        QCOMPARE(button(dialog, u"laterButton"_s)->label(),
                 AppLocalization::translate("updateDialog.cancel"));

        // Runs the event loop until the file has arrived and passed its check; a plain comparison
        // here would still see the downloading stage.
        QTRY_COMPARE(dialog->stage(), UpdateDialog::Stage::ready);
        QCOMPARE(button(dialog, u"installButton"_s)->label(),
                 AppLocalization::translate("updateDialog.installAndRestart"));
        QCOMPARE(_installation->installs, 0);  // nothing runs without a second consent
        // The dialog is freed during this test, so it is watched through a QPointer, which turns
        // null at that moment, and the raw pointer is not used again.
        QPointer<UpdateDialog> watched = dialog;
        QTest::keyClick(dialog, Qt::Key_Return);  // Enter takes the offered step
        QCOMPARE(_installation->installs, 1);
        // Velmo ends only once the installer has its file, which is held until then.
        QCOMPARE(_quits, 0);
        // The probe set in install() answers true only at its second call, so both the closing and
        // the quit come later and are waited for.
        QTRY_VERIFY(!watched);  // closed and freed
        QTRY_COMPARE(_quits, 1);
    }

    void failuresSayWhyAndTryAgainStartsOver() {
        // Replaces the good answer from init() for the first attempt. The good one is put back
        // before "Try again", so the same window can go from failed to ready.
        _server->answer(installerPath, {404, "gone"});
        auto* dialog = show(offer(u"1.3.0"_s));
        QVERIFY(dialog);
        QList<QObject*> alerts;
        ui_kit::accessibility::setEventObserver(
            [&alerts](QObject* object, QAccessible::Event type) {
                if (type == QAccessible::Alert) {
                    alerts << object;
                }
            });
        // Has to be registered before the click, since the warning comes during the download.
        // QTest also fails the test if the expected warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Update download"_s));
        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        QTRY_COMPARE(dialog->stage(), UpdateDialog::Stage::failed);
        // Cleared as soon as the failure is shown, so announcements from the second attempt are
        // not added to the list.
        ui_kit::accessibility::setEventObserver({});
        QCOMPARE(text(dialog, u"updateError"_s),
                 AppLocalization::translate("updateDialog.errors.unreachable"));
        // Said to a screen reader too, not only shown.
        QCOMPARE(alerts, QList<QObject*>{dialog->findChild<QLabel*>(u"updateError"_s)});
        QCOMPARE(button(dialog, u"installButton"_s)->label(),
                 AppLocalization::translate("updateDialog.tryAgain"));

        _server->answer(installerPath, {200, _installer});
        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        QTRY_COMPARE(dialog->stage(), UpdateDialog::Stage::ready);
        // A successful second attempt must also take away the message of the first.
        QVERIFY(!dialog->findChild<QLabel*>(u"updateError"_s)->isVisible());

        // An installer that does not start is said too, and Velmo keeps running.
        _installation->installWorks = false;
        // The download is ready but install() refuses it. No network is involved this time, so the
        // failed stage is compared at once.
        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        QCOMPARE(dialog->stage(), UpdateDialog::Stage::failed);
        QCOMPARE(text(dialog, u"updateError"_s),
                 AppLocalization::translate("updateDialog.errors.notStarted"));
        QCOMPARE(_quits, 0);
    }

    // Another file the key once signed, served for this release: named as such, and gone.
    void aFileNotMatchingItsSignatureIsNamedAndDeleted() {
        // The same length as the signed file but other bytes, so a check of the size alone would
        // not notice; the signature has to.
        _server->answer(installerPath, {200, QByteArray(_installer.size(), 'w')});
        auto* dialog = show(offer(u"1.3.0"_s));
        QVERIFY(dialog);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"does not match its signature"_s));
        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        QTRY_COMPARE(dialog->stage(), UpdateDialog::Stage::failed);
        QVERIFY(text(dialog, u"updateError"_s)
                    .startsWith(u"This update does not match its signature"_s));
        // Files and folders are both listed, so even an empty folder left from the download would
        // fail the test.
        QCOMPARE(QDir(_downloads->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(_installation->installs, 0);
    }

    // Versions come from the feed: markup in them is shown as typed, never rendered.
    void feedTextsAreShownAsPlainText() {
        auto* dialog = show(offer(u"1.3.0 <img src=x>"_s));
        QVERIFY(dialog);
        const auto* label = dialog->findChild<QLabel*>(u"newVersion"_s);
        QCOMPARE(label->text(), u"1.3.0 <img src=x>"_s);
        // text() returns the same string in each format, so the format has to be checked as well:
        // QLabel's default setting could take this string for rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void cancelGoesBackToTheOfferAndClosingLeavesNoFile() {
        // The last value makes the server stall after 1000 of the 64,000 bytes. The download
        // therefore stays open long enough to be cancelled, and the status below settles at "1.0
        // kB of 64.0 kB".
        _server->answer(installerPath, {200, _installer, {}, {}, {}, 1000});
        auto* dialog = show(offer(u"1.3.0"_s));
        QVERIFY(dialog);
        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        QTRY_VERIFY(text(dialog, u"updateStatus"_s).startsWith(u"1.0 kB of 64.0 kB"_s));
        QTest::mouseClick(button(dialog, u"laterButton"_s), Qt::LeftButton);
        // Cancelling is not a failure: the window returns to the offer at once, stays open and
        // shows no error.
        QCOMPARE(dialog->stage(), UpdateDialog::Stage::offering);
        QVERIFY(!dialog->findChild<QLabel*>(u"updateError"_s)->isVisible());
        QVERIFY(dialog->isVisible());

        QTest::mouseClick(button(dialog, u"installButton"_s), Qt::LeftButton);
        // Waits until the second download has made its folder. Without this the empty listing at
        // the end would prove nothing.
        QTRY_COMPARE(QDir(_downloads->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                     1);
        QPointer<UpdateDialog> watched = dialog;
        dialog->close();
        // The dialog is freed some time after close(), and the folder is looked at only once that
        // has happened.
        QTRY_VERIFY(!watched);
        QCOMPARE(QDir(_downloads->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void criticalReleaseSaysItWaitsOnlyForTheSession() {
        auto critical = offer(u"1.3.0"_s);
        // Set on the finished offer, after the release was signed; this test reads texts and
        // downloads nothing.
        critical.release.critical = true;
        auto* dialog = show(critical);
        QVERIFY(dialog);
        QCOMPARE(text(dialog, u"updateHeading"_s),
                 AppLocalization::translate("updateDialog.criticalHeading"));
        QCOMPARE(text(dialog, u"updateDescription"_s),
                 AppLocalization::translate("updateDialog.criticalDescription"));
    }

    // The rules each stage keeps, for every stage, critical or not, with an installer or not;
    // and every key the window may show is translated.
    void viewOfEachStage() {
        using Stage = UpdateDialog::Stage;
        // Four stages, critical or not, with an installer or not: 4 * 2 * 2 = 16 combinations,
        // checked without opening a window because viewOf is called on the class.
        for (const Stage stage :
             {Stage::offering, Stage::downloading, Stage::ready, Stage::failed}) {
            for (const bool critical : {false, true}) {
                for (const bool canInstall : {false, true}) {
                    const auto shown = UpdateDialog::viewOf(stage, critical, canInstall);
                    // Names the combination in a failure message; a stage numbered 2, critical and
                    // without an installer, gives "2 critical no installer".
                    const QByteArray row = QByteArray::number(int(stage)) +
                                           (critical ? " critical" : "") +
                                           (canInstall ? "" : " no installer");
                    // The bar, and Cancel as the only way on, only while downloading.
                    QCOMPARE(shown.progressShown, stage == Stage::downloading);
                    QCOMPARE(shown.primaryShown, stage != Stage::downloading);
                    // Wrapped in QByteArray to compare the characters; comparing a plain char
                    // pointer with a literal would compare addresses.
                    QCOMPARE(QByteArray(shown.secondary) == "updateDialog.cancel",
                             stage == Stage::downloading);
                    // A critical release says so at every stage.
                    QVERIFY2(QByteArray(shown.heading).contains("critical") == critical,
                             row.constData());
                    // Nothing to install with: nothing to press.
                    QCOMPARE(shown.primaryEnabled, canInstall);
                    for (const char* key :
                         {shown.heading, shown.description, shown.secondary, shown.primary}) {
                        // A missing translation shows up as the key coming back unchanged, so a
                        // result equal to the key fails.
                        QVERIFY2(AppLocalization::translate(key) != QLatin1StringView(key), key);
                    }
                }
            }
        }
        // Each stage says where it is, and the ready one what its button does.
        QCOMPARE(QByteArray(UpdateDialog::viewOf(Stage::ready, false, true).primary),
                 "updateDialog.installAndRestart");
        QCOMPARE(QByteArray(UpdateDialog::viewOf(Stage::failed, false, true).primary),
                 "updateDialog.tryAgain");
    }

    void progressText_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("secondsLeft");  // -1: not known yet
        QTest::addColumn<QString>("text");
        // Sizes are in decimal units, so 48,000,000 bytes is 48.0 MB. With the time unknown, the
        // part after the dot is left out altogether.
        QTest::newRow("start") << qint64(0) << qint64(48'000'000) << qint64(-1)
                               << u"0 bytes of 48.0 MB"_s;
        QTest::newRow("seconds") << qint64(12'400'000) << qint64(48'000'000) << qint64(20)
                                 << u"12.4 MB of 48.0 MB · about 20 s left"_s;
        // 130 seconds is 2 minutes and 10 seconds, which is rounded up to 3 minutes.
        QTest::newRow("minutes, rounded up")
            << qint64(1'000'000) << qint64(48'000'000) << qint64(130)
            << u"1.0 MB of 48.0 MB · about 3 min left"_s;
        // 47,999,000 bytes round to 48.0 MB although the download is not finished, and 0 seconds
        // left is shown as 1.
        QTest::newRow("almost done") << qint64(47'999'000) << qint64(48'000'000) << qint64(0)
                                     << u"48.0 MB of 48.0 MB · about 1 s left"_s;
    }
    void progressText() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, text);
        // The table holds a plain number, so the negative value is turned into an empty optional
        // here, the form in which progressText takes an unknown time.
        QCOMPARE(UpdateDialog::progressText(
                     received, total, secondsLeft < 0 ? std::nullopt : std::optional(secondsLeft)),
                 text);
    }

    // The hourly check may find a release while another program has the focus: the dialog still
    // belongs to our window (centred on it, one taskbar entry), not to the screen.
    void opensOverTheProgramWindowWhenItIsNotActive() {
        // Not shown, so it cannot be the active window. Declared before the prompt, so it also
        // outlives it.
        QWidget window;
        UpdateDialogPrompt prompt([](const QUrl&) { return true; }, &window);
        // Guards the test's own premise: with an active window, the parent found below might have
        // come from there.
        QVERIFY(!QApplication::activeWindow());
        prompt.showUpdate(offer(u"1.3.0"_s));
        QCOMPARE(prompt.dialog()->parentWidget(), &window);
    }

    void secondOfferReusesTheOpenWindow() {
        auto* first = show(offer(u"1.3.0"_s));
        QVERIFY(first);
        _prompt->showUpdate(offer(u"1.4.0"_s));
        // The same object must come back with its text replaced, not a new dialog in place of the
        // old one.
        QCOMPARE(_prompt->dialog(), first);
        QCOMPARE(text(first, u"newVersion"_s), u"1.4.0"_s);
        // This list holds hidden windows too, so a second dialog that was made but not shown would
        // also be counted.
        const auto windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* widget) { return qobject_cast<UpdateDialog*>(widget); }),
                 1);
    }
};

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
