// qvsc_PrepareStatement, qvsc_GetStatementPlan and qvsc_GetStatementExplainPlan: statements
// prepared on a block connection without being run, described and their plans read.
#include <cctype>
#include <stdexcept>
#include <string>

#include "fb/attachment.h"
#include "fb/charsets.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/json/json_item.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// A null host fails the cast just as a host of another type does, so both raise here and callers
// always get a usable reference.
TQVSBlock& BlockOf(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Statements need a running block");
  }
  return *block;
}

// The prepare and plan services need a connection of the block; a stray value is refused.
TQVSBlockConnection& ConnectionOf(BlockHost* host, const Variant& handle) {
  // An unknown handle and a connection that has been closed raise the same message, so callers get
  // a connection that was open at the time of the check.
  TQVSBlockConnection* connection = BlockOf(host).Connections().FindByHandle(handle);
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("Invalid connection.");
  }
  return *connection;
}

// "?" markers become named parameters (:p0, :p1 ...), so that the statement prepares as the
// server's own tools would send it; a "?" inside a quoted text stays.
std::string QuestionMarksToParams(std::string_view sql) {
  std::string out;
  int next = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // A doubled apostrophe flips the flag twice and so leaves it as it was: in 'it''s ?' the
    // question mark still counts as quoted.
    if (c == '\'') {
      quoted = !quoted;
    }
    if (c != '?' || quoted) {
      out += c;
      continue;
    }
    out += ':';
    const char after = i + 1 < sql.size() ? sql[i + 1] : '\0';
    // A marker directly followed by a letter, digit, $ or double quote already has a name, so only
    // the colon is written and no number is used up: A = ? AND B = ?ID AND C = ? becomes A = :p0
    // AND B = :ID AND C = :p1. The cast is needed because isalnum is undefined for negative char
    // values.
    if (!(std::isalnum(static_cast<unsigned char>(after)) != 0 || after == '$' || after == '"')) {
      out += "p" + std::to_string(next++);
    }
  }
  return out;
}

// The text as a list of lines would hold it: each line ended by CR LF.
std::string AsLines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    // The last line gets its CR LF even when the text ends without a break, so an empty text gives
    // a single CR LF.
    out.append(text.substr(start, stop - start)).append("\r\n");
    if (end == std::string_view::npos) {
      break;
    }
    // CR LF is skipped as one break, a lone CR or LF as one character; otherwise each CR LF would
    // add an empty line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // A break at the very end opens no further line: "a" followed by LF gives one line, not two.
    if (start == text.size()) {
      break;
    }
  }
  return out;
}

// The number is the enumerator's value plus one, with 0 kept for the unknown type, so the order of
// kNames must follow the values of fb::StatementType. A type whose value is 2 gives "3 (Update)";
// one past the end of the table gives an empty text.
std::string StatementTypeText(fb::StatementType type) {
  static constexpr const char* kNames[] = {"Unknown",
                                           "Select",
                                           "Insert",
                                           "Update",
                                           "Delete",
                                           "DDL",
                                           "Get segment",
                                           "Put segment",
                                           "Execute procedure",
                                           "Start transaction",
                                           "Commit",
                                           "Rollback",
                                           "Select for update",
                                           "Set generator"};
  const int number = type == fb::StatementType::kUnknown ? 0 : static_cast<int>(type) + 1;
  if (number >= static_cast<int>(std::size(kNames))) {
    return {};
  }
  return std::to_string(number) + " (" + kNames[number] + ")";
}

void AddColumns(TJsonItem& root, const fb::Statement& statement, int dialect) {
  TJsonItem* columns = root.AddArray("Columns");
  for (const fb::ColumnInfo& column : statement.Columns()) {
    TJsonItem* item = columns->CreateChild(JsonKind::kObject);
    item->AddString("XSQLVAR.Name", column.name);
    item->AddString("XSQLVAR.AliasName", column.alias);
    item->AddString("XSQLVAR.RelationName", column.relation);
    // In an XSQLVAR the lowest bit of the type says that the column may be NULL. It is added for
    // this field alone; the type lookup below takes the code without it.
    item->AddInteger("XSQLVAR.Type", static_cast<int>(column.type) + (column.nullable ? 1 : 0));
    item->AddInteger("XSQLVAR.SubType", column.sub_type);
    item->AddInteger("XSQLVAR.Scale", column.scale);
    item->AddInteger("XSQLVAR.Length", column.length);
    const fb::CharsetInfo* charset = fb::FindCharset(static_cast<int>(column.charset));
    // The length counts bytes, while the type text also needs characters: 40 bytes at 4 bytes a
    // character give 10. An unknown character set counts as one byte a character, which also keeps
    // the divisor from being zero.
    const int per_char = charset != nullptr && charset->bytes_per_char > 1 ? charset->bytes_per_char : 1;
    item->AddString("Type",
                    IBTypeToStr(SQLTypeToFieldType(static_cast<int>(column.type)), column.sub_type,
                                static_cast<int>(column.length), column.scale, 0,
                                static_cast<int>(column.length) / per_char, 0, dialect, true, ServerCode{}));
  }
}

// An option is on only if GetBooleanOption returns true and leaves the value empty; any text left
// there makes it count as off.
bool OptionOn(TMyStringList& options, std::string_view name) {
  std::string value;
  return GetBooleanOption(options, name, value) && value.empty();
}

// Describes the prepared statement as a JSON object. A failed prepare becomes an Error object in
// that JSON and is raised only when RaiseError is true. A bad connection is raised in either case,
// because ConnectionOf runs outside the try.
void PrepareStatement(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, statement_text, options_text, raise_error] = PopArgs<4>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  TMyStringList options;
  options.SetOptionsText(options_text.ToString());
  const bool with_plan = OptionOn(options, "PLAN");
  const bool with_explained = OptionOn(options, "EXPLAINPLAN");
  const bool with_columns = OptionOn(options, "COLUMNS");
  TJsonItem root;
  root.SetKind(JsonKind::kObject);
  // Added before the prepare, so that the JSON holds the text even when the server refuses it.
  root.AddString("Statement", AsLines(statement_text.ToString()));
  std::exception_ptr failure;
  try {
    fb::Statement statement(connection.Transaction(), statement_text.ToString());
    root.AddString("SQLType", StatementTypeText(statement.Type()));
    // The inner try keeps a missing plan from the outer catch, which would report it as an error
    // of the statement and skip the parts still to come.
    const auto add_plan = [&](const char* name, bool detailed) {
      try {
        root.AddString(name, statement.Plan(detailed));
      } catch (const std::exception&) {
        // a plan the server cannot give is left out
      }
    };
    if (with_plan) {
      add_plan("Plan", false);
    }
    if (with_explained) {
      add_plan("ExplainPlan", true);
    }
    if (with_columns) {
      AddColumns(root, statement, connection.Database().SqlDialect());
    }
  } catch (const std::exception& error) {
    TJsonItem* description = root.AddObject("Error");
    // The two codes exist only on a server error; other exceptions give the message alone.
    if (const auto* server = dynamic_cast<const fb::Error*>(&error)) {
      description->AddInteger("SQLCode", server->SqlCode());
      description->AddInteger("IBErrorCode", server->GdsCode());
    }
    description->AddString("Message", error.what());
    if (!raise_error.IsNull() && !raise_error.IsEmpty() && raise_error.ToBoolean()) {
      // Kept instead of thrown here, so that the JSON with its Error object is in result before
      // the exception leaves.
      failure = std::current_exception();
    }
  }
  result = Variant(root.ChildCount() > 0 ? root.ToJson() : std::string());
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// The plan of the statement, or the detailed one; raises what the server says.
std::string PlanOf(TQVSBlockConnection& connection, const std::string& sql, bool detailed) {
  // Comments are stripped first, since an apostrophe inside one would flip the quote state in
  // QuestionMarksToParams and a question mark there would use up a parameter number.
  fb::Statement statement(connection.Transaction(),
                          QuestionMarksToParams(StripSQLComments(sql, true, false)));
  return statement.Plan(detailed);
}

// Without RaiseError a failure reads as an empty plan. With it, result holds the server's message
// and the same exception goes on to the caller.
void GetStatementPlan(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, statement_text, raise_error] = PopArgs<3>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  try {
    result = Variant(PlanOf(connection, statement_text.ToString(), false));
  } catch (const std::exception& error) {
    result = Variant(std::string());
    if (!raise_error.IsNull() && !raise_error.IsEmpty() && raise_error.ToBoolean()) {
      result = Variant(std::string(error.what()));
      throw;
    }
  }
}

void GetStatementExplainPlan(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, statement_text, raise_error] = PopArgs<3>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  // Set before the try, so that a failure and an empty plan both end as Null, where
  // GetStatementPlan gives an empty string.
  result = Variant::Null();
  try {
    if (std::string plan = PlanOf(connection, statement_text.ToString(), true); !plan.empty()) {
      result = Variant(std::move(plan));
    }
  } catch (const std::exception&) {
    // the detailed plan is only informative: no plan is Null
  }
}

// The count in each row must equal the number of parameters in its text and the PopArgs count of
// its function, or the function would take the wrong number of values off the stack.
const BuiltinEntry kPlanBuiltins[] = {
    {"qvsc_PrepareStatement", 4,
     "\"Database : variant\", \"Statement : string\", \"Options : string\", \"RaiseError : boolean\"",
     PrepareStatement},
    {"qvsc_GetStatementPlan", 3, "\"Database : variant\", \"Statement : string\", \"RaiseError : boolean\"",
     GetStatementPlan},
    {"qvsc_GetStatementExplainPlan", 3,
     "\"Database : variant\", \"Statement : string\", \"RaiseError : boolean\"", GetStatementExplainPlan},
};

}  // namespace

void RegisterStatementPlanBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kPlanBuiltins);
}

}  // namespace qvs
