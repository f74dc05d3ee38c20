/*
 * Reads parameter names from the head of an "execute block" text and runs Firebird maintenance
 * tasks through the service manager. TaskOfCode turns an item's code into a task, and
 * RunServiceTask carries it out with the login of an attachment that is already open. SQL blocks
 * are a task kind too, but the service call does nothing for them.
 */
#include "warehouse/settings/db_service_tasks.h"

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "fb/service.h"

namespace warehouse {
namespace {

// Expects lower-cased text, so capitals are not tested. Bytes from 0x80 up count as letters, which
// keeps UTF-8 words whole.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Position just past the words "execute block" (any blanks between) that begin the text, or npos.
std::size_t AfterExecuteBlock(const std::string& lower) {
  std::size_t at = 0;
  while (at < lower.size() && IsBlank(lower[at])) {
    ++at;
  }
  if (lower.compare(at, 7, "execute") != 0) {
    return std::string::npos;
  }
  std::size_t next = at + 7;
  if (next >= lower.size() || !IsBlank(lower[next])) {
    return std::string::npos;
  }
  while (next < lower.size() && IsBlank(lower[next])) {
    ++next;
  }
  // The word must end here: "execute block(" is accepted, "execute blocks" is not.
  if (lower.compare(next, 5, "block") == 0 && (next + 5 == lower.size() || !IsWordChar(lower[next + 5]))) {
    return next + 5;
  }
  return std::string::npos;
}

}  // namespace

// For "execute block (Id integer = ?, Total numeric(10, 2) = ?)" the result is "Id" and "Total":
// the comma in "(10, 2)" lies at depth 1 and does not split. A text that does not begin so, or has
// no list, gives no names.
std::vector<std::string> BlockParameterNames(std::string_view block) {
  const std::string lower = base::AsciiLower(block);
  std::size_t at = AfterExecuteBlock(lower);
  if (at == std::string::npos) {
    return {};
  }
  while (at < lower.size() && IsBlank(lower[at])) {
    ++at;
  }
  if (at >= lower.size() || lower[at] != '(') {
    return {};
  }
  std::vector<std::string> names;
  std::string current;
  int depth = 0;
  // Keeps the first word of the piece gathered so far and drops its type and default. A blank
  // piece adds nothing, so "()" yields an empty result.
  const auto take = [&names, &current] {
    std::size_t start = 0;
    while (start < current.size() && IsBlank(current[start])) {
      ++start;
    }
    std::size_t end = start;
    while (end < current.size() && !IsBlank(current[end]) && current[end] != '(') {
      ++end;
    }
    if (end > start) {
      names.push_back(current.substr(start, end - start));
    }
    current.clear();
  };
  // Names are taken from the text as written, the list read on its lower-case copy.
  for (std::size_t i = at + 1; i < lower.size(); ++i) {
    const char c = lower[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) {
        take();
        break;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      take();
      continue;
    }
    // One index serves both texts because lowering ASCII letters does not change the length.
    current += block[i];
  }
  return names;
}

TServiceTask TaskOfCode(std::string_view item_code) {
  const std::string code = base::AsciiUpper(item_code);
  if (code == "SVC_SWEEP") {
    return TServiceTask::kSweep;
  }
  if (code == "SVC_VALIDATE") {
    return TServiceTask::kValidate;
  }
  if (code == "SVC_STATISTICS") {
    return TServiceTask::kStatistics;
  }
  // A code that names no service task is taken as an SQL block, not as an error.
  return TServiceTask::kSqlBlock;
}

void RunServiceTask(const fb::Attachment& attachment, TServiceTask task, const fb::ServiceLineFn& on_line) {
  fb::ConnectionParams login;
  // Only the login is carried over, and a parameter the attachment lacks is left unset.
  for (const char* name : {"user_name", "password", "sql_role_name"}) {
    if (const auto value = attachment.params().Get(name)) {
      login.Set(name, *value);
    }
  }
  // The service manager is reached by server, while the tasks need the database path on that
  // server, so the name is split.
  const fb::DatabaseLocation location = fb::SplitDatabaseName(attachment.database());
  fb::ServiceManager service = fb::ServiceManager::Attach(location.server, login);
  switch (task) {
    case TServiceTask::kSweep:
      fb::SweepDatabase(service, location.path);
      break;
    case TServiceTask::kValidate:
      fb::ValidateDatabase(service, location.path, on_line);
      break;
    case TServiceTask::kStatistics:
      fb::DatabaseHeaderStatistics(service, location.path, on_line);
      break;
    case TServiceTask::kSqlBlock:
      break;
  }
  service.Detach();
}

}  // namespace warehouse
