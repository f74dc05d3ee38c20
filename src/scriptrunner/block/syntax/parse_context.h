#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scriptrunner/block/syntax/call_stack.h"
#include "scriptrunner/block/syntax/cursors.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/block/syntax/parser_errors.h"
#include "scriptrunner/block/syntax/statements.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// Kinds of parsed objects and routines.
enum ContextKind : int {
  kContextNone = 0,
  kContextTrigger = 1,
  kContextProcedure = 2,
  kContextBlock = 3,
  kContextFunction = 5,
  kContextPackage = 6,
  kContextPackageBody = 7,
  kContextView = 8,
};

// Bits of TParseContext::flags.
enum ContextFlag : std::uint8_t {
  kCtxDatabaseTrigger = 1,
  kCtxDdlTrigger = 2,
  kCtxDeterministic = 4,
  kCtxExternal = 8,
  kCtxSecurityInvoker = 16,
  kCtxSecurityDefiner = 32,
  kCtxHasSuspend = 64,
  kCtxForward = 128,
};

// Bits of TParseContext::block_options.
enum BlockOption : std::uint8_t {
  kOptExplicit = 1,
  kOptStrict = 2,
  kOptMagic = 4,
  kOptProgressLog = 8,
  kOptNoProgress = 16,
  kOptDebug = 32,
};

// Object type numbers of referenced objects.
enum ObjectType : int {
  kObjDomain = 1,
  kObjTable = 2,
  kObjProcedure = 3,
  kObjGenerator = 4,
  kObjFunction = 7,
  kObjException = 8,
  kObjColumn = 11,
  kObjPackage = 13,
  kObjPackageRoutine = 30,
};

// A text change the formatter applies when it renames routines: a name or a recorded span.
struct TReplaceData {
  std::string old_text;
  std::string new_text;
  int position = 0;
  int end_position = 0;
  std::uint8_t kind = 0;  // 0 qualified own name, 1 span, 2 name of a sub-routine
  bool nested = false;
};

// What the header of a trigger or of an external routine says.
struct RoutineHeader {
  std::string relation_name;      // the table or view a DML trigger fires on
  std::int64_t trigger_type = 0;  // the event bits
  int active = 1;
  int position = 0;
  std::string external_entry;
  std::string external_engine;

  // Bit `n` of a DDL trigger's events; -1 sets every one.
  void SetTriggerEventBit(int n);
};

// Supplies the row count to byte-code evaluation when no block runs the code.
using RowCountProvider = std::function<void(class TParseContext&, Variant&)>;

// The result of one parse, and of each sub-routine or nested block within it.
// What the grammar holds open while it parses one context: the statements whose bodies it is in
// (innermost last), the cursor and loop record names open there, the scanner's saved SQL modes and
// the placeholders of the calls being compiled.
struct OpenParts {
  std::vector<TQVSProcStatement*> statements;  // owned by the context's statement list
  std::set<std::string, std::less<>> names;
  std::string scanner_flags;
  std::vector<std::size_t> placeholders;

  void PushScannerFlag(bool value) { scanner_flags += value ? '1' : '0'; }
  // False when none is saved.
  bool PopScannerFlag();
  void Clear();
};

// Appends source[start, end) to the statement's fragments with its span packed as end + start * 99999.
void AddTextFragment(TQVSProcStatement& statement, std::string_view source, int start, int end);

class TParseContext {
 public:
  TParseContext(int sql_dialect, ServerCode code) : dialect(sql_dialect), server_code(code) {}
  TParseContext(const TParseContext&) = delete;
  TParseContext& operator=(const TParseContext&) = delete;
  ~TParseContext();

  RowCountProvider row_count_provider;
  std::string own_name;
  std::vector<std::pair<std::string, int>> referenced_objects;
  std::string source_text;
  int kind = kContextNone;
  std::vector<TReplaceData> replacements;  // root only, by position
  TParseContext* parent = nullptr;
  std::vector<std::unique_ptr<TParseContext>> sub_contexts;
  CallStack calls;
  bool self_reference = false;
  std::uint8_t block_options = 0;
  bool block_mode = false;
  int dialect = 1;
  ServerCode server_code = ServerCode::kNone;
  RoutineHeader header;
  int start_position = 0;
  int end_position = 0;
  int first_statement_position = 0;
  int last_error_position = 0;
  int last_error_length = 0;
  TParserErrors errors;
  TQVSProcStatements statements;
  // In block mode each default is compiled as the value of an assignment to its variable, kept
  // here in declaration order: it tells whether the block computes the default or the server does.
  std::vector<std::unique_ptr<TQVSProcStatement>> default_assignments;
  OpenParts open;
  TVars vars;
  TSQLCursors cursors;
  std::uint8_t flags = 0;
  ContextKeywords context_keywords;
  bool execute_block = false;
  // Limit of exception messages, shown by error 18.
  int message_limit = 78;

  TParseContext* Root();
  std::string Normalize(std::string_view text) const { return NormalizeIdentifier(text, dialect); }

  // A provisional statement at the current nesting level, owned by the innermost open statement.
  TQVSProcStatement& NewStatement();
  TVar& NewVar() { return vars.Add(); }
  TSQLCursor& NewCursor() { return cursors.Add(dialect); }
  bool IsDeclaredVar(std::string_view name) const;
  bool IsDeclaredCursor(std::string_view name) const;
  TVar* FindVar(std::string_view name, bool normalise) const;
  TQVSProcStatement* CurrentOpenStatement() const;
  // The assignment that computes the variable's default; none without one.
  TQVSProcStatement* DefaultAssignment(const TVar& var) const;
  // Finds a declared cursor and makes it the statement's cursor.
  TSQLCursor* FindCursorRef(TQVSProcStatement& statement, std::string_view name) const;
  void SetStatementName(TQVSProcStatement& statement, std::string_view name) const {
    statement.name = Normalize(name);
  }

  // Conditions of the innermost open statement (a WHEN handler).
  void AddWhenException(std::string_view name);
  void AddWhenGdsCode(std::string_view name);
  void AddWhenSqlCode(std::int64_t code);
  void AddWhenSqlState(std::string_view state);

  // Findings go to the root context's list.
  void ReportSyntaxError(int kind, std::string text, int position, int length);
  void ReportSyntaxWarning(int kind, std::string text, int position, int length);

  bool IsSubRoutineName(std::string_view normalised) const;
  void AddReferencedObject(std::string_view name, int type);
  void AddAffectedObject(TQVSProcStatement& statement, std::string_view name, int type);

  TParseContext& CreateSubContext(std::string_view name, int sub_kind, int start);
  // Closes `this` sub-context at `end`; `forward` marks a header without body. A nested block
  // becomes a variable of its parent holding its text from `source`.
  void CloseSubContext(bool forward, int end, std::string_view source);

  void RecordReplacement(std::string_view name, std::string_view qualifier, int position);
  void RecordSpan(TParseContext& caller, int start, int end);

  void Clear();
  int CountOutputParams() const;
  // The unused-variable warnings of this context into `target`'s error list.
  void AddUnusedVariableWarnings(TParseContext& target) const;
};

}  // namespace qvs
