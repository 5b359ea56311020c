#include "pages/general/general_screen.h"

#include "pages/general/general_content.h"
#include "theme/app_icon.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmo::pages {

GeneralScreen::GeneralScreen(std::shared_ptr<GeneralBloc> bloc, QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)), _content(new GeneralContent(this)) {
    setObjectName(u"generalScreen"_s);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::colors().primary());
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_content);
    _content->hide();
    _content->setOnRetryNow([this] {
        if (const auto& bloc = _bloc.get()) {
            bloc->retryNow();
        }
    });
    _bloc.bind(this, &GeneralScreen::render);
}

void GeneralScreen::render(const GeneralState& state) {
    if (!state.deviceConnectionData) {
        _content->hide();
        return;
    }
    _content->render(*state.deviceConnectionData, state.lastKnown);
    _content->show();
}

void GeneralScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    theme::images::worldMap.paint(painter, QRectF(rect()).adjusted(32, 32, -32, -32));
}

}  // namespace velmo::pages
