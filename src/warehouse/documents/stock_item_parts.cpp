/*
 * Gives a group of dialogs their named input widgets, a refusal that ends the running action by
 * exception, and access to the main connection for one-off statements and login checks. No state
 * is kept here between calls.
 */
#include "warehouse/documents/stock_item_parts.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "common/core/program/abort.h"
#include "common/core/shop/cash_handover.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"

namespace warehouse::stock_item {

QComboBox* Choice(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  return combo;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// Leaves by exception once the message has been shown, so a caller needs no return after a failed
// check.
void Refuse(const QString& message) {
  gui::CurrentPrompter().ShowError(message);
  throw common::AbortError();
}

void ExecuteOwn(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params) {
  common::InOwnTransaction(common::MainHost().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
  });
}

// The id comes first and the rights second. Negative values are raised to 0, so -1 and -1 give {0,
// 0}.
std::pair<int, int> LoginRights(const QString& name, const QString& password) {
  const common::THandoverLogin login =
      common::CheckLogin(common::MainHost().fdbMain(), name.toStdString(), password.toStdString());
  return {std::max(login.user_id, 0), std::max(login.rights, 0)};
}

}  // namespace warehouse::stock_item
