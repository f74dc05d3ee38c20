// qvsc_CopyData: the rows of a SELECT on one block connection inserted into a table of another,
// through one prepared INSERT in a transaction of its own, committed every CommitAfter rows.
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/field_type_codes.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/connection_catalog.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// The catalog's number for blobs, to compare with the column types that GetTableColumns returns.
constexpr int kBlobType = fb::CatalogNumber(fb::FieldTypeCode::kBlob);

// The defaults hold for options that are not given.
struct CopyOptions {
  int commit_after = 500;
  bool empty_table = false;
  bool create_table = false;
  bool dont_quote = false;
};

CopyOptions ReadCopyOptions(const std::string& text) {
  TMyStringList list;
  list.SetOptionsText(text);
  CopyOptions options;
  std::string value;
  if (GetBooleanOption(list, "CommitAfter", value)) {
    // Text that is not a number gives 0 from atoi, so "abc", "0" and "-5" all keep the default of
    // 500. The lower bound of 1 also keeps the remainder in the copy loop from dividing by zero.
    if (const int count = std::atoi(value.c_str()); count >= 1) {
      options.commit_after = count;
    }
  }
  // For the three switches only the returned bool counts; the text left in value is not used.
  options.empty_table = GetBooleanOption(list, "EmptyTable", value);
  options.create_table = GetBooleanOption(list, "CreateTable", value);
  options.dont_quote = GetBooleanOption(list, "DontQuoteIdents", value);
  return options;
}

// The stored name: upper case, or as written inside double quotes.
std::string StoredTableName(const std::string& name) {
  const std::string trimmed = base::Trim(name);
  if (trimmed.starts_with('"')) {
    return DequoteAny(trimmed);
  }
  // So employee becomes EMPLOYEE, while "My Table" in quotes keeps its case and its space.
  return base::AsciiUpper(trimmed);
}

TQVSBlockConnection& ConnectionArg(TQVSBlock& block, const Variant& handle, const char* message) {
  TQVSBlockConnection* connection = block.Connections().FindByHandle(handle);
  // Stricter than a plain handle lookup: the connection must also be open. The message tells the
  // script which of the two sides was wrong.
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error(message);
  }
  return *connection;
}

// Parameters of the SELECT take the values of the block variables of their names.
void BindFromVariables(TQVSBlock& block, fb::Statement& statement) {
  const std::vector<std::string>& names = statement.ParamNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A parameter without a variable of its name is left unset here, and without a block context
    // this holds for all of them.
    const TVar* var =
        block.Context() != nullptr ? block.Context()->vars.FindVar(names[i], false, 3) : nullptr;
    if (var != nullptr) {
      statement.SetParam(i, ToParameter(var->Value()));
    }
  }
}

// Checks both connections and the SELECT before anything in the destination changes, then prepares
// the table, then copies row by row. Returns the number of rows inserted, or NULL when the missing
// table could not be created.
Variant CopyData(TQVSBlock& block, const Variant& source_handle, const Variant& destination_handle,
                 const std::string& destination_table, const std::string& select_sql,
                 const std::string& options_text, const std::string& callback_text) {
  TQVSBlockConnection& source = ConnectionArg(block, source_handle, "Invalid source connection.");
  TQVSBlockConnection& destination =
      ConnectionArg(block, destination_handle, "Invalid destination connection.");
  static const std::regex kSelect("^SELECT[\\x01-\\x20]+", std::regex::icase);
  // Comments and outer blanks are removed for this test only; the statement that runs is the text
  // as given. At least one blank or control character must follow the word, so "select" and a line
  // break pass, while "SELECTED" and a leading WITH do not.
  const std::string select = base::Trim(StripSQLComments(select_sql, true, false));
  if (!std::regex_search(select, kSelect)) {
    throw std::runtime_error("Invalid SELECT statement.");
  }
  CopyOptions options = ReadCopyOptions(options_text);
  fb::Attachment& target = destination.Database();
  // In dialect 1 double quotes enclose strings, not identifiers, so quoting has to be off whatever
  // the options say.
  if (target.Info().sql_dialect == 1) {
    options.dont_quote = true;
  }
  // Runs in the source connection's own transaction, so the commits below, made on a separate one,
  // do not end it while rows are still being fetched.
  fb::Statement query(source.Transaction(), select_sql);
  BindFromVariables(block, query);
  query.Execute();

  const std::string table = StoredTableName(destination_table);
  if (!TableExists(destination, table)) {
    if (!options.create_table) {
      throw std::runtime_error("There is no " + table + " table in the destination database.");
    }
    if (!CreateTableForQuery(destination, table, query.Columns(), source.Database().Info().sql_dialect,
                             options.dont_quote)) {
      return Variant::Null();
    }
  }
  std::vector<std::pair<std::string, int>> columns =
      GetTableColumns(destination, table, !options.dont_quote, true);
  // Columns pair up by position, not by name. With 5 table columns and 3 in the SELECT, the first
  // 3 are filled; with 3 and 5, the last 2 of the SELECT are ignored.
  if (columns.size() > query.ColumnCount()) {
    columns.resize(query.ColumnCount());
  }
  // The table name is never spliced in as written: quoted, it cannot change the statement.
  const std::string table_sql = options.dont_quote ? table : QuoteIdentifier(table);
  std::string names;
  std::string markers;
  // Both lists grow together, so marker i belongs to columns[i]: columns A and B give "A, B" and
  // "?, ?". The names are used just as GetTableColumns returned them.
  for (const auto& [name, type] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    markers += markers.empty() ? "?" : ", ?";
  }
  std::unique_ptr<TCallbackBlock> callback;
  if (HasCallbackText(Variant(callback_text))) {
    // Built once before the loop and run again for each row.
    callback = std::make_unique<TCallbackBlock>(block, callback_text);
  }
  fb::Transaction transaction(target);
  // Emptying is committed by itself before the first insert, so a copy that fails later does not
  // bring the old rows back.
  if (options.empty_table) {
    transaction.Start();
    transaction.ExecuteImmediate("DELETE FROM " + table_sql);
    transaction.Commit();
  }
  transaction.Start();
  std::int32_t count = 0;
  try {
    // Declared inside the try, so the statement is gone before the commit that follows, on the
    // error path as well as the normal one.
    fb::Statement insert(transaction,
                         "INSERT INTO " + table_sql + " (" + names + ")\r\nVALUES (" + markers + ")");
    while (query.Fetch()) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const fb::Value value = query.Get(i);
        // A blob column given something other than NULL or bytes, such as a number, is bound as
        // that value's text.
        if (!value.IsNull() && columns[i].second == kBlobType && !value.Is<fb::Bytes>()) {
          insert.SetParam(i, fb::Value(value.AsString()));
        } else {
          insert.SetParam(i, value);
        }
      }
      insert.Execute();
      ++count;
      if (callback) {
        // Gets the running count, starting at 1, after the row is inserted but before the commit
        // below. An exception from the callback ends the copy, and that row is still kept.
        callback->Run(Variant(count));
      }
      // With 500 and 1200 rows, commits fall at 500 and 1000, and the last 200 are left to the
      // commit after the loop. The same prepared INSERT goes on in the restarted transaction.
      if (count % options.commit_after == 0) {
        transaction.Commit();
        transaction.Start();
      }
    }
  } catch (...) {
    // The rows copied before the error stay.
    if (transaction.IsActive()) {
      // Skipped when no transaction is open, as when a Start fails right after a Commit.
      transaction.Commit();
    }
    throw;
  }
  if (transaction.IsActive()) {
    transaction.Commit();
  }
  return Variant(count);
}

void CopyDataBuiltin(EvalStack& stack, BlockHost* host, Variant& result) {
  // The last argument lies on top of the stack, so they come off in reverse order; changing the
  // order here would swap their meanings.
  const std::string callback = PopArg(stack).ToString();
  const std::string options = PopArg(stack).ToString();
  const std::string select = PopArg(stack).ToString();
  const std::string table = PopArg(stack).ToString();
  const Variant destination = PopArg(stack);
  const Variant source = PopArg(stack);
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Data copy needs a running block");
  }
  result = CopyData(*block, source, destination, table, select, options, callback);
}

// The count of 6 must match the six pops in CopyDataBuiltin.
const BuiltinEntry kCopyBuiltins[] = {
    {"qvsc_CopyData", 6,
     "\"SourceConnection : variant\", \"DestinationConnection : variant\", \"DestinationTable : string\", "
     "\"SelectSQL : string\", \"Options : string\", \"CallbackBlock : string\"",
     CopyDataBuiltin},
};

}  // namespace

void RegisterCopyDataBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kCopyBuiltins);
}

}  // namespace qvs
