#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "scriptrunner/engine/reading/statement_kinds.h"

namespace qvs {

class TpFIBScript;

// One statement found in a script. Positions are the engine's character positions.
struct TScriptStatement {
  StatementKind Kind = StatementKind::kUnknown;
  std::int64_t StartPos = 0;
  std::int64_t EndPos = 0;
  std::string ObjectName;
  std::string Extra;
  int Line = 0;
  int StartLine = 0;
  int StartColumn = 0;
  int StartLineOfToken = 0;
  int EndColumn = 0;
  int EndLineOfToken = 0;
  bool OrAlter = false;
  bool Skip = false;
  std::string Text;                    // filled only while OnBeforeExecuteStatement runs
  const TpFIBScript* Owner = nullptr;  // the engine that read it (not owned)
};

// A failure of the script engine, handed to its error routine and then to OnError.
class EScriptError : public std::runtime_error {
 public:
  EScriptError(const TScriptStatement* statement, std::string object_name, int error_code,
               std::string statement_text, const std::string& message)
      : std::runtime_error(message),
        ErrorCode(error_code),
        ObjectName(std::move(object_name)),
        Statement(statement),
        StatementText(std::move(statement_text)) {}
  explicit EScriptError(const std::string& message) : EScriptError(nullptr, {}, 0, {}, message) {}

  int ErrorCode = 0;
  int SqlCode = 0;
  std::string ObjectName;
  bool FromFile = false;
  const TScriptStatement* Statement = nullptr;  // not owned; valid while the error is handled
  std::string StatementText;
  int LineOffset = 0;  // lines from the statement's start to the failing part (a block's statement)
  bool Fatal = false;
  std::string ScriptFile;
};

}  // namespace qvs
