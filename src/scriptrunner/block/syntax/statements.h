#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scriptrunner/block/syntax/connection_query.h"
#include "scriptrunner/block/syntax/cursors.h"
#include "scriptrunner/block/syntax/statement_kind.h"
#include "scriptrunner/block/vm/byte_code_stream.h"

namespace qvs {

class TParseContext;
class TVar;

// Statement flag bits.
enum StatementFlag : std::uint32_t {
  kStmtLocalEvaluation = 0x4,  // every value can be computed without the server
  kStmtMergeUpdate = 0x10,
  kStmtMergeInsert = 0x20,
  kStmtMergeDelete = 0x40,
  kStmtAppend = 0x80,  // ".=": the value's text is appended to the target's
  kStmtSkipNulls = 0x100,
  kStmtRecursive = 0x200,
  kStmtHasWhere = 0x400,
  kStmtExternal = 0x800,  // ON EXTERNAL DATA SOURCE
  kStmtAutonomousTransaction = 0x1000,
  kStmtCommonTransaction = 0x2000,
  kStmtAsUser = 0x4000,
  kStmtPassword = 0x10000,
  kStmtCallerPrivileges = 0x20000,
  kStmtExecuteParams = 0x40000,  // EXECUTE STATEMENT with parameters or options
  kStmtForUpdate = 0x80000,
  kStmtWithLock = 0x100000,
  kStmtWithSelect = 0x200000,  // the text is sent after WITH rather than SELECT
  kStmtPackageRoutine = 0x400000,
  kStmtConditionValue = 0x800000,
  // Calls an SQL function the block computes itself, which may yet ask the server for a value.
  kStmtSqlFunction = 0x1000000,
  kStmtCursorAlias = 0x4000000,  // FOR SELECT ... FROM t AS CURSOR c: the text ends before AS
  kStmtFrameBetween = 0x8000000,
  kStmtCallOutsideBlock = 0x10000000,
  // Of a FOR SELECT or FOR EXECUTE STATEMENT loop, set once the list is complete (loop_analysis):
  // its body only computes with the block's own values, and is plain integer assignments alone.
  kStmtBodyStaysLocal = 0x20000000,
  kStmtIntegerBody = 0x40000000,
};

// A column of a prepared SELECT.
struct TFieldInfo {
  std::string name;
  int type = 0;
  int scale = 0;
  int byte_length = 0;
  int char_length = 0;
  int sub_type = 0;
  int charset_id = 0;
  int precision = 0;
};

// A database object a statement reaches through a package or by name.
struct TQVSUsedObjectData {
  int type = 0;
  std::string name;
  std::string owner;
};

// One statement of a parsed block in the flat statement list; nesting is its level.
class TQVSProcStatement {
 public:
  explicit TQVSProcStatement(TParseContext* context);
  TQVSProcStatement(const TQVSProcStatement&) = delete;
  TQVSProcStatement& operator=(const TQVSProcStatement&) = delete;
  ~TQVSProcStatement();

  std::vector<TFieldInfo> result_fields;
  std::map<std::string, TQVSUsedObjectData> used_objects;
  int elapsed_ms = 0;
  std::uint32_t flags = kStmtLocalEvaluation;
  std::size_t in_list_position = 0;
  BlockStatementKind kind = BlockStatementKind::kProvisional;
  std::string sql_text;
  int source_start = 0;
  int source_end = 0;
  TQVSProcStatement* next_sibling = nullptr;
  mutable int list_index = -1;  // where TQVSProcStatements last found it: a hint, checked on use
  // What GetNextStatement gives, worked out once the list is complete (not for BREAK, which acts).
  TQVSProcStatement* following = nullptr;
  bool has_following = false;
  TQVSProcStatement* owner = nullptr;
  TQVSProcStatement* first_part = nullptr;
  TQVSProcStatement* second_part = nullptr;
  TQVSProcStatement* third_part = nullptr;
  std::vector<TVar*> target_vars;
  std::vector<TVar*> param_vars;
  // Per parameter variable: offsets from the text start; the text after it resumes at `second`.
  std::vector<std::pair<int, int>> param_spans;
  // Pieces of the block's own expression put another way when the server computes it:
  // offsets from the text start as in param_spans, and the text that stands there instead.
  struct ServerForm {
    int from = 0;
    int resume = 0;
    std::string text;
  };
  std::vector<ServerForm> server_forms;
  // EXECUTE STATEMENT's argument list in order: the upper-cased name of a "NAME := value"
  // argument, empty for a positional one.
  std::vector<std::string> execute_param_names;
  int level = 0;
  TByteCodeStream main_code;
  TByteCodeStream value_code;
  TSQLCursor* cursor = nullptr;
  int text_start = 0;
  int text_end = 0;
  // Kept open by the interpreter between rows; navigation closes it when BREAK leaves the loop.
  std::unique_ptr<TConnectionQuery> connection_query;
  TCondition condition;
  std::vector<std::pair<std::string, int>> when_list;
  std::vector<std::pair<std::string, int>> affected_objects;
  // Columns named by INSERT (1; also as "table index.name"), UPDATE SET (2) and MATCHING (3).
  std::vector<std::pair<std::string, int>> affected_columns;
  std::vector<std::pair<std::string, std::int64_t>> text_fragments;  // span: end + start * 99999
  std::vector<std::string> options;
  std::vector<std::string> options2;
  std::string name;
  std::string label;
  int reraise = 0;
  bool when_any = false;
  std::string connection_name;
  std::string marker_text;
  // VALUES :A of INSERT and EXECUTE STATEMENT: the array whose items are the values, in order.
  TVar* values_array = nullptr;
  std::string dataset_name;
  std::string record_name;
  TByteCodeStream* current_output = &main_code;
  // Filled by the parse analysis when it prepares the statement on a database.
  std::string plan;
  std::string detailed_plan;
  std::string type_warnings;  // lines separated by CR LF

  TParseContext* Context() const { return context_; }

  // Records `name` of `type`, reached through `owner` when it is not empty; once per key.
  void AddUsedObject(std::string_view object_name, std::string_view object_owner, int type);
  void ClearUsedObjects() { used_objects.clear(); }
  void ClearFieldInfo() { result_fields.clear(); }
  // Local evaluation cannot hold DECFLOAT or INT128 values.
  void ClearLocalForWideTypes();
  bool LocalEvaluation() const { return (flags & kStmtLocalEvaluation) != 0; }
  void ClearLocalEvaluation() { flags &= ~static_cast<std::uint32_t>(kStmtLocalEvaluation); }

 private:
  TParseContext* context_;
};

// The statements of a parse context in source order; owns them.
class TQVSProcStatements {
 public:
  TQVSProcStatement& Add(std::unique_ptr<TQVSProcStatement> statement);
  std::size_t Count() const { return items_.size(); }
  TQVSProcStatement* GetItem(int index) const;
  TQVSProcStatement* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  int IndexOf(const TQVSProcStatement* statement) const;
  // Destroys one statement; ignored when out of range.
  void Delete(int index);
  void Clear() {
    items_.clear();
    complete_ = false;
  }

  TQVSProcStatement* NextAtOrBelowLevel(const TQVSProcStatement* statement) const;
  TQVSProcStatement* GetParent(const TQVSProcStatement* statement) const;
  // The statement that runs after `statement` when it does not jump by itself; none at the end.
  TQVSProcStatement* GetNextStatement(const TQVSProcStatement* statement) const;
  // Sets the siblings and builds every statement's SQL text from `source`.
  void PrepareSQLTexts(std::string_view source);

 private:
  TQVSProcStatement* EnclosingLoop(const TQVSProcStatement* statement) const;

  std::vector<std::unique_ptr<TQVSProcStatement>> items_;
  bool complete_ = false;  // set by PrepareSQLTexts: the list no longer changes, `following` holds
};

}  // namespace qvs
