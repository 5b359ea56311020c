// velmo-ui-gallery: shows the UI kit. With "--shot DIR" it renders its screens offscreen into
// PNG files there and exits.
#include "core/localization/app_localization.h"
#include "gallery/gallery_window.h"
#include "theme/app_theme.h"
#include "ui_kit/menu/menu_wrapper.h"
#include "ui_kit/side_bar/side_bar_controller.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* widget, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

int shoot(const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(u"."_s)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = true;
    {
        gallery::GalleryWindow gallery;
        gallery.resize(1280, 1560);
        gallery.show();
        settle(200);
        gallery.showInteractionStates();
        settle(600);
        ok &= save(&gallery, dir, u"ui-kit-gallery.png"_s);
        gallery.resize(1280, 760);
        gallery.menu()->onOpenMenu();
        settle(400);
        ok &= save(&gallery, dir, u"ui-kit-menu.png"_s);
        gallery.menu()->closeMenu();
        gallery.sideBar()->controller().onToggleExtended();
        settle(500);
        ok &= save(&gallery, dir, u"ui-kit-collapsed.png"_s);
    }
    {
        std::unique_ptr<QWidget> popups(gallery::buildPopupWindow());
        popups->resize(1150, 700);
        popups->show();
        settle(900);
        ok &= save(popups.get(), dir, u"popup-stack.png"_s);
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    theme::installTheme(application);
    core::AppLocalization::initialize();

    const QStringList arguments = QApplication::arguments();
    const auto shot = arguments.indexOf(u"--shot"_s);
    if (shot >= 0) {
        return shoot(arguments.value(shot + 1, u"docs"_s));
    }
    gallery::GalleryWindow gallery;
    gallery.resize(1280, 900);
    gallery.show();
    std::unique_ptr<QWidget> popups(gallery::buildPopupWindow());
    popups->resize(1150, 700);
    popups->show();
    return QApplication::exec();
}
