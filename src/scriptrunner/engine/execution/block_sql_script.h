#pragma once

#include <functional>
#include <string>

namespace fb {
class Attachment;
}

namespace qvs {

class TpFIBScript;

// qvsc_ExecSQLScript of a block run by `parent`: a script engine of its own runs `script` (a file
// name, or the script text itself) on `database`, the block's attachment, in transactions of its
// own, when one is given (a RECONNECT commits and stays on it); else the script connects by itself.
// StopOnError (default on), ServerVersion and TrParams come from `options`. `report` hears each statement;
// the result is the text of the errors, empty when every statement succeeded.
std::string RunSqlScriptForBlock(TpFIBScript& parent, fb::Attachment* database, const std::string& script,
                                 const std::string& options,
                                 const std::function<void(int code, const std::string& text)>& report);

}  // namespace qvs
