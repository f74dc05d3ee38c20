/*
 * Reads a column as a string: NULL is tested first, byte values pass unchanged, and others go
 * through AsString.
 */
#include "scriptrunner/toolbox/fb_fields.h"

#include "fb/statement.h"

namespace qvs {

std::string BlobAsString(const fb::Statement& statement, std::size_t column) {
  if (statement.IsNull(column)) {
    return std::string();
  }
  const fb::Value value = statement.Get(column);
  if (value.Is<fb::Bytes>()) {
    return value.Get<fb::Bytes>().data;
  }
  return value.AsString();
}

}  // namespace qvs
