#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qvs {

class TpFIBScript;

// Statement kinds; the parser gives every statement one of the codes 0 to 133.
inline constexpr int kKindConnect = 0;
inline constexpr int kKindCreateDatabase = 1;
inline constexpr int kKindDropDatabase = 3;
inline constexpr int kKindAlterTrigger = 22;
inline constexpr int kKindCreateException = 25;
inline constexpr int kKindDescribeField = 62;
inline constexpr int kKindDescribeParameter = 63;
inline constexpr int kKindCommit = 70;
inline constexpr int kKindRollback = 71;
inline constexpr int kKindInsert = 74;
inline constexpr int kKindUpdate = 75;
inline constexpr int kKindDelete = 76;
inline constexpr int kKindSetTerm = 77;
inline constexpr int kKindSetSqlDialect = 80;
inline constexpr int kKindIgnoredSetOption = 92;
inline constexpr int kKindExecuteProcedure = 98;
inline constexpr int kKindExecuteBlock = 99;
inline constexpr int kKindExecuteQvsBlock = 100;
inline constexpr int kKindSelect = 101;
inline constexpr int kKindInput = 102;
inline constexpr int kKindReconnect = 105;
inline constexpr int kKindReinsert = 107;
inline constexpr int kKindConditionalDirective = 110;
inline constexpr int kKindCommentOnColumn = 123;
inline constexpr int kKindCommentOnParameter = 124;
inline constexpr int kKindMerge = 130;
inline constexpr int kKindWith = 131;
inline constexpr int kKindUpdateOrInsert = 132;
inline constexpr int kKindUnknown = 133;

// One statement found in a script. Positions are the engine's character positions.
struct TScriptStatement {
  int Kind = kKindUnknown;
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
  bool Fatal = false;
  std::string ScriptFile;
};

}  // namespace qvs
