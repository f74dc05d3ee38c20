#pragma once

#include <QKeyCombination>
#include <QString>
#include <functional>
#include <span>
#include <string>

class QAction;
class QMainWindow;
class QToolBar;

namespace gui {

// One button of a main window's tool bar: its object name (the key of its settings), caption, hint
// and theme icon, and whether a separator follows it.
struct ToolSpec {
  const char* name;
  const char* caption;
  const char* hint;
  const char* icon;
  bool separator_after = false;
  // The window key that does the same, shown in the hint.
  QKeyCombination key = {};
};

// Adds the tool bar of icon-only buttons in the given order; `run` gets the button's name.
QToolBar* AddToolBar(QMainWindow& window, const QString& name, std::span<const ToolSpec> tools,
                     const std::function<void(const std::string&)>& run);
// The tool bar's action of that object name; null when there is none.
QAction* FindToolAction(const QToolBar& toolbar, const QString& name);

}  // namespace gui
