#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "fb/value.h"

class QComboBox;
class QLineEdit;
class QWidget;

// What the goods item's small dialogs (move, write-off, order, price) build and check alike.
namespace warehouse::stock_item {

QComboBox* Choice(QWidget* parent, const char* name);
QLineEdit* Edit(QWidget* parent, const char* name);
// The refusal of an OK: the message, and the dialog stays open.
[[noreturn]] void Refuse(const QString& message);
// One statement in a transaction of its own on the main connection.
void ExecuteOwn(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params);
// The rights and id a login gives, rights 0 for a wrong one.
std::pair<int, int> LoginRights(const QString& name, const QString& password);

}  // namespace warehouse::stock_item
