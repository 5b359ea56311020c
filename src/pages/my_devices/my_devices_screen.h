// The My devices page: a loader, the framed device table, or an empty or error page with a
// button that loads again. Each view is built once; a new state only chooses one and fills in
// the table, so the list keeps its scroll position and focus.
#pragma once

#include "core_ui/bloc/screen_bloc.h"
#include "pages/my_devices/bloc/my_devices_bloc.h"

#include <QWidget>

#include <memory>

class QScrollArea;
class QStackedLayout;

namespace velmo::pages {

class MyDevicesContent;

class MyDevicesScreen final : public QWidget {
    Q_OBJECT

public:
    enum class Shows { loader, error, devices, empty };

    // Takes its bloc from the locator unless one is given (tests).
    explicit MyDevicesScreen(QWidget* parent = nullptr, std::shared_ptr<MyDevicesBloc> bloc = {});

    [[nodiscard]] Shows shows() const { return _shows; }
    [[nodiscard]] QWidget* current() const;
    [[nodiscard]] QScrollArea* list() const { return _list; }
    [[nodiscard]] const std::shared_ptr<MyDevicesBloc>& bloc() const { return _bloc.get(); }

private:
    void render(const MyDevicesState& state);
    void showView(Shows shows);
    void onRefresh();

    QStackedLayout* _views;
    QScrollArea* _list;
    MyDevicesContent* _content;
    Shows _shows = Shows::loader;
    // Last: it renders the current state as soon as it is bound.
    core_ui::ScreenBloc<MyDevicesBloc> _bloc;
};

}  // namespace velmo::pages
