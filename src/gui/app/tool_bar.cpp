/*
 * Builds a main window's tool bar from a table of ToolSpec entries and finds its actions again by
 * object name.
 */
#include "gui/app/tool_bar.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include "gui/app/icons.h"
#include "gui/keys/key_hints.h"

namespace gui {

QToolBar* AddToolBar(QMainWindow& window, const QString& name, std::span<const ToolSpec> tools,
                     const std::function<void(const std::string&)>& run) {
  QToolBar* toolbar = window.addToolBar(name);
  // QMainWindow::saveState identifies tool bars by object name, so the name has to stay the same
  // between runs.
  toolbar->setObjectName(name);
  toolbar->setIconSize(QSize(24, 24));
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolSpec& tool : tools) {
    QAction* action = toolbar->addAction(ThemeIcon(tool.icon), QString::fromUtf8(tool.caption));
    action->setObjectName(QString::fromLatin1(tool.name));
    action->setToolTip(QString::fromUtf8(tool.hint));
    if (tool.key != QKeyCombination()) {
      ShowKey(*action, tool.key);
    }
    // The closure owns copies of the name and of `run`, so neither the span nor the caller's
    // function must outlive this call. The window is the connection's context and ends it when
    // destroyed.
    const std::string tool_name = tool.name;
    QObject::connect(action, &QAction::triggered, &window, [run, tool_name] { run(tool_name); });
    if (tool.separator_after) {
      toolbar->addSeparator();
    }
  }
  return toolbar;
}

QAction* FindToolAction(const QToolBar& toolbar, const QString& name) {
  for (QAction* action : toolbar.actions()) {
    if (action->objectName() == name) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace gui
