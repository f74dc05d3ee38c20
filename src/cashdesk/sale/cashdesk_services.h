#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cashdesk/sale/favourites_panel.h"

class QDialog;

namespace cashdesk {

// A worker who logged in.
struct TLogin {
  int user_id = -1;
  int rights = -1;
};

// The services the sale window asks of the program: the login of a worker (nothing when
// cancelled), the choice between options (index, -1 when none), the goods picker (a code, or
// nothing), the scales (the reply's weight in grams, or nothing when they did not answer "ok").
struct TCashdeskServices {
  std::function<std::optional<TLogin>()> login;
  std::function<int(const QString& question, const QStringList& options)> choose_option;
  std::function<std::optional<QString>()> pick_goods;
  // The goods picker for a favourite button: the goods and its name.
  std::function<std::optional<TPickedGoods>()> pick_favourite;
  std::function<std::optional<int>()> read_scales;
  // Shows a dialog modally; true on OK.
  std::function<bool(QDialog&)> run_modal;

  // The login, or nothing when the program gives none.
  std::optional<TLogin> Login() const { return login ? login() : std::nullopt; }
};

}  // namespace cashdesk
