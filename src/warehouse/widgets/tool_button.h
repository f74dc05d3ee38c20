#pragma once

class QToolButton;
class QWidget;

namespace warehouse {

// A flat button of a window's tool bar: its object name (the key of its stored layout), its theme
// icon and its hint.
QToolButton* NewButton(const char* name, const char* icon, const char* hint, QWidget* parent = nullptr);

}  // namespace warehouse
