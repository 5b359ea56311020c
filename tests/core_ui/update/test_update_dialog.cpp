// The update offer: both versions shown, "Download" sends the browser to the installer and
// closes, "Later" only closes, the notes link only when the feed gives one, and a second offer
// reuses the open window.
#include "core/localization/app_localization.h"
#include "core_ui/update/update_dialog_prompt.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace velmo;
using namespace velmo::core_ui;
using namespace Qt::StringLiterals;

namespace {

core::AppcastRelease release(const QString& version, const QString& notes = {}) {
    return {u"Velmo "_s + version, version + u".7"_s, version, QUrl(notes),
            QUrl(u"https://updates.example.com/velmo-"_s + version + u".exe"_s)};
}

}  // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT

    QList<QUrl> _opened;
    std::unique_ptr<UpdateDialogPrompt> _prompt;

private Q_SLOTS:
    void initTestCase() {
        theme::installTheme(*qApp);
        core::AppLocalization::initialize();
    }

    void init() {
        _opened.clear();
        _prompt = std::make_unique<UpdateDialogPrompt>([this](const QUrl& url) {
            _opened << url;
            return true;
        });
    }

    void cleanup() {
        delete _prompt->dialog();
        _prompt.reset();
    }

    void showsBothVersionsAndDownloads() {
        _prompt->showUpdate(release(u"1.3.0"_s, u"https://updates.example.com/notes.html"_s),
                            u"1.2.0"_s);
        auto* dialog = _prompt->dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->findChild<QLabel*>(u"newVersion"_s)->text(), u"1.3.0"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"currentVersion"_s)->text(), u"1.2.0"_s);
        QCOMPARE(dialog->windowTitle(), core::AppLocalization::translate("updateDialog.title"));

        auto* notes = dialog->findChild<QPushButton*>(u"releaseNotesLink"_s);
        QVERIFY(notes->isVisible());
        QTest::mouseClick(notes, Qt::LeftButton);
        QCOMPARE(_opened, QList<QUrl>{QUrl(u"https://updates.example.com/notes.html"_s)});
        QVERIFY(dialog->isVisible());

        QPointer<UpdateDialog> watched = dialog;
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"downloadButton"_s), Qt::LeftButton);
        QCOMPARE(_opened.last(), QUrl(u"https://updates.example.com/velmo-1.3.0.exe"_s));
        QTRY_VERIFY(!watched);  // closed and freed
    }

    // The hourly check may find a release while another program has the focus: the dialog still
    // belongs to our window (centred on it, one taskbar entry), not to the screen.
    void opensOverTheProgramWindowWhenItIsNotActive() {
        QWidget window;
        UpdateDialogPrompt prompt([](const QUrl&) { return true; }, &window);
        QVERIFY(!QApplication::activeWindow());
        prompt.showUpdate(release(u"1.3.0"_s, {}), u"1.2.0"_s);
        QCOMPARE(prompt.dialog()->parentWidget(), &window);
    }

    void laterOnlyCloses() {
        _prompt->showUpdate(release(u"1.3.0"_s), u"1.2.0"_s);
        auto* dialog = _prompt->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(!dialog->findChild<QPushButton*>(u"releaseNotesLink"_s)->isVisible());
        QPointer<UpdateDialog> watched = dialog;
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"laterButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!watched);
        QVERIFY(_opened.isEmpty());
    }

    void secondOfferReusesTheOpenWindow() {
        _prompt->showUpdate(release(u"1.3.0"_s), u"1.2.0"_s);
        auto* first = _prompt->dialog();
        _prompt->showUpdate(release(u"1.4.0"_s), u"1.2.0"_s);
        QCOMPARE(_prompt->dialog(), first);
        QCOMPARE(first->findChild<QLabel*>(u"newVersion"_s)->text(), u"1.4.0"_s);
        const auto windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* widget) { return qobject_cast<UpdateDialog*>(widget); }),
                 1);
    }
};

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
