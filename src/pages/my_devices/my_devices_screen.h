// The My devices page: a loader, the framed device table, or an empty or error page with a
// button that loads again.
#pragma once

#include "core_ui/bloc/screen_bloc.h"
#include "pages/my_devices/bloc/my_devices_bloc.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace velmo::pages {

class MyDevicesScreen final : public QWidget {
    Q_OBJECT

public:
    enum class Shows { loader, error, devices, empty };

    // Takes its bloc from the locator unless one is given (tests).
    explicit MyDevicesScreen(QWidget* parent = nullptr, std::shared_ptr<MyDevicesBloc> bloc = {});

    [[nodiscard]] Shows shows() const { return _shows; }
    [[nodiscard]] QWidget* current() const { return _current; }
    [[nodiscard]] const std::shared_ptr<MyDevicesBloc>& bloc() const { return _bloc.get(); }

private:
    void render(const MyDevicesState& state);
    void showPage(Shows shows, QWidget* page);
    void onRefresh();

    core_ui::ScreenBloc<MyDevicesBloc> _bloc;
    QVBoxLayout* _layout;
    QPointer<QWidget> _current;
    Shows _shows = Shows::loader;
};

}  // namespace velmo::pages
