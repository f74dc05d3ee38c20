/*
 * Connects the generated parser with the scanner and the contexts being filled. Lex hands over
 * tokens as offsets plus an index into a list of token texts, which grammar actions turn back into
 * text through Text. Findings and server checks go to the current context, which changes as
 * sub-routines open and close, and the scanner is switched along with it. Emitted byte code is
 * routed by the statement or variable in progress.
 */
#include "scriptrunner/block/syntax/parser_state.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "scriptrunner/block/syntax/literals.h"

namespace qvs {
ParserState::ParserState(std::string_view source, int dialect, ServerCode server_code, bool block_keywords,
                         BlockBuiltins builtins)
    : source_(source), builtins_(builtins) {
  // The keyword list is filled before the scanner is built on it, and the root exists before its
  // context keywords are handed over.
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
  // The generated parser takes 0 as the end of input, so negative scanner codes are mapped to it.
  if (code < 0) {
    code = 0;
  }
  const std::string& text = lexer_->TokenText();
  value->start = lexer_->TokenStart();
  value->length = static_cast<int>(text.size());
  // The index the text is about to get, so it must be read before the push_back.
  value->text = static_cast<int>(texts_.size());
  value->number = 0;
  texts_.push_back(text);
  // Literals that hold no number are recorded, not raised: the caller gets the context.
  const std::vector<ScanError>& scan_errors = lexer_->Errors();
  // The scanner's error list is cumulative; the counter remembers how many were passed on, so each
  // is reported once, to the context current at that moment.
  for (; reported_scan_errors_ < scan_errors.size(); ++reported_scan_errors_) {
    const ScanError& error = scan_errors[reported_scan_errors_];
    current_->ReportSyntaxError(kErrSyntax, error.message, error.position, error.length);
  }
  if (code == T_INTEGER) {
    // A literal that cannot be converted leaves number at 0.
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

// Goes to the root rather than the current context, since the overflow can strike inside a
// sub-routine.
void ParserState::NestingTooDeep() {
  Root().ReportSyntaxError(kErrSyntax, "The text nests too deeply to be parsed", lexer_->CurrentPosition(),
                           0);
}

// The view points into texts_, which grows with each Lex and Join, so copy it before either is
// called again. An index of -1, used for "no token", gives an empty view.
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

// The scanner must follow the context, or words would be read with the keywords and block mode of
// the one just left.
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

void ParserState::OpenSubContext(const BlockSemantic& name, int kind) {
  SwitchTo(current_->CreateSubContext(Text(name), kind, name.start));
}

void ParserState::CloseSubContext(bool forward, const BlockSemantic& last) {
  // The root has no parent, so a close without a matching open changes nothing.
  TParseContext* parent = current_->parent;
  if (parent == nullptr) {
    return;
  }
  // The end passed on is the offset just past the last token: a token of length 3 at 120 gives
  // 123.
  current_->CloseSubContext(forward, last.start + last.length, source_);
  SwitchTo(*parent);
}

TByteCodeStream& ParserState::Out() {
  if (statement_ != nullptr) {
    return *statement_->current_output;
  }
  if (variable_ != nullptr) {
    return variable_->default_code;
  }
  // With neither a statement nor a variable the code lands in a scratch stream, so emitters need
  // no check for a missing target.
  return scratch_;
}

BlockSemantic ParserState::Join(const BlockSemantic& a, const BlockSemantic& b) {
  BlockSemantic joined = a;
  joined.text = static_cast<int>(texts_.size());
  texts_.push_back(std::string(Text(a)) + "." + std::string(Text(b)));
  // The length spans the source, not the joined text: for "A . BCD" with A at 10 and BCD at 14 the
  // text is "A.BCD", five characters, but the length is 14 + 3 - 10 = 7.
  joined.length = b.start + b.length - a.start;
  return joined;
}

void ParserState::Gate(const BlockSemantic& at, ServerCodes codes) {
  if (!ServerIn(codes)) {
    Error(kErrFeatureNotSupported, at);
  }
}

}  // namespace qvs
