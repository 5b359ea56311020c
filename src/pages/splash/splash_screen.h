// The first page: the welcome text above a big loader while the program decides where to go.
#pragma once

#include <QWidget>

namespace velmo::pages {

class SplashContent final : public QWidget {
    Q_OBJECT

public:
    explicit SplashContent(QWidget* parent = nullptr);
};

class SplashScreen final : public QWidget {
    Q_OBJECT

public:
    explicit SplashScreen(QWidget* parent = nullptr);
};

}  // namespace velmo::pages
