#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fb/service_maintenance.h"

namespace fb {
class Attachment;
}  // namespace fb

namespace warehouse {

// The input parameters of a stored command that is a block, "execute block (NAME TYPE = ?, ...) as ...",
// in their order: none for plain SQL or a block without a list. A type with its own parentheses (VARCHAR(20),
// NUMERIC(18, 2)) stays inside its parameter.
std::vector<std::string> BlockParameterNames(std::string_view block);

// What a stored command runs: its SQL block, or a task of the service manager named by its code.
enum class TServiceTask { kSqlBlock, kSweep, kValidate, kStatistics };
TServiceTask TaskOfCode(std::string_view item_code);

// Runs a service-manager task on the attachment's database, logged in as the attachment is; the
// service's text goes to `on_line` as it comes. Throws fb::Error when the service refuses.
void RunServiceTask(const fb::Attachment& attachment, TServiceTask task, const fb::ServiceLineFn& on_line);

}  // namespace warehouse
