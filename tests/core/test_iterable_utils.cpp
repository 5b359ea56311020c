/*
 * Pins down three small sequence helpers on fixed vectors, including empty input, where both
 * all-of checks hold and the search finds nothing.
 */
#include "core/utilities/iterable_utils.h"

#include <QString>
#include <QTest>

#include <optional>
#include <vector>

using namespace velmo::core;

class TestIterableUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyNullAndEveryTrue() {
        using Maybe = std::optional<QString>;
        QVERIFY(everyNull(std::vector<Maybe>{std::nullopt, std::nullopt}));
        QVERIFY(!everyNull(std::vector<Maybe>{std::nullopt, QStringLiteral("Berlin")}));
        QVERIFY(everyNull(std::vector<Maybe>{}));
        QVERIFY(everyTrue(std::vector<bool>{}));
        QVERIFY(everyTrue(std::vector<bool>{true, true}));
        QVERIFY(!everyTrue(std::vector<bool>{true, false}));
    }

    void firstWhereOrNull() {
        const std::vector<int> values{1, 4, 6};
        // The slot of the same name hides the free function inside this class, so the call must be
        // qualified. 1 is odd, so 4 is the first match and 6 is not reached.
        QCOMPARE(velmo::core::firstWhereOrNull(values, [](int v) { return v % 2 == 0; }),
                 std::optional<int>(4));
        QVERIFY(!velmo::core::firstWhereOrNull(std::vector<int>{}, [](int) { return true; }));
    }
};

QTEST_GUILESS_MAIN(TestIterableUtils)
#include "test_iterable_utils.moc"
