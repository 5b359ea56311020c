#include "ui_kit/components/app_shadow_box.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velmo::ui_kit {

namespace {

class ShadowWidget final : public QWidget {
public:
    ShadowWidget(BoxShadow shadow, QWidget* parent) : QWidget(parent), _shadow(shadow) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("shadow"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int reach = static_cast<int>(_shadow.extent());
        paintBoxShadow(painter, QRectF(rect().adjusted(reach, reach, -reach, -reach)), 0.0,
                       BoxShape::rectangle, _shadow);
    }

private:
    BoxShadow _shadow;
};

}  // namespace

BoxShadow AppShadowBox::defaultShadow() {
    return {theme::colors().shadow(), 4.0, 4.0, {}};
}

AppShadowBox::AppShadowBox(QWidget* child, QWidget* parent)
    : QWidget(parent), _boxShadow(defaultShadow()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
    placeShadow();
}

AppShadowBox::~AppShadowBox() {
    if (_shadow) {
        // A sibling in the parent: off screen now, as the parent may paint before it goes.
        _shadow->hide();
        _shadow->deleteLater();
    }
}

void AppShadowBox::setChild(QWidget* child) {
    if (_child) {
        _child->deleteLater();
    }
    _child = child;
    if (child) {
        layout()->addWidget(child);
    }
}

void AppShadowBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::colors().primary());
}

bool AppShadowBox::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            placeShadow();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void AppShadowBox::placeShadow() {
    QWidget* parent = parentWidget();
    if (!parent) {
        if (_shadow) {
            _shadow->hide();
        }
        return;
    }
    if (!_shadow || _shadow->parentWidget() != parent) {
        if (_shadow) {
            _shadow->hide();
            _shadow->deleteLater();
        }
        _shadow = new ShadowWidget(_boxShadow, parent);
    }
    const int reach = static_cast<int>(_boxShadow.extent());
    _shadow->setGeometry(geometry().adjusted(-reach, -reach, reach, reach));
    _shadow->stackUnder(this);
    _shadow->setVisible(!isHidden());
}

}  // namespace velmo::ui_kit
