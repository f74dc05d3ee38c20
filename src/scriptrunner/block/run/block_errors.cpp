/*
 * Turns a caught exception into a plain record and that record back into an exception. From sorts
 * the error by its dynamic type and copies what that type carries; Raise uses the recorded class
 * to throw the same kind later. The record holds the message by value, so it outlives the
 * exception, but the statement is only a pointer it does not own.
 */
#include "scriptrunner/block/run/block_errors.h"

#include <utility>

#include "fb/error.h"

namespace qvs {

EQVSBlockError::EQVSBlockError(const TQVSProcStatement* statement, std::string statement_text,
                               const std::string& message, std::string exception_name)
    : std::runtime_error(message),
      statement_(statement),
      statement_text_(std::move(statement_text)),
      exception_name_(std::move(exception_name)) {}

TQVSBlockError TQVSBlockError::From(const std::exception& error, const TQVSProcStatement* statement) {
  TQVSBlockError recorded;
  recorded.message = error.what();
  recorded.statement = statement;
  if (const auto* block_error = dynamic_cast<const EQVSBlockError*>(&error)) {
    recorded.error_class = BlockErrorClass::kBlock;
    // An unnamed block error is recorded under its class name; Raise maps that name back to an
    // empty one, so the error survives repeated rounds unchanged.
    recorded.name = block_error->ExceptionName().empty() ? "EQVSBlockError" : block_error->ExceptionName();
  } else if (const auto* database_error = dynamic_cast<const fb::Error*>(&error)) {
    recorded.error_class = BlockErrorClass::kDatabase;
    recorded.sql_code = database_error->SqlCode();
    recorded.gds_codes = database_error->GdsCodes();
    recorded.sql_state = database_error->SqlState();
    recorded.name = "EDatabaseError";
  } else {
    recorded.name = "Exception";
  }
  return recorded;
}

void TQVSBlockError::Raise() const {
  switch (error_class) {
    case BlockErrorClass::kDatabase:
      throw fb::Error(message, gds_codes, sql_code, sql_state);
    case BlockErrorClass::kBlock:
      throw EQVSBlockError(statement, {}, message, name == "EQVSBlockError" ? std::string() : name);
    case BlockErrorClass::kOther:
      // Leaves the switch for the final throw: the original type was not recorded, only its
      // message.
      break;
  }
  throw std::runtime_error(message);
}

}  // namespace qvs
