#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scriptrunner/parser/byte_code_stream.h"
#include "scriptrunner/parser/connection_query.h"
#include "scriptrunner/parser/cursors.h"

namespace qvs {

class TParseContext;
class TVar;

// Statement kinds the navigation and the descriptions care about.
enum StatementKind : int {
  kStmtProvisional = 0,
  kStmtAssignment = 1,
  kStmtWhen = 2,
  kStmtDelete = 3,
  kStmtForSelect = 7,
  kStmtIf = 9,
  kStmtInsert = 10,
  kStmtUpdate = 13,
  kStmtWhile = 14,
  kStmtBreak = 15,
  kStmtForExecute = 17,
  kStmtForTo = 34,
  kStmtContinue = 40,
  kStmtForeach = 50,
};

// Statement flag bits.
enum StatementFlag : std::uint32_t {
  kStmtLocalEvaluation = 4,
  kStmtAppend = 128,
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
  int kind = kStmtProvisional;
  std::string sql_text;
  int source_start = 0;
  int source_end = 0;
  TQVSProcStatement* next_sibling = nullptr;
  TQVSProcStatement* owner = nullptr;
  TQVSProcStatement* first_part = nullptr;
  TQVSProcStatement* second_part = nullptr;
  TQVSProcStatement* third_part = nullptr;
  std::vector<TVar*> target_vars;
  std::vector<TVar*> param_vars;
  // Per parameter variable: offsets from the text start; the text after it resumes at `second`.
  std::vector<std::pair<int, int>> param_spans;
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
  std::vector<std::pair<std::string, std::int64_t>> text_fragments;  // span: end + start * 99999
  std::vector<std::string> options;
  std::vector<std::string> options2;
  std::string name;
  std::string label;
  int reraise = 0;
  bool when_any = false;
  std::string connection_name;
  std::string marker_text;
  std::string dataset_name;
  std::string record_name;
  TByteCodeStream* current_output = &main_code;

  TParseContext* Context() const { return context_; }

  // The kind's description word, a blank and the SQL text.
  std::string GetDescription() const;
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
  void Clear() { items_.clear(); }

  TQVSProcStatement* NextAtOrBelowLevel(const TQVSProcStatement* statement) const;
  TQVSProcStatement* GetParent(const TQVSProcStatement* statement) const;
  // The statement that runs after `statement` when it does not jump by itself; none at the end.
  TQVSProcStatement* GetNextStatement(const TQVSProcStatement* statement) const;
  // Sets the siblings and builds every statement's SQL text from `source`.
  void PrepareSQLTexts(std::string_view source);

 private:
  TQVSProcStatement* EnclosingLoop(const TQVSProcStatement* statement) const;

  std::vector<std::unique_ptr<TQVSProcStatement>> items_;
};

}  // namespace qvs
