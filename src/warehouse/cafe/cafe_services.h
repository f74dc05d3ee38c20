#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace warehouse {

// A goods item chosen in the goods picker.
struct TPickedGoods {
  int id = 0;
  QString name;
  QString code;
};

// A worker who confirmed an action by a fresh login.
struct TCafeLogin {
  int user_id = -1;
  int rights = -1;
};

// The shared dialogs the café windows use, each shown modally; nothing when cancelled.
struct TCafeServices {
  // The goods picker (adding and editing goods there when allowed), started at a goods item.
  std::function<std::optional<TPickedGoods>(bool allow_edits, int start_tovar)> pick_goods;
  std::function<std::optional<TCafeLogin>()> login;
  // The price history of a goods item; true when it was closed with OK.
  std::function<bool(const QString& name, const QString& code, int tovar_id)> price_history;
  // The goods groups ticked in the group list: with the given ones ticked, or as it was left.
  std::function<std::optional<std::vector<int>>(const std::optional<std::vector<int>>& ticked)> choose_groups;
  // The day's cash hand-over proposing that amount for that day: the rights of the worker who
  // handed it over (nothing, or below 1, when nothing was handed over).
  std::function<std::optional<int>(double amount, const QDate& day)> hand_over;
  // The checks of a day printed dearer than they were sold.
  std::function<void(const QDate& day)> warning_checks;
};

}  // namespace warehouse
