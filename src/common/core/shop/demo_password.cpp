/*
 * Looks up one worker's flag in the caller's transaction; a missing row, a null and any value but
 * 1 give false.
 */
#include "common/core/shop/demo_password.h"

#include "fb/statement.h"

namespace common {

bool UsesDemoPassword(fb::Transaction& read, int worker_id) {
  fb::Statement flag(read, "select demo_pass from r_workers where id = :ID");
  flag.SetParam("ID", worker_id);
  flag.Execute();
  const bool demo = flag.Fetch() && !flag.IsNull(0) && flag.Get(0).AsInt64() == 1;
  flag.Close();
  return demo;
}

}  // namespace common
