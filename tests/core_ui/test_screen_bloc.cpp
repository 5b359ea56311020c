// The container a page owns: states reach the page only while it exists, and the container is
// closed when the page goes or is handed a new one.
#include "core/bloc/bloc.h"
#include "core_ui/bloc/screen_bloc.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;

namespace {

struct Set {
    int value;
};

class NumberBloc final : public core::Bloc<std::variant<Set>, int> {
public:
    NumberBloc() : Bloc(0) {
        onSync<Set>([this](const Set& event) { emit(event.value); });
    }
};

class Page final : public QObject {
public:
    void render(const int& value) { shown.append(value); }
    QList<int> shown;
};

}  // namespace

class ScreenBlocTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QVERIFY(test::finishDetachedTasks()); }

    void pageGetsTheStateThenEveryChangeWhileItLives() {
        auto bloc = std::make_shared<NumberBloc>();
        auto* page = new Page();
        core_ui::ScreenBloc<NumberBloc> owned(bloc);
        owned.bind(page, &Page::render);
        owned->add(Set{1});
        QCOMPARE(page->shown, (QList<int>{0, 1}));
        delete page;
        owned->add(Set{2});  // nobody to tell, and no crash
        QCOMPARE(bloc->state(), 2);
        QVERIFY(!bloc->isClosed());
    }

    void goingOrReplacedClosesTheContainer() {
        auto first = std::make_shared<NumberBloc>();
        auto second = std::make_shared<NumberBloc>();
        Page page;
        {
            core_ui::ScreenBloc<NumberBloc> owned(first);
            owned.bind(&page, &Page::render);
            owned.reset(second);
            QVERIFY(first->isClosed());
            QCOMPARE(owned.get(), second);
            QVERIFY(!second->isClosed());
        }
        QVERIFY(second->isClosed());
    }
};

QTEST_MAIN(ScreenBlocTest)
#include "test_screen_bloc.moc"
