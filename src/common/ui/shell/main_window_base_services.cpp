// The services the main window offers the other windows: dialog stack, window bar hooks, interface
// settings and access checks, status bar, database messages, SMS log and tokens.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "common/core/program/database_facts.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/keys/key_hints.h"
#include "gui/app/mdi_area.h"
#include "gui/keys/menu_mnemonics.h"
#include "gui/app/status_bar.h"

namespace common {

void TfrmParentMain::AddDialog(QWidget* dialog) {
  dialog_list_.emplace_back(dialog);
  SendActivity();
}

void TfrmParentMain::DelDialog() {
  if (!dialog_list_.empty()) {
    dialog_list_.pop_back();
  }
}

QWidget* TfrmParentMain::TopDialog() const {
  return dialog_list_.empty() ? nullptr : dialog_list_.back().data();
}

void TfrmParentMain::AddFormButton(QWidget*) {}
void TfrmParentMain::DelFormButton(QWidget*) {}
void TfrmParentMain::ActFormButton(QWidget*) {}
void TfrmParentMain::ShowDocument(int, int, double, double, int) {}

void TfrmParentMain::ShowDocument(const std::string& code) {
  const auto [doc_type, id] = ParseShortDocumentCode(code);
  ShowDocument(id, doc_type, 0, 0, 0);
}

void TfrmParentMain::ApplyInterfaceSettings() {
  const TAppSettings* settings = CurrentSettings();
  if (options_.gen_default_config || settings == nullptr) {
    return;
  }
  const TSettingsNode panel = settings->PanelNode();
  for (QToolBar* toolbar : findChildren<QToolBar*>()) {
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
  if (QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    ApplyMenuSettings(*bar, settings->MenuNode());
  }
  DisableUnavailableActions();
}

void TfrmParentMain::ApplyMenuSettings(QMenuBar& bar, const TSettingsNode& menu) {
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

bool TfrmParentMain::ActionAvailable(const QAction&) const {
  return true;
}

void TfrmParentMain::DisableUnavailableActions() {
  // The stored default configuration takes the buttons' own hints.
  if (options_.gen_default_config) {
    return;
  }
  const QString hint = QStringLiteral("Ця дія в програмі недоступна");
  // Marked, so that a later pass gives back only what it took: entries disabled by the program's own
  // tables stay disabled.
  const char* const mark = "tornelUnavailable";
  const char* const own_hint = "tornelOwnHint";
  const auto update = [this, &hint, mark, own_hint](QAction* action) {
    if (action->isSeparator() || action->menu() != nullptr) {
      return;
    }
    if (ActionAvailable(*action)) {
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
  for (QToolBar* toolbar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (QAction* button : toolbar->actions()) {
      update(button);
    }
  }
  QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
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

QWidget* TfrmParentMain::OpenFormChecked(const FormFactory& create, const std::string& allowed) {
  if (AllowedNeedsLogin(allowed)) {
    // A fresh login each time; it does not change the user of the main window.
    const std::optional<int> user = login_handler_ ? login_handler_("") : std::nullopt;
    if (!user || !AllowedPermits(allowed, *user)) {
      return nullptr;
    }
  }
  QWidget* form = nullptr;
  try {
    form = create();
  } catch (...) {
    WriteToLog("Error creating form", 0);
    throw;
  }
  WriteToLog("Created form " + (form != nullptr ? form->objectName().toStdString() : std::string()), 2);
  return form;
}

QWidget* TfrmParentMain::OpenFormFromButton(const FormFactory& create, const QAction* button) {
  const TAppSettings* settings = CurrentSettings();
  const std::string allowed =
      settings != nullptr
          ? settings->PanelNode().Node(button->objectName().toStdString()).GetStr("Allowed", "")
          : "";
  return OpenFormChecked(create, allowed);
}

QWidget* TfrmParentMain::OpenFormFromMenu(const FormFactory& create, const QAction* menu_item) {
  std::string allowed;
  const TAppSettings* settings = CurrentSettings();
  const auto* parent_menu = qobject_cast<const QMenu*>(menu_item->parent());
  if (settings != nullptr && parent_menu != nullptr) {
    allowed = settings->MenuNode()
                  .Node(parent_menu->menuAction()->objectName().toStdString())
                  .Node(menu_item->objectName().toStdString())
                  .GetStr("Allowed", "");
  }
  return OpenFormChecked(create, allowed);
}

void TfrmParentMain::DrawStatusMessage(const QString& message) {
  status_bar_->DrawStatusMessage(message);
}

void TfrmParentMain::DrawStatusScaner(const QString& status) {
  status_bar_->DrawStatusScaner(status);
}

void TfrmParentMain::DrawStatusPercent(int percent) {
  status_bar_->DrawStatusPercent(percent);
}

void TfrmParentMain::DrawStatusRest(const std::string& tovar_code, const std::string& tovar_name) {
  DrawStatusMessage(QString::fromStdString(StatusRestText(*ftr_read_, tovar_code, tovar_name)));
}

void TfrmParentMain::LayoutStatusBar() {
  // The bar lays its panels out itself: panel 0 takes what the fixed panels leave.
  status_bar_->updateGeometry();
  status_bar_->update();
}

void TfrmParentMain::CheckDBMessages() {
  const std::int64_t last = ReadMessagesGenerator(*ftr_read_);
  auto* child = dynamic_cast<TDBMessageTarget*>(mdi_area_->ActiveForm());
  if (prev_message_id_ >= last || child == nullptr) {
    return;
  }
  const std::string text = CollectDatabaseMessages(*ftr_read_, prev_message_id_, last);
  if (QString::fromStdString(text).size() > 2) {
    prev_message_id_ = last;
    child->ShowDBMessage(QString::fromStdString(text));
  }
}

void TfrmParentMain::LogSMS(int sms_type, int sms_doc_id, const std::string& sms_text,
                            const std::string& sms_number) {
  // The queue belongs to the sending outside the programs: a message it cannot take must not stop the
  // work that sent it.
  try {
    common::LogSMS(*fdb_main_, sms_type, sms_doc_id, sms_text, sms_number);
  } catch (const std::exception& error) {
    WriteToLog(std::string("SMS not queued: ") + error.what(), LogLevel::kNormal);
  }
}

std::string TfrmParentMain::GetUserToken(int user_id, const std::string& service_name,
                                         const std::string& service_url) {
  return token_cache_.GetUserToken(*ftr_read_, user_id, service_name, service_url);
}

}  // namespace common
