#include "pages/splash/splash_screen.h"

#include "core/di/service_locator.h"

#include "core/logging/log_categories.h"
#include "core_ui/welcome/welcome_text_widget.h"
#include "theme/metrics.h"
#include "ui_kit/components/app_loader.h"

#include <QDebug>
#include <QVBoxLayout>

namespace velmo::pages {

SplashContent::SplashContent(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(theme::spacing::huge);
    layout->addStretch(1);
    layout->addWidget(new core_ui::WelcomeTextWidget(this), 0, Qt::AlignHCenter);
    auto* loader = new ui_kit::AppLoader(ui_kit::AppLoaderSize::big, this);
    loader->setObjectName(QStringLiteral("splashLoader"));
    layout->addWidget(loader, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

SplashScreen::SplashScreen(QWidget* parent, std::shared_ptr<SplashBloc> bloc)
    : QWidget(parent), _bloc(std::move(bloc)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SplashContent(this));
    if (_bloc) {
        return;
    }
    // The pre-authorisation services prepare in the background (the credential store, Google's
    // sign-in, the chain of dependent services); the decision waits until they are ready.
    QCoro::connect(core::getIt().allReady(), this, [this] {
        try {
            _bloc.reset(SplashBloc::create());
        } catch (const core::LocatorError& error) {
            // A build without the sign-in services cannot decide; it stays here rather than crash.
            qCCritical(lcUi) << "Splash page cannot decide:" << error.what();
        }
    });
}

}  // namespace velmo::pages
