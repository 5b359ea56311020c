// A page that is its content filling it, fed by the page's own state container: the content is
// built over the container and renders each of its states.
#pragma once

#include "core_ui/bloc/screen_bloc.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace velmo::core_ui {

// Content: a widget built as Content(std::shared_ptr<Bloc>, QWidget* parent) with
// render(const State&).
template <class Bloc, class Content>
class BlocScreen : public QWidget {
public:
    [[nodiscard]] Content* content() const { return _content; }
    [[nodiscard]] const std::shared_ptr<Bloc>& bloc() const { return _bloc.get(); }

protected:
    BlocScreen(std::shared_ptr<Bloc> bloc, QWidget* parent)
        : QWidget(parent), _bloc(std::move(bloc)), _content(new Content(_bloc.get(), this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_content);
        _bloc.bind(_content, &Content::render);
    }

private:
    ScreenBloc<Bloc> _bloc;
    Content* _content;
};

}  // namespace velmo::core_ui
