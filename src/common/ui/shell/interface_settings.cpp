#include "common/ui/shell/interface_settings.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "common/core/program/abort.h"
#include "common/core/program/main_services.h"
#include "common/core/settings/app_settings.h"
#include "fb/error.h"
#include "gui/app/prompter.h"
#include "gui/keys/key_hints.h"
#include "gui/keys/menu_mnemonics.h"

namespace common {

void TInterfaceSettings::Apply(const TAppSettings& settings) {
  const TSettingsNode panel = settings.PanelNode();
  for (QToolBar* toolbar : window_.findChildren<QToolBar*>()) {
    for (QAction* button : toolbar->actions()) {
      if (button->isSeparator()) {
        continue;
      }
      const TSettingsNode node = panel.Node(button->objectName().toStdString());
      button->setVisible(node.GetBool("Visible", false));
      // A button without a hint of its own once stored its caption, an internal key, as its title:
      // that and an empty title keep the button's own hint.
      const QString title = QString::fromStdString(node.GetStr("Title", ""));
      if (!title.isEmpty() && title != button->text()) {
        button->setToolTip(gui::HintWithKey(title, button->shortcut()[0]));
      }
    }
  }
  if (QMenuBar* bar = window_.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    ApplyMenu(*bar, settings.MenuNode());
  }
  DisableUnavailable();
}

void TInterfaceSettings::ApplyMenu(QMenuBar& bar, const TSettingsNode& menu) {
  for (QAction* item : bar.actions()) {
    if (item->isSeparator()) {
      continue;
    }
    const TSettingsNode node = menu.Node(item->objectName().toStdString());
    item->setText(QString::fromStdString(node.GetStr("Title", "")));
    item->setVisible(node.GetBool("Visible", false));
    // Sub-items of a hidden item keep what they had.
    if (!item->isVisible() || item->menu() == nullptr) {
      continue;
    }
    for (QAction* sub_item : item->menu()->actions()) {
      if (sub_item->isSeparator()) {
        continue;
      }
      const TSettingsNode sub_node = node.Node(sub_item->objectName().toStdString());
      sub_item->setText(QString::fromStdString(sub_node.GetStr("Title", "")));
      sub_item->setVisible(sub_node.GetBool("Visible", false));
    }
  }
  // The stored titles carry no markers; the visible items get their letters here.
  gui::AssignMnemonics(bar);
}

void TInterfaceSettings::DisableUnavailable() {
  const QString hint = QStringLiteral("Ця дія в програмі недоступна");
  // Marked, so that a later pass gives back only what it took: entries disabled by the program's own
  // tables stay disabled.
  const char* const mark = "tornelUnavailable";
  const char* const own_hint = "tornelOwnHint";
  const auto update = [this, &hint, mark, own_hint](QAction* action) {
    if (action->isSeparator() || action->menu() != nullptr) {
      return;
    }
    if (available_(*action)) {
      if (action->property(mark).toBool()) {
        action->setProperty(mark, false);
        action->setEnabled(true);
        action->setToolTip(action->property(own_hint).toString());
        action->setStatusTip(QString());
      }
      return;
    }
    if (!action->property(mark).toBool() || action->toolTip() != hint) {
      action->setProperty(own_hint, action->toolTip());
    }
    action->setProperty(mark, true);
    action->setEnabled(false);
    action->setToolTip(hint);
    action->setStatusTip(hint);
  };
  // The main window's own bars: the child windows' navigators are theirs to manage.
  for (QToolBar* toolbar : window_.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (QAction* button : toolbar->actions()) {
      update(button);
    }
  }
  QMenuBar* bar = window_.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (bar == nullptr) {
    return;
  }
  for (QAction* item : bar->actions()) {
    if (QMenu* menu = item->menu()) {
      // A disabled item tells why only through its hint.
      menu->setToolTipsVisible(true);
      for (QAction* sub_item : menu->actions()) {
        update(sub_item);
      }
    }
  }
}

QWidget* TInterfaceSettings::OpenChecked(const FormFactory& create, const std::string& allowed) {
  if (AllowedNeedsLogin(allowed)) {
    // A fresh login each time; it does not change the user of the main window.
    const std::optional<int> user = AskLogin("");
    if (!user || !AllowedPermits(allowed, *user)) {
      return nullptr;
    }
  }
  QWidget* form = nullptr;
  try {
    form = create();
  } catch (const fb::Error&) {
    log_("Error creating form", 0);
    throw;  // the main window's handling of database errors (a lost connection ends the program)
  } catch (const AbortError&) {
    throw;
  } catch (const std::exception& error) {
    // Said on screen, not only in the log: the user must know why the window did not open.
    log_(std::string("Error creating form: ") + error.what(), 0);
    ShowErrorAndAbort(
        [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
        std::string("Вікно не вдалося відкрити: ") + error.what());
  }
  log_("Created form " + (form != nullptr ? form->objectName().toStdString() : std::string()), 2);
  return form;
}

QWidget* TInterfaceSettings::OpenFromButton(const FormFactory& create, const QAction& button,
                                            const TAppSettings* settings) {
  const std::string allowed =
      settings != nullptr
          ? settings->PanelNode().Node(button.objectName().toStdString()).GetStr("Allowed", "")
          : "";
  return OpenChecked(create, allowed);
}

QWidget* TInterfaceSettings::OpenFromMenu(const FormFactory& create, const QAction& menu_item,
                                          const TAppSettings* settings) {
  std::string allowed;
  const auto* parent_menu = qobject_cast<const QMenu*>(menu_item.parent());
  if (settings != nullptr && parent_menu != nullptr) {
    allowed = settings->MenuNode()
                  .Node(parent_menu->menuAction()->objectName().toStdString())
                  .Node(menu_item.objectName().toStdString())
                  .GetStr("Allowed", "");
  }
  return OpenChecked(create, allowed);
}

}  // namespace common
