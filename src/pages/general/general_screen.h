// The General page: the world map as background and, once the first connection picture is
// there, the content drawn from it.
#pragma once

#include "core_ui/bloc/screen_bloc.h"
#include "pages/general/bloc/general_bloc.h"

#include <QWidget>

#include <memory>

namespace velmo::pages {

class GeneralContent;

class GeneralScreen final : public QWidget {
    Q_OBJECT

public:
    // The bloc belongs to the home page, which keeps it across tab switches. The page closes it
    // when it goes, which stops watching the connection, whoever else still holds it.
    explicit GeneralScreen(std::shared_ptr<GeneralBloc> bloc, QWidget* parent = nullptr);

    [[nodiscard]] GeneralContent* content() const { return _content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render(const GeneralState& state);

    core_ui::ScreenBloc<GeneralBloc> _bloc;
    GeneralContent* _content;
};

}  // namespace velmo::pages
