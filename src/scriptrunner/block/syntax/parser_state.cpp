#include "scriptrunner/block/syntax/parser_state.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "scriptrunner/block/syntax/literals.h"

namespace qvs {
namespace {

constexpr std::int64_t kDdlTriggerMark = 0x4000;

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

void ParserState::NestingTooDeep() {
  Root().ReportSyntaxError(kErrSyntax, "The text nests too deeply to be parsed", lexer_->CurrentPosition(),
                           0);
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
