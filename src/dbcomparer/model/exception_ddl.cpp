/*
 * Refreshes the target's differences through the base call, then returns the master's own ALTER
 * text if the message differs.
 */
#include "dbcomparer/model/exception.h"

namespace dbc {

std::string ExceptionDdl::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  ObjectDdl::GetAlterSQLFrom(master, restoring);
  return exception_.Has(osCompared) && HasDiff(exception_.Differences, diff::kMessage)
             ? master.Ddl().GetAlterSQL()
             : std::string();
}

}  // namespace dbc
