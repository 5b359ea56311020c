#include "navigation/page_stack.h"

#include "theme/metrics.h"

#include <QPainter>
#include <QResizeEvent>

namespace velmo::navigation {

namespace {

// A still picture of the page that is leaving, painted with a falling opacity.
class FadingSnapshot final : public QWidget {
public:
    FadingSnapshot(QPixmap snapshot, QWidget* parent)
        : QWidget(parent), _snapshot(std::move(snapshot)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity) {
        _opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(_opacity);
        painter.drawPixmap(0, 0, _snapshot);
    }

private:
    QPixmap _snapshot;
    qreal _opacity = 1.0;
};

constexpr int fadeMs = theme::durations::fade;

}  // namespace

PageStack::PageStack(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageStack"));
    _fade.setDuration(fadeMs);
    _fade.setStartValue(1.0);
    _fade.setEndValue(0.0);
    _fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* snapshot = static_cast<FadingSnapshot*>(_outgoing.data())) {
            snapshot->setOpacity(value.toReal());
        }
    });
    connect(&_fade, &QVariantAnimation::finished, this, [this] {
        if (_outgoing) {
            _outgoing->deleteLater();
        }
    });
}

void PageStack::replace(QWidget* page) {
    _fade.stop();
    if (_outgoing) {
        delete _outgoing;
    }
    if (_page) {
        if (isVisible() && _page->isVisible()) {
            auto* snapshot = new FadingSnapshot(_page->grab(), this);
            snapshot->setGeometry(rect());
            _outgoing = snapshot;
        }
        _page->hide();
        _page->deleteLater();  // closes the page's state container with it
    }
    _page = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    if (_outgoing) {
        _outgoing->raise();
        _outgoing->show();
        _fade.start();
    }
}

void PageStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_page) {
        _page->setGeometry(rect());
    }
    if (_outgoing) {
        _outgoing->setGeometry(rect());
    }
}

}  // namespace velmo::navigation
