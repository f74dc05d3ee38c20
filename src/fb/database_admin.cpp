/*
 * Creates databases by statement, dropping the attachment that comes with each, and sets an
 * attachment's dialect.
 */
#include "fb/database_admin.h"

#include <firebird/Interface.h>

#include "fb/attachment.h"
#include "fb/core.h"

namespace fb {

void ExecuteCreateDatabase(std::string_view statement, int dialect, std::string_view client_library) {
  Attachment::CreateByStatement(statement, dialect, {}, {}, client_library).Detach();
}

void SetStatementDialect(Attachment& attachment, int dialect) {
  // The check comes first, so a refused value such as 4 changes nothing.
  if (dialect < 1 || dialect > 3) {
    throw Error("SQL dialect " + std::to_string(dialect) + " is not 1, 2 or 3");
  }
  attachment.core()->dialect = dialect;
}

}  // namespace fb
