/*
 * Answers Qt's requests for accessible interfaces and sends the kit's accessibility events. Qt
 * calls `factory` with an object; a role stored on the widget decides first, then the widget's
 * class. The text and table interfaces build their links and rows when asked for them and keep
 * them by index, so the same child comes back as the same pointer, which their `indexOfChild`
 * relies on. Names that were not set explicitly are gathered by `spokenText`. Events pass one
 * process-wide observer, directly or through `send`. Qt keeps the interface it has built for an
 * object, so the factory and a widget's role must be in place before the first request.
 */
#include "ui_kit/accessibility/accessibility.h"

#include "ui_kit/components/text_with_highlight.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/table/app_table.h"

#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>

#include <map>
#include <optional>
#include <utility>

namespace velmo::ui_kit::accessibility {

namespace {

// The dynamic property through which `setRole` passes a role, as an int, to `factory`.
const char* const roleProperty = "velmoAccessibleRole";

// Returned by reference so that `setEventObserver` can replace it; as a local static it exists
// from the first use on.
EventObserver& eventObserver() {
    static EventObserver observer;
    return observer;
}

// Calling an empty std::function throws, so the observer is tested before the call.
void observe(QObject* object, QAccessible::Event type) {
    if (const auto& observer = eventObserver()) {
        observer(object, type);
    }
}

// `toString` gives the portable form by default, so the key names do not change with the language
// of the interface.
QStringList pressKeys() {
    return {QKeySequence(Qt::Key_Space).toString(), QKeySequence(Qt::Key_Return).toString()};
}

// An interface that is no QObject lives in Qt's cache under an id; its owner hands them out.
class ChildInterfaces {
public:
    ChildInterfaces() = default;
    // Two copies would hold the same ids and delete the same interfaces twice, so copying is ruled
    // out.
    ChildInterfaces(const ChildInterfaces&) = delete;
    ChildInterfaces& operator=(const ChildInterfaces&) = delete;
    // Deleting by id removes the interface from Qt's cache and destroys it, so the children go
    // together with the interface that owns this object.
    ~ChildInterfaces() {
        for (const auto& [index, id] : _ids) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // Returns the interface kept for `index`, or calls `make` for a new one. `make` must return a
    // fresh heap object that is not registered yet: registering hands it to Qt's cache, and only
    // the id is kept here.
    template <class Make>
    QAccessibleInterface* at(int index, Make make) {
        if (const auto found = _ids.find(index); found != _ids.end()) {
            // The id can outlast its interface. The lookup then gives null, and a new interface is
            // made below and takes over the entry.
            if (auto* iface = QAccessible::accessibleInterface(found->second)) {
                return iface;
            }
        }
        QAccessibleInterface* iface = make();
        _ids[index] = QAccessible::registerAccessibleInterface(iface);
        return iface;
    }

private:
    std::map<int, QAccessible::Id> _ids;
};

// --- gesture areas ------------------------------------------------------------------------------

class GestureAreaAccessible final : public QAccessibleWidget {
public:
    explicit GestureAreaAccessible(GestureArea* area)
        : QAccessibleWidget(area, area->accessibleRole()) {}

    [[nodiscard]] GestureArea* area() const { return static_cast<GestureArea*>(widget()); }

    // Read from the area at each request, so a role changed later is reported even though the base
    // class was given the one at construction.
    [[nodiscard]] QAccessible::Role role() const override { return area()->accessibleRole(); }

    // A name set on the widget wins; only an empty one is replaced by what the area's child says.
    // Other kinds of text stay as the base class gives them.
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty() && area()->child()) {
            text = spokenText(area()->child());
        }
        return text;
    }

    // Adds the area's own state to the widget's. `checked()` and `popupOpen()` are optionals, and
    // an empty one means the area has no such state at all: a `checked()` holding false gives a
    // checkable, unchecked control, while an empty one leaves both flags unset.
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool interactive = !area()->isInteractionDisabled();
        state.focusable = interactive;
        // Or-ed, so a widget that Qt already reports as disabled stays so even when interaction is
        // allowed.
        state.disabled = state.disabled || !interactive;
        if (const auto checked = area()->checked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        if (const auto open = area()->popupOpen()) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = *open;
            state.collapsed = !*open;
        }
        return state;
    }

    // An area with interaction disabled does not offer the press action, in step with the disabled
    // flag in `state()`.
    [[nodiscard]] QStringList actionNames() const override {
        if (area()->isInteractionDisabled()) {
            return QAccessibleWidget::actionNames();
        }
        return QAccessibleWidget::actionNames() << pressAction();
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            area()->activate();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == pressAction()) {
            return pressKeys();
        }
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

// --- running text with links --------------------------------------------------------------------

class LinkAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The link is known by its place in the text, not by its words: if the text changes, this
    // interface speaks for whichever link now stands at `index`.
    LinkAccessible(TextWithHighlight* text, int index) : _text(text), _index(index) {}

    // Fails once the widget is destroyed or the text has fewer links. Made for index 2, it turns
    // invalid when a new text has two links, since 2 < 2 is false.
    [[nodiscard]] bool isValid() const override { return _text && _index < _text->linkCount(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        auto* parentInterface = parent();
        return parentInterface ? parentInterface->window() : nullptr;
    }
    // Asks Qt for the text's interface each time instead of storing a pointer, which could dangle.
    // The result can be null once the widget is gone, so `window()` tests it.
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(_text.data());
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        if (t == QAccessible::Name) {
            return _text->linkText(_index);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    // `linkRect` is taken as relative to the text widget; Qt expects screen coordinates, hence the
    // mapping of the corner.
    [[nodiscard]] QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = _text->linkRect(_index);
        return QRect(_text->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Link; }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        // The keyboard focus belongs to the whole text widget, so a link counts as focused only
        // when the widget has focus and names this link.
        state.focused = _text->hasFocus() && _text->focusedLink() == _index;
        state.invisible = !_text->isVisible();
        state.linked = true;
        return state;
    }

    // The cast must come before the conversion to void*: with two base classes the action part
    // lies at another address than the start of the object, and the caller turns the pointer
    // straight back into an action interface.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        // A client may still hold this interface after the text changed, so the index is checked
        // before it is used.
        if (actionName == pressAction() && isValid()) {
            _text->activateLink(_index);
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override {
        return actionName == pressAction() ? pressKeys() : QStringList();
    }

private:
    // Becomes null by itself when the widget is destroyed; `isValid()` builds on this.
    QPointer<TextWithHighlight> _text;
    int _index;
};

// Reports the links as children although they are no widgets; the text as a whole still reads as
// one name.
class TextAccessible final : public QAccessibleWidget {
public:
    explicit TextAccessible(TextWithHighlight* text)
        : QAccessibleWidget(text, QAccessible::StaticText) {}

    [[nodiscard]] TextWithHighlight* label() const {
        return static_cast<TextWithHighlight*>(widget());
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = spokenText(label());
        }
        return text;
    }

    [[nodiscard]] int childCount() const override { return label()->linkCount(); }
    // Checks the range first, so the cache holds no entry for an index that had no link when it
    // was asked for.
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        auto* text = label();
        return _links.at(index, [text, index] { return new LinkAccessible(text, index); });
    }
    // Comparing pointers works because `child` returns the cached interface for an index, not a
    // new one per call.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child) {
                return i;
            }
        }
        return -1;
    }
    // A negative `focusedLink()` means that no link has the focus inside the text.
    [[nodiscard]] QAccessibleInterface* focusChild() const override {
        const int focused = label()->focusedLink();
        return label()->hasFocus() && focused >= 0 ? child(focused) : nullptr;
    }

private:
    // Mutable because Qt's `child()` is const while the cache fills on demand.
    mutable ChildInterfaces _links;
};

// --- the data table -----------------------------------------------------------------------------

class TableAccessible;

// One row of the table (row −1 is the header); its children are the row's cells.
class RowAccessible final : public QAccessibleInterface {
public:
    RowAccessible(AppTable* table, int row) : _table(table), _row(row) {}

    // The header stays valid in an empty table, since -1 < 0 holds, while row 0 does not. A data
    // row turns invalid when the table shrinks to its index or below.
    [[nodiscard]] bool isValid() const override { return _table && _row < _table->rowCount(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        auto* parentInterface = parent();
        return parentInterface ? parentInterface->window() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(_table.data());
    }
    // Zero for an invalid row, which also keeps the loops over the columns below from touching a
    // table that is gone.
    [[nodiscard]] int childCount() const override { return isValid() ? _table->columnCount() : 0; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        if (!isValid()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(_table->cell(_row, index));
    }
    // Compares the widgets behind the interfaces, since the cells, unlike the rows, are QObjects.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        if (!isValid() || !child) {
            return -1;
        }
        for (int column = 0; column < childCount(); ++column) {
            if (_table->cell(_row, column) == child->object()) {
                return column;
            }
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        for (int column = 0; column < childCount(); ++column) {
            auto* cell = child(column);
            if (cell && cell->rect().contains(x, y)) {
                return cell;
            }
        }
        return nullptr;
    }
    [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }

    // Joins the names of the cells and leaves out the empty ones: "Anna", "" and "42" read as
    // "Anna, 42", without a doubled comma.
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        QStringList parts;
        for (int column = 0; column < childCount(); ++column) {
            if (auto* cell = child(column)) {
                if (const QString said = cell->text(QAccessible::Name); !said.isEmpty()) {
                    parts << said;
                }
            }
        }
        return parts.join(QStringLiteral(", "));
    }
    void setText(QAccessible::Text, const QString&) override {}

    [[nodiscard]] QRect rect() const override {
        // Starts as a null rectangle, which `united` ignores, so the result is the bounds of the
        // cells alone, or null if there are none.
        QRect united;
        for (int column = 0; column < childCount(); ++column) {
            if (auto* cell = child(column)) {
                united = united.united(cell->rect());
            }
        }
        return united;
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Row; }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.invisible = !isValid() || !_table->isVisible();
        return state;
    }

private:
    QPointer<AppTable> _table;
    int _row;
};

// Puts rows between the table and its cells, a level that has no widget of its own.
class TableAccessible final : public QAccessibleWidget {
public:
    explicit TableAccessible(AppTable* table) : QAccessibleWidget(table, QAccessible::Table) {}

    [[nodiscard]] AppTable* table() const { return static_cast<AppTable*>(widget()); }

    // The header row first, then one per data row.
    [[nodiscard]] int childCount() const override { return table()->rowCount() + 1; }
    // Child indexes run one ahead of row numbers. With three data rows there are four children:
    // index 0 is row -1, the header, and index 3 is row 2.
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return rowInterface(index - 1);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child) {
                return i;
            }
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            auto* row = child(i);
            if (row && row->rect().contains(x, y)) {
                return row;
            }
        }
        return nullptr;
    }

    // Takes a row number, not a child index, and does not check its range.
    // `CellAccessible::parent` comes here too, so a cell's parent is the very object the table
    // lists as its child.
    [[nodiscard]] QAccessibleInterface* rowInterface(int row) const {
        auto* owner = table();
        return _rows.at(row, [owner, row] { return new RowAccessible(owner, row); });
    }

private:
    mutable ChildInterfaces _rows;
};

class CellAccessible final : public QAccessibleWidget {
public:
    explicit CellAccessible(AppTableCell* cell) : QAccessibleWidget(cell, QAccessible::Cell) {}

    // Rows below zero are the header, so the same cell class serves for column headers and for
    // data.
    [[nodiscard]] QAccessible::Role role() const override {
        const auto place = this->place();
        return place && place->first < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = spokenText(widget());
        }
        return text;
    }

    // The cell's row, not the table widget it is laid out in.
    [[nodiscard]] QAccessibleInterface* parent() const override {
        const auto place = this->place();
        // A table that was given a role by `setRole` has a plain widget interface. The dynamic
        // cast then yields null, and the cell falls back to its parent widget, as does a cell
        // without a place in a table.
        const auto* tableInterface =
            place ? dynamic_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(table()))
                  : nullptr;
        return tableInterface ? tableInterface->rowInterface(place->first)
                              : QAccessibleWidget::parent();
    }

private:
    // Null unless the cell's direct parent widget is an AppTable.
    [[nodiscard]] AppTable* table() const {
        return qobject_cast<AppTable*>(widget()->parentWidget());
    }
    // The first number is the row. It is looked up at each call and not stored, so the role and
    // the parent follow the table's present layout.
    [[nodiscard]] std::optional<std::pair<int, int>> place() const {
        auto* table = this->table();
        return table ? table->placeOf(static_cast<AppTableCell*>(widget())) : std::nullopt;
    }
};

// --- the factory --------------------------------------------------------------------------------

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        return nullptr;
    }
    // Must come before the class checks: a role set explicitly replaces the kit's own interface,
    // along with its press action, rows or links.
    if (const QVariant role = widget->property(roleProperty); role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    if (auto* area = qobject_cast<GestureArea*>(widget)) {
        return new GestureAreaAccessible(area);
    }
    if (auto* text = qobject_cast<TextWithHighlight*>(widget)) {
        return new TextAccessible(text);
    }
    if (auto* table = qobject_cast<AppTable*>(widget)) {
        return new TableAccessible(table);
    }
    if (auto* cell = qobject_cast<AppTableCell*>(widget)) {
        return new CellAccessible(cell);
    }
    // Null leaves the widget to the other factories and to Qt's own interfaces.
    return nullptr;
}

}  // namespace

void install() {
    // The initialiser of a local static runs on the first call only, which makes repeated calls
    // harmless.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

void setRole(QWidget* widget, QAccessible::Role role) {
    // The property has an effect only through the factory, so setting a role also makes sure that
    // the factory is there. Set the role before Qt first asks for the widget's interface, because
    // that interface is kept.
    install();
    widget->setProperty(roleProperty, static_cast<int>(role));
}

void announceName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() == name) {
        return;
    }
    // Qt tells assistive technology of the new name.
    widget->setAccessibleName(name);
    // Only the observer is told here; `send` would announce the change to assistive technology a
    // second time.
    observe(widget, QAccessible::NameChanged);
}

void announceAlert(QWidget* widget) {
    // The event can live on the stack because it is handled before `send` returns.
    QAccessibleEvent event(widget, QAccessible::Alert);
    send(event);
}

void send(QAccessibleEvent& event) {
    observe(event.object(), event.type());
    QAccessible::updateAccessibility(&event);
}

void setEventObserver(EventObserver observer) {
    eventObserver() = std::move(observer);
}

// Works in two passes: it first collects the stops of all groups, then links each to the next.
// Linking while walking would change the chain being read. If the chain runs a1, a2, b1 and the
// groups are given as B, A, the stops are b1, a1, a2, joined as b1 to a1 and a1 to a2.
void orderTabFocus(const QList<QWidget*>& groups) {
    QList<QWidget*> stops;
    for (QWidget* group : groups) {
        if (!group) {
            continue;
        }
        // The whole focus chain of the window, read from the group on.
        QWidget* widget = group;
        do {
            const bool inside = widget == group || group->isAncestorOf(widget);
            // A widget reached through two groups, nested or repeated, keeps its first place.
            if (inside && (widget->focusPolicy() & Qt::TabFocus) && !stops.contains(widget)) {
                stops << widget;
            }
            widget = widget->nextInFocusChain();
        } while (widget && widget != group);
    }
    // Starts at the second stop, so an empty list or a single stop changes nothing.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

// Calls itself for the children, so nested containers are read to any depth. They are read in the
// order of the child list, which need not match their places on the screen.
QString spokenText(const QWidget* widget) {
    if (!widget) {
        return {};
    }
    if (!widget->accessibleName().isEmpty()) {
        return widget->accessibleName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget);
        label && !label->text().isEmpty()) {
        // For AutoText the content decides, by Qt's own guess, whether the text is markup.
        const bool rich =
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!rich) {
            return label->text();
        }
        // Goes through a document to drop the tags: "<b>Total</b> 5" is read as "Total 5".
        // `simplified` turns line breaks into spaces.
        QTextDocument plain;
        plain.setHtml(label->text());
        return plain.toPlainText().simplified();
    }
    QStringList parts;
    for (const QObject* child : widget->children()) {
        const auto* childWidget = qobject_cast<const QWidget*>(child);
        // Tests `isHidden` rather than visibility, so the parts of a page that is not on the
        // screen yet still count. Child windows, such as dialogs, are not part of what the widget
        // says.
        if (!childWidget || childWidget->isWindow() || childWidget->isHidden()) {
            continue;
        }
        if (const QString said = spokenText(childWidget); !said.isEmpty()) {
            parts << said;
        }
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace velmo::ui_kit::accessibility
