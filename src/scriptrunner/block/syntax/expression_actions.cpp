/*
 * Turns the parser's expressions into byte code and, where a statement is open, records on it what
 * the server needs to compute the same text. Operands are emitted before their operator, so the
 * order of the calls is the order of the pushes, and a faulty operand still pushes something to
 * keep the count right. Comparisons, divisions and IN lists also leave text edits that give the
 * server's SQL the block's meaning. Whatever the block cannot compute itself goes through
 * ClearLocal. Begin and End methods work as pairs over stacks of open calls, lists, subqueries and
 * casts.
 */
#include "scriptrunner/block/syntax/expression_actions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "scriptrunner/block/syntax/literals.h"
#include "scriptrunner/block/syntax/parser_state.h"
#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {
namespace {

// The count of values of byte code from `from` to its end, when it is a run of pushes of variables
// and literals whose texts the server takes as they are; none otherwise. A text literal is a CHAR
// to the server, which pads the shorter of two to the longer unless a variable's VARCHAR is among
// them.
std::optional<std::int32_t> PlainOperandCount(const std::vector<std::uint8_t>& code, std::size_t from) {
  std::int32_t count = 0;
  bool variable = false;
  // Holds the character count of the latest text literal. Comparing each one with its predecessor
  // is enough, since a list with two different lengths has two unequal neighbours somewhere.
  std::optional<std::size_t> text_chars;
  bool lengths_differ = false;
  std::size_t at = from;
  while (at < code.size()) {
    std::size_t operand = 0;
    // The operand widths here must match what the stream writes after each opcode. With a wrong
    // width the walk would take operand bytes for the next opcode.
    switch (static_cast<Opcode>(code[at++])) {
      case Opcode::kVar:
      case Opcode::kQualifiedVar:
        variable = true;
        operand = sizeof(std::int32_t);
        break;
      case Opcode::kInteger:
        operand = sizeof(std::int32_t);
        break;
      case Opcode::kLargeInt:
      case Opcode::kFloat:
        operand = sizeof(std::int64_t);
        break;
      case Opcode::kDecimal:
        operand = sizeof(std::int64_t) + 1;
        break;
      case Opcode::kNull:
      case Opcode::kTrue:
      case Opcode::kFalse:
        break;
      case Opcode::kString: {
        std::int32_t length = 0;
        // The length field and then the text are checked against the end of the code before they
        // are read, so a cut-off literal gives none instead of a read past the vector.
        if (at + sizeof length > code.size()) {
          return std::nullopt;
        }
        std::memcpy(&length, &code[at], sizeof length);
        if (length < 0 || at + sizeof length + static_cast<std::size_t>(length) > code.size()) {
          return std::nullopt;
        }
        const std::string_view text(reinterpret_cast<const char*>(&code[at + sizeof length]),
                                    static_cast<std::size_t>(length));
        // Characters are counted, not bytes: an accented letter of two UTF-8 bytes is as long as a
        // plain one here.
        const std::size_t chars = base::Utf8CharCount(text);
        lengths_differ = lengths_differ || (text_chars && *text_chars != chars);
        text_chars = chars;
        operand = sizeof length + static_cast<std::size_t>(length);
        break;
      }
      // An operator, a call or another computed operand ends the search, because the run then no
      // longer consists of plain pushes.
      default:
        return std::nullopt;
    }
    at += operand;
    ++count;
  }
  // The first test catches a fixed-width operand that runs past the end. By the second, 'a' and
  // 'bc' alone give none, while 'a', 'bc' and a variable give 3.
  if (at != code.size() || (lengths_differ && !variable)) {
    return std::nullopt;
  }
  return count;
}

// Stands for a call or IN list that has no slot to patch. It is pushed all the same, so that each
// End method pops exactly what its Begin method pushed.
constexpr std::size_t kNoPlaceholder = std::numeric_limits<std::size_t>::max();

bool IsTriggerRecord(std::string_view name) {
  const std::string upper = base::AsciiUpper(name.substr(0, 3));
  return upper == "NEW" || upper == "OLD";
}

}  // namespace

void ExpressionActions::EmitOpcode(Opcode code) {
  st_.Out().EmitOpcode(code);
}

// Chooses between the plain and the integer form of an operator by what is known of its two
// operands, and tells the integer tracker of the result so that a chain such as a + b + c can stay
// in integers.
void ExpressionActions::EmitOperator(OperatorCode op) {
  TByteCodeStream& out = st_.Out();
  // -9223372036854775808: the literal alone is one past the largest integer; with the minus in
  // front it is the smallest one, so the minus takes back the literal's own negation.
  if (op == OperatorCode::kNegate && &out == negated_min_stream_ && out.Size() == negated_min_end_) {
    // The two bytes dropped are the negation EmitInteger appended last; the same stream at the
    // same size shows that nothing followed it. Clearing the stream pointer keeps a later minus at
    // that size from cutting the code again.
    out.Truncate(out.Size() - 2);
    negated_min_stream_ = nullptr;
    return;
  }
  // Division is not among the arithmetic reported to the tracker, as it works in floating numbers
  // (see EmitDivision).
  const bool arithmetic =
      op == OperatorCode::kAdd || op == OperatorCode::kSubtract || op == OperatorCode::kMultiply;
  // The pair is looked up before the operator is appended, while the two operands are still the
  // end of the stream.
  const IntegerOperands::Pair pair = HasIntegerTrack(op) ? integers_.PairOf(out) : IntegerOperands::Pair{};
  if (pair.literals) {
    // Written as it stands (`2 * 1000`), but an integer to what it meets next.
    out.EmitOperator(op);
    integers_.Operator(out, pair, arithmetic);
  } else if (pair.integers) {
    out.EmitIntegerOperator(op);
    integers_.Operator(out, pair, arithmetic);
  } else {
    out.EmitOperator(op);
  }
}

void ExpressionActions::EmitVariable(TVar* var) {
  TByteCodeStream& out = st_.Out();
  // The start is taken before the opcode, so the tracker is given the position of the whole push
  // and not that of its operand.
  const std::size_t start = out.Size();
  out.EmitOpcode(Opcode::kVar);
  out.EmitVarRef(var);
  integers_.Variable(out, start, var);
}

namespace {

// The block orders NULL below every value and takes two NULLs as equal; the server's comparison
// is NULL for a NULL operand. Sent to the server, an ordering comparison names each operand once
// in a one-row derived table and tests the block's rule there: EXISTS is never NULL.
constexpr std::string_view kOperandsOpen = "EXISTS(SELECT 1 FROM (SELECT ";
constexpr std::string_view kOperandsClose = " FROM RDB$DATABASE) QVS$D WHERE ";

// Each text adds to the plain comparison the NULL cases it leaves undecided. For NULL < 1 the
// first part is NULL and the second true, so a row is found; for NULL < NULL both fail to be true
// and EXISTS gives false, whereas <= accepts it through QVS$L IS NULL.
std::string_view BlockOrdering(OperatorCode op) {
  switch (op) {
    case OperatorCode::kLess:
      return "QVS$L < QVS$R OR (QVS$L IS NULL AND QVS$R IS NOT NULL)";
    case OperatorCode::kLessEqual:
    case OperatorCode::kNotGreater:
      return "QVS$L <= QVS$R OR QVS$L IS NULL";
    case OperatorCode::kGreater:
      return "QVS$L > QVS$R OR (QVS$R IS NULL AND QVS$L IS NOT NULL)";
    default:  // OperatorCode::kGreaterEqual, OperatorCode::kNotLess
      return "QVS$L >= QVS$R OR QVS$R IS NULL";
  }
}

}  // namespace

// Emits the byte code first, then the edits for the server. With them a < b becomes EXISTS(SELECT
// 1 FROM (SELECT a AS QVS$L, b AS QVS$R FROM RDB$DATABASE) QVS$D WHERE (QVS$L < QVS$R OR (QVS$L IS
// NULL AND QVS$R IS NOT NULL))). Equality needs only its operator replaced, since IS NOT DISTINCT
// FROM already takes two NULLs as equal.
void ExpressionActions::EmitComparison(const BlockSemantic& left, const BlockSemantic& op) {
  const auto code = static_cast<OperatorCode>(op.number);
  EmitOperator(code);
  if (code == OperatorCode::kEqual) {
    ServerForm(op, " IS NOT DISTINCT FROM ");
  } else if (code == OperatorCode::kNotEqual) {
    ServerForm(op, " IS DISTINCT FROM ");
  } else if (ServerFormsApply()) {
    // The parser has read the token after the right operand: the operand ends before it.
    const int end = st_.Lexer().TokenStart();
    ServerEdit(left.start, left.start, std::string(kOperandsOpen));
    ServerEdit(op.start, op.start + op.length, " AS QVS$L, ");
    ServerEdit(end, end,
               " AS QVS$R" + std::string(kOperandsClose) + "(" + std::string(BlockOrdering(code)) + "))");
  }
}

void ExpressionActions::EmitDivision(const BlockSemantic& op) {
  // For the server 7 / 2 turns into 7 * 1e0 / 2, which gives 3.5 and not the 3 of an integer
  // division.
  EmitOperator(OperatorCode::kDivide);
  // "a * 1e0 / b": the left operand turns floating before the division, as the block divides.
  ServerForm(op, " * 1e0 / ");
}

// An open statement is required because the edits are stored on it, at offsets from the start of
// its text.
bool ExpressionActions::ServerFormsApply() const {
  // Subqueries and the SQL statements are the user's own SQL: they go as written.
  return st_.Statement() != nullptr && !st_.sql_mode && st_.Current().block_mode;
}

void ExpressionActions::ServerForm(const BlockSemantic& token, std::string text) {
  ServerEdit(token.start, token.start + token.length, std::move(text));
}

// Replaces the text from `from` up to `resume`; equal positions make it an insertion. Positions
// come in as source offsets and are stored relative to the statement: with text_start 100, a token
// at 120 of length 1 is kept as 20 to 21. Where server forms do not apply the edit is dropped, so
// callers need not ask first.
void ExpressionActions::ServerEdit(int from, int resume, std::string text) {
  if (!ServerFormsApply()) {
    return;
  }
  TQVSProcStatement* statement = st_.Statement();
  statement->server_forms.push_back(
      {from - statement->text_start, resume - statement->text_start, std::move(text)});
}

void ExpressionActions::EmitInteger(const BlockSemantic& literal) {
  const auto value = ConvertIntegerLiteral(st_.Text(literal));
  TByteCodeStream& out = st_.Out();
  if (!value) {  // the scanner's finding is in the list already
    // A bad literal still pushes one value, so the operator that follows finds both its operands.
    out.EmitOpcode(Opcode::kNull);
    return;
  }
  const std::size_t start = out.Size();
  // Picks the narrowest opcode that holds the value: 2147483647 goes out as kInteger, 2147483648
  // as kLargeInt. A literal marked for negation skips the short form whatever its value.
  if (!value->negate && value->value >= std::numeric_limits<std::int32_t>::min() &&
      value->value <= std::numeric_limits<std::int32_t>::max()) {
    out.EmitOpcode(Opcode::kInteger);
    out.EmitInt32(static_cast<std::int32_t>(value->value));
    integers_.Literal(out, start);
    return;
  }
  out.EmitOpcode(Opcode::kLargeInt);
  out.EmitLargeInt(value->value);
  if (!value->negate) {
    integers_.Literal(out, start);
  } else {
    // Reached for 9223372036854775808, which is stored as the smallest integer followed by a
    // negation. The stream and its size are remembered so that EmitOperator can tell whether a
    // minus comes directly after.
    out.EmitOperator(OperatorCode::kNegate);
    negated_min_stream_ = &out;
    negated_min_end_ = out.Size();
  }
}

void ExpressionActions::EmitNumeric(const BlockSemantic& literal) {
  TByteCodeStream& out = st_.Out();
  // 0.10 is an exact number, as in SQL; only an exponent makes a literal a float.
  if (const auto exact = base::Decimal::Parse(st_.Text(literal))) {
    out.EmitOpcode(Opcode::kDecimal);
    out.EmitDecimal(*exact);
    return;
  }
  // Reached when the exact form refuses the text, as it does for a literal with an exponent.
  const auto value = ConvertNumericLiteral(st_.Text(literal));
  if (!value) {  // the scanner's finding is in the list already
    out.EmitOpcode(Opcode::kNull);
    return;
  }
  out.EmitOpcode(Opcode::kFloat);
  out.EmitFloat(*value);
}

// The quotes come off before the text is stored, so the length that PlainOperandCount later reads
// is that of the value and not of its source.
void ExpressionActions::EmitString(const BlockSemantic& literal) {
  TByteCodeStream& out = st_.Out();
  out.EmitOpcode(Opcode::kString);
  out.EmitString(DequoteLiteral(st_.Text(literal)));
}

void ExpressionActions::EmitBoolean(const BlockSemantic& word, Opcode code) {
  // Inside a block the value comes from the byte code, so only outside it is the word held to the
  // servers listed.
  if (!st_.Current().block_mode) {
    st_.Gate(word, kNoServer | kInterBase70Up | kFirebird30Up);
  }
  EmitOpcode(code);
}

bool ExpressionActions::InCall() const {
  return st_.Current().calls.HasOpenCall();
}

// Creates an untyped local at the place of first use. It does not look for an existing variable,
// so callers must have searched for the name first or a second one of that name would arise.
TVar* ExpressionActions::DeclareImplicit(const BlockSemantic& name) {
  const std::string text(st_.Text(name));
  TParseContext& context = st_.Current();
  TVar& var = context.NewVar();
  var.direction = kDirLocal;
  var.data_type = kTypeUntyped;
  var.SetName(text, context.dialect);
  var.display_name = text;
  var.declaration_position = name.start;
  var.declaration_length = name.length;
  return &var;
}

// Keeps param_vars and param_spans in step: entry n of one belongs to entry n of the other, which
// is why a null variable adds to neither. Spans are relative to the statement's text, like those
// of ServerEdit.
void ExpressionActions::RecordParameter(TVar* var, int start, int end) {
  TQVSProcStatement* statement = st_.Statement();
  if (statement == nullptr || var == nullptr) {
    return;
  }
  statement->param_vars.push_back(var);
  statement->param_spans.emplace_back(start - statement->text_start, end - statement->text_start);
}

// Resolves a bare name in a fixed order: in a block's statement first a built-in function, then a
// constant, then a variable. A variable named like a built-in function is therefore not reached by
// its bare name there.
void ExpressionActions::EmitName(const BlockSemantic& name) {
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(name));
  TQVSProcStatement* statement = st_.Statement();
  if (context.block_mode && statement != nullptr) {
    const BlockBuiltins& builtins = st_.Builtins();
    if (builtins.functions != nullptr && builtins.functions->Find(base::AsciiLower(text)) != nullptr) {
      // A function named without parentheses runs through the same pair of calls as one with them,
      // so its count of zero arguments is checked and the call stack stays even.
      BeginCall(name, nullptr);
      EndCall(name, nullptr, false);
      return;
    }
    if (builtins.constants != nullptr && EmitConstant(st_.Out(), *builtins.constants, text, {})) {
      return;
    }
  }
  TVar* var = context.FindVar(text, true);
  const bool explicit_only = (context.block_options & kOptExplicit) != 0;
  if (!st_.sql_mode) {
    if (var == nullptr) {
      if (context.block_mode && !explicit_only) {
        var = DeclareImplicit(name);
      } else {
        st_.Error(kErrUnknownVariable, name, text);
      }
    }
    // The parser has already read the token after the name, so the span ends where that token
    // starts.
    RecordParameter(var, name.start, st_.Lexer().TokenStart());
    if (var != nullptr) {
      var->referenced = true;
      var->flags |= kVarRead;
    }
  } else if (var == nullptr && context.block_mode && InCall()) {
    // In SQL text an unknown name can be a column, so it is no error there. Only within a call in
    // block mode is it declared as a variable; otherwise a null variable goes on to the push.
    var = DeclareImplicit(name);
  }
  EmitVariable(var);
}

// Finds or creates the variable that stands for one column of a record, under the name
// "record.column". With `normalise` set both parts are brought to the dialect's form first;
// otherwise they are used as passed.
TVar* ExpressionActions::ReferenceRecordColumn(std::string_view record, std::string_view column,
                                               bool normalise) {
  TParseContext& context = st_.Current();
  const std::string record_part = normalise ? context.Normalize(record) : std::string(record);
  const std::string column_part = normalise ? context.Normalize(column) : std::string(column);
  const std::string full = record_part + "." + column_part;
  TVar* var = context.FindVar(full, false);
  if (var == nullptr) {
    TVar& declared = context.NewVar();
    declared.direction = kDirLocal;
    declared.data_type = kTypeUntyped;
    // The name is already in its final form. Quoting it under dialect 3 keeps its case and lets
    // the dot be part of a single identifier.
    declared.SetName("\"" + full + "\"", 3);
    declared.display_name = full;
    declared.record_part = record_part;
    declared.column_part = column_part;
    // Statements that fill this record get the column as a target. This happens only when the
    // variable is created, so repeated references add no second entry.
    for (std::size_t i = 0; i < context.statements.Count(); ++i) {
      TQVSProcStatement* statement = context.statements.GetItem(static_cast<int>(i));
      if (statement->record_name == record_part) {
        statement->target_vars.push_back(&declared);
      }
    }
    var = &declared;
  }
  var->referenced = true;
  var->flags |= kVarWritten | kVarRead | kVarQualified;
  return var;
}

// Tells three cases apart: a NEW or OLD column in a trigger, a column of a record that is open at
// this point, and any other qualified name. The last keeps a null variable, yet it too emits a
// load so that the operand has its place.
void ExpressionActions::QualifiedName(const BlockSemantic& record, const BlockSemantic& field) {
  TParseContext& context = st_.Current();
  const std::string_view record_text = st_.Text(record);
  const int end = st_.Lexer().TokenStart();
  TVar* var = nullptr;
  Opcode load = Opcode::kVar;
  if (IsTriggerRecord(record_text) && context.kind == kContextTrigger) {
    // The record part is put in upper case, so new.X and NEW.X meet in one variable.
    const std::string name = base::AsciiUpper(record_text) + "." + context.Normalize(st_.Text(field));
    var = context.FindVar(name, false);
    if (var == nullptr) {
      TVar& declared = context.NewVar();
      declared.direction = kDirInput;
      declared.SetName(name, context.dialect);
      declared.display_name = name;
      declared.flags |= kVarWritten;
      var = &declared;
    }
    var->referenced = true;
    var->flags |= kVarRead;
    RecordParameter(var, record.start, end);
  } else if ((st_.column_mode == 0 || st_.column_mode_suspended) &&
             context.open.names.contains(context.Normalize(record_text))) {
    // Every reference loads the column, so that each operand pushes exactly one value.
    var = ReferenceRecordColumn(record_text, st_.Text(field), true);
    RecordParameter(var, record.start, end);
    load = Opcode::kQualifiedVar;
  }
  st_.Out().EmitOpcode(load);
  st_.Out().EmitVarRef(var);
}

void ExpressionActions::ParameterRef(const BlockSemantic& name, const BlockSemantic& colon) {
  if (st_.Statement() == nullptr) {
    return;  // "= :name" in a parameter list: the server's default, no byte code
  }
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(name));
  TVar* var = context.FindVar(text, true);
  if (var == nullptr) {
    st_.Error(kErrUnknownVariable, name, text);
  } else {
    var->referenced = true;
    var->flags |= kVarRead;
  }
  // The span includes the colon and ends with the name itself: for :id at 10 the colon is at 10,
  // the name at 11 with length 2, and the span runs from 10 to 13. An unknown name records nothing
  // but still emits its operand.
  RecordParameter(var, colon.start, name.start + name.length);
  EmitVariable(var);
}

// Ties an array variable to the statement and emits no byte code. The statement holds one such
// array, so a later call replaces the earlier one; the span is recorded only if the marker stands
// in the statement's text.
void ExpressionActions::ValuesArray(const BlockSemantic& colon, const BlockSemantic& name, bool in_text) {
  TQVSProcStatement* statement = st_.Statement();
  if (statement == nullptr) {
    return;
  }
  const std::string text(st_.Text(name));
  TVar* var = st_.Current().FindVar(text, true);
  if (var == nullptr) {
    st_.Error(kErrUnknownVariable, name, text);
    return;
  }
  var->referenced = true;
  var->flags |= kVarRead;
  statement->values_array = var;
  statement->marker_text = "*";
  if (in_text) {
    RecordParameter(var, colon.start, name.start + name.length);
  }
}

void ExpressionActions::RecordFieldRef(const BlockSemantic& record, const BlockSemantic& field,
                                       const BlockSemantic& colon) {
  st_.Gate(colon, kFirebird30Up);
  TVar* var = ReferenceRecordColumn(st_.Text(record), st_.Text(field), false);
  // The span covers the colon, the record, the dot and the field, so the whole reference is taken
  // as one parameter.
  RecordParameter(var, colon.start, field.start + field.length);
  st_.Out().EmitOpcode(Opcode::kVar);
  st_.Out().EmitVarRef(var);
}

void ExpressionActions::NamespaceName(const BlockSemantic& name_space, const BlockSemantic& name) {
  const std::string ns(st_.Text(name_space));
  const std::string full = ns + "." + std::string(st_.Text(name));
  const BlockBuiltins& builtins = st_.Builtins();
  // The text of the namespace begins with "@". IsNamespace wants it without that sign, while Find
  // is given the full name with it.
  if (builtins.functions == nullptr || !builtins.functions->IsNamespace(ns.substr(1))) {
    st_.Error(kErrUnknownNamespace, name_space, ns);
    st_.Out().EmitOpcode(Opcode::kNull);
    return;
  }
  if (builtins.functions->Find(full) != nullptr) {
    BeginCall(name, &name_space);
    EndCall(name, &name_space, true);
    return;
  }
  if (builtins.constants != nullptr && EmitConstant(st_.Out(), *builtins.constants, st_.Text(name), ns)) {
    return;
  }
  st_.Error(kErrUnknownBlockFunction, name_space, full);
  // The error does not end the parse, so a NULL takes the place of the value that was not found.
  st_.Out().EmitOpcode(Opcode::kNull);
}

void ExpressionActions::TriggerWord(const BlockSemantic& word) {
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(word));
  if (base::AsciiUpper(text) == "RESETTING") {
    st_.Gate(word, kNoServer | kFirebird40);
  } else {
    st_.Gate(word, kNoServer | kFirebird15Up | kYaffil);
  }
  // The first use declares the word as an input variable holding false; later uses in the same
  // context find that one and share it.
  TVar* var = context.FindVar(text, true);
  if (var == nullptr) {
    TVar& declared = context.NewVar();
    declared.direction = kDirInput;
    declared.data_type = kTypeBooleanOld;
    declared.SetName(text, context.dialect);
    declared.display_name = text;
    declared.declaration_position = word.start;
    declared.declaration_length = word.length;
    declared.SetValue(Variant(false));
    var = &declared;
  }
  var->referenced = true;
  var->flags |= kVarRead;
  RecordParameter(var, word.start, st_.Lexer().TokenStart());
  // For a word declared above the value at hand is just that initial false, so the statement must
  // not be computed locally from it.
  ClearLocal();
  st_.Out().EmitOpcode(Opcode::kVar);
  st_.Out().EmitVarRef(var);
}

// Opens an item access: the index code is emitted after this opcode and EndArrayItem closes it
// with kEnd. An unknown name is declared or reported by the block's explicit option, much as in
// EmitName, but no parameter is recorded here.
void ExpressionActions::BeginArrayItem(const BlockSemantic& name) {
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(name));
  TVar* var = context.FindVar(text, true);
  if (var == nullptr) {
    if (context.block_mode && (context.block_options & kOptExplicit) == 0) {
      var = DeclareImplicit(name);
    } else {
      st_.Error(kErrUnknownVariable, name, text);
    }
  }
  if (var != nullptr) {
    var->referenced = true;
    var->flags |= kVarRead;
  }
  if (!context.block_mode) {
    ClearLocal();
  }
  st_.Out().EmitOpcode(Opcode::kArrayItem);
  st_.Out().EmitVarRef(var);
}

void ExpressionActions::EndArrayItem() {
  st_.Out().EmitOpcode(Opcode::kEnd);
}

// Opens a call of one of three kinds: a function of an "@" namespace, a package routine or a plain
// function. Each path pushes one name on the call stack and one placeholder, even after an error,
// because EndCall pops one of each.
void ExpressionActions::BeginCall(const BlockSemantic& name, const BlockSemantic* qualifier) {
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(name));
  TQVSProcStatement* statement = st_.Statement();
  const bool name_space = qualifier != nullptr && st_.Text(*qualifier).starts_with("@");
  std::size_t placeholder = kNoPlaceholder;
  if (name_space) {
    const std::string ns(st_.Text(*qualifier));
    const BlockBuiltins& builtins = st_.Builtins();
    if (builtins.functions == nullptr || !builtins.functions->IsNamespace(ns.substr(1))) {
      st_.Error(kErrUnknownNamespace, *qualifier, ns);
    } else if (builtins.functions->Find(ns + "." + text) == nullptr) {
      st_.Error(kErrUnknownBlockFunction, *qualifier, ns + "." + text);
    }
    context.calls.Push(ns + "." + text);
  } else if (qualifier != nullptr) {
    const std::string package(st_.Text(*qualifier));
    context.AddReferencedObject(package, kObjPackage);
    context.RecordReplacement(text, package, qualifier->start);
    if (statement != nullptr) {
      statement->AddUsedObject(context.Normalize(text), context.Normalize(package), kObjPackageRoutine);
      statement->flags |= kStmtPackageRoutine;
    }
    // A package routine runs on the server, so the statement cannot be computed locally.
    ClearLocal();
    context.calls.Push(text);
  } else {
    context.AddReferencedObject(text, kObjFunction);
    context.RecordReplacement(text, {}, name.start);
    if (statement != nullptr) {
      statement->AddUsedObject(context.Normalize(text), {}, kObjFunction);
    }
    if (context.block_mode) {
      const std::string lower = base::AsciiLower(text);
      // These three get an opcode ahead of their arguments, so that evaluation can skip arguments
      // it does not need. kEnd serves here as the mark for any other function.
      const Opcode special = lower == "qvsc_iif"        ? Opcode::kIif
                             : lower == "qvsc_coalesce" ? Opcode::kCoalesce
                             : lower == "qvsc_decode"   ? Opcode::kDecode
                                                        : Opcode::kEnd;
      if (special != Opcode::kEnd) {
        TByteCodeStream& out = st_.Out();
        out.EmitOpcode(special);
        // Remembers where the four-byte slot lies. It holds zero until EndCall, when the end of
        // the arguments is known.
        placeholder = out.Size();
        out.EmitInt32(0);
        if (special == Opcode::kDecode) {
          context.calls.DecodeFrames().emplace_back();
        }
      }
    } else {
      ClearLocal();
    }
    const std::string upper = base::AsciiUpper(text);
    // The extra keywords count as such only between the parentheses of this call; EndCall takes
    // them away again, so elsewhere the same words remain ordinary names.
    if (upper == "RDB$SYSTEM_PRIVILEGE") {
      context.context_keywords.AddPrivilegeKeywords(context.server_code);
    } else if (upper == "RDB$ERROR") {
      context.context_keywords.AddErrorFunctionKeywords(context.server_code);
    }
    context.calls.Push(text);
  }
  context.open.placeholders.push_back(placeholder);
  st_.Lexer().SetInnermostCall(context.calls.TopName());
}

// Counts the argument for any call, but closes its code with kEnd only in a call that has a slot,
// since there the arguments are separate pieces of code.
void ExpressionActions::EndArgument() {
  TParseContext& context = st_.Current();
  context.calls.CountArgument();
  if (!context.block_mode || context.open.placeholders.empty() ||
      context.open.placeholders.back() == kNoPlaceholder) {
    return;
  }
  TByteCodeStream& out = st_.Out();
  out.EmitOpcode(Opcode::kEnd);
  if (context.calls.IsDecode() && !context.calls.DecodeFrames().empty()) {
    // Taken after kEnd, the offset is where the next piece of code begins.
    context.calls.DecodeFrames().back().offsets.push_back(static_cast<std::int32_t>(out.Size()));
  }
}

void ExpressionActions::EndCall(const BlockSemantic& name, const BlockSemantic* qualifier, bool name_space) {
  TParseContext& context = st_.Current();
  const std::string text(st_.Text(name));
  // Count and DECODE state belong to the top call, so both must be read before Pop below uncovers
  // the enclosing one.
  const std::int32_t count = context.calls.TopArgCount();
  const bool decode = context.calls.IsDecode();
  std::size_t placeholder = kNoPlaceholder;
  if (!context.open.placeholders.empty()) {
    placeholder = context.open.placeholders.back();
    context.open.placeholders.pop_back();
  }
  const std::string upper = base::AsciiUpper(text);
  if (upper == "RDB$SYSTEM_PRIVILEGE") {
    context.context_keywords.RemovePrivilegeKeywords(context.server_code);
  } else if (upper == "RDB$ERROR") {
    context.context_keywords.RemoveErrorFunctionKeywords(context.server_code);
  }
  context.calls.Pop();
  st_.Lexer().SetInnermostCall(context.calls.TopName());
  TDecodeParams frame;
  // The frame is moved out and popped before the call is emitted, so a DECODE around this one
  // finds its own frame on top again.
  if (decode && placeholder != kNoPlaceholder && !context.calls.DecodeFrames().empty()) {
    frame = std::move(context.calls.DecodeFrames().back());
    context.calls.DecodeFrames().pop_back();
  }
  // Outside block mode, and for a package routine, there is no byte code to emit; the stacks above
  // had to be unwound first all the same.
  if (!context.block_mode || (qualifier != nullptr && !name_space)) {
    return;
  }
  const std::string key =
      name_space ? std::string(st_.Text(*qualifier)) + "." + text : base::AsciiLower(text);
  const TBlockFunc* func =
      st_.Builtins().functions != nullptr ? st_.Builtins().functions->Find(key) : nullptr;
  if (func == nullptr) {
    // A name that is no block function may still be an SQL function with a local counterpart,
    // which SqlFunction then emits.
    if (!SqlFunction(name, text, count)) {
      ClearLocal();  // a stored function: the server computes the statement
    }
    return;
  }
  // The closing parenthesis is the token read last.
  const BlockSemantic close{st_.Lexer().RecentTokenStart(2), 1, -1, 0};
  for (const int error : CheckCallArguments(func->Name, func->ParamCount, count).errors) {
    st_.Error(error, close);
  }
  TByteCodeStream& out = st_.Out();
  if (placeholder != kNoPlaceholder) {
    // The slot gets the position just before the call's own code. With the opcode at 10, the slot
    // at 11 to 14 and the arguments ending at 40, the value 40 is written at 11.
    out.PatchInt32(placeholder, static_cast<std::int32_t>(out.Size()));
  }
  EmitCall(out, *func, count, decode ? &frame : nullptr);
}

void ExpressionActions::CheckOver(const BlockSemantic& name, const BlockSemantic& over) {
  // Zero means that the call had no OVER clause, so there is nothing to check.
  if (over.number == 0) {
    return;
  }
  ClearLocal();
  const std::string_view text = st_.Text(name);
  if (!IsWindowFunctionName(text)) {
    st_.Error(kErrNotWindowFunction, name, std::string(text));
  }
}

// The block's IN compares as its "=" does, NULL equal to NULL; the server's gives NULL for a NULL
// operand or a list with NULL and no match. Sent to the server, the operand is named once in a
// one-row derived table and each member compared with IS NOT DISTINCT FROM.
std::size_t ExpressionActions::BeginInList(bool negated, const BlockSemantic& operand,
                                           const BlockSemantic& words, const BlockSemantic& open) {
  // Remembers how many edits existed before this list. If the list proves to be a subquery,
  // InListIsSubquery cuts back to that number, leaving edits made within the operand in place.
  in_list_forms_.push_back(st_.Statement() != nullptr ? st_.Statement()->server_forms.size() : 0);
  ServerEdit(operand.start, operand.start, std::string(negated ? "NOT " : "") + std::string(kOperandsOpen));
  // Together with InListComma and EndInList, x NOT IN (1, 2) becomes NOT EXISTS(SELECT 1 FROM
  // (SELECT x AS QVS$L FROM RDB$DATABASE) QVS$D WHERE (QVS$L IS NOT DISTINCT FROM 1) OR (QVS$L IS
  // NOT DISTINCT FROM 2)).
  ServerEdit(words.start, open.start + open.length,
             " AS QVS$L" + std::string(kOperandsClose) + "(QVS$L IS NOT DISTINCT FROM ");
  std::size_t placeholder = kNoPlaceholder;
  if (st_.Current().block_mode && st_.Statement() != nullptr) {
    placeholder = st_.Out().BeginInList(negated);
  } else {
    ClearLocal();
  }
  in_lists_.push_back(placeholder);
  return placeholder;
}

void ExpressionActions::EndInItem() {
  if (!in_lists_.empty() && in_lists_.back() != kNoPlaceholder) {
    st_.Out().EmitOpcode(Opcode::kEnd);
  }
}

void ExpressionActions::InListComma(const BlockSemantic& comma) {
  ServerEdit(comma.start, comma.start + comma.length, ") OR (QVS$L IS NOT DISTINCT FROM ");
}

void ExpressionActions::InListIsSubquery() {
  if (!in_list_forms_.empty() && st_.Statement() != nullptr) {
    auto& forms = st_.Statement()->server_forms;
    // Taking the smaller size makes sure that resize only ever shortens the list. The mark set
    // next tells EndInList not to add the closing parentheses for an opening that is gone.
    forms.resize(std::min(forms.size(), in_list_forms_.back()));
    in_list_forms_.back() = kNoPlaceholder;
  }
}

void ExpressionActions::EndInList(std::int64_t placeholder, const BlockSemantic& close) {
  if (!in_list_forms_.empty()) {
    if (in_list_forms_.back() != kNoPlaceholder) {
      ServerEdit(close.start, close.start + close.length, "))");
    }
    in_list_forms_.pop_back();
  }
  // Both stacks are popped whatever kind of list this was, so that an enclosing list finds its own
  // entry again.
  if (!in_lists_.empty()) {
    in_lists_.pop_back();
  }
  // The parser carries the placeholder as a signed 64-bit number; casting back restores
  // kNoPlaceholder, so the comparison holds for it too.
  if (static_cast<std::size_t>(placeholder) != kNoPlaceholder) {
    st_.Out().EndInList(static_cast<std::size_t>(placeholder));
  }
}

void ExpressionActions::BeginSubquery(bool exists) {
  // A subquery nested in an EXISTS counts as inside it as well, whatever its own form.
  exists_.push_back(exists || InExists());
  // The old mode must be saved before it is overwritten. EndSubquery restores it rather than
  // clearing it, so leaving an inner subquery keeps the outer one in SQL mode.
  st_.Current().open.PushScannerFlag(st_.sql_mode);
  st_.sql_mode = true;
  ClearLocal();
}

void ExpressionActions::EndSubquery() {
  if (!exists_.empty()) {
    exists_.pop_back();
  }
  st_.sql_mode = st_.Current().open.PopScannerFlag();
}

void ExpressionActions::SqlOnly(const BlockSemantic& at, std::optional<ServerCodes> codes) {
  ClearLocal();
  if (codes) {
    st_.Gate(at, *codes);
  }
}

void ExpressionActions::ClearLocal() {
  if (TQVSProcStatement* statement = st_.Statement()) {
    statement->ClearLocalEvaluation();
  }
}

// Emits an SQL function that the block can compute itself. On false nothing has been emitted,
// whether because of the mode, an unknown name or a wrong argument count, and the caller decides
// what that means.
bool ExpressionActions::SqlFunction(const BlockSemantic& at, std::string_view name, std::int32_t count) {
  const TQVSBlockFunctions* functions = st_.Builtins().sql_functions;
  const TBlockFunc* func =
      functions != nullptr && !st_.sql_mode && st_.Current().block_mode ? functions->Find(name) : nullptr;
  // The upper limit is tested only when MostParams is above zero.
  if (func == nullptr || !CheckCallArguments(func->Name, func->ParamCount, count).errors.empty() ||
      (func->MostParams > 0 && count > func->MostParams)) {
    return false;
  }
  EmitCall(st_.Out(), *func, count, nullptr);
  // The position lets EndSqlFunction see that this very call was emitted.
  sql_function_at_ = at.start;
  if (TQVSProcStatement* statement = st_.Statement()) {
    statement->flags |= kStmtSqlFunction;
  }
  return true;
}

// Notes where the arguments begin. The marks form a stack because such a call can stand within
// another, and each one is taken by a single TakeSkippableOperands.
void ExpressionActions::MarkSkippableArguments() {
  skippable_marks_.push_back(st_.Out().Size());
}

std::optional<std::int32_t> ExpressionActions::TakeSkippableOperands() {
  if (skippable_marks_.empty()) {
    return std::nullopt;
  }
  const std::size_t mark = skippable_marks_.back();
  skippable_marks_.pop_back();
  return PlainOperandCount(st_.Out().Bytes(), mark);
}

// COALESCE may leave later arguments uncomputed, so it is emitted only when they are plain
// variables and literals, where computing them all makes no difference. Otherwise nothing is
// emitted and sql_function_at_ stays unset.
void ExpressionActions::Coalesce(const BlockSemantic& at) {
  if (const std::optional<std::int32_t> count = TakeSkippableOperands()) {
    SqlFunction(at, "COALESCE", *count);
  }
}

void ExpressionActions::Iif(const BlockSemantic& at) {
  // The two operands after the mark are the results; the condition, emitted before it, makes the
  // third argument. An empty count never equals 2, so a computed result also fails this test.
  if (TakeSkippableOperands() == 2) {
    SqlFunction(at, "IIF", 3);
  }
}

// The part belongs to the function's name, as in "EXTRACT YEAR", which leaves the value as the
// single argument.
void ExpressionActions::Extract(const BlockSemantic& at, const BlockSemantic& part) {
  SqlFunction(at, "EXTRACT " + st_.Upper(part), 1);
}

void ExpressionActions::Trim(const BlockSemantic& at, const BlockSemantic* side, std::int32_t count) {
  // TRIM is a function a side: "TRIM LEADING" and so on.
  SqlFunction(at, "TRIM " + (side != nullptr ? st_.Upper(*side) : std::string("BOTH")), count);
}

// Leaves the statement to the server unless SqlFunction has just emitted the call starting here.
// It must follow that attempt directly, since another SqlFunction in between would replace the one
// remembered position.
void ExpressionActions::EndSqlFunction(const BlockSemantic& at) {
  if (at.start != sql_function_at_) {
    ClearLocal();
  }
  sql_function_at_ = -1;
}

// Sets the current variable aside while the type of a cast is parsed, so that the type is not
// applied to it; EndCastType puts it back.
void ExpressionActions::BeginCastType() {
  saved_variables_.push_back(st_.SwapVariable(nullptr));
  st_.casting = true;
}

void ExpressionActions::EndCastType() {
  st_.casting = false;
  if (!saved_variables_.empty()) {
    st_.SwapVariable(saved_variables_.back());
    saved_variables_.pop_back();
  }
}

void ExpressionActions::DatePart(const BlockSemantic& word) {
  if (!IsDatePartName(st_.Text(word))) {
    st_.Error(kErrSyntax, word, "Unknown timestamp part: " + std::string(st_.Text(word)));
  }
}

void ExpressionActions::TrimListSide(const BlockSemantic& side) {
  if (!st_.ServerIn(kNoServer | kFirebird20Up | kYaffil)) {
    st_.Error(kErrSideNotAllowed, side);
  }
}

void ExpressionActions::Generator(const BlockSemantic& name) {
  st_.Current().AddReferencedObject(st_.Text(name), kObjGenerator);
}

void ExpressionActions::NextValueFor(const BlockSemantic& next, const BlockSemantic& generator) {
  // The word arrives as an ordinary token, so its text has to be compared. After the error the
  // rest still runs and the operand is pushed.
  if (st_.Upper(next) != "NEXT") {
    st_.Error(kErrSyntax, next, " Expected NEXT");
  }
  st_.Gate(next, kNoServer | kFirebird20Up);
  st_.Current().AddReferencedObject(st_.Text(generator), kObjGenerator);
  // The server draws the value; the operand still takes its place on the stack.
  ClearLocal();
  EmitOpcode(Opcode::kNull);
}

void ExpressionActions::Placing(const BlockSemantic& word) {
  if (st_.Upper(word) != "PLACING") {
    st_.Error(kErrFeatureNotSupported, word);
  }
  st_.Gate(word, kNoServer | kFirebird21Up | kYaffil);
  ClearLocal();
}

// Makes the clause words keywords only for ENCRYPT and DECRYPT. Unlike BeginCall it pushes no
// placeholder, so EndCryptCall must close it; EndCall would take the placeholder of an enclosing
// call.
void ExpressionActions::BeginCryptCall(const BlockSemantic& name) {
  static constexpr std::pair<std::string_view, int> kWords[] = {
      {"MODE", K_MODE},
      {"KEY", K_KEY},
      {"IV", K_IV},
      {"CTR_BIG_ENDIAN", K_CTR_BIG_ENDIAN},
      {"CTR_LITTLE_ENDIAN", K_CTR_LITTLE_ENDIAN},
      {"CTR_LENGTH", K_CTR_LENGTH},
      {"COUNTER", K_COUNTER},
  };
  TParseContext& context = st_.Current();
  const std::string upper = st_.Upper(name);
  if (upper == "ENCRYPT" || upper == "DECRYPT") {
    for (const auto& [word, code] : kWords) {
      context.context_keywords.AddContextKeyword(word, code);
    }
  }
  context.calls.Push(upper);
  st_.Lexer().SetInnermostCall(context.calls.TopName());
  ClearLocal();
}

void ExpressionActions::EndCryptCall() {
  TParseContext& context = st_.Current();
  // The words are removed whichever function is closing, including one for which BeginCryptCall
  // added none.
  for (const std::string_view word :
       {"MODE", "KEY", "IV", "CTR_BIG_ENDIAN", "CTR_LITTLE_ENDIAN", "CTR_LENGTH", "COUNTER", "SIGNATURE"}) {
    context.context_keywords.RemoveContextKeyword(word);
  }
  context.calls.Pop();
  st_.Lexer().SetInnermostCall(context.calls.TopName());
}

void ExpressionActions::CryptHashUsing(const BlockSemantic& using_clause, const BlockSemantic& close) {
  // Zero means that the USING clause was left out; the error is placed at the closing parenthesis,
  // where the clause is missed.
  if (using_clause.number == 0) {
    st_.Error(kErrorTooFewArguments, close);
  }
}

void ExpressionActions::ExpectWord(const BlockSemantic& word, std::initializer_list<std::string_view> words,
                                   std::string_view expected) {
  // The word is put in upper case before the search, so the entries of `words` must be in upper
  // case to match.
  const std::string upper = st_.Upper(word);
  if (std::find(words.begin(), words.end(), upper) == words.end()) {
    st_.Error(kErrSyntax, word, ExpectedButFound(expected, st_.Text(word)));
  }
}

std::string ExpectedButFound(std::string_view expected, std::string_view found) {
  return "\"" + std::string(expected) + "\" expected but \"" + std::string(found) + "\" found.";
}

}  // namespace qvs
