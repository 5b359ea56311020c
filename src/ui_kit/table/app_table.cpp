#include "ui_kit/table/app_table.h"

#include "ui_kit/components/app_label.h"

#include "core/logging/log_categories.h"
#include "theme/app_theme.h"
#include "ui_kit/accessibility/accessibility.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo::ui_kit {

AppTableCell::AppTableCell(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    accessibility::install();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    if (child) {
        const bool fills = (child->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) != 0;
        layout->addWidget(child, 0, fills ? Qt::AlignVCenter : Qt::AlignCenter);
    }
}

QList<int> columnWidths(const QList<AppTableColumn>& columns, int total) {
    QList<int> result;
    double fixed = 0.0;
    int shared = 0;
    for (const auto& column : columns) {
        if (column.width) {
            fixed += std::max(0.0, *column.width);
        } else {
            ++shared;
        }
    }
    const int rest = std::max(0, total - static_cast<int>(std::lround(fixed)));
    int handedOut = 0;
    int seen = 0;
    for (const auto& column : columns) {
        if (column.width) {
            result.append(static_cast<int>(std::lround(std::max(0.0, *column.width))));
            continue;
        }
        ++seen;
        const int upTo = static_cast<int>(static_cast<long long>(rest) * seen / shared);
        result.append(upTo - handedOut);
        handedOut = upTo;
    }
    return result;
}

AppTable::AppTable(AppTableHeader header, QWidget* parent)
    : QWidget(parent), _header(std::move(header)) {
    setObjectName(QStringLiteral("appTable"));
    accessibility::install();
    for (const auto& column : _header.columns) {
        auto* title = ui_kit::plainTextLabel(column.title);
        title->setFont(_header.style.font());
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, _header.color);
        title->setPalette(palette);
        _headerCells.append(new AppTableCell(title, this));
    }
    relayout();
}

void AppTable::setRows(QList<std::shared_ptr<const AppTableRow>> rows) {
    QList<std::shared_ptr<const AppTableRow>> shown;
    QList<QList<AppTableCell*>> cells;
    for (auto& row : rows) {
        if (!row) {
            continue;
        }
        const auto at = shown.size();
        if (at < _shownRows.size() && _shownRows[at]->sameAs(*row)) {
            cells.append(std::exchange(_rows[at], {}));
        } else {
            cells.append(buildCells(*row));
        }
        shown.append(std::move(row));
    }
    for (const auto& row : std::as_const(_rows)) {
        for (auto* cell : row) {
            cell->hide();
            cell->deleteLater();
        }
    }
    _shownRows = std::move(shown);
    _rows = std::move(cells);
    updateGeometry();
    relayout();
    update();
}

QList<AppTableCell*> AppTable::buildCells(const AppTableRow& row) {
    const auto columnCount = _header.columns.size();
    QList<QWidget*> contents = row.build();
    if (contents.size() != columnCount) {
        // A row type that does not match its header: show what fits, never crash.
        qCWarning(lcUi) << "A table row built" << contents.size() << "cells for" << columnCount
                        << "columns";
        while (contents.size() > columnCount) {
            delete contents.takeLast();
        }
        while (contents.size() < columnCount) {
            contents.append(new QWidget());
        }
    }
    QList<AppTableCell*> cells;
    for (QWidget* content : contents) {
        auto* cell = new AppTableCell(content, this);
        cell->show();
        cells.append(cell);
    }
    return cells;
}

AppTableCell* AppTable::cell(int row, int column) const {
    const auto& cells = row < 0 ? _headerCells : _rows.value(row);
    return cells.value(column, nullptr);
}

std::optional<std::pair<int, int>> AppTable::placeOf(const AppTableCell* cell) const {
    for (int row = -1; row < rowCount(); ++row) {
        const auto& cells = row < 0 ? _headerCells : _rows[row];
        if (const auto column = cells.indexOf(cell); column >= 0) {
            return std::pair{row, static_cast<int>(column)};
        }
    }
    return std::nullopt;
}

QSize AppTable::sizeHint() const {
    int fixed = 0;
    for (const auto& column : _header.columns) {
        fixed += column.width ? static_cast<int>(*column.width) : 120;
    }
    return {fixed, headingRowHeight + rowHeight * static_cast<int>(_rows.size())};
}

QSize AppTable::minimumSizeHint() const {
    return {0, headingRowHeight + rowHeight * static_cast<int>(_rows.size())};
}

void AppTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void AppTable::relayout() {
    const QList<int> widths = columnWidths(_header.columns, width());
    const auto place = [&widths](const QList<AppTableCell*>& cells, int top, int height) {
        int x = 0;
        for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
            cells[i]->setGeometry(x, top, widths[i], height);
            x += widths[i];
        }
    };
    place(_headerCells, 0, headingRowHeight);
    int top = headingRowHeight;
    for (const auto& row : std::as_const(_rows)) {
        place(row, top, rowHeight);
        top += rowHeight;
    }
}

void AppTable::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto& colors = theme::colors();
    painter.fillRect(QRect(0, 0, width(), headingRowHeight), colors.table());
    // Thin dividers under the header and between rows.
    for (int i = 0; i < _rows.size(); ++i) {
        const int y = headingRowHeight + i * rowHeight;
        painter.fillRect(QRect(0, y, width(), 1), colors.divider());
    }
}

}  // namespace velmo::ui_kit
