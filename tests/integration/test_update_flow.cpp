// An update from end to end against the stand-in: a published release is found in this
// platform's feed, its installer downloaded and checked against the key the program is built
// with, and started; the stand-in's sample installer records that it ran.
#include "core/platform/device_info/device_info.h"
#include "devstack/devstack_fixture.h"
#include "support/test_support.h"
#include "update/release_download.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the update window: it keeps the offers in the order they arrive and lets the test
// act on them itself.
class RecordingPrompt final : public update::UpdatePrompt {
public:
    std::vector<update::UpdateOffer> shown;
    void showUpdate(const update::UpdateOffer& offer) override { shown.push_back(offer); }
};

}  // namespace

class TestUpdateFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The updater compares releases with the version of the running application, so the 9.1.0
        // published below counts as newer than this 1.2.0.
        QCoreApplication::setApplicationName(u"Velmo"_s);
        QCoreApplication::setApplicationVersion(u"1.2.0"_s);
    }

    void publishedReleaseIsDownloadedVerifiedAndInstalled() {
        if (core::currentOperatingSystem() != core::OperatingSystem::linux) {
            QSKIP("the stand-in's sample installer is a shell script");
        }
        test::DevStackProcess stack;
        const QString started = stack.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QCOMPARE(stack.control(u"publishRelease"_s, u"version=9.1.0"_s).status, 200);

        auto prompt = std::make_shared<RecordingPrompt>();
        auto updater = std::make_shared<update::Updater>(
            stack.backend().toString() + u"updates"_s,
            test::DevStackProcess::deployConfig().value(u"updatePublicKey"_s).toString(),
            [prompt] { return prompt; });
        QTemporaryDir downloads;
        updater->setDownloadFolderRoot(downloads.path());
        updater->setUp();
        QCOMPARE(test::awaitValue(updater->check(update::Updater::CheckKind::Foreground), 20000),
                 update::Updater::CheckResult::UpdateAvailable);
        QCOMPARE(prompt->shown.size(), 1u);
        // A copy, since clearing the list in the next step would leave a reference dangling.
        const update::UpdateOffer offer = prompt->shown.front();
        prompt->shown.clear();  // the offer holds the updater, which holds the prompt
        QCOMPARE(offer.release.displayVersion, u"9.1.0"_s);

        auto* download = offer.installation->download(offer.release, updater.get());
        // The spy is attached before the start, so that a download ending quickly cannot be
        // missed.
        QSignalSpy finished(download, &update::ReleaseDownload::finished);
        download->start();
        QVERIFY(finished.wait(20000));
        // The signal tells that the download has ended, not how, so the state is checked as well.
        QCOMPARE(download->state(), update::ReleaseDownload::State::ready);

        QString error;
        // Success here means that the installer was started; it runs as a process of its own, so
        // its result has to be waited for.
        QVERIFY2(offer.installation->install(*download, &error), qPrintable(error));
        QFile record(stack.dataDir() + u"/data/installer-runs.log"_s);
        // The file may exist for a moment before anything is written to it, hence the check of its
        // size.
        QTRY_VERIFY_WITH_TIMEOUT(record.exists() && record.size() > 0, 10000);
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The trailing space ends the version, so a longer number such as 9.1.01 would not pass.
        QVERIFY(record.readAll().startsWith("9.1.0 "));
    }
};

QTEST_GUILESS_MAIN(TestUpdateFlow)
#include "test_update_flow.moc"
