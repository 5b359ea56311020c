// Draws the update window offscreen at each stage: offering a release, downloading it, and ready
// to install; saves each as a PNG in the given folder (not a test).
#include "core/localization/app_localization.h"
#include "core_ui/update/update_dialog.h"
#include "support/release_server.h"
#include "theme/app_theme.h"
#include "ui_kit/components/app_text_button.h"
#include "update/updater.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

// Returns 2 when the folder argument is missing, 1 when a picture could not be saved, and 0
// otherwise.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        qCritical("usage: update_dialog_screenshots <folder>");
        return 2;
    }
    // The folder must already exist: nothing here creates it, and saving into a missing one fails
    // and is counted.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    theme::installTheme(application);
    core::AppLocalization::initialize();

    test::SigningKey key;
    test::ReleaseServer server;
    // Signed below and also served, so the ready stage can be reached. 48,300,000 bytes read as
    // 48.3 MB in the window.
    const QByteArray installer(48'300'000, 'v');
    QTemporaryDir downloads;
    auto updater = std::make_shared<update::Updater>(QString(), key.publicKeyBase64(), nullptr);
    updater->setDownloadFolderRoot(downloads.path());

    update::AppcastRelease release;
    release.title = u"Velmo 1.4.0"_s;
    release.version = u"1.4.0.212"_s;
    release.displayVersion = u"1.4.0"_s;
    release.releaseNotesUrl = QUrl(u"https://updates.example.com/notes.html"_s);
    release.downloadUrl = QUrl(server.url(u"/velmo-setup-1.4.0.run"_s));
    release.length = installer.size();
    key.signRelease(release, installer);

    int failures = 0;
    // Sets the server's answer, opens a fresh dialog, drives it to the wanted stage and saves what
    // it shows. The dialog is local, so it is gone before the next call changes the answer.
    const auto shoot = [&](const QString& name, const QByteArray& body,
                           std::optional<qint64> stallAfter, core_ui::UpdateDialog::Stage until) {
        server.answer(u"/velmo-setup-1.4.0.run"_s, {200, body, {}, {}, {}, stallAfter});
        core_ui::UpdateDialog dialog({}, {});
        dialog.setOffer({release, u"1.3.2"_s, updater});
        dialog.show();
        // A new dialog already stands at the offer, so only the later stages need the button.
        if (until != core_ui::UpdateDialog::Stage::offering) {
            dialog.findChild<ui_kit::AppTextButton*>(u"installButton"_s)->activate();
        }
        QElapsedTimer waited;
        waited.start();
        // The downloading picture waits for the bytes that arrive before the server stalls.
        while (waited.elapsed() < 20'000 &&
               (dialog.stage() != until ||
                (stallAfter &&
                 !dialog.findChild<QLabel*>(u"updateStatus"_s)->text().contains(u"left"_s)))) {
            // Waits by running the event loop, which the download needs to make progress; a plain
            // sleep would hold it up.
            QTest::qWait(50);
        }
        QTest::qWait(200);
        const bool saved = dialog.grab().save(out.filePath(name));
        qInfo("%s %s", saved ? "saved" : "FAILED", qPrintable(out.filePath(name)));
        failures += saved ? 0 : 1;
    };
    shoot(u"update-offering.png"_s, installer, std::nullopt,
          core_ui::UpdateDialog::Stage::offering);
    // The server stops after 19,400,000 of 48,300,000 bytes, about 40 percent, which leaves the
    // bar partly filled for the picture.
    shoot(u"update-downloading.png"_s, installer, 19'400'000,
          core_ui::UpdateDialog::Stage::downloading);
    shoot(u"update-ready.png"_s, installer, std::nullopt, core_ui::UpdateDialog::Stage::ready);
    return failures == 0 ? 0 : 1;
}
