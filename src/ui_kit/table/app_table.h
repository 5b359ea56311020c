// The data table: a header row over one row per item. Columns have a fixed width or share what
// is left equally; every cell centres its content with 10 of space left and right; rows are 60
// high and the header row is drawn in the table colour. A screen reader reads it as a table: a
// header row and one row per item, each made of cells.
#pragma once

#include "theme/text_styles.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <concepts>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>

namespace velmo::ui_kit {

struct AppTableColumn {
    QString title;
    std::optional<double> width;  // absent: shares the free width
};

struct AppTableHeader {
    theme::TextStyle style;
    QColor color;
    QList<AppTableColumn> columns;
};

// One row: builds one view per column, in column order.
class AppTableRow {
public:
    virtual ~AppTableRow() = default;
    [[nodiscard]] virtual QList<QWidget*> build() const = 0;
    // Whether `other` builds the same views, so that a table showing this row may keep them.
    [[nodiscard]] virtual bool sameAs(const AppTableRow& other) const {
        (void)other;
        return false;
    }
};

// A row drawn from one value; rows of one type build the same views from equal values.
template <class T>
class AppTableRowOf : public AppTableRow {
public:
    explicit AppTableRowOf(T data) : _data(std::move(data)) {}
    [[nodiscard]] const T& data() const { return _data; }

    [[nodiscard]] bool sameAs(const AppTableRow& other) const override {
        if constexpr (std::equality_comparable<T>) {
            return typeid(*this) == typeid(other) &&
                   static_cast<const AppTableRowOf&>(other)._data == _data;
        } else {
            return false;
        }
    }

private:
    T _data;
};

// Frames any cell content: centred, 10 of space on its left and right. Content whose horizontal
// size policy expands takes the cell's whole width instead, to align its own lines.
class AppTableCell final : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 10;

    explicit AppTableCell(QWidget* child, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* child() const { return _child; }

private:
    QWidget* _child;
};

// The widths of the columns in `total`: fixed ones as given, the others an equal share of the
// rest (never below zero); the shares add up to the rest exactly.
[[nodiscard]] QList<int> columnWidths(const QList<AppTableColumn>& columns, int total);

class AppTable final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 60;
    static constexpr int headingRowHeight = 60;

    explicit AppTable(AppTableHeader header, QWidget* parent = nullptr);

    // Shows these rows. A row the same as the one shown at its place keeps its views (and so
    // its hover, focus and scroll state); the others are built anew.
    void setRows(QList<std::shared_ptr<const AppTableRow>> rows);
    [[nodiscard]] int rowCount() const { return static_cast<int>(_rows.size()); }
    [[nodiscard]] int columnCount() const { return static_cast<int>(_header.columns.size()); }
    // The cell at (row, column); row −1 is the header.
    [[nodiscard]] AppTableCell* cell(int row, int column) const;
    // Where a cell of this table is shown: (row, column), row −1 for the header.
    [[nodiscard]] std::optional<std::pair<int, int>> placeOf(const AppTableCell* cell) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QList<AppTableCell*> buildCells(const AppTableRow& row);
    void relayout();

    AppTableHeader _header;
    QList<AppTableCell*> _headerCells;
    QList<std::shared_ptr<const AppTableRow>> _shownRows;
    QList<QList<AppTableCell*>> _rows;
};

}  // namespace velmo::ui_kit
