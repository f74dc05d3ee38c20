#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/parser/keywords.h"
#include "scriptrunner/parser/lexer.h"
#include "scriptrunner/parser/parse_context.h"

namespace qvs {

// Semantic value of a grammar symbol: kept trivially copyable because the generated parser
// moves its stacks as raw memory. Texts live in the state's text pool.
struct BlockSemantic {
  int start;   // start of the symbol's first token
  int length;  // length of that token's text
  int text;    // index into ParserState::texts, -1 for none
  std::int64_t number;
};

// What one parse works on: the scanner, the contexts being filled and the declaration in progress.
class ParserState {
 public:
  ParserState(std::string_view source, int dialect, int server_code, bool block_keywords);
  ParserState(const ParserState&) = delete;
  ParserState& operator=(const ParserState&) = delete;

  // The generated parser's scanner call and error report.
  int Lex(BlockSemantic* value);
  void SyntaxError();
  // Raised through the generated parser when its stack is full.
  [[noreturn]] void Overflow(int state) const;

  std::string_view Text(const BlockSemantic& value) const;
  std::string Upper(const BlockSemantic& value) const { return UpperAscii(Text(value)); }

  // Context switching.
  void SetBlockMode();
  void OpenSubContext(const BlockSemantic& name, int kind);
  void CloseSubContext(bool forward);
  void SetModuleName(const BlockSemantic& name, int kind);

  // Header pieces.
  void SetSqlSecurity(const BlockSemantic& sql, const BlockSemantic& security, const BlockSemantic& mode,
                      bool& ok);
  void SetBlockOption(const BlockSemantic& word);
  void SetExternal(const BlockSemantic& entry, const BlockSemantic& engine);
  void SetTriggerTable(const BlockSemantic& table);
  void SetPosition(const BlockSemantic& position);
  void AddDdlEvent(int bit);
  void FinishDdlTrigger(bool after);
  static int DmlTriggerType(bool after, std::vector<int> events);

  // Declarations.
  void DeclareVar(const BlockSemantic& name);
  void DeclareResultVar();
  void EndDeclaration();
  void SetType(const BlockSemantic& at, int type);
  void SetExactNumeric(const BlockSemantic& at, int sub_type, std::int64_t precision, std::int64_t scale,
                       bool has_precision);
  void SetMoney(const BlockSemantic& at, int sub_type, std::int64_t scale);
  void SetDecFloat(const BlockSemantic& at, std::int64_t precision);
  void SetFloat(const BlockSemantic& at, std::int64_t precision);
  void SetChar(const BlockSemantic& at, int type, std::int64_t length, bool national);
  void SetBinary(const BlockSemantic& at, int type, std::int64_t length);
  // `sub_type`: an integer or a name token, or text -2 for a negative number; none when omitted.
  void SetBlob(const BlockSemantic& at, std::int64_t segment, const BlockSemantic* sub_type);
  void SetDate(const BlockSemantic& at);
  void SetTime(const BlockSemantic& at, bool timestamp, bool with_zone);
  void SetVariant(const BlockSemantic& at);
  void SetEnum(const BlockSemantic& word);
  void AddEnumValue(const BlockSemantic& value);
  // A domain name, or a word that only this dialect or server version does not know as a type.
  void SetDomain(const BlockSemantic& name);
  void SetWordWithPrecision(const BlockSemantic& word, std::int64_t precision, bool& ok);
  void SetTypeOf(const BlockSemantic& type_word, const BlockSemantic& domain);
  void SetTypeOfColumn(const BlockSemantic& type_word, const BlockSemantic& table,
                       const BlockSemantic& column);
  void SetCharset(const BlockSemantic& name);
  void SetNotNull(const BlockSemantic& at);
  void SetCollate(const BlockSemantic& at, const BlockSemantic& name);
  void BeginDefault(const BlockSemantic& at) { default_at_ = at; }
  // `end` < 0: the text ends where the look-ahead token begins.
  void EndDefault(const BlockSemantic& first, int end);
  void SetComment(const BlockSemantic& word, const BlockSemantic& text);

  // Expressions.
  void EmitInteger(const BlockSemantic& literal);
  void EmitNumeric(const BlockSemantic& literal);
  void EmitString(const BlockSemantic& literal);
  void EmitOpcode(std::uint8_t code);
  void EmitOperator(std::uint8_t op);
  void EmitName(const BlockSemantic& name);

  void RemoveContextKeyword(std::string_view word);
  void AddContextKeyword(std::string_view word, int code);
  bool Modern() const;

  TParseContext& Current() { return *current_; }
  BlockLexer& Lexer() { return *lexer_; }
  std::unique_ptr<TParseContext> TakeRoot() { return std::move(root_); }
  TParseContext& Root() { return *root_; }
  KeywordList& Keywords() { return keywords_; }
  int section = kDirLocal;  // direction of parameters being declared

 private:
  TByteCodeStream& Out();
  void Error(int kind, const BlockSemantic& at, std::string text = {});
  void Warning(int kind, const BlockSemantic& at, std::string text = {});
  bool ServerIn(std::initializer_list<int> codes) const;
  void SwitchTo(TParseContext& context);

  std::string_view source_;
  KeywordList keywords_;
  std::unique_ptr<TParseContext> root_;
  TParseContext* current_ = nullptr;
  std::unique_ptr<BlockLexer> lexer_;
  TVar* variable_ = nullptr;
  TQVSProcStatement* statement_ = nullptr;
  TByteCodeStream scratch_;
  BlockSemantic default_at_{};
  std::size_t reported_scan_errors_ = 0;
  std::vector<std::string> texts_;
};

}  // namespace qvs
