#pragma once

#include <functional>

class QWidget;

namespace gui {

// Edit boxes take what is typed into them: line edits, spin and date boxes, text edits and editable
// combo boxes, read-only or not.
bool IsEditBox(const QWidget& widget);
// An edit box the user can type into now.
bool TakesTyping(const QWidget& widget);
// The first control of `window`'s tab order, inside it, enabled, shown and reached by Tab, for which
// `wanted` holds; null when there is none.
QWidget* FirstInTabOrder(QWidget& window, const std::function<bool(const QWidget&)>& wanted);

}  // namespace gui
