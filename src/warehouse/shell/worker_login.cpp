/*
 * Supplies what a login needs: the status text for a rights number, the parameters of a read-only
 * transaction, and the worker behind an access token, found by a stored procedure.
 */
#include "warehouse/shell/worker_login.h"

#include "fb/statement.h"

namespace warehouse {

std::optional<std::string> RightsStatusText(int rights) {
  switch (rights) {
    case -1:
      return "Невірне ім'я користувача";
    case 0:
      // The database answers a user nobody has as it answers a wrong password.
      return "Невірне ім'я користувача або пароль";
    case 1:
      return "Зареєстровано в системі з правами доступу \"Продавець\"";
    case 2:
      return "Зареєстровано в системі з правами доступу \"Оператор\"";
    case 3:
      return "Зареєстровано в системі з правами доступу \"Адміністратор\"";
    case 4:
      return "Зареєстровано в системі з правами доступу \"Розробник\"";
    case 5:
      return "Зареєстровано в системі з правами доступу \"Аналітик\"";
    default:
      return std::nullopt;
  }
}

fb::TransactionParams ReadOnlyWriteParams() {
  return {"read", "nowait", "rec_version", "read_committed"};
}

std::optional<TTokenWorker> FindTokenWorker(fb::Transaction& read, const std::string& token) {
  if (token.empty()) {
    return std::nullopt;
  }
  // The database compares hashes; the token itself is stored nowhere.
  fb::Statement select(read, "SELECT FIRST 1 ID, RIGHTS, NAME, SURNAME FROM TOKEN_WORKER(:TOKEN)");
  select.SetParam("TOKEN", token);
  select.Execute();
  // No row and a row with a null ID both mean that no worker was found.
  if (!select.Fetch() || select.IsNull(0)) {
    return std::nullopt;
  }
  TTokenWorker worker;
  worker.id = static_cast<int>(select.Get(0).AsInt64());
  // Null rights become -1, the same value a new TTokenWorker starts with, so they stay distinct
  // from a stored 0.
  worker.rights = select.IsNull(1) ? -1 : static_cast<int>(select.Get(1).AsInt64());
  worker.name = select.Get(2).AsString();
  // The space is added only with a surname, so a worker without one gets no trailing blank.
  if (!select.IsNull(3) && !select.Get(3).AsString().empty()) {
    worker.name += " " + select.Get(3).AsString();
  }
  return worker;
}

}  // namespace warehouse
