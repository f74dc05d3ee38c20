/*
 * Turns the exception from opening the database into log lines and a message to show. Errors of
 * type fb::Error are sorted by cause and returned early, so the environment is logged only for
 * other exceptions.
 */
#include "common/core/program/start_failure.h"

#include "fb/error.h"

namespace common {

TOpenFailure DescribeOpenFailure(const std::exception& error, const std::string& database_name,
                                 const std::vector<std::string>& environment) {
  TOpenFailure failure;
  // The pointer form of the cast gives null for any other exception type instead of throwing.
  if (const auto* db_error = dynamic_cast<const fb::Error*>(&error)) {
    if (fb::IsDatabaseUnavailable(*db_error)) {
      failure.log_lines.push_back("Database " + database_name + " unavailable");
      failure.shown = "База даних недоступна.";
    } else if (fb::IsServerUnavailable(*db_error)) {
      failure.log_lines.push_back("Server with database " + database_name + " unavailable");
      failure.shown = "Сервер недоступний.";
    } else {
      const std::string code = std::to_string(db_error->GdsCode());
      failure.log_lines.push_back("Error " + code + " while opening database: " + db_error->what());
      failure.shown = std::string(db_error->what()) + "\r\nКод помилки " + code;
    }
    return failure;
  }
  // No stack trace is available here; the slot stays empty.
  failure.log_lines.push_back(std::string("General error happened: ") + error.what() +
                              ". #13#10 Stack trace: ");
  failure.log_lines.push_back("Environment variables:");
  for (const std::string& line : environment) {
    // Cuts "PATH=/bin" to "PATH", since values may hold passwords; an entry without "=" is kept
    // whole, because find then returns npos.
    failure.log_lines.push_back(line.substr(0, line.find('=')));
  }
  failure.shown = std::string(error.what()) + "\r\n";
  return failure;
}

}  // namespace common
