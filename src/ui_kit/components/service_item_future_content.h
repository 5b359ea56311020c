// A service item followed by what a future yields: the built value once it has one, a small
// loader while it has neither value nor error, an error icon after it failed. A new future
// keeps the earlier outcome on screen until it completes.
#pragma once

#include "ui_kit/components/service_item.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace velmo::ui_kit {

// The outline error mark (a circle with an exclamation mark) in the platform's error colour.
class ErrorOutlineIcon final : public QWidget {
    Q_OBJECT

public:
    static constexpr QColor errorColor{0xB0, 0x00, 0x20};

    explicit ErrorOutlineIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ServiceItemFutureContentBase : public QWidget {
    Q_OBJECT

public:
    enum class Shows { loader, value, error };

    explicit ServiceItemFutureContentBase(const QString& label, QWidget* parent = nullptr);

    [[nodiscard]] Shows shows() const { return _shows; }
    [[nodiscard]] QWidget* trailing() const { return _trailing; }

protected:
    void showLoader();
    void showValue(QWidget* content);
    void showError();
    // Outcomes of futures other than the latest are ignored.
    int _generation = 0;

private:
    void setTrailing(QWidget* widget);

    QHBoxLayout* _row;
    QPointer<QWidget> _trailing;
    Shows _shows = Shows::loader;
};

template <class T>
class ServiceItemFutureContent final : public ServiceItemFutureContentBase {
public:
    using Builder = std::function<QWidget*(const T& value)>;

    ServiceItemFutureContent(const QString& label, QFuture<std::optional<T>> future,
                             Builder builder, QWidget* parent = nullptr)
        : ServiceItemFutureContentBase(label, parent), _builder(std::move(builder)) {
        setFuture(std::move(future));
    }

    void setFuture(QFuture<std::optional<T>> future) {
        const int generation = ++_generation;
        if (shows() == Shows::loader) {
            showLoader();
        }
        // The watcher belongs to this widget, so a future that outlives it reaches nobody.
        if (_watcher) {
            _watcher->disconnect(this);
            _watcher->deleteLater();
        }
        _watcher = new QFutureWatcher<std::optional<T>>(this);
        QObject::connect(_watcher, &QFutureWatcherBase::finished, this,
                         [this, watcher = _watcher, generation] {
                             if (generation == _generation) {
                                 onFinished(watcher->future());
                             }
                         });
        _watcher->setFuture(std::move(future));
    }

private:
    void onFinished(QFuture<std::optional<T>> future) {
        std::optional<T> value;
        try {
            future.waitForFinished();  // rethrows the future's failure
            if (future.resultCount() > 0) {
                value = future.result();
            }
        } catch (...) {
            showError();
            return;
        }
        // A completed value is tested first: no value and no error keeps the loader.
        if (value) {
            showValue(_builder ? _builder(*value) : nullptr);
        } else {
            showLoader();
        }
    }

    Builder _builder;
    QPointer<QFutureWatcher<std::optional<T>>> _watcher;
};

}  // namespace velmo::ui_kit
