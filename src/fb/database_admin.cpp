#include "fb/database_admin.h"

#include <firebird/Interface.h>

#include "fb/attachment.h"
#include "fb/client.h"
#include "fb/core.h"

namespace fb {

void ExecuteCreateDatabase(std::string_view statement, int dialect, std::string_view client_library) {
  const std::shared_ptr<Client> client = Client::Load(client_library);
  const std::string text(statement);
  Status status(*client);
  FB_BOOLEAN is_create = false;
  Firebird::IAttachment* created =
      client->util()->executeCreateDatabase(status.get(), static_cast<unsigned>(text.size()), text.c_str(),
                                            static_cast<unsigned>(dialect), &is_create);
  status.Check();
  if (created == nullptr) {
    throw Error(is_create ? "the database was not created" : "not a CREATE DATABASE statement");
  }
  created->detach(status.get());
  if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
    created->release();
    status.Throw();
  }
}

void SetStatementDialect(Attachment& attachment, int dialect) {
  if (dialect < 1 || dialect > 3) {
    throw Error("SQL dialect " + std::to_string(dialect) + " is not 1, 2 or 3");
  }
  attachment.core()->dialect = dialect;
}

}  // namespace fb
