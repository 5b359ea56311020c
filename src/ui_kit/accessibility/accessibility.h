// What a screen reader learns about the kit's custom-painted controls. The kit installs one
// accessible-interface factory (every kit control calls `install()` when it is built): a gesture
// area reports the role it was given (push button, link or menu item) with its focus, check and
// pop-up state and a press action; the data table reports a table of rows of cells; running text
// reports each of its links as a link of its own; and any widget may be given a role of its own.
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace velmo::ui_kit::accessibility {

// Installs the factory once; later calls do nothing.
void install();

// Reports `widget` with `role` (a container such as the menu panel or a popup card) instead of
// the role Qt gives its class.
void setRole(QWidget* widget, QAccessible::Role role);

// Sets `widget`'s accessible name and, when it differs from the one before, tells assistive
// technology that it changed, so a screen reader can read the new text out.
void announceName(QWidget* widget, const QString& name);

// Tells assistive technology that `widget` has just appeared with something to say (an alert).
void announceAlert(QWidget* widget);

// Sends `event` to assistive technology (while one listens) and to the observer.
void send(QAccessibleEvent& event);

// Sees every event the kit sends or causes through the functions above, whether or not assistive
// technology listens (tests; an empty function removes it).
using EventObserver = std::function<void(QObject* object, QAccessible::Event type)>;
void setEventObserver(EventObserver observer);

// Makes Tab go through the stops inside `groups` group by group, in the order given (a null group
// is skipped); inside a group the stops keep the order they had.
void orderTabFocus(const QList<QWidget*>& groups);

// What a widget says when read out (a table cell, say): its accessible name, else a label's
// plain text, else what its children say, joined with ", ".
[[nodiscard]] QString spokenText(const QWidget* widget);

}  // namespace velmo::ui_kit::accessibility
