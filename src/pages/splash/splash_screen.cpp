#include "pages/splash/splash_screen.h"

#include "core_ui/welcome/welcome_text_widget.h"
#include "ui_kit/components/app_loader.h"

#include <QVBoxLayout>

namespace velmo::pages {

SplashContent::SplashContent(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(48);
    layout->addStretch(1);
    layout->addWidget(new core_ui::WelcomeTextWidget(this), 0, Qt::AlignHCenter);
    auto* loader = new ui_kit::AppLoader(ui_kit::AppLoaderSize::big, this);
    loader->setObjectName(QStringLiteral("splashLoader"));
    layout->addWidget(loader, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SplashContent(this));
}

}  // namespace velmo::pages
