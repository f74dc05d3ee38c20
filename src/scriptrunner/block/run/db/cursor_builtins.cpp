// The cursor built-ins (qvsc_cr_): a SELECT opened by handle and read forward one row at a time,
// and by name the block's declared cursors and the cursors of its FOR SELECT ... AS CURSOR loops.
#include <memory>
#include <stdexcept>
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/block/syntax/statements.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

// The query keeps the connection's handle, not its address: a cursor whose connection was
// closed meanwhile is refused instead of reaching a freed connection.
class TBlockCursor : public TBuiltinObject {
 public:
  // Takes over the query but does not open it. Until Open runs, Eof is true and Next reads
  // nothing, so the order is construct, bind the parameters, Open.
  TBlockCursor(const TQVSBlockConnection& connection, std::unique_ptr<TBlockQuery> query)
      : connection_handle_(connection.Handle()), query_(std::move(query)) {}

  std::int32_t ConnectionHandle() const { return connection_handle_; }
  TBlockQuery& Query() { return *query_; }
  // Rows read so far; the number of the current row.
  std::int32_t RecNo() const { return rec_no_; }
  bool Eof() const { return eof_; }

  // Opens the query and reads the first row at once, so block code can read fields straight after
  // qvsc_cr_OpenCursor. With two rows, Open leaves RecNo at 1, the next Next gives 2, and the one
  // after it gives 2 again with Eof true. An empty result leaves RecNo at 0 and Eof true.
  void Open() {
    query_->Open();
    rec_no_ = 0;
    // Must be cleared before Next, which does not touch the query while eof_ is set.
    eof_ = false;
    Next();
  }
  // Returns the number of the row it moved to. Once the query has run out the number stays at the
  // count of rows read, and further calls leave the query alone, so a caller learns of the end
  // from Eof and not from this result.
  std::int32_t Next() {
    if (!eof_) {
      if (query_->Next()) {
        ++rec_no_;
      } else {
        eof_ = true;
      }
    }
    return rec_no_;
  }

 private:
  std::int32_t connection_handle_;
  std::unique_ptr<TBlockQuery> query_;
  std::int32_t rec_no_ = 0;
  bool eof_ = true;
};

// The cast gives null both for a null host and for a host that is no TQVSBlock, so either one ends
// in the error.
TQVSBlock& BlockOf(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Cursors need a running block");
  }
  return *block;
}

// A cursor as block code names it: a handle of qvsc_cr_OpenCursor, or the name of a declared cursor
// or of a FOR SELECT ... AS CURSOR loop.
struct CursorRef {
  // In a reference that CursorOf returns exactly one of these three pointers is set. None of them
  // owns its target: the opened cursor belongs to the block's handles, the other two to its parse
  // context, so a CursorRef is meant for the length of one call.
  TBlockCursor* opened = nullptr;
  TSQLCursor* declared = nullptr;
  TQVSProcStatement* loop = nullptr;
  std::string name;

  // Gives the query to read from, or null if a named cursor cannot be read now: it has no query,
  // the query is no TBlockQuery or is not open, or its connection is gone. A cursor opened by
  // handle is returned without these tests, because CursorOf has already checked its connection.
  // One of the three pointers must be set, since the loop is dereferenced when the others are
  // null.
  TBlockQuery* Query() const {
    if (opened != nullptr) {
      return &opened->Query();
    }
    TConnectionQuery* query = declared != nullptr ? declared->query.get() : loop->connection_query.get();
    auto* block_query = dynamic_cast<TBlockQuery*>(query);
    return block_query != nullptr && block_query->IsOpen() && block_query->Connection().Connected()
               ? block_query
               : nullptr;
  }
  // The query of a cursor that must be open for the call.
  TBlockQuery& OpenQuery() const {
    TBlockQuery* query = Query();
    if (query == nullptr) {
      throw std::runtime_error("SQL cursor " + name + " is not open");
    }
    return *query;
  }
};

// Fills ref and returns true if the name is that of a cursor in the block's text. Declared cursors
// are tried first, so one of them hides a FOR SELECT loop of the same name; among loops of one
// name the first statement in the list wins.
bool FindNamedCursor(TQVSBlock& block, const std::string& name, CursorRef& ref) {
  TParseContext* context = block.Context();
  if (context == nullptr) {
    return false;
  }
  ref.name = name;
  ref.declared = context->cursors.FindCursor(name, false, context->dialect);
  if (ref.declared != nullptr) {
    return true;
  }
  // Loops are compared by their record_name, which is matched against the normalised form of the
  // name and not against the text as passed.
  const std::string normalised = context->Normalize(name);
  for (std::size_t i = 0; i < context->statements.Count(); ++i) {
    TQVSProcStatement* statement = context->statements.GetItem(static_cast<int>(i));
    if (statement->kind == BlockStatementKind::kForSelect && statement->record_name == normalised) {
      ref.loop = statement;
      return true;
    }
  }
  return false;
}

// Resolves the cursor argument for the built-ins that read or move a cursor. A string is tried as
// a name first and, if no cursor has it, still goes on to the handle lookup. A value that is
// neither throws, so callers need no test for an empty reference.
CursorRef CursorOf(BlockHost* host, const Variant& handle) {
  TQVSBlock& block = BlockOf(host);
  CursorRef ref;
  if (handle.IsString() && FindNamedCursor(block, handle.StringValue(), ref)) {
    return ref;
  }
  ref.opened = block.BuiltinHandles()->Find<TBlockCursor>(handle);
  if (ref.opened == nullptr) {
    throw std::runtime_error("Wrong value specified as SQL cursor");
  }
  // The connection is looked up anew by its handle on each call, so a cursor left over from a
  // closed connection throws here before its query is touched. Named cursors have returned
  // already; for them CursorRef::Query makes the check.
  const TQVSBlockConnection* connection =
      block.Connections().FindByHandle(Variant(ref.opened->ConnectionHandle()));
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("The connection of the SQL cursor is closed");
  }
  return ref;
}

// Null stands for the DEFAULT connection.
TQVSBlockConnection& ConnectionOf(TQVSBlock& block, const Variant& handle) {
  TQVSBlockConnection* connection = handle.IsNull() || handle.IsEmpty()
                                        ? block.GetDefaultConnection()
                                        : block.Connections().FindByHandle(handle);
  if (connection == nullptr) {
    throw std::runtime_error("Invalid connection.");
  }
  if (!connection->Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  return *connection;
}

// Builds the query, binds it, opens it and only then registers the cursor. If a step throws, the
// unique_ptr destroys what was built and the block gets no handle.
void OpenCursor(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [connection_handle, select] = PopArgs<2>(stack);
  TQVSBlock& block = BlockOf(host);
  TQVSBlockConnection& connection = ConnectionOf(block, connection_handle);
  const std::string sql = select.ToString();
  // Recorded before the query is created, so the text is already that of this SELECT if a later
  // step fails.
  block.Flow().last_statement_text = sql;
  std::unique_ptr<TBlockQuery> query = NewBlockQuery(connection, sql, QueryMode::kForward);
  // :NAME parameters take the values of the block's variables of those names.
  BindByName(block, *query);
  auto cursor = std::make_unique<TBlockCursor>(connection, std::move(query));
  cursor->Open();
  result = Variant(block.BuiltinHandles()->Register(std::move(cursor)));
}

// A declared cursor moves as FETCH NEXT moves it.
void CursorNext(EvalStack& stack, BlockHost* host, Variant& result) {
  const CursorRef ref = CursorOf(host, PopArg(stack));
  if (ref.opened != nullptr) {
    result = Variant(ref.opened->Next());
    return;
  }
  // Throws for a named cursor that is not open, whereas CursorEof answers true for it.
  TBlockQuery& query = ref.OpenQuery();
  // The outcome of the move is not reported here; block code asks qvsc_cr_Eof whether a row was
  // found.
  query.Next();
  result = Variant(query.RecNo());
}

// A named cursor that is not open has no rows left.
void CursorEof(EvalStack& stack, BlockHost* host, Variant& result) {
  const CursorRef ref = CursorOf(host, PopArg(stack));
  if (ref.opened != nullptr) {
    result = Variant(ref.opened->Eof());
    return;
  }
  // Query is used instead of OpenQuery so that a loop running until Eof ends on a closed cursor
  // without an error. A value that stands for no cursor at all still throws in CursorOf.
  const TBlockQuery* query = ref.Query();
  result = Variant(query == nullptr || query->PastEnd());
}

void CursorFieldCount(EvalStack& stack, BlockHost* host, Variant& result) {
  result = Variant(static_cast<std::int32_t>(CursorOf(host, PopArg(stack)).OpenQuery().Columns().size()));
}

// The one rule for a field's name: its alias, or the column name where there is no alias.
// FieldName, FieldValue and Fetch share it, so a name given by the first can be used for lookup in
// the second and as a key in the third. The reference points into the column, which must outlive
// it.
const std::string& ColumnName(const fb::ColumnInfo& column) {
  return column.alias.empty() ? column.name : column.alias;
}

// Field numbers start at 0. A number outside the columns gives Null, while CursorFieldValue throws
// for it. Arguments come off the stack last one first, hence the index before the cursor.
void CursorFieldName(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int32_t index = IntArg(PopArg(stack));
  const auto& columns = CursorOf(host, PopArg(stack)).OpenQuery().Columns();
  result = index >= 0 && static_cast<std::size_t>(index) < columns.size()
               ? Variant(ColumnName(columns[static_cast<std::size_t>(index)]))
               : Variant::Null();
}

// Reads one field of the current row. A string is always taken as a field name, even "0"; other
// values are converted to a number counted from 0.
void CursorFieldValue(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant field = PopArg(stack);
  TBlockQuery& query = CursorOf(host, PopArg(stack)).OpenQuery();
  const auto& columns = query.Columns();
  // The column count serves as the mark for "not found". The search stops as soon as index
  // changes, so of two columns with the same name the first is read.
  std::size_t index = columns.size();
  if (field.IsString()) {
    for (std::size_t i = 0; i < columns.size() && index == columns.size(); ++i) {
      if (base::AsciiSameText(ColumnName(columns[i]), field.StringValue())) {
        index = i;
      }
    }
    if (index == columns.size()) {
      throw std::runtime_error("Field " + field.StringValue() + " not found");
    }
  } else {
    const std::int32_t number = field.ToInt32();
    if (number < 0 || static_cast<std::size_t>(number) >= columns.size()) {
      throw std::out_of_range("List index out of bounds (" + std::to_string(number) + ")");
    }
    index = static_cast<std::size_t>(number);
  }
  result = FromColumn(query.Get(index));
}

// Copies Count fields from Index on into the items of Values, each keyed by its field name.
void CursorFetch(EvalStack& stack, BlockHost* host, Variant& result) {
  // All four arguments are popped, last one first, before the variable is tested. The call reads
  // the current row and does not move the cursor.
  const Variant count_arg = PopArg(stack);
  const Variant index_arg = PopArg(stack);
  TVar* values = PopArgVar(stack);
  TBlockQuery& query = CursorOf(host, PopArg(stack)).OpenQuery();
  if (values == nullptr) {
    throw std::runtime_error("qvsc_cr_Fetch needs a variable for the values");
  }
  const auto field_count = static_cast<std::int32_t>(query.Columns().size());
  // A missing or negative Index means 0, and a missing or negative Count means the number of
  // fields. With 5 fields, Index 3 and Count 4, last is min(6, 4) = 4, so fields 3 and 4 are
  // copied and the result is 2. Count 0 copies nothing.
  const std::int32_t first = !IsNullOrEmpty(index_arg) && index_arg.ToInt32() >= 0 ? index_arg.ToInt32() : 0;
  const std::int32_t count =
      !IsNullOrEmpty(count_arg) && count_arg.ToInt32() >= 0 ? count_arg.ToInt32() : field_count;
  const std::int32_t last = std::min(first + count - 1, field_count - 1);
  // The variable is emptied only after the cursor and the numbers have been accepted, so a call
  // that throws on them leaves its old items in place.
  values->ClearItems(false);
  values->AssignKeys(nullptr);
  std::int32_t written = 0;
  for (std::int32_t j = first; j <= last; ++j, ++written) {
    const fb::ColumnInfo& column = query.Columns()[static_cast<std::size_t>(j)];
    // Items are numbered from 0 whatever Index is: with Index 3, field 3 becomes item 0. The key
    // is added with that same item number.
    values->SetItem(written, FromColumn(query.Get(static_cast<std::size_t>(j))));
    values->AddKey(ColumnName(column), written);
  }
  result = Variant(written);
}

// A declared cursor closes as CLOSE closes it; a loop's cursor closes only with its loop, which
// would otherwise open it again on its next pass.
void CloseCursor(EvalStack& stack, BlockHost* host, Variant& result) {
  // Popped together with the variable it came from, which is needed below to clear the handle
  // there.
  const TVarItem item = PopArgItem(stack);
  TQVSBlock& block = BlockOf(host);
  if (CursorRef ref; item.value.IsString() && FindNamedCursor(block, item.value.StringValue(), ref)) {
    if (ref.loop != nullptr) {
      throw std::runtime_error("SQL cursor " + ref.name + " closes with its FOR SELECT loop");
    }
    // A declared cursor that is not open is accepted quietly; its cursor_runs entry is erased in
    // either case.
    if (ref.declared->query) {
      ref.declared->query->Close();
      ref.declared->query.reset();
    }
    block.Flow().cursor_runs.erase(ref.declared);
    result = Variant::Null();
    return;
  }
  // The handles are shared with other kinds of built-in objects, so the type is checked before
  // Free. The connection is not checked, which lets a cursor be released after its connection was
  // closed.
  if (block.BuiltinHandles()->Find<TBlockCursor>(item.value) == nullptr) {
    throw std::runtime_error("Wrong value specified as SQL cursor");
  }
  block.BuiltinHandles()->Free(item.value);
  // Clears the caller's variable so that it no longer holds the freed handle. Where element is not
  // 0 the variable is left as it is.
  if (item.source != nullptr && item.element == 0) {
    item.source->SetValue(Variant::Null());
  }
  result = item.source != nullptr && item.element == 0 ? item.source->Value() : Variant::Null();
}

// The number in each entry must equal the count of arguments its function pops, and the parameter
// text lists them in call order, the reverse of the popping.
const BuiltinEntry kCursorBuiltins[] = {
    {"qvsc_cr_OpenCursor", 2, "\"Connection : variant\", \"Select : string\"", OpenCursor},
    {"qvsc_cr_Fetch", 4,
     "\"Cursor : variant\", \"Values : array of variants\", \"Index : integer\", \"Count : integer\"",
     CursorFetch},
    {"qvsc_cr_Next", 1, "\"Cursor : variant\"", CursorNext},
    {"qvsc_cr_Eof", 1, "\"Cursor : variant\"", CursorEof},
    {"qvsc_cr_FieldName", 2, "\"Cursor : variant\", \"FieldIndex : integer\"", CursorFieldName},
    {"qvsc_cr_FieldValue", 2, "\"Cursor : variant\", \"Field : variant\"", CursorFieldValue},
    {"qvsc_cr_FieldCount", 1, "\"Cursor : variant\"", CursorFieldCount},
    {"qvsc_cr_CloseCursor", 1, "\"Cursor : variant\"", CloseCursor},
};

}  // namespace

void RegisterCursorBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kCursorBuiltins);
}

}  // namespace qvs
