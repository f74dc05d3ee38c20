/*
 * Builds a main window whose toolbar and menu actions get fixed object names in the constructor,
 * so that a test can fetch them through Action.
 */
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <initializer_list>
#include <string>

#include "common/ui/shell/main_window_base.h"

namespace common {

// The shell: a program's main window with one toolbar and one menu, as the programs build theirs.
class TestMain : public TfrmParentMain {
 public:
  explicit TestMain(TStartPlace place, std::string code_name = "app_tarvo")
      : TfrmParentMain(std::move(place)) {
    SetAppCodeName(std::move(code_name));
    SetAppHumanName("Тест");
    auto* toolbar = addToolBar(QStringLiteral("Головна"));
    // QMainWindow::saveState and restoreState recognise a toolbar by its object name, so it needs
    // one.
    toolbar->setObjectName(QStringLiteral("tlbMain"));
    for (const char* name : {"tbtGoods", "tbtNew"}) {
      QAction* action = toolbar->addAction(QString::fromLatin1(name));
      action->setObjectName(QString::fromLatin1(name));
      action->setToolTip(QStringLiteral("підказка"));
    }
    AddMenu("mnuRefs", "Довідники", {"mnuGoods", "mnuWorkers"});
    AddMenu("mnuService", "Сервіс", {"mnuConfig"});
  }

  // Searches the whole child tree and gives null for an unknown name, so check the result before
  // use.
  QAction* Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

 private:
  void AddMenu(const char* name, const char* title, std::initializer_list<const char*> items) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
    // The name goes to the menu's own action, not to the QMenu, which lets Action find menus too.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) {
      menu->addAction(QString::fromLatin1(item))->setObjectName(QString::fromLatin1(item));
    }
  }
};

}  // namespace common
