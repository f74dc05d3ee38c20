/*
 * Builds up one variable at a time from the parts of its declaration. DeclareVar or
 * DeclareResultVar creates it in the current context and installs it as the state's Variable();
 * the setters then write to that variable, and EndDeclaration uninstalls it. Setters that find no
 * variable store nothing. Unsupported types are reported but still stored, so the rest of the
 * declaration has something to work on. A default is bracketed by BeginDefault and then EndDefault
 * or EndParameterDefault; in block mode an assignment statement is current between them.
 */
#include "scriptrunner/block/syntax/declaration_actions.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "scriptrunner/block/syntax/literals.h"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {
namespace {

constexpr std::size_t kMaxNameLength = 31;

std::size_t DequotedLength(std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    return name.size() - 2;
  }
  return name.size();
}

}  // namespace

void DeclarationActions::DeclareVar(const BlockSemantic& name) {
  const std::string text(st_.Text(name));
  // A redeclaration is reported, yet a second variable is created all the same, so the type and
  // default that follow do not land on the first one.
  if (st_.Current().FindVar(text, true) != nullptr) {
    st_.Error(kErrVariableRedeclared, name, text);
  }
  TVar& var = st_.Current().NewVar();
  var.direction = st_.section;
  var.SetName(text, st_.Current().dialect);
  var.display_name = text;
  var.declaration_position = name.start;
  var.declaration_length = name.length;
  // Enclosing quotes do not count towards the limit: a quoted name of 31 characters passes
  // although its token has 33. The limit is checked for kFB30 alone.
  if (st_.Current().server_code == ServerCode::kFB30 && DequotedLength(text) > kMaxNameLength) {
    st_.Error(kErrNameTooLong, name);
  }
  st_.SwapVariable(&var);
}

void DeclarationActions::DeclareResultVar() {
  TVar& var = st_.Current().NewVar();
  var.MakeResultVar();
  var.direction = kDirOutput;
  // The result of an outermost context counts as written and read from the start; with a parent
  // context the flags are left for later.
  if (st_.Current().parent == nullptr) {
    var.flags |= kVarWritten | kVarRead;
  }
  st_.SwapVariable(&var);
}

void DeclarationActions::EndDeclaration() {
  st_.SwapVariable(nullptr);
}

// Stores the type first and then checks the server, so an unsupported type is kept along with its
// error. Block mode lifts the check for BIGINT and the old BOOLEAN, but not for INT128. Without a
// variable the check is skipped too.
void DeclarationActions::SetType(const BlockSemantic& at, int type) {
  if (st_.Variable() == nullptr) {
    return;
  }
  st_.Variable()->data_type = type;
  const bool block = st_.Current().block_mode;
  if (type == kTypeBigInt && !block && !st_.ServerIn(kNoServer | kFirebird15Up | kYaffil)) {
    st_.Error(kErrBigIntNotSupported, at);
  } else if (type == kTypeInt128 && !st_.ServerIn(kNoServer | kFirebird40)) {
    st_.Error(kErrBigIntNotSupported, at);
  } else if (type == kTypeBooleanOld && !block && !st_.ServerIn(kNoServer | kInterBase70Up | kFirebird30Up)) {
    st_.Error(kErrBooleanNotSupported, at);
  }
}

// Chooses the storage type from the declared precision. NUMERIC(10,2) falls in the range 10 to 18:
// kTypeBigInt in dialect 3, kTypeDouble in the others. NUMERIC(4,2) becomes kTypeSmallInt, a
// precision of 19 or more kTypeInt128, and no precision at all kTypeInteger.
void DeclarationActions::SetExactNumeric(const BlockSemantic& at, int sub_type, std::int64_t precision,
                                         std::int64_t scale, bool has_precision) {
  if (st_.Variable() == nullptr) {
    return;
  }
  int type = kTypeInteger;
  if (has_precision) {
    if (precision <= 4) {
      type = kTypeSmallInt;
    } else if (precision <= 9) {
      type = kTypeInteger;
    } else if (precision <= 18) {
      type = st_.Current().dialect == 3 ? kTypeBigInt : kTypeDouble;
    } else {
      type = kTypeInt128;
    }
  }
  // Passes kTypeInteger in place of the two wide types, so that SetType does not report BIGINT or
  // INT128 for a NUMERIC the user wrote. The real type must be stored after this call, which would
  // otherwise overwrite it.
  SetType(at, type == kTypeBigInt || type == kTypeInt128 ? kTypeInteger : type);
  st_.Variable()->data_type = type;
  st_.Variable()->sub_type = sub_type;
  st_.Variable()->precision = static_cast<int>(precision);
  // Scales are kept negated: two decimal places are stored as -2.
  st_.Variable()->scale = static_cast<int>(-scale);
}

void DeclarationActions::SetMoney(const BlockSemantic& at, int sub_type, std::int64_t scale) {
  if (st_.Variable() == nullptr) {
    return;
  }
  // Written directly instead of through SetType, so the column type behind money raises no BIGINT
  // error; the server check below is the one that applies.
  st_.Variable()->data_type = kTypeBigInt;
  st_.Variable()->sub_type = sub_type;
  st_.Variable()->scale = static_cast<int>(-scale);
  if (!st_.ServerIn(kNoServer | kYaffil)) {
    st_.Error(kErrMoneyNotSupported, at);
  }
}

void DeclarationActions::SetDecFloat(const BlockSemantic& at, std::int64_t precision) {
  if (st_.Variable() == nullptr) {
    return;
  }
  // Any other precision still gets a type: 20 becomes kTypeDecFloat34 and is then reported below.
  // The server error and the precision error are independent, so both can appear.
  st_.Variable()->data_type = precision <= 16 ? kTypeDecFloat16 : kTypeDecFloat34;
  st_.Variable()->precision = static_cast<int>(precision);
  if (st_.Current().server_code != ServerCode::kFB40) {
    st_.Error(kErrFeatureNotSupported, at);
  }
  if (precision != 16 && precision != 34) {
    st_.Error(kErrDecFloatPrecision, at);
  }
}

void DeclarationActions::SetFloat(const BlockSemantic& at, std::int64_t precision) {
  // FLOAT(7) stays kTypeFloat, FLOAT(8) becomes kTypeDouble.
  SetType(at, precision <= 7 ? kTypeFloat : kTypeDouble);
}

void DeclarationActions::SetChar(const BlockSemantic& at, int type, std::int64_t length, bool national) {
  SetType(at, type);
  if (st_.Variable() == nullptr) {
    return;
  }
  st_.Variable()->length = static_cast<int>(length);
  if (national) {
    // Stands in for a character set name on a national type; a later SetCharset replaces it.
    st_.Variable()->charset = "+";
  }
}

void DeclarationActions::SetBinary(const BlockSemantic& at, int type, std::int64_t length) {
  SetType(at, type);
  if (st_.Variable() == nullptr) {
    return;
  }
  st_.Variable()->length = static_cast<int>(length);
  st_.Variable()->sub_type = 1;
  st_.Variable()->charset = "OCTETS";
}

void DeclarationActions::SetBlob(const BlockSemantic& at, std::int64_t segment,
                                 const BlockSemantic* sub_type) {
  SetType(at, kTypeBlob);
  if (st_.Variable() == nullptr) {
    return;
  }
  st_.Variable()->length = static_cast<int>(segment);
  if (sub_type == nullptr) {
    return;
  }
  const std::string_view text = st_.Text(*sub_type);
  // A numeric subtype takes its value from the token's number, a word is kept by name: SUB_TYPE 1
  // sets sub_type, SUB_TYPE TEXT sets sub_type_name and leaves sub_type alone.
  if (sub_type->text == -2 || (!text.empty() && text[0] >= '0' && text[0] <= '9')) {
    st_.Variable()->sub_type = static_cast<int>(sub_type->number);
  } else {
    st_.Variable()->sub_type_name = st_.Current().Normalize(text);
  }
}

void DeclarationActions::SetDate(const BlockSemantic& at) {
  // In dialect 1 a DATE also carries the time of day, hence the timestamp type.
  SetType(at, st_.Current().dialect == 1 ? kTypeTimestamp : kTypeDate);
}

void DeclarationActions::SetTime(const BlockSemantic& at, bool timestamp, bool with_zone) {
  if (timestamp) {
    SetType(at, with_zone ? kTypeTimestampTz : kTypeTimestamp);
  } else {
    SetType(at, with_zone ? kTypeTimeTz : kTypeTime);
    // Applies to TIME with or without a zone; a timestamp is accepted in other dialects.
    if (st_.Current().dialect != 3) {
      st_.Error(kErrTimeNeedsDialect3, at);
    }
  }
  if (with_zone && st_.Variable() != nullptr) {
    st_.Variable()->flags |= kVarWithTimeZone;
  }
}

void DeclarationActions::SetVariant(const BlockSemantic& at) {
  SetType(at, kTypeUntyped);
  if (!st_.Current().block_mode) {
    st_.Error(kErrFeatureNotSupported, at);
  }
}

void DeclarationActions::SetEnum(const BlockSemantic& word) {
  SetType(word, kTypeEnum);
  // The word itself is compared here, so a different word in this place is reported after the
  // variable has already become kTypeEnum.
  if (!st_.Current().block_mode || st_.Upper(word) != "ENUM") {
    st_.Error(kErrFeatureNotSupported, word);
  }
}

void DeclarationActions::AddEnumValue(const BlockSemantic& value) {
  if (st_.Variable() != nullptr) {
    st_.Variable()->AddEnumName(DequoteLiteral(st_.Text(value)));
  }
}

void DeclarationActions::SetDomain(const BlockSemantic& name) {
  // Type words that this dialect or server version lacks as keywords still name their type, so
  // that the declaration gets the type and the finding that goes with it.
  const std::string upper = st_.Upper(name);
  // These words are tested before the casting exit below, so a CAST to one of them still gets its
  // type and checks.
  if (upper == "TIME") {
    SetTime(name, false, false);
  } else if (upper == "BIGINT") {
    SetType(name, kTypeBigInt);
  } else if (upper == "INT128") {
    SetType(name, kTypeInt128);
  } else if (upper == "BOOLEAN") {
    SetType(name, kTypeBooleanOld);
  } else if (upper == "DECFLOAT") {
    SetDecFloat(name, 34);
  } else if (upper == "__MONEY" || upper == "__NMONEY") {
    SetMoney(name, upper == "__MONEY" ? 5 : 4, 0);
  } else if (upper == "VARIANT") {
    SetVariant(name);
  } else if (st_.casting) {
    return;  // a CAST's domain declares nothing
  } else if (st_.Current().block_mode) {
    // A block does not resolve the domain: the variable becomes untyped and a warning says the
    // domain was ignored. Outside block mode the name is kept and recorded as a referenced object.
    SetType(name, kTypeUntyped);
    st_.Warning(kErrDomainIgnored, name);
  } else if (st_.Variable() != nullptr) {
    st_.Variable()->SetDomainName(st_.Text(name));
    st_.Variable()->flags |= kVarDomainTyped;
    st_.Current().AddReferencedObject(st_.Text(name), kObjDomain);
  }
}

// `ok` is written on failure alone, so the caller must set it to true beforehand.
void DeclarationActions::SetWordWithPrecision(const BlockSemantic& word, std::int64_t precision, bool& ok) {
  const std::string upper = st_.Upper(word);
  if (upper == "DECFLOAT") {
    SetDecFloat(word, precision);
  } else if (upper == "__MONEY" || upper == "__NMONEY") {
    // For the money words the number in parentheses is the scale, not a precision.
    SetMoney(word, upper == "__MONEY" ? 5 : 4, precision);
  } else {
    st_.SyntaxError();
    ok = false;
  }
}

void DeclarationActions::SetTypeOf(const BlockSemantic& type_word, const BlockSemantic& domain) {
  if (st_.Upper(type_word) != "TYPE") {
    st_.Error(kErrTypeOfExpected, type_word);
  }
  // A cast skips the block-mode shortcut and, if there is a variable, keeps the domain name even
  // inside a block.
  if (st_.Current().block_mode && !st_.casting) {
    SetType(type_word, kTypeUntyped);
    st_.Warning(kErrDomainIgnored, type_word);
  } else if (st_.Variable() != nullptr) {
    st_.Variable()->SetDomainName(st_.Text(domain));
    st_.Variable()->flags |= kVarDomainTyped | kVarTypeOf;
    st_.Current().AddReferencedObject(st_.Text(domain), kObjDomain);
  }
}

void DeclarationActions::SetTypeOfColumn(const BlockSemantic& type_word, const BlockSemantic& table,
                                         const BlockSemantic& column) {
  if (st_.Upper(type_word) != "TYPE") {
    st_.Error(kErrTypeOfExpected, type_word);
  }
  if (st_.Current().block_mode && !st_.casting) {
    SetType(type_word, kTypeUntyped);
    st_.Warning(kErrDomainIgnored, type_word);
  } else if (st_.Variable() != nullptr) {
    st_.Variable()->SetRelationName(st_.Text(table));
    // The column name shares the field used for domains; kVarTypeOfColumn tells the two apart, so
    // the flag and the names must be set together.
    st_.Variable()->SetDomainName(st_.Text(column));
    st_.Variable()->flags |= kVarTypeOfColumn | kVarTypeOf;
    st_.Current().AddReferencedObject(st_.Text(table), kObjTable);
    st_.Current().AddReferencedObject(st_.Text(column), kObjColumn);
  }
}

void DeclarationActions::SetCharset(const BlockSemantic& name) {
  if (st_.Variable() != nullptr) {
    st_.Variable()->charset = st_.Current().Normalize(st_.Text(name));
  }
}

void DeclarationActions::SetNotNull(const BlockSemantic& at) {
  if (st_.Variable() != nullptr) {
    st_.Variable()->flags |= kVarNotNull;
  }
  if (!st_.ServerIn(kNoServer | kFirebird21Up)) {
    st_.Error(kErrFeatureNotSupported, at);
  }
}

void DeclarationActions::SetCollate(const BlockSemantic& at, const BlockSemantic& name) {
  if (st_.Variable() == nullptr) {
    return;
  }
  st_.Variable()->collation = st_.Current().Normalize(st_.Text(name));
  const int type = st_.Variable()->data_type;
  // Reads the type already stored, so it has to run after the type is set. A domain or TYPE OF
  // reference passes because its underlying type is not known here.
  const bool collatable = type == kTypeChar || type == kTypeVarChar || type == kTypeBlob ||
                          (st_.Variable()->flags & (kVarDomainTyped | kVarTypeOf)) != 0;
  if (!collatable) {
    st_.Error(kErrSyntax, at, "COLLATE clause not allowed for specified datatype");
  } else if (!st_.ServerIn(kNoServer | kFirebird21Up)) {
    st_.Error(kErrSyntax, at, "COLLATE clause not supported for procedure parameters/variables");
  }
}

void DeclarationActions::BeginDefault(const BlockSemantic& at) {
  default_at_ = at;
  TVar* var = st_.Variable();
  // Outside block mode, or with a statement already current, no assignment is made; EndDefault
  // then still records the position of the default's text.
  if (var == nullptr || !st_.Current().block_mode || st_.Statement() != nullptr) {
    return;
  }
  auto assignment = std::make_unique<TQVSProcStatement>(&st_.Current());
  assignment->kind = BlockStatementKind::kAssignment;
  assignment->target_vars.push_back(var);
  // The byte code stays the variable's own, for what the block computes itself.
  assignment->current_output = &var->default_code;
  assignment->source_start = st_.Lexer().TokenStart();
  // Made current before BeginValue, so that the value is read into this assignment.
  st_.SetStatement(assignment.get());
  st_.stmt.BeginValue();
  // Moving the unique_ptr hands over ownership but not the object, so the pointer given to
  // SetStatement stays valid.
  st_.Current().default_assignments.push_back(std::move(assignment));
}

void DeclarationActions::EndDefault(const BlockSemantic& first, int end) {
  if (st_.Variable() == nullptr) {
    return;
  }
  st_.Variable()->default_start = first.start;
  // Must be set before EndDefaultAssignment runs, which ends the assignment at this position.
  st_.Variable()->default_end = end >= 0 ? end : st_.Lexer().TokenStart();
  st_.Variable()->flags |= kVarWritten;
  if (st_.Current().block_mode) {
    EndDefaultAssignment();
    return;
  }
  bool accepted = false;
  // Outside a block, support depends on the direction: inputs need Firebird 2.0, locals 1.5, and
  // Yaffil takes both. Any other direction, such as an output, is refused.
  switch (st_.Variable()->direction) {
    case kDirInput:
      accepted = st_.ServerIn(kNoServer | kFirebird20Up | kYaffil);
      break;
    case kDirLocal:
      accepted = st_.ServerIn(kNoServer | kFirebird15Up | kYaffil);
      break;
    default:
      break;
  }
  if (!accepted) {
    st_.Error(kErrDefaultNotSupported, default_at_);
    return;
  }
  // Reached for an accepted default alone; a refused one leaves no span with the root context.
  st_.Current().Root()->RecordSpan(st_.Current(), st_.Variable()->default_start, st_.Variable()->default_end);
}

void DeclarationActions::EndParameterDefault(const BlockSemantic& first) {
  TVar* var = st_.Variable();
  TQVSProcStatement* assignment = st_.Statement();
  // Touches the statement only if it is this variable's own default assignment, as BeginDefault
  // may not have created one.
  if (var != nullptr && assignment != nullptr && st_.Current().DefaultAssignment(*var) == assignment) {
    st_.stmt.EndSpan();
    // Detached before the erase below, which destroys the statement; the state would otherwise
    // keep a dangling pointer. With no statement current, EndDefault then records the text range
    // and the written flag and compiles nothing.
    st_.SetStatement(nullptr);
    std::erase_if(st_.Current().default_assignments,
                  [&](const auto& item) { return item.get() == assignment; });
  }
  EndDefault(first, -1);
}

void DeclarationActions::EndDefaultAssignment() {
  TQVSProcStatement* assignment = st_.Statement();
  // A default read while another statement was current has no assignment of its own, so that
  // statement must not be ended here.
  if (assignment == nullptr || st_.Current().DefaultAssignment(*st_.Variable()) != assignment) {
    return;
  }
  st_.stmt.EndSpanAt(BlockSemantic{st_.Variable()->default_end, 0, -1, 0});
  assignment->source_end = st_.Variable()->default_end;
  assignment->ClearLocalForWideTypes();
  st_.SetStatement(nullptr);
  // A caller's argument takes the place of an input's default before the block runs, when no
  // server is at hand yet.
  if (st_.Variable()->direction == kDirInput &&
      (!assignment->LocalEvaluation() || (assignment->flags & kStmtSqlFunction) != 0)) {
    st_.Error(kErrSyntax, default_at_,
              "The default of an input parameter must be computed by the block itself (no SQL function "
              "or subquery)");
  }
}

void DeclarationActions::SetComment(const BlockSemantic& word, const BlockSemantic& text) {
  if (!st_.Current().block_mode || st_.Upper(word) != "COMMENT") {
    st_.Error(kErrFeatureNotSupported, word);
    return;
  }
  if (st_.Variable() != nullptr) {
    st_.Variable()->comment = DequoteLiteral(st_.Text(text));
  }
}

}  // namespace qvs
