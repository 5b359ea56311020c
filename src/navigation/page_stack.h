// The router's page stack: always exactly one page, replaced as a whole. The outgoing page
// fades out over the incoming one.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace velmo::navigation {

class PageStack final : public QWidget {
    Q_OBJECT

public:
    explicit PageStack(QWidget* parent = nullptr);

    // Replaces the current page (which is deleted) by `page`, taking ownership of it.
    void replace(QWidget* page);
    [[nodiscard]] QWidget* currentPage() const { return _page; }
    // Pages held; 1 once the first page is shown.
    [[nodiscard]] int depth() const { return _page ? 1 : 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> _page;
    QPointer<QWidget> _outgoing;
    QVariantAnimation _fade;
};

}  // namespace velmo::navigation
