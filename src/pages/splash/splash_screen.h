// The first page: the welcome text above a big loader while the program decides where to go.
#pragma once

#include "core_ui/bloc/screen_bloc.h"
#include "pages/splash/bloc/splash_bloc.h"

#include <QWidget>

#include <memory>

namespace velmo::pages {

class SplashContent final : public QWidget {
    Q_OBJECT

public:
    explicit SplashContent(QWidget* parent = nullptr);
};

class SplashScreen final : public QWidget {
    Q_OBJECT

public:
    // Takes its bloc from the locator unless one is given (tests).
    explicit SplashScreen(QWidget* parent = nullptr, std::shared_ptr<SplashBloc> bloc = {});

    [[nodiscard]] const std::shared_ptr<SplashBloc>& bloc() const { return _bloc.get(); }

private:
    // The page never changes, so nothing listens to it.
    core_ui::ScreenBloc<SplashBloc> _bloc;
};

}  // namespace velmo::pages
