#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbc {

class TCustomSQLExec;

enum class TStatementKind : std::uint8_t {
  Connect,
  ReConnect,
  CreateDb,
  Set,
  BlobFile,
  Commit,
  Statement,
  Comment,
  Procedure,
  Trigger,
  SetNames,
  CharSet,
  SqlDialect,
  Description,
  Select,
  Insert,
  Update,
  Delete,
  Package,
};

// Action codes of a statement; they give its log text a suffix.
namespace action {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kCreate = 1;
inline constexpr std::uint8_t kAlter = 2;
inline constexpr std::uint8_t kDrop = 3;
inline constexpr std::uint8_t kEmptyBody = 4;
inline constexpr std::uint8_t kRestoreBody = 5;
inline constexpr std::uint8_t kCreateEmpty = 6;
inline constexpr std::uint8_t kEmptyBeforeDrop = 7;
inline constexpr std::uint8_t kCommit = 9;
inline constexpr std::uint8_t kComment = 10;
inline constexpr std::uint8_t kDescription = 11;
inline constexpr std::uint8_t kInsert = 12;
inline constexpr std::uint8_t kUpdate = 13;
inline constexpr std::uint8_t kDelete = 14;
}  // namespace action

// Object types a statement carries: the metadata kinds' numbers, 12 a procedure parameter, 13 the
// database, 22 a privilege.
inline constexpr std::uint8_t kObjTypeColumn = 11;
inline constexpr std::uint8_t kObjTypeView = 8;
inline constexpr std::uint8_t kObjTypePackage = 25;

// One statement of an update script.
struct TStatement {
  explicit TStatement(TCustomSQLExec* executor) : Executor(executor) {}

  TCustomSQLExec* Executor;
  std::vector<std::string> Lines;
  TStatementKind Kind = TStatementKind::Statement;
  int ScriptLine = 0;
  int LineCount = 0;
  bool Executed = false;
  std::uint8_t ObjType = 0;
  std::uint8_t Action = 0;
  std::string ObjName;
  std::string ParentName;
  std::string Description;
  std::string ErrorText;
  std::string Terminator;

  std::string GetLastLine() const { return Lines.empty() ? std::string() : Lines.back(); }
  // The lines joined, each followed by CR LF.
  std::string Text() const;
  std::string GetLogText() const;
};

// Splits at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace dbc
