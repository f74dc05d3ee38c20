#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cashdesk/sale/check/sale_login.h"
#include "cashdesk/sale/lines/favourites_panel.h"

class QDialog;

namespace cashdesk {

// The program's dialogs the sale window shows: the login of a worker (nothing when cancelled), the
// choice between options (index, -1 when none), the goods picker (a code, or nothing) and a modal
// dialog of the window's own (true on OK). The window hands each to the part that asks it; one the
// program does not give is not shown.
struct TSaleDialogs {
  std::function<std::optional<TLogin>()> login;
  std::function<int(const QString& question, const QStringList& options)> choose_option;
  std::function<std::optional<QString>()> pick_goods;
  // The goods picker for a favourite button: the goods and its name.
  std::function<std::optional<TPickedGoods>()> pick_favourite;
  std::function<bool(QDialog&)> run_modal;

  // The login, or nothing when the program gives none.
  std::optional<TLogin> Login() const { return login ? login() : std::nullopt; }
};

}  // namespace cashdesk
