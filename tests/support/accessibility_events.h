// Records what the program tells assistive technology: while a recorder lives, every event the UI
// kit sends or causes (object and type) is noted, whether or not a screen reader listens.
#pragma once

#include "ui_kit/accessibility/accessibility.h"

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>

namespace velmo::test {

class AccessibilityEvents final {
public:
    AccessibilityEvents() {
        events().clear();
        ui_kit::accessibility::setEventObserver(&record);
    }
    ~AccessibilityEvents() { ui_kit::accessibility::setEventObserver({}); }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    // How many events of `type` were sent for `object`.
    [[nodiscard]] int count(const QObject* object, QAccessible::Event type) const {
        int found = 0;
        for (const auto& [sender, sent] : events()) {
            found += sender.data() == object && sent == type ? 1 : 0;
        }
        return found;
    }
    void clear() { events().clear(); }

private:
    static QList<std::pair<QPointer<QObject>, QAccessible::Event>>& events() {
        static QList<std::pair<QPointer<QObject>, QAccessible::Event>> recorded;
        return recorded;
    }
    static void record(QObject* object, QAccessible::Event type) {
        events().append({object, type});
    }
};

}  // namespace velmo::test
