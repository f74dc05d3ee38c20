/*
 * Fills the flat statement list of the parser's current context. An ordinary statement starts out
 * provisional, becomes the current one, collects name, targets, flags and text span, and counts as
 * real once EndStatement or CloseCompound gives it a kind. Compound forms wait on a stack between
 * OpenCompound and CloseCompound, while MarkPart notes where their parts begin. The current
 * statement and the span flags live in the shared ParserState, so a span must be opened and closed
 * before the next BeginStatement resets them.
 */
#include "scriptrunner/block/syntax/statement_actions.h"

#include <algorithm>
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/literals.h"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {
namespace {

// Stored in the same flags word as the kStmt bits, so it must not overlap any of them.
constexpr std::uint32_t kPackageProcedure = 0x1000000;

bool IsTriggerRecord(std::string_view name) {
  const std::string upper = base::AsciiUpper(name.substr(0, 3));
  return upper == "NEW" || upper == "OLD";
}

}  // namespace

// Needs a current statement, since the pointer is dereferenced unchecked. Methods that may run
// without one test st_.Statement() themselves.
TQVSProcStatement& StatementActions::Current() {
  return *st_.Statement();
}

int StatementActions::StatementCount() const {
  return static_cast<int>(st_.Current().statements.Count());
}

// Every statement passes through here before its form is known. Without EndStatement or
// CloseCompound it keeps the provisional kind and is dropped after the parse.
void StatementActions::BeginStatement() {
  TParseContext& context = st_.Current();
  TQVSProcStatement& statement = context.NewStatement();
  statement.source_start = st_.Lexer().TokenStart();
  // Zero means not set yet, so only the first statement of the context records its position.
  if (context.first_statement_position == 0) {
    context.first_statement_position = statement.source_start;
  }
  st_.SetStatement(&statement);
  // The span state belongs to one statement. If in_span stayed true, BeginSqlSpan would take the
  // new statement's SQL for a nested part and never set its text_start.
  st_.in_span = false;
  st_.sql_mode = false;
  st_.column_mode = 0;
  st_.top_with = false;
}

// Removes the newest statement, which frees it, so the current pointer has to move to the one that
// is now last.
void StatementActions::DropStatement() {
  TParseContext& context = st_.Current();
  context.statements.Delete(static_cast<int>(context.statements.Count()) - 1);
  st_.SetStatement(context.statements.Last());
}

void StatementActions::EndBlock(const BlockSemantic& end, std::int64_t first) {
  // An unchanged count means that nothing was added since the block began. The block language
  // accepts such an empty block without a warning.
  if (StatementCount() == first && !st_.Current().block_mode) {
    st_.Warning(kErrEmptyBlock, end);
  }
}

void StatementActions::NestedSemicolon(const BlockSemantic& semicolon) {
  // The block language allows a semicolon after a nested END; elsewhere it is an error.
  if (!st_.Current().block_mode) {
    st_.Error(kErrSemicolonAfterEnd, semicolon);
  }
}

void StatementActions::EndStatement(BlockStatementKind kind, const BlockSemantic& last) {
  TQVSProcStatement& statement = Current();
  statement.kind = kind;
  // The end is exclusive: a closing semicolon at 40 with length 1 gives 41.
  statement.source_end = last.start + last.length;
  // Looks at the target and parameter variables, so these have to be attached before the statement
  // is ended.
  statement.ClearLocalForWideTypes();
}

void StatementActions::SetStatementName(const BlockSemantic& name) {
  // A negative text index stands for an optional name that was left out; the statement then keeps
  // its name as it was.
  if (name.text >= 0) {
    st_.Current().SetStatementName(Current(), st_.Text(name));
  }
}

void StatementActions::AddStatementFlags(std::uint32_t flags) {
  if (TQVSProcStatement* statement = st_.Statement()) {
    statement->flags |= flags;
  }
}

void StatementActions::BlockOnly(const BlockSemantic& at) {
  if (!st_.Current().block_mode) {
    st_.Error(kErrFeatureNotSupported, at);
  }
}

void StatementActions::CheckWord(const BlockSemantic& word, std::string_view expected, int error_kind) {
  if (st_.Upper(word) != expected) {
    st_.Error(error_kind, word, std::string(st_.Text(word)));
  }
}

// The statement goes on two stacks, the context's open list and compounds_, which CloseCompound
// pops together. A part stays at -1 until MarkPart sets it.
void StatementActions::OpenCompound() {
  TQVSProcStatement* statement = st_.Statement();
  st_.Current().open.statements.push_back(statement);
  compounds_.push_back({statement, {-1, -1, -1}});
}

void StatementActions::MarkPart(int part) {
  if (!compounds_.empty()) {
    // The part's first statement does not exist yet, so the index it will get is kept: with 5
    // statements in the list, the next one gets index 5.
    compounds_.back().parts[part] = StatementCount();
  }
}

// Turns the marked indexes into pointers to the first statement of each part, then makes the
// compound the current statement again. It runs after the body, so nested statements already have
// their kinds.
void StatementActions::CloseCompound(BlockStatementKind kind) {
  if (compounds_.empty()) {
    return;
  }
  const Compound compound = compounds_.back();
  compounds_.pop_back();
  TParseContext& context = st_.Current();
  context.open.statements.pop_back();
  TQVSProcStatement& statement = *compound.statement;
  TQVSProcStatement** parts[3] = {&statement.first_part, &statement.second_part, &statement.third_part};
  for (int i = 0; i < 3; ++i) {
    const int index = compound.parts[i];
    // An empty part (THEN BEGIN END ELSE ...) must not take the next part's first statement.
    int next = StatementCount();
    for (int j = i + 1; j < 3; ++j) {
      if (compound.parts[j] >= 0) {
        next = compound.parts[j];
        break;
      }
    }
    // With THEN and ELSE both marked at 5 and 7 statements in the list, THEN sees next = 5 and
    // becomes null, while ELSE sees next = 7 and takes item 5. A provisional first statement is
    // refused too, because it is deleted after the parse and the pointer would dangle.
    TQVSProcStatement* first = index >= 0 && index < next ? context.statements.GetItem(index) : nullptr;
    *parts[i] = first != nullptr && first->kind != BlockStatementKind::kProvisional ? first : nullptr;
  }
  statement.kind = kind;
  // The look-ahead is the first token after the compound, so the range can include the blanks
  // before it.
  statement.source_end = st_.Lexer().TokenStart();
  statement.ClearLocalForWideTypes();
  if (!statement.record_name.empty()) {
    context.open.names.erase(statement.record_name);  // the loop's cursor closes with it
  }
  st_.SetStatement(&statement);
}

// Adds a zero-length marker that gets its kind at once, so it needs no EndStatement and is not
// dropped as provisional.
void StatementActions::FinallyEnd() {
  TQVSProcStatement& marker = st_.Current().NewStatement();
  marker.source_start = st_.Lexer().TokenStart();
  marker.source_end = marker.source_start;
  marker.kind = BlockStatementKind::kFinallyEnd;
  st_.SetStatement(&marker);
}

void StatementActions::SetLabel(const BlockSemantic& label) {
  st_.Gate(label, kNoServer | kFirebird20Up);
  TQVSProcStatement& statement = Current();
  statement.label = st_.Current().Normalize(st_.Text(label));
  // The loop starts at its own first word, which is the look-ahead now.
  statement.source_start = st_.Lexer().TokenStart();
}

// Restarts the span even if one is open, so the latest call decides text_start. BeginSqlSpan, in
// contrast, keeps the start of a span already open.
void StatementActions::BeginValue() {
  TQVSProcStatement* statement = st_.Statement();
  if (statement == nullptr) {
    return;
  }
  st_.in_span = true;
  st_.sql_mode = false;
  statement->text_start = st_.Lexer().TokenStart();
  st_.Current().calls.ClearCalls();
}

void StatementActions::BeginSqlSpan() {
  TQVSProcStatement* statement = st_.Statement();
  // An SQL part nested in an open span belongs to the outer text, whose start must stay.
  if (statement == nullptr || st_.in_span) {
    return;
  }
  st_.in_span = true;
  st_.sql_mode = true;
  statement->text_start = st_.Lexer().TokenStart();
  st_.Current().calls.ClearCalls();
}

void StatementActions::EndSpan() {
  EndSpanAt(BlockSemantic{st_.Lexer().TokenStart(), 0, -1, 0});
}

void StatementActions::EndSpanAt(const BlockSemantic& next) {
  TQVSProcStatement* statement = st_.Statement();
  if (statement == nullptr || !st_.in_span) {
    return;
  }
  st_.in_span = false;
  st_.sql_mode = false;
  // With the cursor alias flag the statement keeps the text_end it already has; only the span
  // state is closed.
  if ((statement->flags & kStmtCursorAlias) == 0) {
    statement->text_end = next.start;
  }
}

// Points the output at the statement's second code stream, so that the value's code stays apart
// from what was emitted for the target.
void StatementActions::SwitchToValueStream() {
  Current().current_output = &Current().value_code;
}

// Resolves a name to a variable, marks it written and attaches it to the current statement. Where
// the context allows, an unknown name is declared on the spot; otherwise an error is reported, no
// target is added and the result is false. The statement keeps raw pointers, so the variables must
// not move when more are declared.
bool StatementActions::SetTargetVar(const BlockSemantic& target, bool first) {
  TParseContext& context = st_.Current();
  std::string text(st_.Text(target));
  TVar* var = nullptr;
  if (target.number == 1) {
    // a.b: a trigger record's field; any other qualifier names the new record's column.
    const std::size_t point = text.find('.');
    const std::string record = text.substr(0, point);
    const std::string field = text.substr(point + 1);
    // A qualifier old yields OLD plus the normalized field, while t.id yields NEW plus the
    // normalized id, since t names no trigger record.
    const std::string name = (IsTriggerRecord(record) ? base::AsciiUpper(record) : std::string("NEW")) + "." +
                             context.Normalize(field);
    var = context.FindVar(name, false);
    // Trigger fields are not declared in the source, so the first use creates the variable. In
    // other contexts the name stays unknown and ends in the error below.
    if (var == nullptr && context.kind == kContextTrigger) {
      TVar& declared = context.NewVar();
      declared.direction = kDirInput;
      declared.SetName(name, context.dialect);
      declared.display_name = name;
      declared.flags |= kVarRead;
      var = &declared;
    }
  } else {
    var = context.FindVar(text, true);
    // Without the explicit option a block may assign to an undeclared name, which becomes an
    // untyped local declared at this position.
    if (var == nullptr && context.block_mode && (context.block_options & kOptExplicit) == 0) {
      TVar& declared = context.NewVar();
      declared.direction = kDirLocal;
      declared.data_type = kTypeUntyped;
      declared.SetName(text, context.dialect);
      declared.display_name = text;
      declared.declaration_position = target.start;
      declared.declaration_length = target.length;
      var = &declared;
    }
  }
  if (var == nullptr) {
    st_.Error(kErrUnknownVariable, target, text);
    return false;
  }
  var->referenced = true;
  var->flags |= kVarWritten;
  var->changed = true;
  TQVSProcStatement& statement = Current();
  // An assignment's own target goes to the front, where BeginArrayTarget reads it back. INTO lists
  // append, so the targets a, b keep their written order.
  if (first) {
    statement.target_vars.insert(statement.target_vars.begin(), var);
  } else {
    statement.target_vars.push_back(var);
  }
  return true;
}

void StatementActions::AssignTarget(const BlockSemantic& target) {
  if (target.number != 3) {  // an array element resolved its target already
    SetTargetVar(target, true);
  }
  SwitchToValueStream();
}

void StatementActions::AddTarget(const BlockSemantic& target) {
  SetTargetVar(target, false);
}

void StatementActions::EndAssignment(const BlockSemantic& value, bool append, const BlockSemantic& last) {
  // The number 1 marks a value that is a condition; the flag carries this over to the statement.
  if (value.number == 1) {
    AddStatementFlags(kStmtConditionValue);
  }
  if (append) {
    AddStatementFlags(kStmtAppend);
  }
  EndStatement(BlockStatementKind::kAssignment, last);
}

// Resolves the array variable itself and, in block mode, opens an item expression. The index code
// follows, and EndArrayTarget has to close it with the end opcode.
void StatementActions::BeginArrayTarget(const BlockSemantic& name) {
  BlockSemantic plain = name;
  // Clearing the number makes SetTargetVar treat the name as a plain variable, not as a dotted
  // one.
  plain.number = 0;
  SetTargetVar(plain, true);
  if (!st_.Current().block_mode) {
    // No item code is emitted outside block mode, so the statement cannot be evaluated locally.
    Current().ClearLocalEvaluation();
    return;
  }
  TVar* var = Current().target_vars.empty() ? nullptr : Current().target_vars.front();
  st_.Out().EmitOpcode(Opcode::kArrayItem);
  st_.Out().EmitVarRef(var);
}

void StatementActions::EndArrayTarget() {
  if (st_.Current().block_mode) {
    st_.Out().EmitOpcode(Opcode::kEnd);
  }
}

// RETURN is handled as an assignment to the function's result variable. The first variable flagged
// as result is taken; if there is none, no target is added.
void StatementActions::ReturnTarget() {
  TParseContext& context = st_.Current();
  for (std::size_t i = 0; i < context.vars.Count(); ++i) {
    if ((context.vars[i].flags & kVarResult) != 0) {
      context.vars[i].flags |= kVarWritten;
      Current().target_vars.insert(Current().target_vars.begin(), &context.vars[i]);
      break;
    }
  }
  SwitchToValueStream();
}

void StatementActions::EndCallStatement(const BlockSemantic& call, const BlockSemantic& last) {
  TQVSProcStatement& statement = Current();
  // The call's text is the statement without its ";"; parameters were counted from the start.
  statement.text_start = statement.source_start;
  // With the statement at 10 and its semicolon at 25, the text is 10 up to 25, without the
  // semicolon.
  statement.text_end = last.start;
  // Number 1, a package routine, is recorded as an assignment even in block mode. Number 2 always
  // becomes a call, and other calls do so only in block mode.
  if (call.number == 1) {
    statement.flags |= kStmtCallOutsideBlock | kStmtPackageRoutine;
    statement.ClearLocalEvaluation();
    EndStatement(BlockStatementKind::kAssignment, last);
  } else if (call.number == 2 || st_.Current().block_mode) {
    EndStatement(BlockStatementKind::kCall, last);
  } else {
    statement.flags |= kStmtCallOutsideBlock;
    statement.ClearLocalEvaluation();
    EndStatement(BlockStatementKind::kAssignment, last);
  }
}

void StatementActions::CheckWhenInBlock(const BlockSemantic& when) {
  if (st_.Current().block_mode) {
    st_.Error(kErrWhenInBlock, when);
  }
}

void StatementActions::WhenSqlState(const BlockSemantic& state) {
  st_.Current().AddWhenSqlState(DequoteLiteral(st_.Text(state)));
}

void StatementActions::WhenAny() {
  if (TQVSProcStatement* handler = st_.Current().CurrentOpenStatement()) {
    handler->when_any = true;
  }
}

void StatementActions::ReraiseException(const BlockSemantic& word, const BlockSemantic& last) {
  Current().reraise = 1;
  st_.Gate(word, kNoServer | kFirebird15Up | kYaffil);
  EndStatement(BlockStatementKind::kException, last);
}

void StatementActions::RaiseException(const BlockSemantic& name, const BlockSemantic* message,
                                      const BlockSemantic& last) {
  TParseContext& context = st_.Current();
  SetStatementName(name);
  context.AddReferencedObject(st_.Text(name), kObjException);
  if (message != nullptr) {
    Current().reraise = 1;
    // The block language takes a message whatever the server; elsewhere the server must support
    // it.
    if (!context.block_mode && !st_.ServerIn(kNoServer | kFirebird15Up | kYaffil)) {
      st_.Error(kErrDynamicMessage, *message);
    }
    // Only a message that is one quoted literal has a length known before it runs.
    const std::string_view literal = st_.Text(*message);
    // Takes the source from the message up to the terminator. If more follows the literal, the two
    // texts differ and the length check is skipped.
    const std::string_view whole = base::TrimView(
        st_.Source().substr(static_cast<std::size_t>(message->start),
                            static_cast<std::size_t>(std::max(0, last.start - message->start))));
    if (literal.starts_with("'") && whole == literal &&
        static_cast<int>(DequoteLiteral(literal).size()) > context.Root()->message_limit) {
      // The size is counted without the quotes, and a message exactly at the limit passes.
      st_.Warning(kErrMessageTooLong, *message);
    }
  }
  EndStatement(BlockStatementKind::kException, last);
}

void StatementActions::RaiseExceptionUsing(const BlockSemantic& name, const BlockSemantic& using_word,
                                           const BlockSemantic& last) {
  SetStatementName(name);
  st_.Current().AddReferencedObject(st_.Text(name), kObjException);
  st_.Gate(using_word, kNoServer | kFirebird30Up);
  EndStatement(BlockStatementKind::kException, last);
}

// An unqualified name is looked at for recursion as well; a packaged one is recorded under its
// package and gets the package flags.
void StatementActions::ProcedureName(const BlockSemantic& name, const BlockSemantic* package) {
  TParseContext& context = st_.Current();
  TQVSProcStatement& statement = Current();
  const std::string routine = context.Normalize(st_.Text(name));
  if (package == nullptr) {
    statement.name = routine;
    context.AddReferencedObject(st_.Text(name), kObjProcedure);
    context.RecordReplacement(st_.Text(name), {}, name.start);
    // Both names are normalized, so a different spelling of the routine's own name still counts as
    // a call to itself.
    if (routine == context.own_name) {
      context.self_reference = true;
    }
    return;
  }
  const std::string owner = context.Normalize(st_.Text(*package));
  statement.name = owner + "." + routine;
  context.AddReferencedObject(st_.Text(*package), kObjPackage);
  // The qualified name starts at the package, so the replacement position is taken there and not
  // at the routine.
  context.RecordReplacement(st_.Text(name), st_.Text(*package), package->start);
  statement.AddUsedObject(routine, owner, kObjPackageRoutine);
  statement.flags |= kPackageProcedure | kStmtPackageRoutine;
}

void StatementActions::Suspend(const BlockSemantic& word, const BlockSemantic& last) {
  TParseContext& context = st_.Current();
  context.flags |= kCtxHasSuspend;
  // A SUSPEND without output parameters has no row to return, which earns a warning; the statement
  // is kept.
  if (context.CountOutputParams() == 0) {
    st_.Warning(kErrPointlessSuspend, word);
  }
  EndStatement(BlockStatementKind::kSuspend, last);
}

void StatementActions::ContinueStatement(const BlockSemantic& word, const BlockSemantic& label,
                                         const BlockSemantic& last) {
  // Servers without savepoints read the word as a name; the statement gets its own finding.
  if (st_.Upper(word) == "SAVEPOINT" && label.text >= 0) {
    Savepoint(label, BlockStatementKind::kSavepoint, last);
    return;
  }
  if (st_.Upper(word) != "CONTINUE" ||
      !(st_.Current().block_mode || st_.ServerIn(kNoServer | kFirebird30Up))) {
    st_.Error(kErrFeatureNotSupported, word);
    return;  // no statement: the provisional one is dropped
  }
  SetStatementName(label);
  EndStatement(BlockStatementKind::kContinue, last);
}

void StatementActions::Savepoint(const BlockSemantic& name, BlockStatementKind kind,
                                 const BlockSemantic& last) {
  SetStatementName(name);
  // InterBase 2009 takes RELEASE SAVEPOINT but not the SAVEPOINT statement.
  const ServerCodes servers = kNoServer | kInterBase71Up;
  const bool accepted = st_.ServerIn(
      kind == BlockStatementKind::kSavepoint ? servers - ServerCodes{ServerCode::kIB2009} : servers);
  if (!accepted) {
    st_.Error(kErrSavepoints, name);
  }
  EndStatement(kind, last);
}

void StatementActions::SetGenerator(const BlockSemantic& name, const BlockSemantic& last) {
  SetStatementName(name);
  st_.Gate(name, kYaffil);
  EndStatement(BlockStatementKind::kSetGenerator, last);
}

void StatementActions::SetStatistics(const BlockSemantic& name, const BlockSemantic& last) {
  SetStatementName(name);
  st_.Gate(name, kYaffil);
  EndStatement(BlockStatementKind::kSetStatistics, last);
}

// Both lists grow together, so index i means the same word in each: upper case for the tests, the
// token for names and error positions.
void StatementActions::SetWord(const BlockSemantic& word) {
  set_words_.push_back(st_.Upper(word));
  set_tokens_.push_back(word);
}

void StatementActions::SetSession(const BlockSemantic& last) {
  // Moving leaves a vector in an unspecified state, so both are cleared explicitly; otherwise the
  // next SET could start with old words.
  const std::vector<std::string> words = std::move(set_words_);
  const std::vector<BlockSemantic> tokens = std::move(set_tokens_);
  set_words_.clear();
  set_tokens_.clear();
  // A missing word reads as empty, so the tests below need no count check.
  const auto word = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
  // Words this server does not reserve arrive as names.
  if ((word(0) == "GENERATOR" || word(0) == "STATISTICS") && tokens.size() > 1) {
    // In GENERATOR g the name is word 1, in STATISTICS INDEX i it is word 2. The min below falls
    // back to the last word when the statement is shorter.
    const std::size_t name = word(0) == "GENERATOR" ? 1 : 2;
    SetStatementName(tokens[std::min(name, tokens.size() - 1)]);
    st_.Gate(tokens[0], kYaffil);
    EndStatement(
        word(0) == "GENERATOR" ? BlockStatementKind::kSetGenerator : BlockStatementKind::kSetStatistics,
        last);
    return;
  }
  std::size_t zone_at = 0;
  // TIME alone is a type here, as in BIND OF TIME TO, so ZONE is demanded only if the word after
  // TIME is not TO.
  if (word(0) == "BIND" && word(1) == "OF" && word(2) == "TIME" && word(3) != "TO") {
    zone_at = 3;
  } else if (word(0) == "TIME") {
    zone_at = 1;
  }
  // Zero serves as "nothing to check", since ZONE is never expected as the first word. For a bare
  // SET TIME the error lands on the terminator.
  if (zone_at != 0 && word(zone_at) != "ZONE") {
    const BlockSemantic& at = zone_at < tokens.size() ? tokens[zone_at] : last;
    st_.Error(kErrSyntax, at, ExpectedButFound("ZONE", zone_at < tokens.size() ? st_.Text(at) : ";"));
  }
  EndStatement(BlockStatementKind::kSetSession, last);
}

// Needs an open compound, because back() on an empty vector is undefined. It has to run before the
// loop body starts: BeginStatement clears top_with.
void StatementActions::ForDo(BlockStatementKind kind, const BlockSemantic& do_word) {
  TQVSProcStatement& statement = *compounds_.back().statement;
  if (kind != BlockStatementKind::kForSelect) {
    return;
  }
  // A FOR SELECT must deliver its rows somewhere, either into variables or through a named cursor.
  if (statement.target_vars.empty() && statement.record_name.empty()) {
    st_.Error(kErrIntoOrCursorExpected, do_word);
  }
  if (st_.top_with) {
    statement.flags |= kStmtWithSelect;
  }
}

void StatementActions::ForToTarget(const BlockSemantic& target) {
  SetTargetVar(target, true);
}

void StatementActions::ForCursor(const BlockSemantic& name) {
  TQVSProcStatement& statement = Current();
  // The first cursor name wins. It stays among the open names until CloseCompound erases it.
  if (!statement.record_name.empty()) {
    return;
  }
  statement.record_name = st_.Current().Normalize(st_.Text(name));
  st_.Current().open.names.insert(statement.record_name);
}

void StatementActions::ForeachTarget(const BlockSemantic& target) {
  SetTargetVar(target, false);
}

void StatementActions::CloseNamed(const BlockSemantic& word, const BlockSemantic& name,
                                  const BlockSemantic& last) {
  if (st_.Upper(word) != "DATASET") {
    st_.Error(kErrFeatureNotSupported, word);
  }
  BlockOnly(word);
  Current().dataset_name = st_.Current().Normalize(st_.Text(name));
  EndStatement(BlockStatementKind::kCloseDataset, last);
}

void StatementActions::ConnectionTarget(const BlockSemantic& name, bool create) {
  BlockSemantic plain = name;
  plain.number = 0;
  SetTargetVar(plain, true);
  const std::string text(st_.Text(name));
  // Creating db1 adds the option alias=db1, while using it adds the bare name db1.
  Current().options.push_back(create ? "alias=" + text : text);
}

}  // namespace qvs
