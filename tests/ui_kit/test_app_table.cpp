#include "theme/app_theme.h"
#include "ui_kit/table/app_table.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>

using namespace velmo;
using namespace velmo::ui_kit;
using namespace Qt::StringLiterals;

namespace {

struct Device {
    QString name;
    QString serial;
    bool operator==(const Device&) const = default;
};

class DeviceRow final : public AppTableRowOf<Device> {
public:
    DeviceRow(Device device, int cells) : AppTableRowOf(std::move(device)), _cells(cells) {}

    QList<QWidget*> build() const override {
        QList<QWidget*> result;
        for (int i = 0; i < _cells; ++i) {
            result.append(new QLabel(i == 1 ? data().name : data().serial));
        }
        return result;
    }

private:
    int _cells;
};

AppTableHeader fiveColumns() {
    return {theme::styles::body,
            theme::colors().secondaryInterface(),
            {{u"OS"_s, 54.0},
             {u"Name and model"_s, {}},
             {u"Serial number"_s, {}},
             {u"Added"_s, {}},
             {u"Last update"_s, {}}}};
}

}  // namespace

class AppTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnWidths_data() {
        QTest::addColumn<QList<AppTableColumn>>("columns");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("one fixed 54, four shared")
            << fiveColumns().columns << 654 << QList<int>{54, 150, 150, 150, 150};
        QTest::newRow("shares add up exactly")
            << fiveColumns().columns << 657 << QList<int>{54, 150, 151, 151, 151};
        QTest::newRow("fixed wider than the table")
            << QList<AppTableColumn>{{u"a"_s, 300.0}, {u"b"_s, {}}} << 200 << QList<int>{300, 0};
    }

    void columnWidths() {
        QFETCH(QList<AppTableColumn>, columns);
        QFETCH(int, total);
        QFETCH(QList<int>, widths);
        QCOMPARE(ui_kit::columnWidths(columns, total), widths);
    }

    void rowsAreSixtyHighUnderATintedHeader() {
        AppTable table(fiveColumns());
        table.setRows({std::make_shared<DeviceRow>(Device{u"Laptop"_s, u"SN1"_s}, 5),
                       std::make_shared<DeviceRow>(Device{u"Desktop"_s, u"SN2"_s}, 5)});
        table.resize(654, table.sizeHint().height());
        table.show();
        QCOMPARE(table.sizeHint().height(), 60 + 2 * 60);
        QCOMPARE(table.cell(0, 0)->geometry(), QRect(0, 60, 54, 60));
        QCOMPARE(table.cell(1, 4)->geometry(), QRect(504, 120, 150, 60));
        // Content centred, 10 free on each side.
        auto* cell = table.cell(0, 1);
        QCOMPARE(cell->layout()->contentsMargins(), QMargins(10, 0, 10, 0));
        QCOMPARE(cell->child()->geometry().center().x(), cell->rect().center().x());
        const QImage picture = table.grab().toImage();
        QCOMPARE(QColor(picture.pixel(300, 5)).rgb(), theme::colors().table().rgb());
        QCOMPARE(table.cell(-1, 0)->geometry().height(), 60);
    }

    void emptyTableShowsHeaderOnly() {
        AppTable table(fiveColumns());
        table.setRows({});
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.sizeHint().height(), 60);
        QVERIFY(table.cell(-1, 4));
    }

    // A row equal to the one shown at its place keeps its views; the others are built anew.
    void unchangedRowsKeepTheirViews() {
        AppTable table(fiveColumns());
        const auto row = [](const QString& name) {
            return std::make_shared<DeviceRow>(Device{name, u"SN"_s}, 5);
        };
        table.setRows({row(u"A"_s), row(u"B"_s), row(u"C"_s)});
        const QList<AppTableCell*> first{table.cell(0, 1), table.cell(1, 1), table.cell(2, 1)};
        QPointer<AppTableCell> dropped = first[2];

        table.setRows({row(u"A"_s), row(u"B2"_s)});
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.cell(0, 1), first[0]);
        QVERIFY(table.cell(1, 1) != first[1]);
        QCOMPARE(qobject_cast<QLabel*>(table.cell(1, 1)->child())->text(), u"B2"_s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dropped);
        QCOMPARE(table.sizeHint().height(), 60 + 2 * 60);
    }

    // A screen reader walks table → row → cell and reads a row's cells; the rows follow the
    // table's contents as they change.
    void readsAsATableOfRowsOfCells() {
        AppTable table(fiveColumns());
        const auto row = [](const QString& name, const QString& serial) {
            return std::make_shared<DeviceRow>(Device{name, serial}, 5);
        };
        table.setRows({row(u"Laptop"_s, u"SN1"_s), row(u"Desktop"_s, u"SN2"_s)});
        table.resize(654, table.sizeHint().height());
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));

        auto* iface = QAccessible::queryAccessibleInterface(&table);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->childCount(), 3);  // the header row, then one per item
        auto* header = iface->child(0);
        QCOMPARE(header->role(), QAccessible::Row);
        QCOMPARE(header->child(2)->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->child(2)->text(QAccessible::Name), u"Serial number"_s);

        auto* second = iface->child(2);
        QCOMPARE(second->role(), QAccessible::Row);
        QCOMPARE(second->parent(), iface);
        QCOMPARE(iface->indexOfChild(second), 2);
        QCOMPARE(second->childCount(), 5);
        auto* name = second->child(1);
        QCOMPARE(name->role(), QAccessible::Cell);
        QCOMPARE(name->text(QAccessible::Name), u"Desktop"_s);
        QCOMPARE(name->parent(), second);
        QCOMPARE(second->indexOfChild(name), 1);
        QCOMPARE(second->text(QAccessible::Name), u"SN2, Desktop, SN2, SN2, SN2"_s);
        QCOMPARE(second->rect(), QRect(table.mapToGlobal(QPoint(0, 120)), QSize(654, 60)));
        QCOMPARE(iface->childAt(second->rect().center().x(), second->rect().center().y()), second);

        table.setRows({row(u"Laptop"_s, u"SN1"_s)});
        QCOMPARE(iface->childCount(), 2);
        QVERIFY(!second->isValid());
        QCOMPARE(iface->child(1)->child(1)->text(QAccessible::Name), u"Laptop"_s);
    }

    void mismatchedRowDoesNotBreakTheTable() {
        AppTable table(fiveColumns());
        table.setRows({std::make_shared<DeviceRow>(Device{u"A"_s, u"1"_s}, 3),
                       std::make_shared<DeviceRow>(Device{u"B"_s, u"2"_s}, 7)});
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(table.cell(0, 4));
        QVERIFY(table.cell(1, 4));
        QVERIFY(!table.cell(1, 5));
    }
};

QTEST_MAIN(AppTableTest)
#include "test_app_table.moc"
