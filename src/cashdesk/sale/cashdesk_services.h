#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

#include "cashdesk/sale/favourites_panel.h"
#include "cashdesk/sale/sale_login.h"
#include "common/ui/host/main_hardware.h"

class QDialog;

namespace cashdesk {

// The services the sale window asks of the program: the login of a worker (nothing when
// cancelled), the choice between options (index, -1 when none), the goods picker (a code, or
// nothing), the scales (the reply's weight in grams, or nothing when they did not answer "ok"), and
// the program's hardware part: the service's settings and status and the fiscal register's state.
struct TCashdeskServices {
  common::TMainHardware* hardware = nullptr;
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
  common::TMainHardware& Hardware() const {
    if (hardware == nullptr) {
      throw std::logic_error("the sale window was given no hardware part");
    }
    return *hardware;
  }
};

}  // namespace cashdesk
