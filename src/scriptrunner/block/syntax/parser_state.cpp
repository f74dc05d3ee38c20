#include "scriptrunner/block/syntax/parser_state.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "scriptrunner/block/syntax/literals.h"

namespace qvs {
namespace {

constexpr std::int64_t kDdlTriggerMark = 0x4000;
constexpr std::size_t kMaxNameLength = 31;

std::size_t DequotedLength(std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    return name.size() - 2;
  }
  return name.size();
}

}  // namespace

ParserState::ParserState(std::string_view source, int dialect, ServerCode server_code, bool block_keywords,
                         BlockBuiltins builtins)
    : source_(source), builtins_(builtins) {
  FillKeywordList(server_code, dialect, keywords_);
  if (block_keywords) {
    AddBlockKeywords(keywords_);
  }
  root_ = std::make_unique<TParseContext>(dialect, server_code);
  current_ = root_.get();
  lexer_ = std::make_unique<BlockLexer>(source, keywords_, ScanSettings{dialect, server_code});
  lexer_->SetContextKeywords(&root_->context_keywords);
}

int ParserState::Lex(BlockSemantic* value) {
  int code = lexer_->BlockLex();
  if (code < 0) {
    code = 0;
  }
  const std::string& text = lexer_->TokenText();
  value->start = lexer_->TokenStart();
  value->length = static_cast<int>(text.size());
  value->text = static_cast<int>(texts_.size());
  value->number = 0;
  texts_.push_back(text);
  // Literals that hold no number are recorded, not raised: the caller gets the context.
  const std::vector<ScanError>& scan_errors = lexer_->Errors();
  for (; reported_scan_errors_ < scan_errors.size(); ++reported_scan_errors_) {
    const ScanError& error = scan_errors[reported_scan_errors_];
    current_->ReportSyntaxError(kErrSyntax, error.message, error.position, error.length);
  }
  if (code == T_INTEGER) {
    if (const auto literal = ConvertIntegerLiteral(text)) {
      value->number = literal->value;
    }
  }
  return code;
}

void ParserState::SyntaxError() {
  current_->ReportSyntaxError(kErrSyntax, {}, lexer_->CurrentPosition(), 0);
}

void ParserState::Overflow(int state) const {
  char message[160];
  std::snprintf(message, sizeof message, "yyerror: %s, yystate=%d, yylineno=%d", "yyparse stack overflow",
                state, lexer_->LinesRead());
  throw ParserOverflowError(message);
}

std::string_view ParserState::Text(const BlockSemantic& value) const {
  if (value.text < 0 || static_cast<std::size_t>(value.text) >= texts_.size()) {
    return {};
  }
  return texts_[static_cast<std::size_t>(value.text)];
}

bool ParserState::ServerIn(ServerCodes codes) const {
  return codes.Contains(current_->server_code);
}

bool ParserState::Modern() const {
  return ServerIn(kNoServer | kFirebird30Up);
}

void ParserState::Error(int kind, const BlockSemantic& at, std::string text) {
  current_->ReportSyntaxError(kind, std::move(text), at.start, at.length);
}

void ParserState::Warning(int kind, const BlockSemantic& at, std::string text) {
  current_->ReportSyntaxWarning(kind, std::move(text), at.start, at.length);
}

void ParserState::RemoveContextKeyword(std::string_view word) {
  current_->context_keywords.RemoveContextKeyword(word);
}

void ParserState::AddContextKeyword(std::string_view word, int code) {
  current_->context_keywords.AddContextKeyword(word, code);
}

void ParserState::SwitchTo(TParseContext& context) {
  current_ = &context;
  lexer_->SetContextKeywords(&context.context_keywords);
  lexer_->SetBlockMode(context.block_mode);
  section = kDirLocal;
  variable_ = nullptr;
  // The next declarations' defaults belong to their variables, not to a statement of the other context.
  statement_ = nullptr;
}

void ParserState::SetBlockMode() {
  current_->block_mode = true;
  lexer_->SetBlockMode(true);
}

void ParserState::SetModuleName(const BlockSemantic& name, int kind) {
  current_->kind = kind;
  current_->own_name = current_->Normalize(Text(name));
}

void ParserState::OpenSubContext(const BlockSemantic& name, int kind) {
  SwitchTo(current_->CreateSubContext(Text(name), kind, name.start));
}

void ParserState::CloseSubContext(bool forward, const BlockSemantic& last) {
  TParseContext* parent = current_->parent;
  if (parent == nullptr) {
    return;
  }
  current_->CloseSubContext(forward, last.start + last.length, source_);
  SwitchTo(*parent);
}

void ParserState::SetSqlSecurity(const BlockSemantic& sql, const BlockSemantic& security,
                                 const BlockSemantic& mode, bool& ok) {
  const BlockSemantic* wrong = nullptr;
  if (Upper(sql) != "SQL") {
    wrong = &sql;
  } else if (Upper(security) != "SECURITY") {
    wrong = &security;
  } else if (Upper(mode) == "DEFINER") {
    current_->flags |= kCtxSecurityDefiner;
  } else if (Upper(mode) == "INVOKER") {
    current_->flags |= kCtxSecurityInvoker;
  } else {
    wrong = &mode;
  }
  if (wrong != nullptr) {
    current_->ReportSyntaxError(kErrSyntax, {}, wrong->start, 0);
    ok = false;
  }
}

void ParserState::SetBlockOption(const BlockSemantic& word) {
  static constexpr std::pair<std::string_view, std::uint8_t> kOptions[] = {
      {"EXPLICIT", kOptExplicit},       {"STRICT", kOptStrict},         {"MAGIC", kOptMagic},
      {"PROGRESSLOG", kOptProgressLog}, {"NOPROGRESS", kOptNoProgress}, {"DEBUG", kOptDebug},
  };
  const std::string upper = Upper(word);
  for (const auto& [name, bit] : kOptions) {
    if (upper == name) {
      current_->block_options |= bit;
      return;
    }
  }
  Error(kErrUnknownOption, word, upper);
}

void ParserState::SetExternal(const BlockSemantic& entry, const BlockSemantic& engine) {
  current_->external_entry = DequoteLiteral(Text(entry));
  current_->external_engine = std::string(Text(engine));
  current_->flags |= kCtxExternal;
}

void ParserState::SetTriggerTable(const BlockSemantic& table) {
  current_->relation_name = current_->Normalize(Text(table));
}

void ParserState::SetPosition(const BlockSemantic& position) {
  current_->trigger_position = static_cast<int>(position.number);
}

void ParserState::AddDdlEvent(int bit) {
  current_->SetTriggerEventBit(bit);
}

void ParserState::FinishDdlTrigger(bool after) {
  if (after) {
    current_->trigger_type |= 1;
  }
  current_->trigger_type |= kDdlTriggerMark;
  current_->flags |= kCtxDdlTrigger;
  RemoveContextKeyword("MAPPING");
}

int ParserState::DmlTriggerType(bool after, std::vector<int> events) {
  events.erase(std::remove(events.begin(), events.end(), 0), events.end());
  std::sort(events.begin(), events.end());
  int type = 0;
  for (std::size_t slot = 0; slot < events.size(); ++slot) {
    type += events[slot] << (2 * slot + 1);
  }
  return type + (after ? 1 : 0) - 1;
}

void ParserState::DeclareVar(const BlockSemantic& name) {
  const std::string text(Text(name));
  if (current_->FindVar(text, true) != nullptr) {
    Error(kErrVariableRedeclared, name, text);
  }
  TVar& var = current_->NewVar();
  var.direction = section;
  var.SetName(text, current_->dialect);
  var.display_name = text;
  var.declaration_position = name.start;
  var.declaration_length = name.length;
  if (current_->server_code == ServerCode::kFB30 && DequotedLength(text) > kMaxNameLength) {
    Error(kErrNameTooLong, name);
  }
  variable_ = &var;
}

void ParserState::DeclareResultVar() {
  TVar& var = current_->NewVar();
  var.MakeResultVar();
  var.direction = kDirOutput;
  if (current_->parent == nullptr) {
    var.flags |= kVarWritten | kVarRead;
  }
  variable_ = &var;
}

void ParserState::EndDeclaration() {
  variable_ = nullptr;
}

void ParserState::SetType(const BlockSemantic& at, int type) {
  if (variable_ == nullptr) {
    return;
  }
  variable_->data_type = type;
  const bool block = current_->block_mode;
  if (type == kTypeBigInt && !block && !ServerIn(kNoServer | kFirebird15Up | kYaffil)) {
    Error(kErrBigIntNotSupported, at);
  } else if (type == kTypeInt128 && !ServerIn(kNoServer | kFirebird40)) {
    Error(kErrBigIntNotSupported, at);
  } else if (type == kTypeBooleanOld && !block && !ServerIn(kNoServer | kInterBase70Up | kFirebird30Up)) {
    Error(kErrBooleanNotSupported, at);
  }
}

void ParserState::SetExactNumeric(const BlockSemantic& at, int sub_type, std::int64_t precision,
                                  std::int64_t scale, bool has_precision) {
  if (variable_ == nullptr) {
    return;
  }
  int type = kTypeInteger;
  if (has_precision) {
    if (precision <= 4) {
      type = kTypeSmallInt;
    } else if (precision <= 9) {
      type = kTypeInteger;
    } else if (precision <= 18) {
      type = current_->dialect == 3 ? kTypeBigInt : kTypeDouble;
    } else {
      type = kTypeInt128;
    }
  }
  SetType(at, type == kTypeBigInt || type == kTypeInt128 ? kTypeInteger : type);
  variable_->data_type = type;
  variable_->sub_type = sub_type;
  variable_->precision = static_cast<int>(precision);
  variable_->scale = static_cast<int>(-scale);
}

void ParserState::SetMoney(const BlockSemantic& at, int sub_type, std::int64_t scale) {
  if (variable_ == nullptr) {
    return;
  }
  variable_->data_type = kTypeBigInt;
  variable_->sub_type = sub_type;
  variable_->scale = static_cast<int>(-scale);
  if (!ServerIn(kNoServer | kYaffil)) {
    Error(kErrMoneyNotSupported, at);
  }
}

void ParserState::SetDecFloat(const BlockSemantic& at, std::int64_t precision) {
  if (variable_ == nullptr) {
    return;
  }
  variable_->data_type = precision <= 16 ? kTypeDecFloat16 : kTypeDecFloat34;
  variable_->precision = static_cast<int>(precision);
  if (current_->server_code != ServerCode::kFB40) {
    Error(kErrFeatureNotSupported, at);
  }
  if (precision != 16 && precision != 34) {
    Error(kErrDecFloatPrecision, at);
  }
}

void ParserState::SetFloat(const BlockSemantic& at, std::int64_t precision) {
  SetType(at, precision <= 7 ? kTypeFloat : kTypeDouble);
}

void ParserState::SetChar(const BlockSemantic& at, int type, std::int64_t length, bool national) {
  SetType(at, type);
  if (variable_ == nullptr) {
    return;
  }
  variable_->length = static_cast<int>(length);
  if (national) {
    variable_->charset = "+";
  }
}

void ParserState::SetBinary(const BlockSemantic& at, int type, std::int64_t length) {
  SetType(at, type);
  if (variable_ == nullptr) {
    return;
  }
  variable_->length = static_cast<int>(length);
  variable_->sub_type = 1;
  variable_->charset = "OCTETS";
}

void ParserState::SetBlob(const BlockSemantic& at, std::int64_t segment, const BlockSemantic* sub_type) {
  SetType(at, kTypeBlob);
  if (variable_ == nullptr) {
    return;
  }
  variable_->length = static_cast<int>(segment);
  if (sub_type == nullptr) {
    return;
  }
  const std::string_view text = Text(*sub_type);
  if (sub_type->text == -2 || (!text.empty() && text[0] >= '0' && text[0] <= '9')) {
    variable_->sub_type = static_cast<int>(sub_type->number);
  } else {
    variable_->sub_type_name = current_->Normalize(text);
  }
}

void ParserState::SetDate(const BlockSemantic& at) {
  SetType(at, current_->dialect == 1 ? kTypeTimestamp : kTypeDate);
}

void ParserState::SetTime(const BlockSemantic& at, bool timestamp, bool with_zone) {
  if (timestamp) {
    SetType(at, with_zone ? kTypeTimestampTz : kTypeTimestamp);
  } else {
    SetType(at, with_zone ? kTypeTimeTz : kTypeTime);
    if (current_->dialect != 3) {
      Error(kErrTimeNeedsDialect3, at);
    }
  }
  if (with_zone && variable_ != nullptr) {
    variable_->flags |= kVarWithTimeZone;
  }
}

void ParserState::SetVariant(const BlockSemantic& at) {
  SetType(at, kTypeUntyped);
  if (!current_->block_mode) {
    Error(kErrFeatureNotSupported, at);
  }
}

void ParserState::SetEnum(const BlockSemantic& word) {
  SetType(word, kTypeEnum);
  if (!current_->block_mode || Upper(word) != "ENUM") {
    Error(kErrFeatureNotSupported, word);
  }
}

void ParserState::AddEnumValue(const BlockSemantic& value) {
  if (variable_ != nullptr) {
    variable_->AddEnumName(DequoteLiteral(Text(value)));
  }
}

void ParserState::SetDomain(const BlockSemantic& name) {
  // Type words that this dialect or server version lacks as keywords still name their type, so
  // that the declaration gets the type and the finding that goes with it.
  const std::string upper = Upper(name);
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
  } else if (casting) {
    return;  // a CAST's domain declares nothing
  } else if (current_->block_mode) {
    SetType(name, kTypeUntyped);
    Warning(kErrDomainIgnored, name);
  } else if (variable_ != nullptr) {
    variable_->SetDomainName(Text(name));
    variable_->flags |= kVarDomainTyped;
    current_->AddReferencedObject(Text(name), kObjDomain);
  }
}

void ParserState::SetWordWithPrecision(const BlockSemantic& word, std::int64_t precision, bool& ok) {
  const std::string upper = Upper(word);
  if (upper == "DECFLOAT") {
    SetDecFloat(word, precision);
  } else if (upper == "__MONEY" || upper == "__NMONEY") {
    SetMoney(word, upper == "__MONEY" ? 5 : 4, precision);
  } else {
    SyntaxError();
    ok = false;
  }
}

void ParserState::SetTypeOf(const BlockSemantic& type_word, const BlockSemantic& domain) {
  if (Upper(type_word) != "TYPE") {
    Error(kErrTypeOfExpected, type_word);
  }
  if (current_->block_mode && !casting) {
    SetType(type_word, kTypeUntyped);
    Warning(kErrDomainIgnored, type_word);
  } else if (variable_ != nullptr) {
    variable_->SetDomainName(Text(domain));
    variable_->flags |= kVarDomainTyped | kVarTypeOf;
    current_->AddReferencedObject(Text(domain), kObjDomain);
  }
}

void ParserState::SetTypeOfColumn(const BlockSemantic& type_word, const BlockSemantic& table,
                                  const BlockSemantic& column) {
  if (Upper(type_word) != "TYPE") {
    Error(kErrTypeOfExpected, type_word);
  }
  if (current_->block_mode && !casting) {
    SetType(type_word, kTypeUntyped);
    Warning(kErrDomainIgnored, type_word);
  } else if (variable_ != nullptr) {
    variable_->SetRelationName(Text(table));
    variable_->SetDomainName(Text(column));
    variable_->flags |= kVarTypeOfColumn | kVarTypeOf;
    current_->AddReferencedObject(Text(table), kObjTable);
    current_->AddReferencedObject(Text(column), kObjColumn);
  }
}

void ParserState::SetCharset(const BlockSemantic& name) {
  if (variable_ != nullptr) {
    variable_->charset = current_->Normalize(Text(name));
  }
}

void ParserState::SetNotNull(const BlockSemantic& at) {
  if (variable_ != nullptr) {
    variable_->flags |= kVarNotNull;
  }
  if (!ServerIn(kNoServer | kFirebird21Up)) {
    Error(kErrFeatureNotSupported, at);
  }
}

void ParserState::SetCollate(const BlockSemantic& at, const BlockSemantic& name) {
  if (variable_ == nullptr) {
    return;
  }
  variable_->collation = current_->Normalize(Text(name));
  const int type = variable_->data_type;
  const bool collatable = type == kTypeChar || type == kTypeVarChar || type == kTypeBlob ||
                          (variable_->flags & (kVarDomainTyped | kVarTypeOf)) != 0;
  if (!collatable) {
    Error(kErrSyntax, at, "COLLATE clause not allowed for specified datatype");
  } else if (!ServerIn(kNoServer | kFirebird21Up)) {
    Error(kErrSyntax, at, "COLLATE clause not supported for procedure parameters/variables");
  }
}

void ParserState::EndDefault(const BlockSemantic& first, int end) {
  if (variable_ == nullptr) {
    return;
  }
  variable_->default_start = first.start;
  variable_->default_end = end >= 0 ? end : lexer_->TokenStart();
  variable_->flags |= kVarWritten;
  if (current_->block_mode) {
    return;
  }
  bool accepted = false;
  switch (variable_->direction) {
    case kDirInput:
      accepted = ServerIn(kNoServer | kFirebird20Up | kYaffil);
      break;
    case kDirLocal:
      accepted = ServerIn(kNoServer | kFirebird15Up | kYaffil);
      break;
    default:
      break;
  }
  if (!accepted) {
    Error(kErrDefaultNotSupported, default_at_);
    return;
  }
  current_->Root()->RecordSpan(*current_, variable_->default_start, variable_->default_end);
}

void ParserState::SetComment(const BlockSemantic& word, const BlockSemantic& text) {
  if (!current_->block_mode || Upper(word) != "COMMENT") {
    Error(kErrFeatureNotSupported, word);
    return;
  }
  if (variable_ != nullptr) {
    variable_->comment = DequoteLiteral(Text(text));
  }
}

TByteCodeStream& ParserState::Out() {
  if (statement_ != nullptr) {
    return *statement_->current_output;
  }
  if (variable_ != nullptr) {
    return variable_->default_code;
  }
  return scratch_;
}

BlockSemantic ParserState::Join(const BlockSemantic& a, const BlockSemantic& b) {
  BlockSemantic joined = a;
  joined.text = static_cast<int>(texts_.size());
  texts_.push_back(std::string(Text(a)) + "." + std::string(Text(b)));
  joined.length = b.start + b.length - a.start;
  return joined;
}

void ParserState::Gate(const BlockSemantic& at, ServerCodes codes) {
  if (!ServerIn(codes)) {
    Error(kErrFeatureNotSupported, at);
  }
}

}  // namespace qvs
