#pragma once

#include <string>
#include <string_view>

#include "fb/transaction.h"

namespace common {

class TAppLog;

// Parameters whose name holds PASS, TOKEN, KEY or SECRET (any case) are logged as "***"; a plain "?"
// is judged by the column it is set to or compared with, or takes in an INSERT's column list.
bool IsSecretParamName(std::string_view name);

// "EXECUTING SQL: <sql with the values in place of the parameters, blanks collapsed, one line>.
// PARAMS: A=1;B IS NULL;". Of a statement typed by hand no value shows: its literals become '***'
// and ***, its parameters ***.
std::string FormatStatementLog(const fb::ExecuteEvent& event);

// Logs every statement the transaction executes at level 1. The log must outlive the transaction.
void AttachStatementLog(fb::Transaction& transaction, TAppLog& log);

}  // namespace common
